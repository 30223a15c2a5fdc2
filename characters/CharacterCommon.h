#pragma once

// What the pieces of the character share: the player's state kept across characters (its matrices,
// facings, step counter and input lock), the world clock in seconds, the seat classes whose
// occupants sit in the open, and the services they reach.
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/timing/GameClock.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceRegistry.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace CharacterCommon
{
constexpr double kSecondsPerTick = 0.008333334;
/// Seat classes whose occupants sit in the open (motorbikes and open vehicles).
constexpr int32_t kExposedSeatClasses[] = {6, 7, 8, 9, 12, 13};
/// The kind by which target references name a character.
constexpr int32_t kCharacterTargetKind = 1;

/// The state shared by every character: the player's matrices and facings and its step counter.
struct PlayerShared
{
    Matrix44 m_current = Matrix44::Identity();
    Matrix44 m_previous = Matrix44::Identity();
    Vector4 m_facing{0.0f, 0.0f, 1.0f, 1.0f};
    Vector4 m_previousFacing{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t m_stepCounter = 0;
    bool m_inputLock = false;
};

inline PlayerShared& Shared()
{
    static PlayerShared s_shared;
    return s_shared;
}

inline double NowSeconds()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? double(clock->m_worldTickCount) * kSecondsPerTick : 0.0;
}

inline bool IsExposedSeatClass(int32_t seatClass)
{
    return std::find(std::begin(kExposedSeatClasses), std::end(kExposedSeatClasses), seatClass) !=
           std::end(kExposedSeatClasses);
}

inline CharacterModelRoster* Roster()
{
    return CharacterModelRoster::Get();
}

inline ProximityListService* Proximity()
{
    return GetService<ProximityListService>(EWorldService_ProximityList);
}

inline CharacterManager* Manager()
{
    return CharacterManager::Get();
}
} // namespace CharacterCommon
