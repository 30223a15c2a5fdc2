/*
 * Checks how the SDL controller system converts stick and trigger values, and how it answers for
 * pads that are absent, plugged in or pulled out. The conversions are static and need no device.
 * For plugging, VirtualPad attaches a virtual SDL joystick and detaches it on request or at the
 * end of its scope, while PluggedPads tells which user number that pad should get. That test is
 * skipped when SDL has no controller support or real pads take up all the users.
 */
#include "platform/sdl/SdlControllerSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST(SdlControllerSystemTest, ThumbsPointUpAndKeepTheirRange)
{
    EXPECT_EQ(SdlControllerSystem::ThumbUp(0), 0);
    EXPECT_EQ(SdlControllerSystem::ThumbUp(-32767), 32767);   // stick pushed up
    // Negating -32768 gives 32768, which does not fit in 16 bits, so the result stops at 32767.
    EXPECT_EQ(SdlControllerSystem::ThumbUp(INT16_MIN), INT16_MAX);
    EXPECT_EQ(SdlControllerSystem::ThumbUp(32767), -32767);
    EXPECT_EQ(SdlControllerSystem::ThumbUp(100), -100);
}

TEST(SdlControllerSystemTest, TriggersRunFromZeroTo255)
{
    EXPECT_EQ(SdlControllerSystem::Trigger(0), 0);
    EXPECT_EQ(SdlControllerSystem::Trigger(32767), 255);
    // 16384 * 255 / 32767 is 127.5, and the fraction is dropped.
    EXPECT_EQ(SdlControllerSystem::Trigger(16384), 127);
    EXPECT_EQ(SdlControllerSystem::Trigger(-5), 0);
}

TEST(SdlControllerSystemTest, UsersPastTheFourthAreNeverConnected)
{
    SdlControllerSystem controllers;
    PadState state;
    PadCapabilities capabilities;
    // Users count from 0, so kMaxUsers itself is the first number out of range.
    EXPECT_EQ(controllers.PadGetState(SdlControllerSystem::kMaxUsers, state), kPadNotConnected);
    EXPECT_EQ(controllers.PadSetState(7, PadVibration{1, 1}), kPadNotConnected);
    EXPECT_EQ(controllers.PadGetCapabilities(SdlControllerSystem::kMaxUsers, 1, capabilities), kPadNotConnected);
}

/// A pad plugged in for the test through SDL's virtual joysticks, pulled out when asked.
class VirtualPad
{
public:
    // The index may be -1 when SDL refuses, which IsPlugged reports. The instance id is fetched at
    // once, as it keeps naming this pad after device indices shift.
    VirtualPad()
    {
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
        if (m_index >= 0)
            m_instance = SDL_JoystickGetDeviceInstanceID(m_index);
    }
    ~VirtualPad() { Pull(); }
    // A copy would detach the same joystick a second time.
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool IsPlugged() const { return m_index >= 0; }
    void Pull()
    {
        if (m_index < 0)
            return;
        // The device index of the pad may have moved since it was attached.
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
        {
            if (SDL_JoystickGetDeviceInstanceID(index) == m_instance)
            {
                SDL_JoystickDetachVirtual(index);
                break;
            }
        }
        // Makes a further Pull do nothing, so the destructor may follow an explicit call.
        m_index = -1;
    }

private:
    int m_index = -1;
    SDL_JoystickID m_instance = -1;
};

/// The pads plugged in before the test's own (a machine may have real ones).
uint32_t PluggedPads()
{
    uint32_t pads = 0;
    // Joysticks that SDL has no controller mapping for are not counted, as they take no pad user.
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        pads += SDL_IsGameController(index) ? 1 : 0;
    return pads;
}

TEST(SdlControllerSystemTest, APadPulledOutAnswersNotConnectedAndAnswersAgainWhenPluggedBackIn)
{
    SdlControllerSystem controllers;
    if (!controllers.IsPadLibraryLoaded())
        GTEST_SKIP() << "no game controller support: " << SDL_GetError();
    // Users count from 0, so with one real pad present the virtual one is expected as user 1.
    const uint32_t user = PluggedPads();
    if (user >= SdlControllerSystem::kMaxUsers)
        GTEST_SKIP() << "every pad user is taken by a real pad";
    PadState state;
    PadCapabilities capabilities;
    ASSERT_EQ(controllers.PadGetState(user, state), kPadNotConnected);
    {
        // The inner scope ends this pad's life before the second one is attached.
        VirtualPad pad;
        ASSERT_TRUE(pad.IsPlugged()) << SDL_GetError();
        ASSERT_EQ(controllers.PadGetState(user, state), kPadOk) << "plugged in";
        EXPECT_EQ(controllers.PadGetCapabilities(user, 1, capabilities), kPadOk);

        pad.Pull();
        EXPECT_EQ(controllers.PadGetState(user, state), kPadNotConnected) << "pulled out";
        EXPECT_EQ(controllers.PadGetCapabilities(user, 1, capabilities), kPadNotConnected);
        EXPECT_EQ(controllers.PadSetState(user, PadVibration{1, 1}), kPadNotConnected);
    }
    // A new virtual joystick is expected to take over the user number that the first one gave up.
    VirtualPad again;
    ASSERT_TRUE(again.IsPlugged()) << SDL_GetError();
    // Capabilities are asked for before the state this time, so they have to notice the new pad by
    // themselves.
    EXPECT_EQ(controllers.PadGetCapabilities(user, 1, capabilities), kPadOk) << "plugged back in";
    EXPECT_EQ(controllers.PadGetState(user, state), kPadOk);
}
}  // namespace
