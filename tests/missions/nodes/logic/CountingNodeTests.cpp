// The counting nodes: the accumulator's threshold, once and re-startable; the tally's votes; the
// counter control's 16-bit arithmetic; the counter watch's conditions every 10 steps.
#include "missions/nodes/logic/CountingNodes.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One flag setting of the accumulator and the sink's running total it should lead to.
struct AccumulatorCase
{
    const char* m_name;
    uint32_t m_flags;
    /// The sink's count after each of seven starts.
    std::vector<int32_t> m_fired;
};

class AccumulatorNodeTest : public LogicNodeTest, public ::testing::WithParamInterface<AccumulatorCase>
{
};

TEST_P(AccumulatorNodeTest, AThresholdOfThreeFiresOnTheThirdStartAndStops)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_ACCUMULATOR",
                               {LogicWires(0), LogicInteger("Threshold", 3), FlagsProperty(GetParam().m_flags)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    auto* const accumulator = Node<AccumulatorNode>(0);
    std::vector<int32_t> fired;
    for (int32_t i = 0; i < 7; ++i)
    {
        accumulator->Start();
        // A tick follows each start before the sink is read, so each entry of m_fired is the count
        // after a start and its tick.
        Step();
        fired.push_back(Sunk(1));
        // The third start reaches the threshold of 3, and by then the node must have left the
        // update list.
        if (i == 2)
        {
            EXPECT_FALSE(accumulator->IsRegistered()) << "stopped at the threshold";
        }
    }
    EXPECT_EQ(fired, GetParam().m_fired);
}

// Both cases fire on the third start. The one-shot then stays at 1, while the restartable node
// counts 1, 2 on starts four and five, fires again on the sixth and is at 1 after the seventh.
INSTANTIATE_TEST_SUITE_P(
    Flags, AccumulatorNodeTest,
    ::testing::Values(AccumulatorCase{"OneShotIgnoresLaterStarts", 0, {0, 0, 1, 1, 1, 1, 1}},
                      AccumulatorCase{"RestartableCountsFromZero", MissionNode::kRestartableFlag, {0, 0, 1, 1, 1, 2, 2}}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// A missing threshold does not mean "fire at once": the five starts are not even counted, and the
// wires stay quiet.
TEST_F(LogicNodeTest, AnAccumulatorWithoutAThresholdStaysInactive)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_ACCUMULATOR", {LogicWires(0)}), StartSink()}, {{{1, 2}}}), nullptr);
    for (int32_t i = 0; i < 5; ++i)
        Node(0)->Start();
    EXPECT_EQ(Node<AccumulatorNode>(0)->GetCount(), 0);
    EXPECT_EQ(Sunk(1), 0);
}

// Start sinks rest on this behaviour: a start adds one and a stop takes one away, so with a
// threshold out of reach the count is the starts less the stops.
TEST_F(LogicNodeTest, ATallyAddsStartsAndTakesStopsAwayUntilItFirstReachesItsThreshold)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_TALLY", {LogicWires(0), LogicInteger("Threshold", 2),
                                                FlagsProperty(MissionNode::kRestartableFlag)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    auto* const tally = Node<TallyNode>(0);
    tally->Start();
    tally->Stop();
    tally->Start();
    // Start, stop, start gives 1, 0, 1, one short of the threshold of 2.
    EXPECT_EQ(tally->GetCount(), 1);
    EXPECT_EQ(Sunk(1), 0);
    tally->Start();
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_FALSE(tally->IsActive());
    // If the tally were still counting, this stop and start would bring it from 2 to 1 and back to
    // 2, firing again. It must not, even with the restartable flag set.
    tally->Stop();
    tally->Start();
    EXPECT_EQ(Sunk(1), 1) << "once";
}

// An action on a counter with its value before and after. The operand is a 32-bit property, but
// the counter holds 16 bits, so the result can wrap.
struct CounterControlCase
{
    const char* m_name;
    int32_t m_action;
    int32_t m_value;
    int16_t m_before;
    int16_t m_after;
};

class CounterControlNodeTest : public LogicNodeTest, public ::testing::WithParamInterface<CounterControlCase>
{
};

TEST_P(CounterControlNodeTest, TheActionChangesTheCounterInSixteenBitsAndTheSuccessWiresFire)
{
    const CounterControlCase& c = GetParam();
    // The table has two counters and the node names index 1, so a change landing on the wrong
    // entry shows in counter 0.
    ASSERT_NE(Build({LogicNode("MNTYPE_COUNTER_CONTROL", {LogicWires(0), LogicInteger("Counter Index", 1),
                                                          LogicEnum("Action", c.m_action),
                                                          LogicInteger("Value", c.m_value)}),
                     StartSink()},
                    {{{1, 2}}}, {}, {{4, 0}, {5, 0}}),
              nullptr);
    m_mission->Counters().GetCounter(1).Set(c.m_before);
    Node(0)->Start();
    EXPECT_EQ(m_mission->Counters().GetCounter(1).GetValue(), c.m_after);
    EXPECT_EQ(m_mission->Counters().GetCounter(0).GetValue(), 0) << "the other counter is untouched";
    EXPECT_EQ(Sunk(1), 1);
    // The action is complete within the start, so the node has no reason to stay on the update
    // list.
    EXPECT_FALSE(Node(0)->IsRegistered());
}

// Results wrap in 16 bits: 32767 + 1 becomes -32768 and -32768 - 1 becomes 32767. An unknown
// action, here 7, leaves the counter at 3 but still fires the success wires, as the sink check
// holds for every case.
INSTANTIATE_TEST_SUITE_P(Actions, CounterControlNodeTest,
                         ::testing::Values(CounterControlCase{"Set", 1, 12, 3, 12},
                                           CounterControlCase{"Add", 2, 4, 3, 7},
                                           CounterControlCase{"Subtract", 3, 4, 3, -1},
                                           CounterControlCase{"AddPastTheTop", 2, 1, 32767, -32768},
                                           CounterControlCase{"SubtractPastTheBottom", 3, 1, -32768, 32767},
                                           CounterControlCase{"OtherActionNothing", 7, 4, 3, 3}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(LogicNodeTest, ACounterOutsideTheTableReadsZeroAndIgnoresChanges)
{
    // Index 9 lies past a table of one counter. The watch asks for equality with 0 and reports a
    // true condition at its start, so no tick is needed before the sink is read.
    ASSERT_NE(Build({LogicNode("MNTYPE_COUNTER_CONTROL", {LogicInteger("Counter Index", 9), LogicEnum("Action", 1),
                                                          LogicInteger("Value", 5)}),
                     LogicNode("MNTYPE_COUNTER_WATCH", {LogicInteger("Counter Index", 9), LogicEnum("Condition", 6),
                                                        LogicInteger("Value", 0),
                                                        FlagsProperty(WatchNode::kReportTrueAtStart), LogicWires(0)}),
                     StartSink()},
                    {{{1, 3}}}, {}, {{4, 0}}),
              nullptr);
    // Set to 2 so that falling back to this counter would show: the control node would make it 5,
    // and the watch would compare 2 with 0 and stay quiet.
    m_mission->Counters().GetCounter(0).Set(2);
    Node(0)->Start();
    EXPECT_EQ(m_mission->Counters().GetCounter(0).GetValue(), 2);
    Node(1)->Start();
    EXPECT_EQ(Sunk(2), 1) << "the missing counter reads 0";
}

struct CounterConditionCase
{
    int32_t m_condition;
    int32_t m_v;
    int32_t m_value;
    bool m_true;
};

TEST(CounterWatchConditionTest, GreaterLessAndEqualCompareTheCounterAndOthersAreFalse)
{
    // Conditions 4, 5 and 6 are greater, less and equal, and the first two are strict, so 3
    // against 3 fails both. Equal values under condition 0 are still false, and -4 is not taken
    // for 4.
    const CounterConditionCase cases[] = {{4, 4, 3, true},  {4, 3, 3, false}, {5, 2, 3, true}, {5, 3, 3, false},
                                          {6, 3, 3, true},  {6, 4, 3, false}, {1, 3, 3, false}, {7, 3, 3, false},
                                          {0, 0, 0, false}, {-4, 9, 3, false}};
    for (const CounterConditionCase& c : cases)
        EXPECT_EQ(CounterWatchNode::Test(c.m_condition, c.m_v, c.m_value), c.m_true)
            << c.m_condition << " " << c.m_v << " " << c.m_value;
}

TEST_F(LogicNodeTest, ACounterWatchOfEqualThreeSucceedsWithinTenStepsOfTheCounterBecomingThreeAndFailsWhenItLeaves)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_COUNTER_WATCH", {LogicInteger("Counter Index", 0), LogicEnum("Condition", 6),
                                                        LogicInteger("Value", 3), LogicWires(0)}),
                     StartSink(), StartSink()},
                    {{{1, 2}, {3, 3}}}, {}, {{4, 0}}),
              nullptr);
    CounterRef counter = m_mission->Counters().GetCounter(0);
    Node(0)->Start();
    // Long enough for two checks at 10 steps apart while the counter is not 3. Neither success nor
    // failure may fire: a condition that has not yet held counts as no failure.
    Steps(25);
    EXPECT_EQ(Sunk(1), 0);
    counter.Set(3);
    int32_t steps = 0;
    // The bound of 30 ends the loop if the watch never fires. The step count is then held to 10,
    // because the change can fall anywhere between two checks.
    while (Sunk(1) == 0 && steps < 30)
    {
        Step();
        ++steps;
    }
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_LE(steps, 10);
    EXPECT_EQ(Sunk(2), 0);
    counter.Set(4);
    // Ten steps cover one whole interval, so the change from 3 to 4 must have been seen by then.
    Steps(10);
    EXPECT_EQ(Sunk(2), 1) << "failure when it leaves 3";
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_TRUE(Node(0)->IsRegistered()) << "without bit 0 the watch goes on";
}
} // namespace
