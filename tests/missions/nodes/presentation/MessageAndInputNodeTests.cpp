// The mission text node on the display's queue (untimed texts stay, timed ones count down only at
// the front) and the input watch's release on scripted keys through the input service.
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/input/InputActions.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "missions/nodes/presentation/MessageAndInputNodes.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tests/support/NullPlatformScope.h"
#include "world/MissionTextDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The empty braces leave the raw byte payload unset, because a string property carries its value
// in the last field instead.
MissionPropertySpec PlainText(const char* text)
{
    return MissionPropertySpec{"Temp Text", EPropertyType_String, {}, text};
}

// Queues real message nodes on a real MissionTextDisplay and reads the outcome from the display's
// entries and from a sink node that counts its starts.
class MessageNodeTest : public LogicNodeTest
{
protected:
    void SetUp() override
    {
        LogicNodeTest::SetUp();
        // The nodes reach the display through this slot, so it has to be filled before a test
        // starts one.
        ServiceTable[EWorldService_MissionTextDisplay] = &m_display;
    }
    void TearDown() override
    {
        LogicNodeTest::TearDown();
        // Cleared only after the base teardown, so that whatever still runs there finds the
        // display; m_display itself is destroyed later, with the fixture.
        ServiceTable[EWorldService_MissionTextDisplay] = nullptr;
    }
    MissionRecordSpec Message(const char* text, float timer)
    {
        return LogicNode("MNTYPE_DISPLAY_MESSAGE", {PlainText(text), ScalarProperty("Timer", timer), LogicWires(0)});
    }
    bool Queued(int32_t n) const
    {
        // The whole queue is searched, not just its front, so a message waiting behind another
        // also counts as queued.
        for (int32_t i = 0; i < m_display.GetCount(); ++i)
            if (m_display.GetEntry(i).m_text == Node<DisplayMessageNode>(n)->GetText())
                return true;
        return false;
    }

    MissionTextDisplay m_display;
};

/// One case: the timer of a message that is at the front from the start, and the step it fires on.
struct MessageCase
{
    const char* m_name;
    float m_timer;
    int32_t m_firesAt; ///< -1: never within the steps run
};

class DisplayMessageTable : public MessageNodeTest, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(DisplayMessageTable, TheMessageFiresWhenItsTimerHasRunAtTheFront)
{
    // Wire targets count from 1 in the order of the list, so the 2 in the wire is the sink,
    // Node(1).
    ASSERT_NE(Build({Message("GET IN", GetParam().m_timer), StartSink()}, {{{1, 2}}}), nullptr);
    Node(0)->Start();
    ASSERT_TRUE(Queued(0));
    int32_t firedAt = -1;
    // 600 steps are five seconds at 120 steps a second, well past the longest timer of the table;
    // a message without a timer leaves firedAt at -1.
    for (int32_t i = 0; i < 600 && firedAt < 0; ++i)
    {
        Step();
        if (Sunk(1) == 1)
            firedAt = m_clock.m_worldTickCount;
    }
    EXPECT_EQ(firedAt, GetParam().m_firesAt);
    EXPECT_EQ(Queued(0), firedAt < 0) << "the text goes with the node";
}

// A timer in seconds times 120 steps gives the expected step: 2.0 * 120 = 240 and 0.5 * 120 = 60.
// A timer of 0 means no time limit, not an immediate end.
INSTANTIATE_TEST_SUITE_P(Timers, DisplayMessageTable,
                         ::testing::Values(MessageCase{"NoTimer", 0.0f, -1}, MessageCase{"TwoSeconds", 2.0f, 240},
                                           MessageCase{"HalfASecond", 0.5f, 60}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(MessageNodeTest, ATimedMessageWaitsForTheFrontAndAnUntimedOneGoesWhenStopped)
{
    ASSERT_NE(Build({Message("FIRST", 0.0f), Message("SECOND", 1.0f), StartSink()}, {{{1, 3}}}), nullptr);
    Node(0)->Start();
    Node(1)->Start();
    // 300 steps are two and a half times the second message's one-second timer, so it would have
    // fired by now if it counted down while waiting.
    Steps(300);
    EXPECT_EQ(Sunk(2), 0) << "the second waits behind the first";
    EXPECT_TRUE(Queued(0));
    Node(0)->Stop();
    EXPECT_FALSE(Queued(0));
    // The full second starts only when the first message has left: 119 steps are one short of it
    // and the next step completes the 120.
    Steps(119);
    EXPECT_EQ(Sunk(2), 0);
    Step();
    EXPECT_EQ(Sunk(2), 1);
}

TEST_F(MessageNodeTest, ATimedMessageTakenOffTheFrontBySomeoneElseSucceeds)
{
    // Five seconds are 600 steps, so a success on the eleventh step can only come from the text's
    // removal.
    ASSERT_NE(Build({Message("GONE", 5.0f), StartSink()}, {{{1, 2}}}), nullptr);
    Node(0)->Start();
    Steps(10);
    m_display.Clear();
    Step();
    EXPECT_EQ(Sunk(1), 1);
}

// ---- Input watch --------------------------------------------------------------------------------

/// The E key's code.
constexpr uint8_t kActionKey = 18;

// Carries a key through the whole chain: the scripted keyboard queues it, the input service reads
// it, the simulation flags take it over through the bindings, and the watch node looks at those
// flags.
class InputWatchTest : public LogicNodeTest
{
protected:
    void SetUp() override
    {
        LogicNodeTest::SetUp();
        // The bindings are global and are changed below, so a byte copy is taken first and written
        // back in TearDown; without it later tests would run with this fixture's binding.
        std::memcpy(&m_savedBindings, &GetGlobalBindingTable(), sizeof m_savedBindings);
        m_savedPlatformService = GetService<PlatformService>(EService_PlatformService);
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<InputService>(EService_InputService, &m_input);
        GetGlobalActionMap().ResetDomain(EInputDomain_Simulation);
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, "ActionButton", kActionKey, 0x8001);
        // A failed assertion here skips the test body but not TearDown, so everything TearDown
        // restores has to be saved before this point.
        ASSERT_TRUE(m_input.Start());
        m_simulation.Reset();
        ServiceTable[EService_SimulationActionFlags] = &m_simulation;
    }
    void TearDown() override
    {
        LogicNodeTest::TearDown();
        ServiceTable[EService_SimulationActionFlags] = nullptr;
        // The input service is stopped while both services are still installed, and only then are
        // the slots put back.
        m_input.Stop();
        SetService<InputService>(EService_InputService, nullptr);
        SetService<PlatformService>(EService_PlatformService, m_savedPlatformService);
        std::memcpy(&GetGlobalBindingTable(), &m_savedBindings, sizeof m_savedBindings);
    }
    /// One world step with the keys read first, as the in-game state reads them.
    void PlayStep()
    {
        // The order matters: the clock moves, the keys are read, the flags are made from them, and
        // only then do the nodes run. With Step first, a node would see the keys of the step
        // before.
        m_platform.Clock().AdvanceSeconds(0.008);
        m_input.Update();
        m_simulation.UpdateInGameActions();
        Step();
    }
    void Key(bool down)
    {
        // This only queues the key change; it takes effect when the next PlayStep updates the
        // input service. The cast relies on the null platform's keyboard being the scripted one.
        static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(kActionKey, down);
    }

    // Declared first, so the platform is constructed before the services below and destroyed after
    // them.
    NullPlatformScope m_platform;
    PlatformService m_platformService;
    PlatformService* m_savedPlatformService = nullptr;
    InputService m_input;
    InputBindingTable m_savedBindings{};
    SimulationActionFlags m_simulation;
};

TEST_F(InputWatchTest, AReleaseIsTrueOnTheUpdateAfterItAndFalseOnTheNext)
{
    // Both nodes watch the same input: Node(0) with type 3 is true only for a release, Node(1)
    // with type 1 for as long as the key is held.
    ASSERT_NE(Build({LogicNode("MNTYPE_INPUT_WATCH", {LogicEnum("Input", 1), LogicEnum("Input Type", 3)}),
                     LogicNode("MNTYPE_INPUT_WATCH", {LogicEnum("Input", 1), LogicEnum("Input Type", 1)})}),
              nullptr);
    Node(0)->Start();
    Node(1)->Start();
    // A step with the key still up shows that an idle key does not pass for a release.
    PlayStep();
    EXPECT_FALSE(Node<InputWatchNode>(0)->GetLastValue());
    Key(true);
    PlayStep();
    // No new key event comes before this second step, so the held value must last without one.
    PlayStep();
    EXPECT_TRUE(Node<InputWatchNode>(1)->GetLastValue()) << "held";
    EXPECT_FALSE(Node<InputWatchNode>(0)->GetLastValue());
    Key(false);
    PlayStep();
    EXPECT_FALSE(Node<InputWatchNode>(1)->GetLastValue());
    EXPECT_TRUE(Node<InputWatchNode>(0)->GetLastValue()) << "the update after the release";
    PlayStep();
    EXPECT_FALSE(Node<InputWatchNode>(0)->GetLastValue()) << "and not on the next";
}

TEST_F(InputWatchTest, EachTypeByteMakesItsClass)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_INPUT_WATCH"), LogicNode("MNTYPE_DISPLAY_MESSAGE"), LogicNode("MNTYPE_DEBUG_TEXT")}),
              nullptr);
    EXPECT_NE(Node<InputWatchNode>(0), nullptr);
    EXPECT_NE(Node<DisplayMessageNode>(1), nullptr);
    EXPECT_NE(Node<DebugTextNode>(2), nullptr);
}
} // namespace
