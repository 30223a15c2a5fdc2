#include "platform/null/NullControllerSystem.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "platform/sdl/SdlControllerSystem.h"
#include "platform/sdl/SdlKeyboardMouseDevice.h"
#include "platform/sdl/SdlScanCodes.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// SDL scancodes are USB usage numbers.
constexpr int kSdlA = 4;
constexpr int kSdlReturn = 40;
constexpr int kSdlCapsLock = 57;
constexpr int kSdlUp = 82;
constexpr int kSdlKeypadEnter = 88;
constexpr int kSdlKeypad6 = 94;
constexpr int kSdlRightCtrl = 228;

TEST(SdlScanCodeTest, KeysGetTheGameNumbers)
{
    // Keypad Enter (0x9C) is Return (0x1C) with the top bit set, so the two keys stay apart. The
    // last three cases have no key: zero, a negative number and one past the table all give 0.
    const struct
    {
        int sdl;
        uint8_t scanCode;
    } cases[] = {{kSdlA, 0x1E},       {kSdlReturn, 0x1C},       {kSdlCapsLock, 0x3A}, {kSdlUp, 0xC8},
                 {kSdlKeypadEnter, 0x9C}, {kSdlKeypad6, 0x4D}, {kSdlRightCtrl, 0x9D}, {0, 0}, {-1, 0}, {100000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScanCodeFromSdl(c.sdl), c.scanCode) << c.sdl;
}

TEST(SdlScanCodeTest, TheTableIsOneToOne)
{
    std::set<int> sdlCodes;
    int named = 0;
    // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not
    // end.
    for (int scanCode = 1; scanCode < 256; ++scanCode)
    {
        const int sdl = SdlFromScanCode(uint8_t(scanCode));
        if (sdl == 0)
            continue;
        ++named;
        // insert reports false in second when the SDL code was already there, that is when two
        // scan codes share one key.
        EXPECT_TRUE(sdlCodes.insert(sdl).second) << scanCode;
        EXPECT_EQ(ScanCodeFromSdl(sdl), scanCode);
    }
    // Two table rows with the same scan code would be counted once here, and the totals would
    // differ.
    EXPECT_EQ(named, ScanCodeTableSize());
    EXPECT_EQ(SdlFromScanCode(0), 0);
}

TEST(SdlJoystickMappingTest, AxesAndHatsTakeTheGameRanges)
{
    EXPECT_EQ(SdlControllerSystem::ScaleAxis(-32768, -1000, 1000), -1000);
    EXPECT_EQ(SdlControllerSystem::ScaleAxis(32767, -1000, 1000), 1000);
    // The axis has 65536 steps and no exact middle, so one unit of error is allowed.
    EXPECT_NEAR(SdlControllerSystem::ScaleAxis(0, -1000, 1000), 0, 1);
    // Directions are hundredths of a degree, clockwise from up. Two directions at once count as
    // centred.
    EXPECT_EQ(SdlControllerSystem::PovFromHat(0x01), 0);        // up
    EXPECT_EQ(SdlControllerSystem::PovFromHat(0x02), 9000);     // right
    EXPECT_EQ(SdlControllerSystem::PovFromHat(0x04), 18000);    // down
    EXPECT_EQ(SdlControllerSystem::PovFromHat(0x08), 27000);    // left
    EXPECT_EQ(SdlControllerSystem::PovFromHat(0x03), kJoystickPovCentred);   // up and right
    EXPECT_EQ(SdlControllerSystem::PovFromHat(0x00), kJoystickPovCentred);
}

TEST(SdlUtf8Test, NamesBecomeTerminatedUtf16WithinTheCapacity)
{
    char16_t out[8];
    SdlUtf8ToUtf16("K\xC3\xA9y", out, 8);
    EXPECT_EQ(std::u16string(out), u"K\u00E9y");
    // The capacity includes the terminator: four units hold three letters and the zero.
    SdlUtf8ToUtf16("Keypad Enter", out, 4);
    EXPECT_EQ(std::u16string(out), u"Key");
    // This character lies beyond 16 bits and needs a surrogate pair, two units of the buffer.
    SdlUtf8ToUtf16("\xF0\x9F\x98\x80", out, 8);
    EXPECT_EQ(std::u16string(out), u"\U0001F600");
    // A lead byte with nothing after it becomes the replacement character.
    SdlUtf8ToUtf16("\xC3", out, 8);
    EXPECT_EQ(std::u16string(out), u"\uFFFD");
}

TEST(ScriptedKeyboardMouseTest, ReadsHandOutQueuedEventsUpToTheCapacityAndReportLoss)
{
    ScriptedKeyboardMouseDevice device;
    KeyEvent events[2];
    EXPECT_EQ(device.ReadKeyboardEvents(events, 2), kInputDeviceLost);   // not acquired
    ASSERT_TRUE(device.Start(nullptr, true));
    ASSERT_TRUE(device.AcquireKeyboard());
    for (uint8_t key : {1, 2, 3})
        device.QueueKey(key, true);
    // Two of the three keys fit; the third stays queued, survives the loss below and is read once
    // the device is back.
    EXPECT_EQ(device.ReadKeyboardEvents(events, 2), 2);
    EXPECT_EQ(events[1].m_scanCode, 2);
    device.SetKeyboardLost(true);
    EXPECT_EQ(device.ReadKeyboardEvents(events, 2), kInputDeviceLost);
    device.SetKeyboardLost(false);
    EXPECT_EQ(device.ReadKeyboardEvents(events, 2), 1);
    char16_t name[4];
    EXPECT_FALSE(device.GetKeyName(0x1E, name, 4));
    // A failed lookup still leaves an empty, terminated name.
    EXPECT_EQ(name[0], u'\0');
}

TEST(NullControllerSystemTest, PadReadingsAreFedPerPollAndRumbleIsRecorded)
{
    NullControllerSystem controllers;
    PadState state;
    EXPECT_EQ(controllers.PadGetState(0, state), kPadNotConnected);
    controllers.SetPadLibraryLoaded(true);
    controllers.SetPadConnected(true);
    PadState first;
    first.m_buttons = 1;
    PadState second;
    second.m_buttons = 2;
    controllers.QueuePadState(first);
    controllers.QueuePadState(second);
    ASSERT_EQ(controllers.PadGetState(0, state), kPadOk);
    EXPECT_EQ(state.m_buttons, 1);
    // The first of these polls takes the second reading, and the next finds the queue empty and
    // repeats it.
    controllers.PadGetState(0, state);
    controllers.PadGetState(0, state);   // the last reading stays
    EXPECT_EQ(state.m_buttons, 2);
    EXPECT_EQ(controllers.PadGetState(1, state), kPadNotConnected);
    controllers.PadSetState(0, PadVibration{10, 20});
    ASSERT_EQ(controllers.PadVibrations().size(), 1u);
    EXPECT_EQ(controllers.PadVibrations()[0].m_rightMotor, 20);
}
}  // namespace
