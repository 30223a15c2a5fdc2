// The mission's start and end: the graph's start waits for blocking instances and the streamed
// bank; the mission's start waits for them and the player; completion and the stop end the run.
#include "missions/nodes/logic/MissionFlowNodes.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "world/frame/InGameView.h"

#include <gtest/gtest.h>

namespace
{
/// A car that holds its mission's start back until its world object is made.
MissionRecordSpec BlockingCar()
{
    return VehicleRecord(12, {FlagsProperty(1)});
}

// CarMade empties the tracker's pending list by hand, so no world object is really created, and
// every pending instance goes at once, not the car alone.
class MissionFlowTest : public LogicNodeTest
{
protected:
    /// The blocking car's world object is made: the tracker lets it go.
    void CarMade() { m_tracker.m_pending.clear(); }
};

TEST_F(MissionFlowTest, TheGraphsStartWaitsForBlockingInstances)
{
    // A wire is a pair of kind and target: {1, 2} is a success wire to target 2. Targets run one
    // above the indices used here, so that target is Node(1), whose starts Sunk(1) counts.
    ASSERT_NE(Build({LogicNode("MNTYPE_LOGIC_START", {LogicWires(0)}), StartSink()}, {{{1, 2}}}, {BlockingCar()}),
              nullptr);
    // The car must be pending before the start, or the zero count below would prove nothing about
    // waiting.
    ASSERT_TRUE(m_tracker.HasBlockingPending());
    Node(0)->Start();
    Steps(5);
    EXPECT_EQ(Sunk(1), 0);
    EXPECT_TRUE(Node(0)->IsRegistered());
    CarMade();
    Step();
    EXPECT_EQ(Sunk(1), 1);
    Step();
    EXPECT_FALSE(Node(0)->IsRegistered());
}

TEST_F(MissionFlowTest, TheGraphsStartAlsoWaitsForTheStreamedBankOnceItWaited)
{
    // No streamer answers for the mission's bank: it never becomes ready.
    ASSERT_NE(Build({LogicNode("MNTYPE_LOGIC_START", {LogicWires(0)}), StartSink()}, {{{1, 2}}}, {BlockingCar()}, {},
                    7),
              nullptr);
    ASSERT_FALSE(m_mission->IsStreamedBankReady());
    Node(0)->Start();
    // The car goes only after Start, so the node has already begun to wait; in the thirty steps
    // that follow nothing but the bank holds it back.
    CarMade();
    Steps(30);
    EXPECT_EQ(Sunk(1), 0);
    EXPECT_TRUE(Node(0)->IsRegistered());
}

TEST_F(MissionFlowTest, TheGraphsStartWaitsAStepWhileTheInGameMenuHoldsTheWorld)
{
    InGameView view;
    ServiceTable[EWorldService_InGameView] = &view;
    view.OnEvent("ingamemenu_enter", "");
    ASSERT_NE(Build({LogicNode("MNTYPE_LOGIC_START", {LogicWires(0)}), StartSink()}, {{{1, 2}}}), nullptr);
    // No blocking car is built here, so the menu alone holds the start back; the first step after
    // the leave event starts the sink.
    Node(0)->Start();
    EXPECT_EQ(Sunk(1), 0);
    view.OnEvent("ingamemenu_leave", "");
    Step();
    EXPECT_EQ(Sunk(1), 1);
    ServiceTable[EWorldService_InGameView] = nullptr;
}

TEST_F(MissionFlowTest, TheMissionsStartWaitsForBlockingInstancesAndThePlayerThenSetsStatusFive)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_MISSION_START", {LogicWires(0)}), StartSink()}, {{{1, 2}}}, {BlockingCar()}),
              nullptr);
    // The player is taken away before the start so that the two conditions are met one at a time:
    // the car first, then the player.
    m_world.SetPlayerInstance(nullptr);
    Node(0)->Start();
    Steps(5);
    CarMade();
    Steps(5);
    EXPECT_TRUE(m_tree->m_changes.empty()) << "no player yet";
    EXPECT_EQ(Sunk(1), 0);
    m_world.SetPlayerInstance(&m_playerInstance);
    Step();
    ASSERT_EQ(m_tree->m_changes.size(), 1u);
    EXPECT_EQ(m_tree->m_changes[0].m_missionId, kMissionId);
    EXPECT_EQ(m_tree->m_changes[0].m_status, 5);
    EXPECT_FALSE(m_tree->m_changes[0].m_flag);
    EXPECT_EQ(Sunk(1), 1);
    // Further steps show that the status is set once and not again on a later step.
    Steps(3);
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_EQ(m_tree->m_changes.size(), 1u);
}

TEST_F(MissionFlowTest, CompletionSetsStatusThreeAndTheResultAndFinishesWithBitZero)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_MISSION_COMPLETE", {FlagsProperty(0)}),
                     LogicNode("MNTYPE_MISSION_COMPLETE", {FlagsProperty(MissionCompleteNode::kFinishFlag)})}),
              nullptr);
    Node(0)->Start();
    ASSERT_EQ(m_tree->m_changes.size(), 1u);
    EXPECT_EQ(m_tree->m_changes[0].m_missionId, kMissionId);
    EXPECT_EQ(m_tree->m_changes[0].m_status, 3);
    EXPECT_EQ(m_mission->GetRunState().m_result, EMissionResult_Completed);
    EXPECT_FALSE(m_mission->GetRunState().m_finishPending) << "without bit 0 the mission goes on";
    // The first node has already set the result, so what this start adds is the pending finish; a
    // Completed result leaves m_restart false.
    Node(1)->Start();
    EXPECT_EQ(m_mission->GetRunState().m_result, EMissionResult_Completed);
    EXPECT_TRUE(m_mission->GetRunState().m_finishPending);
    EXPECT_FALSE(m_mission->GetRunState().m_restart);
}

TEST_F(MissionFlowTest, TheStopFinishesTheMissionAsItsResultSays)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_LOGIC_STOP")}), nullptr);
    // The result has to be set before the stop starts: with Restart the stop raises m_restart as
    // well as the pending finish.
    m_mission->GetRunState().SetResult(EMissionResult_Restart);
    Node(0)->Start();
    EXPECT_TRUE(m_mission->GetRunState().m_finishPending);
    EXPECT_TRUE(m_mission->GetRunState().m_restart);
}
} // namespace
