/*
 * Tests the input service from the inside out: stick and trigger shaping, the rumble envelope
 * player, then the service with keyboard, mouse, pad and joystick. The service tests queue device
 * states, advance the clock through the fixture's Poll and compare the current state with the
 * previous one. Pads and joysticks are added before Start, and their inputs answer after their
 * slot, 1 or 2, is selected. Vibration runs the other way: an effect is started, and the polls
 * send its levels to the scripted device, which records them.
 */
#include "core/input/InputEnvelopePlayer.h"
#include "core/input/InputPad.h"
#include "core/input/RumblePreset.h"
#include "tests/core/input/InputServiceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t kServiceKeyA = 0x1E;
constexpr uint8_t kServiceKeyB = 0x30;
constexpr uint8_t kCapsLock = 0x3A;
constexpr uint8_t kNumLock = 0x45;
// An input code is the base of its device class plus an offset within that class.
constexpr uint32_t kPadA = kInputClassPad + EPadInput_A;
constexpr uint32_t kPadDisconnected = kInputClassPad + EPadInput_Disconnected;
// The first hat takes four codes from here on, one for each direction.
constexpr uint32_t kJoystickHat0 = kInputClassJoystick + 32;

// ---- Shaping --------------------------------------------------------------------------------------

struct ShapeCase
{
    int raw;
    float expected;
};

TEST(InputPadShapingTest, SticksHaveADeadZoneAStretchAndASaturation)
{
    // The expected values fit a straight stretch from 0.35 to 0.9 of full range: 20492 is about
    // 0.625, and (0.625 - 0.35) / (0.9 - 0.35) = 0.5.
    const ShapeCase cases[] = {
        {0, 0.0f},        {9836, 0.0f},       // 0.3: inside the dead zone
        {20492, 0.5f},    {-20492, -0.5f},    // 0.625: half way, both directions
        {29508, 1.0f},    {32767, 1.0f},      // beyond 0.9: full
        {-32768, -1.0f},
    };
    for (const ShapeCase& c : cases)
        EXPECT_NEAR(InputPad::ShapeStick(int16_t(c.raw)), c.expected, 1e-3f) << c.raw;
}

TEST(InputPadShapingTest, TriggersHaveADeadZoneAndReachOne)
{
    // The step from 89 to 90 pins the edge of the dead zone. 89 / 255 is 0.349 and gives 0, while
    // 90 / 255 is 0.353 and gives (0.353 - 0.35) / 0.65, about 0.0045.
    const ShapeCase cases[] = {{0, 0.0f}, {89, 0.0f}, {90, 0.0045f}, {255, 1.0f}};
    for (const ShapeCase& c : cases)
        EXPECT_NEAR(InputPad::ShapeTrigger(uint8_t(c.raw)), c.expected, 1e-3f) << c.raw;
}

// ---- Envelopes ------------------------------------------------------------------------------------

std::vector<float> Play(const float* preset, int polls)
{
    InputEnvelopePlayer player;
    player.Start(0, preset);
    std::vector<float> levels;
    for (int poll = 0; poll < polls; ++poll)
    {
        // Advance comes before Level, so the first entry is the preset's first level.
        player.Advance();
        levels.push_back(player.Level());
    }
    return levels;
}

TEST(InputEnvelopePlayerTest, LoopMarkersRepeatTheBodyAndEndsSilence)
{
    // -2 marks the start of the loop and -1 jumps back to it. The marks take no poll of their own:
    // 0.5 plays once, then 0.2 and 0.4 alternate.
    const float looped[] = {0.5f, -2.0f, 0.2f, 0.4f, -1.0f};
    EXPECT_EQ(Play(looped, 6), (std::vector<float>{0.5f, 0.2f, 0.4f, 0.2f, 0.4f, 0.2f}));
    // A level above 1 is cut to 1, and the 0 ends the channel, so the 0.9 behind it is never
    // reached.
    const float ended[] = {0.3f, 2.0f, 0.0f, 0.9f};
    EXPECT_EQ(Play(ended, 4), (std::vector<float>{0.3f, 1.0f, 0.0f, 0.0f}));
    // A loop whose body holds no level, and a jump with no loop mark, end the channel.
    const float empty[] = {-2.0f, -1.0f};
    EXPECT_EQ(Play(empty, 2), (std::vector<float>{0.0f, 0.0f}));
    const float unmarked[] = {0.6f, -1.0f};
    EXPECT_EQ(Play(unmarked, 3), (std::vector<float>{0.6f, 0.0f, 0.0f}));
}

TEST(InputEnvelopePlayerTest, TheMotorSumsBothChannelsUpToOne)
{
    const float strong[] = {0.7f, 0.7f, 0.0f};
    const float weak[] = {0.2f, 0.0f};
    InputEnvelopePlayer player;
    player.Start(0, strong);
    player.Start(1, weak);
    player.Advance();
    EXPECT_FLOAT_EQ(player.Level(), 0.9f);
    // Restarts channel 1 from the beginning while channel 0 goes on to its second level: 0.7 + 0.7
    // = 1.4, cut to 1.
    player.Start(1, strong);
    player.Advance();
    EXPECT_FLOAT_EQ(player.Level(), 1.0f);
    // Channel 0 reaches its end here and the restarted channel 1 one step later, so the player
    // counts as playing until both are done.
    player.Advance();
    player.Advance();
    EXPECT_FALSE(player.IsPlaying());
}

// ---- The service ----------------------------------------------------------------------------------

using InputServiceTest = InputServiceFixture;

TEST_F(InputServiceTest, OnlyPlayerZeroHasInputsAndTheFixedCodesHold)
{
    Start();
    Press(kServiceKeyA);
    EXPECT_TRUE(m_input.IsDown(0, kServiceKeyA));
    EXPECT_FALSE(m_input.IsDown(1, kServiceKeyA));
    // Even the code that is always down reads as up for a player other than 0.
    EXPECT_FALSE(m_input.IsDown(1, kInputCodeAlwaysDown));
    EXPECT_TRUE(m_input.IsDown(0, kInputCodeAlwaysDown));
    EXPECT_FLOAT_EQ(m_input.GetValue(0, kInputCodeAlwaysDown), 1.0f);
    EXPECT_FALSE(m_input.IsDown(0, kInputCodeNeverDown));
    EXPECT_FLOAT_EQ(m_input.GetValue(0, kInputCodeNeverDown), 0.0f);
    EXPECT_FLOAT_EQ(m_input.GetValue(1, kServiceKeyA), 0.0f);
}

TEST_F(InputServiceTest, HardwareIsReadOnlyAfterMoreThanSevenMilliseconds)
{
    Start();
    Press(kServiceKeyA);
    // The release and the mouse event stay queued until a poll reads the hardware.
    Keys().QueueKey(kServiceKeyA, false);
    Keys().QueueMouse(MouseEvent{5, 0, 0, 0, true});
    Poll(0.007);   // exactly 7 ms: not read; current is copied to previous
    EXPECT_TRUE(m_input.IsDown(0, kServiceKeyA));
    // Without the copy, the press would show as new a second time in a poll that read nothing.
    EXPECT_EQ(m_input.WasDown(0, kServiceKeyA), m_input.IsDown(0, kServiceKeyA));
    EXPECT_FALSE(m_input.IsDown(0, kInputClassMouse + 0));
    EXPECT_EQ(m_input.Mouse().m_dx, 0);
    // Time adds up over polls that do not read: 7 ms + 1 ms passes the limit.
    Poll(0.001);   // 8 ms since the last read
    EXPECT_FALSE(m_input.IsDown(0, kServiceKeyA));
    EXPECT_TRUE(m_input.WasDown(0, kServiceKeyA));
    EXPECT_TRUE(m_input.IsDown(0, kInputClassMouse + 0));
    EXPECT_FLOAT_EQ(m_input.GetAxis(0, EInputAxis_MouseX), 5.0f);
}

/// What the polls show of one key or mouse button: whether it was newly pressed, held, let go.
std::string Edges(const InputService& input, uint32_t code)
{
    const bool now = input.IsDown(0, code);
    const bool before = input.WasDown(0, code);
    // P is newly pressed, H held, R let go and - up in both polls. One letter for each poll lets a
    // test compare a whole history as one string.
    return now && !before ? "P" : now ? "H" : before ? "R" : "-";
}

TEST_F(InputServiceTest, APressAndReleaseReadTogetherShowAsOnePressThenARelease)
{
    Start();
    // A key and a mouse button tapped twice between two reads, another key once and held.
    for (const bool down : {true, false, true, false})
    {
        Keys().QueueKey(kServiceKeyA, down);
        Keys().QueueMouse(MouseEvent{0, 0, 0, 0, down});
    }
    Keys().QueueKey(kServiceKeyB, true);
    std::string keyA;
    std::string button;
    std::string keyB;
    for (int poll = 0; poll < 6; ++poll)
    {
        // Each of these polls is 8 ms after the last and so reads; a key with several waiting
        // changes shows one of them per poll. Four changes fill four polls and leave two idle.
        Poll();
        keyA += Edges(m_input, kServiceKeyA);
        button += Edges(m_input, kInputClassMouse + 0);
        keyB += Edges(m_input, kServiceKeyB);
    }
    EXPECT_EQ(keyA, "PRPR--");
    EXPECT_EQ(button, "PRPR--");
    EXPECT_EQ(keyB, "PHHHHH") << "a key's waiting changes hold back no other key";

    // Waiting changes are shown only by polls that read: within 7 ms nothing changes.
    Keys().QueueKey(kServiceKeyA, true);
    Keys().QueueKey(kServiceKeyA, false);
    Poll();
    // Shows H because current is copied to previous without a read, so the waiting release stays
    // hidden. The next poll comes 13 ms after the last read and shows it.
    Poll(0.005);
    EXPECT_EQ(Edges(m_input, kServiceKeyA), "H");
    Poll();
    EXPECT_EQ(Edges(m_input, kServiceKeyA), "R");
}

TEST_F(InputServiceTest, CapsLockTogglesOnEachPressNotWhileHeld)
{
    Start();
    EXPECT_FALSE(m_input.CapsLockToggle());
    Press(kCapsLock);
    EXPECT_TRUE(m_input.CapsLockToggle());
    // The key is still down in this poll; a toggle that followed the state instead of the press
    // would flip back here.
    Poll();
    EXPECT_TRUE(m_input.CapsLockToggle());
    Release(kCapsLock);
    Press(kCapsLock);
    EXPECT_FALSE(m_input.CapsLockToggle());
}

TEST_F(InputServiceTest, SetCapsLockPulsesTheCapsLockKeyOnlyWhenTheStateDiffers)
{
    Keys().SetCapsLockState(true);
    Start();   // switches the host's Caps Lock off first
    EXPECT_FALSE(Keys().GetCapsLock());
    // The state is already off, so this call sends no pulse. The two pulses expected below come
    // from Start and from the call that follows.
    m_input.SetCapsLock(false);
    m_input.SetCapsLock(true);
    EXPECT_TRUE(Keys().GetCapsLock());
    EXPECT_FALSE(Keys().GetNumLockState());
    EXPECT_EQ(Keys().PulsedKeys(), (std::vector<uint8_t>{kCapsLock, kCapsLock}));
    EXPECT_NE(Keys().PulsedKeys().front(), kNumLock);
}

TEST_F(InputServiceTest, KeyboardAndMouseAloneCannotBeVibrationDevices)
{
    Start();
    EXPECT_FALSE(m_input.SelectVibrationDevice(1));
    // A refused selection leaves the selected slot as it was.
    EXPECT_EQ(m_input.SelectedSlot(), 0);
    EXPECT_FALSE(m_input.SelectVibrationDevice(2));
    EXPECT_TRUE(m_input.SelectVibrationDevice(0));
    // With no other device present, the next one after 0 is 0 again.
    EXPECT_EQ(m_input.NextDeviceIndex(0), 0);
    EXPECT_EQ(m_input.JoystickOf(2), nullptr);
}

TEST_F(InputServiceTest, PadInputsAnswerOnlyWhileThePadIsSelected)
{
    Controllers().SetPadConnected(true);
    PadState state;
    state.m_buttons = 0x1000;        // A
    state.m_thumbLeftX = 20492;      // half right
    Controllers().QueuePadState(state);
    Start();
    EXPECT_EQ(m_input.SlotKind(1), InputService::ESlotKind_Pad);
    Poll();
    // The pad has been polled with A held, yet its inputs stay silent while another slot is
    // selected.
    EXPECT_FALSE(m_input.IsDown(0, kPadA));
    ASSERT_TRUE(m_input.SelectVibrationDevice(1));
    // No poll lies between the selection and this check: the state read before becomes visible at
    // once.
    EXPECT_TRUE(m_input.IsDown(0, kPadA));
    EXPECT_NEAR(m_input.GetAxis(0, EInputAxis_PadLeftX), 0.5f, 1e-3f);
    EXPECT_EQ(m_input.NextDeviceIndex(0), 1);
    // Going back from 0 wraps round to the last device, which here is also the next one.
    EXPECT_EQ(m_input.PreviousDeviceIndex(0), 1);
}

TEST_F(InputServiceTest, CaptureTakesKeysFirstThenMouseThenPad)
{
    Controllers().SetPadConnected(true);
    PadState state;
    state.m_buttons = 0x1000;
    Controllers().QueuePadState(PadState{});   // at start: nothing held
    // Start takes the empty state, so A goes from up to down at the first poll and counts as newly
    // pressed.
    Controllers().QueuePadState(state);
    Start();
    ASSERT_TRUE(m_input.SelectVibrationDevice(1));
    uint32_t code = 0;
    Poll();
    ASSERT_TRUE(m_input.CaptureAnyButton(0, code));
    EXPECT_EQ(code, kPadA);
    Keys().QueueKey(kServiceKeyB, true);
    // The key and the mouse button arrive in the same read, which puts the order of devices to the
    // test.
    Keys().QueueMouse(MouseEvent{0, 0, 0, 1, true});
    Poll();
    ASSERT_TRUE(m_input.CaptureAnyButton(0, code));
    EXPECT_EQ(code, kServiceKeyB);
    Poll();
    EXPECT_FALSE(m_input.CaptureAnyButton(0, code));   // held, not newly pressed
    // A capture that finds nothing still writes the code, so a caller cannot rely on its old value
    // surviving.
    EXPECT_EQ(code, kInputCodeNeverDown);
    EXPECT_FALSE(m_input.CaptureAnyButton(1, code));
}

TEST_F(InputServiceTest, UnpluggingThePadIsNeverCapturedAsAPress)
{
    Controllers().SetPadConnected(true);
    Controllers().QueuePadState(PadState{});
    Start();
    ASSERT_TRUE(m_input.SelectVibrationDevice(1));
    Poll();
    Controllers().SetPadConnected(false);
    Poll();
    // The disconnected input goes from up to down just as a pressed button does, so the capture
    // has to leave it out explicitly.
    EXPECT_TRUE(m_input.IsDown(0, kPadDisconnected));
    EXPECT_FALSE(m_input.WasDown(0, kPadDisconnected));
    uint32_t code = 0;
    EXPECT_FALSE(m_input.CaptureAnyButton(0, code));
    EXPECT_EQ(code, kInputCodeNeverDown);
    // While away the pad is only asked what it is; it comes back at the next poll after that.
    Controllers().SetPadConnected(true);
    Poll();
    Poll();
    EXPECT_FALSE(m_input.IsDown(0, kPadDisconnected));
}

TEST_F(InputServiceTest, PadRumbleFollowsTheEnvelopeTimesTheScale)
{
    Controllers().SetPadConnected(true);
    Start();
    ASSERT_TRUE(m_input.SelectVibrationDevice(1));
    Poll();
    static const float kPulse[] = {0.5f, 0.0f};
    m_input.SetVibration(0, 0.5f);
    m_input.PlayVibrationEffect(0, 2, RumblePreset{kPulse});   // right motor, channel 0
    Poll();
    Poll();
    const std::vector<PadVibration>& sent = Controllers().PadVibrations();
    // Guards the size() - 2 below, which would wrap round on a shorter list. The checks count from
    // the end because earlier polls may have sent values too.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2].m_leftMotor, 0);
    // Level 0.5 times scale 0.5 is 0.25, sent as 16383 once the fraction is cut off.
    EXPECT_EQ(sent[sent.size() - 2].m_rightMotor, uint16_t(0.25f * 65535.0f));
    EXPECT_EQ(sent.back().m_rightMotor, 0);
}

class InputJoystickTest : public InputServiceFixture
{
protected:
    ScriptedJoystick& AddStick(int forceAxes = 0)
    {
        JoystickInfo pad;
        pad.m_isPad = true;
        // The pad is added first, so the service has to pass over it to find the stick. The
        // returned reference is to the stick.
        Controllers().AddJoystick(pad);
        JoystickInfo stick;
        stick.m_name = u"Stick";
        return Controllers().AddJoystick(stick, forceAxes);
    }
};

TEST_F(InputJoystickTest, TheFirstJoystickThatIsNoPadIsSetUp)
{
    ScriptedJoystick& stick = AddStick();
    Start();
    EXPECT_TRUE(stick.m_opened);
    EXPECT_EQ(stick.m_axisMinimum, -1000);
    EXPECT_EQ(stick.m_axisMaximum, 1000);
    EXPECT_EQ(stick.m_deadZone, 2500);
    ASSERT_NE(m_input.JoystickOf(2), nullptr);
    EXPECT_EQ(std::u16string(m_input.JoystickOf(2)->GetName()), u"Stick");
}

TEST_F(InputJoystickTest, HatsCountOnlyTheFourExactDirections)
{
    ScriptedJoystick& stick = AddStick();
    Start();
    ASSERT_TRUE(m_input.SelectVibrationDevice(2));
    const struct
    {
        int32_t pov;
        int down;   // input offset of the direction, or -1 for none
    } cases[] = {{4500, -1}, {0, 0}, {18000, 1}, {27000, 2}, {9000, 3}, {-1, -1}, {13500, -1}};
    // The angle is in hundredths of a degree, so 4500 and 13500 are diagonals and must switch on
    // neither neighbour; -1 stands for a centred hat.
    for (const auto& c : cases)
    {
        JoystickState2 state;
        state.m_pov[0] = c.pov;
        stick.m_states.push_back(state);
        Poll();
        // Checks all four directions for each angle, so a direction left on from the case before
        // would show up. With -1 as the expected offset, none may be down.
        for (int direction = 0; direction < 4; ++direction)
            EXPECT_EQ(m_input.IsDown(0, kJoystickHat0 + uint32_t(direction)), direction == c.down) << c.pov;
    }
}

TEST_F(InputJoystickTest, AxesAreScaledAndYAndSlidersPointUp)
{
    ScriptedJoystick& stick = AddStick();
    Start();
    JoystickState2 state;
    // The axes were set to run from -1000 to 1000 at the start, so 500 reads as 0.5. The second
    // axis and the slider change sign: 250 becomes -0.25 and -1000 becomes 1.
    state.m_axes[0] = 500;
    state.m_axes[1] = 250;
    state.m_axes[6] = -1000;
    stick.m_states.push_back(state);
    Poll();
    EXPECT_FLOAT_EQ(m_input.GetAxis(0, EInputAxis_JoystickX), 0.0f);   // not selected
    ASSERT_TRUE(m_input.SelectVibrationDevice(2));
    EXPECT_FLOAT_EQ(m_input.GetAxis(0, EInputAxis_JoystickX), 0.5f);
    EXPECT_FLOAT_EQ(m_input.GetAxis(0, EInputAxis_JoystickY), -0.25f);
    EXPECT_FLOAT_EQ(m_input.GetAxis(0, EInputAxis_JoystickSlider1), 1.0f);
    uint32_t axis = 0;
    bool positive = false;
    // Three axes have moved at once, and the capture reports X, although the slider is pushed
    // further.
    ASSERT_TRUE(m_input.CaptureAnyAxis(0, axis, positive));
    EXPECT_EQ(axis, uint32_t(EInputAxis_JoystickX));
    EXPECT_TRUE(positive);
    Poll();   // still pushed, no longer newly
    EXPECT_FALSE(m_input.CaptureAnyAxis(0, axis, positive));
}

TEST_F(InputJoystickTest, AFailedReadAcquiresAgainTwiceOnAReadFault)
{
    ScriptedJoystick& stick = AddStick();
    Start();
    // Counts from here, since starting the service may itself have acquired the stick.
    const int acquired = stick.m_acquireCount;
    // One result is used up by each poll: the lost device costs one acquire, the read fault two
    // more, which makes three in all.
    stick.m_pollResults = {EJoystickPoll_Lost, EJoystickPoll_ReadFault};
    Poll();
    EXPECT_EQ(stick.m_acquireCount, acquired + 1);
    Poll();
    EXPECT_EQ(stick.m_acquireCount, acquired + 3);
}

TEST_F(InputJoystickTest, TheConstantForceFollowsTheEnvelopeAndEndsAtZeroOnce)
{
    ScriptedJoystick& stick = AddStick(2);
    Start();
    ASSERT_TRUE(stick.m_forceStarted);
    ASSERT_TRUE(m_input.SelectVibrationDevice(2));
    // 0.6 on the left motor and 0.8 on the right become the two parts of a single force, 6000 and
    // 8000 out of 10000.
    static const float kLeft[] = {0.6f, 0.0f};
    static const float kRight[] = {0.8f, 0.0f};
    m_input.PlayVibrationEffect(0, 0, RumblePreset{kLeft});
    m_input.PlayVibrationEffect(0, 2, RumblePreset{kRight});
    Poll();
    Poll();
    // The second poll has already sent the closing 0. This third one must add nothing, so the list
    // holds exactly two forces.
    Poll();
    EXPECT_EQ(stick.m_forces, (std::vector<int32_t>{10000, 0}));   // √(6000² + 8000²), clamped
    // The fixture's destructor stops the service again, so a second Stop has to be harmless.
    m_input.Stop();
    EXPECT_TRUE(stick.m_forceStopped);
    EXPECT_FALSE(stick.m_opened);
}
}  // namespace

TEST_F(InputServiceTest, TimedKeyChangesReadInOneFrameShowAtTheirTimesOverThePollsThatFollow)
{
    // At a low frame rate one read hands over a whole frame's changes and several polls run at the
    // same clock reading. The keyboard's time moves up to each change before showing it, so a key
    // held 0.1 s stands down until the time reaches 0.1 s after its press.
    Start();
    Poll();
    // The times below are measured from this reading, taken after a poll has brought the
    // keyboard's time up to the clock.
    const double start = m_input.GetKeyboardSeconds();
    m_platform.Clock().AdvanceSeconds(0.2);
    // Both changes lie inside the 0.2 s the clock has just skipped, so the next read finds them
    // together.
    Keys().QueueKeyAt(kServiceKeyA, true, start + 0.05);
    Keys().QueueKeyAt(kServiceKeyA, false, start + 0.15);
    std::string keyA;
    std::vector<double> times;
    for (int poll = 0; poll < 6; ++poll)
    {
        // Calls Update directly, since Poll would move the clock. The first update stops at 0.05
        // with the key still up, the second shows the press, the third runs on to 0.15 with the
        // key held, and the fourth shows the release.
        m_input.Update(); // the polls of one frame: the clock stands still
        keyA += Edges(m_input, kServiceKeyA);
        times.push_back(m_input.GetKeyboardSeconds() - start);
    }
    EXPECT_EQ(keyA, "-PHR--");
    ASSERT_EQ(times.size(), 6u);
    EXPECT_NEAR(times[0], 0.05, 1e-9) << "up to the press, not yet shown";
    EXPECT_NEAR(times[1], 0.05, 1e-9) << "the press shown at its time";
    EXPECT_NEAR(times[2], 0.15, 1e-9) << "held up to the release";
    EXPECT_NEAR(times[4], 0.2, 1e-9) << "nothing waits: the clock's time";
}
