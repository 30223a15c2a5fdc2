// The game run on the demo tree with a frame-stepped clock: an officer put on the pavement beside
// the player is handed to the game's on-foot AI with a gathering point further along; the in-game
// state's update steps the AI, which walks the officer there through the character's own movement.
// The point lies west, along the stretch of pavement the demo's vehicles leave clear: to the east
// the parked car's nose reaches across the walking line, and an officer edging round it with a
// passer-by coming the other way is wedged between the two and stands, as its escape rules say.
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "ai/population/roads/RoadNetwork.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kOfficerRunSecondsPerFrame = 1.0 / 20.0;
constexpr int32_t kOfficerPlacedAtStep = 120;
constexpr int32_t kOfficerRunSteps = 1200;
constexpr float kOfficerGatherAlong = 9.0f;
/// The officers' list of the character manager.
constexpr int32_t kOfficerList = 2;

struct OfficerRunSeen
{
    int32_t m_steps = 0;
    bool m_realAi = false;
    bool m_placed = false;
    bool m_assigned = false;
    float m_startDistance = 0.0f;
    float m_endDistance = 0.0f;
    float m_closest = 1.0e9f;
    uint32_t m_records = 0;
    uint32_t m_obstacles = 0;
};

OfficerRunSeen s_officerRun;
Character* s_officer = nullptr;
Vector4 s_gatherPoint{0.0f, 0.0f, 0.0f, 1.0f};

float OfficerFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Puts an officer on the pavement nearest the player and sends it to gather further along, west.
void PlaceOfficer()
{
    GameWorld* const world = GameWorld::Get();
    CharacterManager* const characters = CharacterManager::Get();
    Vector4 player;
    if (world == nullptr || characters == nullptr || !world->GetPlayerPosition(player))
        return;
    const RoadNetwork& network = RoadNetwork::Current();
    const RoadQueryResult start = network.FindNearestPedestrianPath(player);
    if (start.m_pedestrianPath == nullptr)
        return;
    Vector4 ahead = start.m_point;
    ahead.x -= kOfficerGatherAlong;
    const RoadQueryResult gather = network.FindNearestPedestrianPath(ahead);
    if (gather.m_pedestrianPath == nullptr)
        return;
    const int32_t type = characters->PickSpawnCharacterType(0, 0, 0, false, false);
    s_officer = characters->SpawnCharacterFacing(type, start.m_point, 0.0f, kOfficerList, 1);
    if (s_officer == nullptr)
        return;
    s_officerRun.m_placed = true;
    s_gatherPoint = gather.m_point;
    s_gatherPoint.w = 1.0f;
    s_officerRun.m_assigned = FootCharacterAi::Shared().AssignToPositionGroup(s_officer, s_gatherPoint);
    s_officerRun.m_startDistance = OfficerFlatDistance(s_officer->GetPositionValue(), s_gatherPoint);
}

class OfficerWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const GameClock* const clock = GameClock::Get();
        if (PlaySession() == nullptr || clock == nullptr || GameWorld::Get() == nullptr ||
            clock->m_worldTickCount == m_lastTick)
            return;
        if (s_officerRun.m_steps >= kOfficerRunSteps)
        {
            PostQuitOnce(m_quitPosted);
            return;
        }
        m_lastTick = clock->m_worldTickCount;
        ++s_officerRun.m_steps;
        auto* const ai = dynamic_cast<OnFootOfficerAi*>(&FootCharacterAi::Shared());
        s_officerRun.m_realAi = ai != nullptr;
        if (s_officerRun.m_steps == kOfficerPlacedAtStep)
            PlaceOfficer();
        if (ai == nullptr || s_officer == nullptr)
            return;
        const float distance = OfficerFlatDistance(s_officer->GetPositionValue(), s_gatherPoint);
        s_officerRun.m_closest = std::min(s_officerRun.m_closest, distance);
        s_officerRun.m_records = ai->GetRecordCount();
        s_officerRun.m_obstacles = std::max(s_officerRun.m_obstacles, ai->GetObstacleCount());
        if (s_officerRun.m_steps == kOfficerRunSteps)
            s_officerRun.m_endDistance = distance;
    }

private:
    int32_t m_lastTick = -1;
    bool m_quitPosted = false;
};
} // namespace

TEST(OnFootOfficerRun, TheGamesOnFootAiWalksAnOfficerToItsGatheringPoint)
{
    s_officerRun = OfficerRunSeen{};
    s_officer = nullptr;
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kOfficerRunSecondsPerFrame), "1500", [] {
        RegisterService(&CreateOnHeap<OfficerWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    s_officer = nullptr;

    ASSERT_TRUE(s_officerRun.m_realAi) << "the in-game state steps the on-foot AI, not the least one";
    ASSERT_EQ(s_officerRun.m_steps, kOfficerRunSteps);
    ASSERT_TRUE(s_officerRun.m_placed);
    ASSERT_TRUE(s_officerRun.m_assigned);
    EXPECT_EQ(s_officerRun.m_records, 1u);
    EXPECT_GE(s_officerRun.m_obstacles, 1u) << "the player's character at least";
    EXPECT_GT(s_officerRun.m_startDistance, 4.0f);
    EXPECT_LT(s_officerRun.m_closest, 3.0f) << "it reached the gathering point from " << s_officerRun.m_startDistance;
    EXPECT_LT(s_officerRun.m_endDistance, 4.0f) << "and stays round it";
}
