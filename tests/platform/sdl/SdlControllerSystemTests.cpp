#include "platform/sdl/SdlControllerSystem.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST(SdlControllerSystemTest, ThumbsPointUpAndKeepTheirRange)
{
    EXPECT_EQ(SdlControllerSystem::ThumbUp(0), 0);
    EXPECT_EQ(SdlControllerSystem::ThumbUp(-32767), 32767);   // stick pushed up
    EXPECT_EQ(SdlControllerSystem::ThumbUp(INT16_MIN), INT16_MAX);
    EXPECT_EQ(SdlControllerSystem::ThumbUp(32767), -32767);
    EXPECT_EQ(SdlControllerSystem::ThumbUp(100), -100);
}

TEST(SdlControllerSystemTest, TriggersRunFromZeroTo255)
{
    EXPECT_EQ(SdlControllerSystem::Trigger(0), 0);
    EXPECT_EQ(SdlControllerSystem::Trigger(32767), 255);
    EXPECT_EQ(SdlControllerSystem::Trigger(16384), 127);
    EXPECT_EQ(SdlControllerSystem::Trigger(-5), 0);
}

TEST(SdlControllerSystemTest, UsersPastTheFourthAreNeverConnected)
{
    SdlControllerSystem controllers;
    PadState state;
    PadCapabilities capabilities;
    EXPECT_EQ(controllers.PadGetState(SdlControllerSystem::kMaxUsers, state), kPadNotConnected);
    EXPECT_EQ(controllers.PadSetState(7, PadVibration{1, 1}), kPadNotConnected);
    EXPECT_EQ(controllers.PadGetCapabilities(SdlControllerSystem::kMaxUsers, 1, capabilities), kPadNotConnected);
}
}  // namespace
