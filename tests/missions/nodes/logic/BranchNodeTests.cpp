// The branches: the random choice among wires and dead outputs, the iterator's turn and the
// broadcast's success and failure wires.
#include "missions/graph/WireFiring.h"
#include "missions/nodes/logic/BranchNodes.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One wiring of the random node with the distribution it should produce. What the shares leave
// short of 1 belongs to the dead outputs, so {0.25, 0.25} means that half of the starts fire
// nothing.
struct RandomCase
{
    const char* m_name;
    int32_t m_wires;
    int32_t m_deadOutputs;
    uint32_t m_flags;
    /// The share of the starts each wire receives, in order.
    std::vector<double> m_shares;
};

class RandomNodeTest : public LogicNodeTest, public ::testing::WithParamInterface<RandomCase>
{
};

// Starts one random node 4000 times and compares what each sink counted with that wire's share.
// The draw is random, so the counts are checked within a tolerance and not exactly.
TEST_P(RandomNodeTest, OverFourThousandStartsEachWireReceivesItsShare)
{
    constexpr int32_t kStarts = 4000;
    const RandomCase& c = GetParam();
    // Each wire is a kind and a target number. Targets count the leading record that Build adds as
    // number 0, so the random node is 1 and the sink for wire i is i + 2, while Node() and Sunk()
    // leave that record out.
    std::vector<std::pair<uint8_t, uint16_t>> wires;
    std::vector<MissionRecordSpec> nodes;
    std::vector<MissionPropertySpec> keys = {LogicInteger("Dead Outputs", c.m_deadOutputs), FlagsProperty(c.m_flags)};
    // A node without wires gets no collection property at all, which is how the cases with 0 wires
    // reach the node.
    if (c.m_wires > 0)
        keys.push_back(LogicWires(0));
    nodes.push_back(LogicNode("MNTYPE_RANDOM", keys));
    for (int32_t i = 0; i < c.m_wires; ++i)
    {
        wires.push_back({1, uint16_t(i + 2)});
        nodes.push_back(StartSink());
    }
    ASSERT_NE(Build(std::move(nodes), {wires}), nullptr);
    auto* const random = Node<RandomNode>(0);
    EXPECT_EQ(random->GetOutputCount(), uint32_t(c.m_wires));
    // A negative property, such as -3, must read as no dead outputs. Otherwise it would take away
    // from the number of outputs to choose among.
    EXPECT_GE(random->GetDeadOutputs(), 0);
    for (int32_t i = 0; i < kStarts; ++i)
        random->Start();
    int32_t fired = 0;
    for (int32_t i = 0; i < c.m_wires; ++i)
    {
        // Four standard deviations of the binomial count at worst (a quarter of 4000: 27).
        EXPECT_NEAR(Sunk(i + 1), c.m_shares[size_t(i)] * kStarts, 110.0) << "wire " << i;
        fired += Sunk(i + 1);
    }
    // Starts that reached no sink must match the dead share: with two wires and two dead outputs 1
    // - 0.25 - 0.25 = 0.5, so about 2000 of the 4000. Without wires the share stays 1 and all 4000
    // must be missing.
    double dead = 1.0;
    for (const double share : c.m_shares)
        dead -= share;
    EXPECT_NEAR(kStarts - fired, dead * kStarts, 110.0) << "dead outputs";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RandomNodeTest,
    ::testing::Values(RandomCase{"TwoWiresTwoDead", 2, 2, 0, {0.25, 0.25}},
                      RandomCase{"ThreeWires", 3, 0, 0, {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}},
                      RandomCase{"NegativeDeadReadsNone", 2, -3, 0, {0.5, 0.5}},
                      RandomCase{"OnlyDead", 0, 3, 0, {}},
                      RandomCase{"NothingToChoose", 0, 0, 0, {}},
                      RandomCase{"NoWiresNegativeDead", 0, -1, 0, {}}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(LogicNodeTest, ARandomNodeThatChoosesOnceKeepsItsFirstChoice)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_RANDOM", {FlagsProperty(RandomNode::kChooseOnceFlag), LogicWires(0)}),
                     StartSink(), StartSink(), StartSink()},
                    {{{1, 2}, {1, 3}, {1, 4}}}),
              nullptr);
    for (int32_t i = 0; i < 30; ++i)
        Node(0)->Start();
    // The largest count being 30 and the sum being 30 together show that one wire took every
    // start, whichever it was.
    const int32_t most = std::max({Sunk(1), Sunk(2), Sunk(3)});
    EXPECT_EQ(most, 30);
    EXPECT_EQ(Sunk(1) + Sunk(2) + Sunk(3), 30);
}

TEST_F(LogicNodeTest, ARandomChoiceIsTheNumberShiftedByFourModuloTheOutputs)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_RANDOM", {LogicInteger("Dead Outputs", 2), LogicWires(0)}), StartSink(),
                     StartSink()},
                    {{{1, 2}, {1, 3}}}),
              nullptr);
    const auto* const random = Node<RandomNode>(0);
    // Two wires and two dead outputs make four outputs. 0x10 >> 4 is 1, and 0x2F >> 4 is 2 because
    // the low four bits drop out.
    EXPECT_EQ(random->Choose(0x10u), 1);
    EXPECT_EQ(random->Choose(0x2Fu), 2);
    // The shift has to be unsigned: 0x0FFFFFFF % 4 is 3, whereas a signed -1 would stay negative
    // and give no valid output.
    EXPECT_EQ(random->Choose(0xFFFFFFFFu), int32_t((0xFFFFFFFFu >> 4) % 4u));
}

TEST_F(LogicNodeTest, AnIteratorFiresEachWireInTurnAndComesRound)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_ITERATOR", {LogicWires(0)}), StartSink(), StartSink(), StartSink(),
                     LogicNode("MNTYPE_ITERATOR")},
                    {{{1, 2}, {1, 3}, {1, 4}}}),
              nullptr);
    // Running totals of the three sinks after each start. The fourth start comes back to the first
    // wire, so its row is {2, 1, 1}.
    const std::vector<std::vector<int32_t>> expected = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1}, {2, 2, 1}};
    for (const std::vector<int32_t>& counts : expected)
    {
        Node(0)->Start();
        EXPECT_EQ((std::vector<int32_t>{Sunk(1), Sunk(2), Sunk(3)}), counts);
    }
    // Without outputs it fires nothing and does not fail.
    auto* const empty = Node<IteratorNode>(4);
    empty->Start();
    empty->Start();
    // With no wires to step over, the index must stay where it began after both starts.
    EXPECT_EQ(empty->GetIndex(), 0u);
}

class BroadcastNodeTest : public LogicNodeTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(BroadcastNodeTest, AStartFiresTheSuccessWiresAndAStopTheFailureWires)
{
    // Kind 1 starts the first sink on success and kind 3 starts the second on failure. The
    // restartable flag is set because the last check starts the node again after its stop.
    ASSERT_NE(Build({LogicNode(GetParam(), {LogicWires(0), FlagsProperty(MissionNode::kRestartableFlag)}),
                     StartSink(), StartSink()},
                    {{{1, 2}, {3, 3}}}),
              nullptr);
    Node(0)->Start();
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_EQ(Sunk(2), 0);
    Node(0)->Stop();
    // The stop leaves the success sink's count alone: it fires the failure wires and does not take
    // back the earlier start.
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_EQ(Sunk(2), 1);
    Node(0)->Start();
    EXPECT_EQ(Sunk(1), 2);
}

// Adding 7 skips the "MNTYPE_" prefix, so the tests are named after the rest of the type.
INSTANTIATE_TEST_SUITE_P(Types, BroadcastNodeTest,
                         ::testing::Values("MNTYPE_GROUP_BROADCAST", "MNTYPE_CONVERTER"),
                         [](const auto& entry) { return std::string(entry.param + 7); });
} // namespace

namespace
{
// The report hook is a plain function without a context argument, so the lines it hears are
// gathered in a global.
std::vector<std::string> g_branchReports;
void HearBranchReport(const char* line)
{
    g_branchReports.emplace_back(line);
}

/// A wiring whose stops never end by themselves: a broadcast whose failure wire stops itself, and
/// two converters whose wires (kind 6) stop each other.
struct StopLoopCase
{
    const char* m_name;
    const char* m_secondType;
    // One wire collection for each of the two nodes, in node order.
    std::vector<std::vector<std::pair<uint8_t, uint16_t>>> m_wires;
    // True puts a broadcast first and stops it after its start. False puts a converter first, and
    // its start is all the test sends.
    bool m_stopFirst;
};

class StopLoopTest : public LogicNodeTest, public ::testing::WithParamInterface<StopLoopCase>
{
};

TEST_P(StopLoopTest, EndsWithOneReportedLine)
{
    const StopLoopCase& c = GetParam();
    const char* const firstType = c.m_stopFirst ? "MNTYPE_GROUP_BROADCAST" : "MNTYPE_CONVERTER";
    ASSERT_NE(Build({LogicNode(firstType, {LogicWires(0)}), LogicNode(c.m_secondType, {LogicWires(1)})}, c.m_wires),
              nullptr);
    // The global outlives a single case, so lines heard in the case before would spoil the count.
    g_branchReports.clear();
    const WireReportHook previous = SetWireReportHook(&HearBranchReport);
    Node(0)->Start();
    if (c.m_stopFirst)
        Node(0)->Stop();
    // Two more ticks must not bring a second report.
    Steps(2);
    SetWireReportHook(previous);
    EXPECT_EQ(g_branchReports.size(), 1u);
}

// Target 1 is the first node itself and target 2 the second, as the leading record is number 0.
// The comment node in the first case only fills the second place, with an empty collection.
INSTANTIATE_TEST_SUITE_P(
    Loops, StopLoopTest,
    ::testing::Values(StopLoopCase{"BroadcastStoppingItself", "MNTYPE_COMMENT", {{{4, 1}}, {}}, true},
                      StopLoopCase{"ConvertersStoppingEachOther", "MNTYPE_CONVERTER", {{{6, 2}}, {{6, 1}}}, false}),
    [](const auto& entry) { return std::string(entry.param.m_name); });
} // namespace
