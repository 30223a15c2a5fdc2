// Nodes start, stop and update through their wires and their mission's active node set.
#include "missions/graph/WireFiring.h"
#include "tests/missions/graph/MissionGraphFixtures.h"

#include <gtest/gtest.h>

namespace
{
constexpr int32_t kSuccess = EMissionNodeOutcome_Success;
constexpr int32_t kFailure = EMissionNodeOutcome_Failure;
constexpr int32_t kPending = EMissionNodeOutcome_Pending;

NodeScript Finishes(int32_t outcome)
{
    return NodeScript{outcome, true, kPending, false, 1};
}

NodeScript Waits(int32_t interval = 1)
{
    return NodeScript{kPending, false, kPending, false, interval};
}

std::vector<std::string> Log(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}
} // namespace

TEST(WireKinds, EachKindActsOnItsEventsOnly)
{
    constexpr EWireAction N = EWireAction_None;
    constexpr EWireAction S = EWireAction_Start;
    constexpr EWireAction T = EWireAction_Stop;
    struct Row
    {
        uint8_t m_kind;
        EWireAction m_actions[4]; // success, failure, condition true, condition false
    };
    const Row rows[] = {
        {1, {S, N, N, N}},  {2, {T, N, N, N}},   {3, {N, S, N, N}},  {4, {N, T, N, N}},  {5, {S, S, N, N}},
        {6, {T, T, N, N}},  {7, {N, N, N, N}},   {8, {N, N, N, N}},  {9, {N, N, N, N}},  {10, {N, N, N, N}},
        {11, {N, N, S, T}}, {12, {N, N, T, S}},  {13, {S, T, N, N}}, {14, {T, S, N, N}}, {15, {N, N, N, N}},
        {0, {N, N, N, N}},  {255, {N, N, N, N}},
    };
    const EWireEvent events[] = {EWireEvent_Success, EWireEvent_Failure, EWireEvent_ConditionTrue,
                                 EWireEvent_ConditionFalse};
    for (const Row& row : rows)
    {
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(WireActionFor(row.m_kind, events[e]), row.m_actions[e])
                << "kind " << int(row.m_kind) << " event " << e;
    }
}

TEST_F(MissionGraphTest, FiringStartsAndStopsTargetsAndSkipsMissingOnes)
{
    // Node 0 fires collection 0: start 1, stop 2 on success; start 2 on failure; a target past the
    // list and one without a class are skipped. Node 2 is re-startable, so that it starts after its stop.
    Build({{Finishes(kSuccess), 2, 0}, {Waits(), 0, -1}, {Waits(), 2, -1}, {Waits(), 0, -1, 50}},
          {{{1, 1}, {2, 2}, {3, 2}, {1, 9}, {1, 3}}});
    ASSERT_EQ(Node(3), nullptr);
    Node(0)->Start();
    EXPECT_EQ(g_log, Log({"start 0", "start 1", "stop 2"}));
    g_log.clear();
    Node(0)->FireOutputs(kFailure);
    EXPECT_EQ(g_log, Log({"start 2"}));
    g_log.clear();
    Node(0)->FireOutputs(-1);
    FireWires(Node(0)->GetWires(), EWireEvent_ConditionTrue);
    EXPECT_TRUE(g_log.empty());
    FireOneOnSuccess(Node(0)->GetWires(), 1);
    EXPECT_EQ(g_log, Log({"stop 2"}));
}

TEST_F(MissionGraphTest, OneShotNodeStopsAfterItsOutcomeAndIgnoresLaterStarts)
{
    Build({{Finishes(kSuccess), 0, -1}, {Finishes(kSuccess), 2, -1}}, {});
    Node(0)->Start();
    EXPECT_EQ(Node(0)->GetState(), EMissionNodeState_Stopped);
    EXPECT_FALSE(Node(0)->IsRegistered());
    Node(0)->Start();
    EXPECT_EQ(g_log, Log({"start 0"}));

    // Re-startable ("Flags" bit 1): starts again.
    g_log.clear();
    Node(1)->Start();
    Node(1)->Start();
    EXPECT_EQ(Node(1)->GetState(), EMissionNodeState_Restartable);
    EXPECT_EQ(g_log, Log({"start 1", "start 1"}));
}

TEST_F(MissionGraphTest, StopBeforeAnyStartRunsOnStopAndLeavesOneShotStopped)
{
    Build({{Waits(), 0, -1}, {Waits(), 2, -1}}, {});
    Node(0)->Stop();
    Node(1)->Stop();
    EXPECT_EQ(g_log, Log({"stop 0", "stop 1"}));
    EXPECT_EQ(Node(0)->GetState(), EMissionNodeState_Stopped);
    EXPECT_EQ(Node(1)->GetState(), EMissionNodeState_Restartable);
    Node(0)->Stop(); // a stopped node still runs OnStop
    EXPECT_EQ(g_log.back(), "stop 0");
}

TEST_F(MissionGraphTest, UpdatesComeAtTheAnsweredInterval)
{
    Build({{Waits(120), 0, -1}, {Waits(0), 0, -1}}, {});
    Node(0)->Start();
    Node(1)->Start();
    std::vector<int> updatesOfFirst;
    int updatesOfSecond = 0;
    for (int step = 1; step <= 300; ++step)
    {
        g_log.clear();
        Step();
        for (const std::string& line : g_log)
        {
            if (line == "update 0")
                updatesOfFirst.push_back(step);
            if (line == "update 1")
                ++updatesOfSecond;
        }
    }
    // Interval 1 at entry: the first update at step 1, then every 120 steps.
    EXPECT_EQ(updatesOfFirst, (std::vector<int>{1, 121, 241}));
    // Answering below 1: never again.
    EXPECT_EQ(updatesOfSecond, 1);
}

TEST_F(MissionGraphTest, IntervalOf120FromAnUpdateGivesSteps120And240)
{
    NodeScript script = Waits(120);
    Build({{script, 0, -1}}, {});
    Node(0)->Start();
    Step(); // enters and updates at once, answering 120
    std::vector<int> steps;
    for (int step = 1; step <= 250; ++step)
    {
        g_log.clear();
        Step();
        if (!g_log.empty())
            steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<int>{120, 240}));
}

TEST_F(MissionGraphTest, NodeStartedDuringAnUpdateJoinsAfterThatStepsUpdates)
{
    // Node 0 updates to success, starting node 1, which waits.
    NodeScript first{kPending, false, kSuccess, true, 1};
    Build({{first, 0, 0}, {Waits(), 0, -1}}, {{{1, 1}}});
    Node(0)->Start();
    Step();
    EXPECT_EQ(g_log, Log({"start 0", "update 0", "start 1", "stop 0"}));
    EXPECT_EQ(ActiveCount(), 1);
    g_log.clear();
    Step();
    EXPECT_EQ(g_log, Log({"update 1"}));
}

TEST_F(MissionGraphTest, StartedNodesWiresFireBeforeTheNextWire)
{
    Build({{Finishes(kSuccess), 0, 0}, {Finishes(kSuccess), 0, 1}, {Waits(), 0, -1}, {Waits(), 0, -1}},
          {{{1, 1}, {1, 2}}, {{1, 3}}});
    Node(0)->Start();
    EXPECT_EQ(g_log, Log({"start 0", "start 1", "start 3", "start 2"}));
}

TEST_F(MissionGraphTest, RefusedRegistrationStaysClearAndTriesAgain)
{
    std::vector<TestNodeSpec> nodes(ActiveNodeSet::kQueueCapacity + 1, TestNodeSpec{Waits(), 0, -1});
    Build(nodes, {});
    for (int32_t i = 0; i <= ActiveNodeSet::kQueueCapacity; ++i)
        Node(i)->Start();
    EXPECT_EQ(m_active->PendingCount(), ActiveNodeSet::kQueueCapacity);
    MissionNode* const last = Node(ActiveNodeSet::kQueueCapacity);
    EXPECT_FALSE(last->IsRegistered());
    Step();
    EXPECT_EQ(ActiveCount(), ActiveNodeSet::kQueueCapacity);
    last->Start();
    EXPECT_TRUE(last->IsRegistered());
    Step();
    EXPECT_EQ(ActiveCount(), ActiveNodeSet::kQueueCapacity + 1);
}

TEST(MissionNodeList, A1025thEntryIsRefused)
{
    auto list = std::make_unique<MissionNodeList>();
    for (int32_t i = 0; i < MissionNodeList::kCapacity; ++i)
        ASSERT_TRUE(list->Add(nullptr));
    EXPECT_FALSE(list->Add(nullptr));
    EXPECT_EQ(list->Count(), MissionNodeList::kCapacity);
}

namespace
{
std::vector<std::string> g_reports;
void HearReport(const char* line)
{
    g_reports.emplace_back(line);
}
} // namespace

TEST_F(MissionGraphTest, ACycleOf65RestartableNodesEndsWithOneReport)
{
    // Node i starts node i+1, the last starts node 0: each succeeds at once.
    constexpr int kCount = 65;
    std::vector<TestNodeSpec> nodes;
    std::vector<std::vector<std::pair<uint8_t, uint16_t>>> wires;
    for (int i = 0; i < kCount; ++i)
    {
        nodes.push_back(TestNodeSpec{Finishes(kSuccess), 2, i});
        wires.push_back({{1, uint16_t((i + 1) % kCount)}});
    }
    Build(nodes, wires);
    g_reports.clear();
    const WireReportHook previous = SetWireReportHook(&HearReport);
    Node(0)->Start();
    Node(0)->Start();
    SetWireReportHook(previous);
    EXPECT_EQ(g_reports.size(), 1u);
    // The first start and 64 nested ones, twice.
    EXPECT_EQ(g_log.size(), 2u * (kMaxWireDepth + 1));
}

TEST_F(MissionGraphTest, DeletingTheNodesStopsTheRunningOnesWithoutFiringTheirWires)
{
    // Node 0 runs and fires collection 0 (start node 2) when stopped; node 1 finished; node 2 never
    // started; node 3 runs. Deleting the list stops 0 and 3 only, and their wires start nothing.
    NodeScript firesOnStop = Waits();
    firesOnStop.m_stopOutcome = kSuccess;
    Build({{firesOnStop, 0, 0}, {Finishes(kSuccess), 0, -1}, {Waits(), 0, -1}, {Waits(), 0, -1}}, {{{1, 2}}});
    Node(0)->Start();
    Node(1)->Start();
    Node(3)->Start();
    Step();
    ASSERT_TRUE(Node(0)->IsRegistered());
    ASSERT_TRUE(Node(3)->IsRegistered());
    g_log.clear();
    // As deactivation does: the active set is emptied first, then the nodes are deleted.
    m_active->Clear();
    DestroyNodes(m_mission->Nodes(), m_mission->WireCollections());
    EXPECT_EQ(g_log, Log({"stop 0", "stop 3"}));
    EXPECT_EQ(m_active->PendingCount(), 0);
}

TEST_F(MissionGraphTest, TwoNodesStoppingEachOtherOnTheirStopEndWithOneReport)
{
    // Each node fires success when stopped; its wire stops the other one.
    NodeScript firesOnStop = Waits();
    firesOnStop.m_stopOutcome = kSuccess;
    Build({{firesOnStop, 2, 0}, {firesOnStop, 2, 1}}, {{{2, 1}}, {{2, 0}}});
    g_reports.clear();
    const WireReportHook previous = SetWireReportHook(&HearReport);
    Node(0)->Stop();
    Node(1)->Stop();
    SetWireReportHook(previous);
    EXPECT_EQ(g_reports.size(), 1u);
    // The first stop and 64 nested ones, twice.
    EXPECT_EQ(g_log.size(), 2u * (kMaxWireDepth + 1));
}
