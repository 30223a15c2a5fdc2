// The demo game run with the scripted keyboard of the null backend: the level's own mission ("Free
// roam", 10) streams in with the level into a slot of the mission system and stays loaded and active
// on every world step while the player drives on the Up arrow; its node list has one entry per node
// record.
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kBaseMissionSecondsPerFrame = 1.0 / 60.0;
constexpr uint8_t kBaseMissionUpKey = 200;
constexpr int32_t kBaseMission = 10;
constexpr int32_t kBaseMissionDriveSteps = 600;

struct BaseMissionSeen
{
    int32_t m_firstStep = -1;
    int32_t m_stepsWatched = 0;
    int32_t m_stepsActive = 0;
    int32_t m_slots = 0;
    int32_t m_nodeRecords = -1;
    int32_t m_nodeEntries = -1;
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
    RunGameOverDemoTree(FrameClockedParts(kBaseMissionSecondsPerFrame), "2400", [] {
        RegisterService(&CreateOnHeap<BaseMissionScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_baseMission.m_done) << "the drive ran to its end";
    EXPECT_EQ(s_baseMission.m_stepsActive, s_baseMission.m_stepsWatched) << "mission 10 active on every step";
    EXPECT_GE(s_baseMission.m_slots, 1);
    EXPECT_GT(s_baseMission.m_nodeRecords, 0);
    EXPECT_EQ(s_baseMission.m_nodeEntries, s_baseMission.m_nodeRecords);
}
