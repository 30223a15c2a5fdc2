// The mission status nodes: the control's change through the progress tree and its answer, the
// watch's conditions 7, 5, 9, 8 and plain statuses.
#include "missions/nodes/logic/MissionStatusNodes.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Used both as the nodes' "Sub Mission ID" and as the key into the tree's statuses, so the nodes
// and the expectations speak of the same mission.
constexpr int32_t kWatchedMission = 12;

TEST_F(LogicNodeTest, AStatusControlSetsTheStatusAsTheMissionsOwnChangeAndReportsTheTreesAnswer)
{
    // The restartable flag is there for the second Start below. Wire {3, 3} is the failure wire
    // and leads to Sunk(2), while {1, 2} is the success wire to Sunk(1).
    ASSERT_NE(Build({LogicNode("MNTYPE_MISSION_STATUS_CONTROL",
                               {LogicWires(0), LogicEnum("Sub Mission ID", kWatchedMission), LogicEnum("Status", 1),
                                FlagsProperty(MissionNode::kRestartableFlag)}),
                     StartSink(), StartSink()},
                    {{{1, 2}, {3, 3}}}),
              nullptr);
    Node(0)->Start();
    ASSERT_EQ(m_tree->m_changes.size(), 1u);
    EXPECT_EQ(m_tree->m_changes[0].m_missionId, kWatchedMission);
    EXPECT_EQ(m_tree->m_changes[0].m_status, 1);
    // The flag marks the change as the mission's own; the mission's start node sets its status
    // with this flag false.
    EXPECT_TRUE(m_tree->m_changes[0].m_flag);
    EXPECT_EQ(Sunk(1), 1) << "accepted: success";
    // The status is already 1, so the same request changes nothing and the tree's refusal comes
    // out on the failure wire.
    Node(0)->Start();
    EXPECT_EQ(Sunk(2), 1) << "no change: failure";
    EXPECT_FALSE(Node(0)->IsRegistered());
}

TEST_F(LogicNodeTest, WithoutATreeAStatusControlFails)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_MISSION_STATUS_CONTROL",
                               {LogicWires(0), LogicEnum("Sub Mission ID", kWatchedMission), LogicEnum("Status", 1)}),
                     StartSink(), StartSink()},
                    {{{1, 2}, {3, 3}}}),
              nullptr);
    // The tree is removed after the build, so the node itself is complete and only its lookup at
    // the start finds nothing. m_tree pointed at the removed tree and is cleared with it.
    InstallMissionProgressTree(nullptr);
    m_tree = nullptr;
    Node(0)->Start();
    EXPECT_EQ(Sunk(1), 0);
    EXPECT_EQ(Sunk(2), 1);
}

struct StatusWatchCase
{
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* m_name;
    int32_t m_condition;
    // Decides condition 7 alone: the Running case is true with it false, and NotRunning is false
    // with it true.
    bool m_inside;
    int32_t m_status; ///< -1: the tree holds none
    bool m_true;
};

// Test() is static and takes its tree as an argument, so these cases need neither a built mission
// nor the node fixture.
class StatusWatchTest : public ::testing::TestWithParam<StatusWatchCase>
{
};

TEST_P(StatusWatchTest, TheConditionReadsTheTree)
{
    const StatusWatchCase& c = GetParam();
    StatusKeepingTree tree;
    tree.m_inside = c.m_inside;
    // A status of -1 leaves the mission without an entry, which is not the same as storing -1 for
    // it.
    if (c.m_status >= 0)
        tree.m_statuses[kWatchedMission] = c.m_status;
    EXPECT_EQ(MissionStatusWatchNode::Test(&tree, c.m_condition, kWatchedMission), c.m_true);
    // Checked for every row, so the conditions that hold with a tree are also shown to be false
    // without one.
    EXPECT_FALSE(MissionStatusWatchNode::Test(nullptr, c.m_condition, kWatchedMission));
}

// Conditions 9 and 8 stand for the status one below: 9 is true for status 8 and false for 9, 8 is
// true for 7 and false for 8. Condition 3 compares directly.
INSTANTIATE_TEST_SUITE_P(
    Conditions, StatusWatchTest,
    ::testing::Values(StatusWatchCase{"InsideAMission", 7, true, 1, true},
                      StatusWatchCase{"OutsideEveryMission", 7, false, 5, false},
                      StatusWatchCase{"Running", 5, false, 5, true}, StatusWatchCase{"NotRunning", 5, true, 3, false},
                      StatusWatchCase{"NineIsStatusEight", 9, false, 8, true},
                      StatusWatchCase{"NineIsNotStatusNine", 9, false, 9, false},
                      StatusWatchCase{"EightIsStatusSeven", 8, false, 7, true},
                      StatusWatchCase{"EightIsNotStatusEight", 8, false, 8, false},
                      StatusWatchCase{"ThreeIsStatusThree", 3, false, 3, true},
                      StatusWatchCase{"ThreeIsNotStatusOne", 3, false, 1, false},
                      StatusWatchCase{"NoStatusIsFalse", 3, false, -1, false}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(LogicNodeTest, AStatusWatchComparesEveryStepAndStopsOnItsFirstChangeWithBitZero)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_MISSION_STATUS_WATCH",
                               {LogicWires(0), LogicEnum("Sub Mission ID", kWatchedMission), LogicEnum("Condition", 3),
                                FlagsProperty(WatchNode::kStopOnChange)}),
                     StartSink(), StartSink()},
                    {{{1, 2}, {3, 3}}}),
              nullptr);
    // The status starts off different from the condition, so the later step to 3 is a real change
    // from false to true.
    m_tree->m_statuses[kWatchedMission] = 1;
    Node(0)->Start();
    Steps(3);
    EXPECT_EQ(Sunk(1), 0);
    // Nothing tells the node about this write; it finds the new status by reading the tree in its
    // next step.
    m_tree->m_statuses[kWatchedMission] = 3;
    Step();
    EXPECT_EQ(Sunk(1), 1) << "the next step";
    Step();
    EXPECT_FALSE(Node(0)->IsRegistered());
}
} // namespace

namespace
{
/// A replayable mission (a kind-3 marker of the real tree) whose timer completes it and then sets
/// its own status back to 1 (its wires in that order): the tree reopens the mission in place, which deletes every node of
/// it, while the timer's update is still running. The reopening waits for the update to end.
TEST_F(LogicNodeTest, AReplayableMissionReopeningItselfAfterItsCompletionRunsAgainAfterTheUpdate)
{
    // The cast stores the address of the MissionSystem base, which may differ from that of the
    // concrete service object.
    ServiceTable[EWorldService_MissionSystem] = static_cast<MissionSystem*>(m_system.get());
    auto owned = std::make_unique<MissionProgressTreeService>();
    // The raw pointer is taken before the move, because the installation takes over the ownership
    // while the test still has to drive the tree.
    MissionProgressTreeService* const tree = owned.get();
    InstallMissionProgressTree(std::move(owned));
    m_tree = nullptr;
    // The checkpoint takes no record: the player has no character instance here.
    m_world.SetPlayerInstance(nullptr);
    tree->Build();
    MissionStartPoint point;
    point.m_subMissionId = kMissionId;
    point.m_eventType = MissionProgressNode::EKind_ReplayMarker;
    point.m_flags = 1;
    tree->RegisterMarker(point);
    // Both wires are of the success kind and run in their order: target 2 completes the mission,
    // then target 3 asks for status 1. Swapped, the request would come before the completion.
    ASSERT_NE(Build({LogicNode("MNTYPE_TIMER", {LogicWires(0), ScalarProperty("Interval", 0.5f), FlagsProperty(1)}),
                     LogicNode("MNTYPE_MISSION_COMPLETE"),
                     LogicNode("MNTYPE_MISSION_STATUS_CONTROL",
                               {LogicEnum("Sub Mission ID", kMissionId), LogicEnum("Status", 1)})},
                    {{{1, 2}, {1, 3}}}),
              nullptr);
    // The mission must be in progress first: the loop below ends at status 1, so a mission already
    // there would end it before the timer ran.
    ASSERT_TRUE(tree->SetStatus(kMissionId, MissionProgressTreeService::EStatus_InProgress, false));
    // No pointer to the timer is kept across the loop, since the reopening deletes the node;
    // Node(0) is asked for again afterwards.
    Node(0)->Start();
    ASSERT_TRUE(Node(0)->IsRegistered());
    // The bound makes a reopening that never comes fail the expectation below instead of looping
    // forever.
    for (int32_t step = 0; step < 2 * MissionNode::kPollInterval && tree->GetMissionStatus(kMissionId) != 1; ++step)
    {
        // The tick is advanced by hand because the loop runs the system's whole Update(), at whose
        // end the held-back reopening takes place.
        ++m_clock.m_worldTickCount;
        m_system->Update();
    }
    EXPECT_EQ(tree->GetMissionStatus(kMissionId), 1);
    // Running again from its start: the timer is a new one that nothing has started.
    EXPECT_TRUE(m_system->IsMissionActive(kMissionId));
    EXPECT_FALSE(Node(0)->IsRegistered());
    ServiceTable[EWorldService_MissionSystem] = nullptr;
    m_world.SetPlayerInstance(&m_playerInstance);
}
} // namespace
