// The timers: the fixed interval's cadence, once or repeating, and the drawn interval's range.
#include "missions/nodes/logic/TimerNodes.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct TimerCase
{
    const char* m_name;
    uint32_t m_flags;
    // World tick counts at which the sink was started, counted from the clock's zero and not from
    // the previous firing.
    std::vector<int32_t> m_fireTicks;
};

// LogicNodeTest is already a test fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TimerNodeTest : public LogicNodeTest, public ::testing::WithParamInterface<TimerCase>
{
};

TEST_P(TimerNodeTest, AnIntervalOfTwoAndAHalfSecondsFiresAtTheFirstStepPastIt)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_TIMER", {ScalarProperty("Interval", 2.5f), FlagsProperty(GetParam().m_flags),
                                                LogicWires(0)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    auto* const timer = Node<TimerNode>(0);
    timer->Start();
    std::vector<int32_t> fired;
    int32_t sunk = 0;
    // A thousand steps take in the repeats at 301, 602 and 903 and end before the next one, at
    // 1204.
    for (int32_t i = 0; i < 1000; ++i)
    {
        Step();
        // This second start falls at tick 101; if it reset the timer, the first firing would move
        // from 301 to 402.
        if (i == 100)
            timer->Start(); // a start while it runs does not reset it
        if (Sunk(1) != sunk)
        {
            sunk = Sunk(1);
            fired.push_back(m_clock.m_worldTickCount);
        }
    }
    EXPECT_EQ(fired, GetParam().m_fireTicks);
    // Having fired, a once timer has left the registry, while a repeating one is still waiting for
    // its next interval.
    EXPECT_EQ(timer->IsRegistered(), (GetParam().m_flags & TimerNode::kOnceFlag) == 0);
}

// 2.5 s are 300 steps: the first step after them is 301; a repeat starts again from the step it fired.
INSTANTIATE_TEST_SUITE_P(Flags, TimerNodeTest,
                         ::testing::Values(TimerCase{"Repeating", 0, {301, 602, 903}},
                                           TimerCase{"Once", TimerNode::kOnceFlag, {301}}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(LogicNodeTest, ATimerWithoutWiresStaysInactive)
{
    // Half a second is 60 steps, so the 200 steps below would be enough for several firings if the
    // timer ran.
    ASSERT_NE(Build({LogicNode("MNTYPE_TIMER", {ScalarProperty("Interval", 0.5f)})}), nullptr);
    Node(0)->Start();
    Steps(200);
    EXPECT_FALSE(Node(0)->IsRegistered());
}

TEST_F(LogicNodeTest, ARandomTimerDrawsItsIntervalInHundredthsOfItsSpanWhenItStarts)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_RANDOM_TIMER", {ScalarProperty("Minimum Interval", 1.0f),
                                                       ScalarProperty("Maximum Interval", 3.0f),
                                                       FlagsProperty(RandomTimerNode::kOnceFlag), LogicWires(0)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    auto* const timer = Node<RandomTimerNode>(0);
    // The copy gives the draw the timer is about to make without using it up; it must be taken
    // before Start, which advances the real generator.
    GameRandom copy = m_random;
    // A draw ending in 37 gives 1 + 2 * 0.37 = 1.74 s. The largest, 99, gives 2.98 s, so the
    // maximum of 3 s itself is never drawn.
    const float expected = 1.0f + 2.0f * float(copy.Next() % 100u) * 0.01f;
    timer->Start();
    EXPECT_FLOAT_EQ(timer->GetInterval(), expected);
    // For 1.74 s: 208.8 steps, cut to 208, plus one is 209. The check allows one step either way
    // for the rounding.
    const int32_t due = int32_t(expected * 120.0f) + 1;
    int32_t firedAt = -1;
    // The longest interval, 2.98 s, is due at step 358, so 400 steps are enough for every draw;
    // firedAt stays -1 if nothing fires.
    for (int32_t i = 0; i < 400 && firedAt < 0; ++i)
    {
        Step();
        if (Sunk(1) == 1)
            firedAt = m_clock.m_worldTickCount;
    }
    EXPECT_NEAR(firedAt, due, 1);
    // Longer than the longest interval, so a timer that repeated would start the sink a second
    // time here.
    Steps(400);
    EXPECT_EQ(Sunk(1), 1) << "once";
    EXPECT_FALSE(timer->IsRegistered());
}
} // namespace
