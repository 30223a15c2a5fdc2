// The demo game run with the scripted keyboard of the null backend: the level's own mission ("Free
// roam", 10) streams in with the level into a slot of the mission system and stays loaded and active
// on every world step while the player drives on the Up arrow; its node list has one entry per node
// record. The game's progress tree holds a node for each mission the level's mission offers by its
// event markers (11 to 14), built at the session's start from the profile. Restart from the pause menu (Escape, Down, Return, Return) leaves the level: between the
// two plays the mission is not active and the spooler holds no request for it; the new play has it
// back.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
constexpr double kBaseMissionSecondsPerFrame = 1.0 / 60.0;
constexpr uint8_t kBaseMissionUpKey = 200;
constexpr int32_t kBaseMission = 10;
constexpr int32_t kBaseMissionDriveSteps = 600;
/// The first of the four missions the level's mission offers.
constexpr int32_t kFirstOffered = 11;

struct BaseMissionSeen
{
    int32_t m_firstStep = -1;
    int32_t m_stepsWatched = 0;
    int32_t m_stepsActive = 0;
    int32_t m_slots = 0;
    int32_t m_nodeRecords = -1;
    int32_t m_nodeEntries = -1;
    /// The kinds of the tree's nodes of the offered missions (−1: none), and whether the tree the
    /// game made is the real one, at the root of its path.
    int32_t m_offeredKinds[4] = {-1, -1, -1, -1};
    bool m_realTree = false;
    int32_t m_treeDepth = 0;
    bool m_done = false;
};

BaseMissionSeen s_baseMission;

class BaseMissionScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        if (session == nullptr || missions == nullptr || s_baseMission.m_done || GameWorld::Get() == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (s_baseMission.m_firstStep < 0)
        {
            s_baseMission.m_firstStep = steps;
            QueueScriptedKey(kBaseMissionUpKey, true);
        }
        ++s_baseMission.m_stepsWatched;
        if (missions->IsMissionActive(kBaseMission))
            ++s_baseMission.m_stepsActive;
        s_baseMission.m_slots = missions->GetMissionCount();
        if (MissionInstance* const mission = missions->FindActiveMission(kBaseMission))
        {
            s_baseMission.m_nodeRecords = int32_t(mission->Nodes().Count());
            const MissionNodeList* const nodes = mission->Nodes().GetNodeList();
            s_baseMission.m_nodeEntries = nodes != nullptr ? nodes->Count() : -1;
        }
        if (const auto* tree = dynamic_cast<const MissionProgressTreeService*>(MissionProgressTree::Get()))
        {
            s_baseMission.m_realTree = true;
            s_baseMission.m_treeDepth = tree->GetDepth();
            for (int32_t i = 0; i < 4; ++i)
                s_baseMission.m_offeredKinds[i] = tree->GetMissionKind(kFirstOffered + i);
        }
        if (steps - s_baseMission.m_firstStep < kBaseMissionDriveSteps)
            return;
        QueueScriptedKey(kBaseMissionUpKey, false);
        s_baseMission.m_done = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(BaseMissionRun, TheLevelsMissionIsLoadedAndActiveOnEveryStep)
{
    s_baseMission = BaseMissionSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kBaseMissionSecondsPerFrame), "2400", [] {
        RegisterService(&CreateOnHeap<BaseMissionScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_baseMission.m_done) << "the drive ran to its end";
    EXPECT_EQ(s_baseMission.m_stepsActive, s_baseMission.m_stepsWatched) << "mission 10 active on every step";
    EXPECT_GE(s_baseMission.m_slots, 1);
    EXPECT_GT(s_baseMission.m_nodeRecords, 0);
    EXPECT_EQ(s_baseMission.m_nodeEntries, s_baseMission.m_nodeRecords);
    ASSERT_TRUE(s_baseMission.m_realTree) << "the game makes the progress tree";
    EXPECT_EQ(s_baseMission.m_treeDepth, 1);
    for (const int32_t kind : s_baseMission.m_offeredKinds)
        EXPECT_NE(kind, -1) << "every offered mission has its node";
}

namespace
{
/// The demo's front-end keys and the ticks a pause screen takes before it takes input.
constexpr uint8_t kLeaveEscape = 0x01;
constexpr uint8_t kLeaveReturn = 0x1C;
constexpr uint8_t kLeaveDown = 0xD0;
constexpr int32_t kLeaveSettleTicks = 40;
/// Escape, Down to "Restart", Return, and Return on "Yes".
constexpr uint8_t kLeaveKeys[] = {kLeaveEscape, kLeaveDown, kLeaveReturn, kLeaveReturn};
constexpr int32_t kLeavePlaySteps = 30;

struct LeaveLevelSeen
{
    size_t m_key = 0;
    int32_t m_ticks = 0;
    uint8_t m_down = 0;
    bool m_activeBefore = false;
    /// Ticks without a game world between the two plays; on the first of them, whether the
    /// mission system and the spooler were there, the mission active, and the requests for it.
    int32_t m_outsideTicks = 0;
    bool m_leftWatched = false;
    bool m_leftActive = true;
    uint32_t m_leftRequests = 1;
    bool m_activeAgain = false;
    bool m_done = false;
};

LeaveLevelSeen s_leave;

class LeaveLevelScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        LeaveLevelSeen& seen = s_leave;
        if (seen.m_done)
            return;
        ++seen.m_ticks;
        if (seen.m_down != 0)
        {
            QueueScriptedKey(seen.m_down, false);
            seen.m_down = 0;
        }
        SessionController* const session = PlaySession();
        auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        const auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
        if (seen.m_key < std::size(kLeaveKeys))
        {
            if (seen.m_key == 0 && (session == nullptr || session->GetWorldSteps() < kLeavePlaySteps))
                return;
            if (seen.m_key == 0)
                seen.m_activeBefore = missions != nullptr && missions->IsMissionActive(kBaseMission);
            if (seen.m_ticks < kLeaveSettleTicks)
                return;
            seen.m_down = kLeaveKeys[seen.m_key++];
            QueueScriptedKey(seen.m_down, true);
            seen.m_ticks = 0;
            return;
        }
        // The level is left once its game world has gone: on that first tick the mission system
        // and the spooler of the game session are still there, before the next level asks again.
        if (GameWorld::Get() == nullptr)
        {
            if (seen.m_outsideTicks++ == 0 && missions != nullptr && spooler != nullptr)
            {
                seen.m_leftWatched = true;
                seen.m_leftActive = missions->IsMissionActive(kBaseMission);
                seen.m_leftRequests = spooler->GetRequestCount(EResourceKind_Mission, uint16_t(kBaseMission));
            }
            return;
        }
        if (session == nullptr)
            return;
        if (seen.m_outsideTicks == 0 || session->GetWorldSteps() < kLeavePlaySteps)
            return;
        seen.m_activeAgain = missions != nullptr && missions->IsMissionActive(kBaseMission);
        seen.m_done = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(BaseMissionRun, LeavingTheLevelDeactivatesItsMissionAndLetsGoOfItsRequest)
{
    s_leave = LeaveLevelSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kBaseMissionSecondsPerFrame), "3000", [] {
        RegisterService(&CreateOnHeap<LeaveLevelScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_leave.m_done) << "keys pressed: " << s_leave.m_key
                                << ", ticks out of play: " << s_leave.m_outsideTicks;
    EXPECT_TRUE(s_leave.m_activeBefore);
    ASSERT_TRUE(s_leave.m_leftWatched) << "the level was left with the session's services there";
    EXPECT_FALSE(s_leave.m_leftActive) << "the mission is not active once the level is left";
    EXPECT_EQ(s_leave.m_leftRequests, 0u) << "nothing asks for the mission once the level is left";
    EXPECT_TRUE(s_leave.m_activeAgain) << "the restarted level has its mission again";
}
