/*
 * Looks up each game-wide object afresh on every call, so no node has to keep a pointer to one.
 */
#include "missions/nodes/logic/LogicNodeSupport.h"

#include "core/app/timing/GameClock.h"
#include "world/GameRandom.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"

float LogicNow()
{
    const GameClock* const clock = GameClock::Get();
    // 120 world ticks make one second: a count of 300 reads as 2.5.
    return clock != nullptr ? float(clock->m_worldTickCount) / 120.0f : 0.0f;
}

uint32_t LogicRandom()
{
    GameRandom* const random = GameRandom::Get();
    return random != nullptr ? random->Next() : 0u;
}

MissionProgressTree* LogicTree()
{
    return MissionProgressTree::Get();
}

bool IsBlockingInstancePending()
{
    return MissionEntityTracker::Get().HasBlockingPending();
}
