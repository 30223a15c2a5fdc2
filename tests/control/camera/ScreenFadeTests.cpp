// A screen fade starts fully covered and clears evenly over its duration, lasting exactly 120
// updates a second; a duration that cannot be counted ends it at its first update.
#include "control/camera/ScreenFade.h"
#include "control/camera/ScreenQuad.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
struct FadeLength
{
    // Becomes the test's name suffix, so it holds letters only.
    const char* m_name;
    float m_seconds;
    int m_updates;   ///< updates answering true before the one that ends it
};

class ScreenFadeLengthTest : public testing::TestWithParam<FadeLength>
{
};
} // namespace

// For each duration, counts the updates until the fade ends and checks that cover falls from
// exactly 1 to exactly 0.
TEST_P(ScreenFadeLengthTest, LastsExactlyOneHundredTwentyUpdatesASecond)
{
    ScreenFade fade(0.0f, 0.0f, 0.0f, GetParam().m_seconds, false);
    EXPECT_EQ(fade.GetRemaining(), 1.0f);
    int updates = 0;
    float previous = fade.GetRemaining();
    while (fade.Update())
    {
        // Counts calls answering true, so zero, negative, NaN and infinite durations, which end at
        // their first update, leave it at 0.
        ++updates;
        ASSERT_LT(fade.GetRemaining(), previous) << "the fade clears at every update";
        ASSERT_GT(fade.GetRemaining(), 0.0f);
        previous = fade.GetRemaining();
        // Bounds the loop should the fade go on answering true.
        ASSERT_LE(updates, 100000);
    }
    // The call that ended the loop is not in updates, hence the added one: one second is 119 true
    // answers plus the ending call, 120.
    EXPECT_EQ(updates + 1, GetParam().m_updates);
    EXPECT_EQ(fade.GetRemaining(), 0.0f);
}

// The float 0.7f lies slightly below seven tenths and must still last 84 updates, not 83.
INSTANTIATE_TEST_SUITE_P(Durations, ScreenFadeLengthTest,
                         testing::Values(FadeLength{"OneSecond", 1.0f, 120}, FadeLength{"ThreeSeconds", 3.0f, 360},
                                         FadeLength{"SevenTenths", 0.7f, 84}, FadeLength{"Half", 0.5f, 60},
                                         FadeLength{"OneUpdate", 1.0f / 120.0f, 1},
                                         FadeLength{"Zero", 0.0f, 1}, FadeLength{"Negative", -2.0f, 1},
                                         FadeLength{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 1},
                                         FadeLength{"Infinite", std::numeric_limits<float>::infinity(), 1}),
                         [](const testing::TestParamInfo<FadeLength>& length) { return std::string(length.param.m_name); });

// Two seconds are 240 updates, so 60 of them leave 1 - 60/240 = 0.75 and 180 leave 0.25.
TEST(ScreenFadeTest, RemainingFallsByOneOverTheUpdateCountOfItsDuration)
{
    ScreenFade fade(1.0f, 0.5f, 0.25f, 2.0f, true);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(fade.Update());
    EXPECT_FLOAT_EQ(fade.GetRemaining(), 0.75f);
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(fade.Update());
    EXPECT_FLOAT_EQ(fade.GetRemaining(), 0.25f);
}
