// The loading screen's spinner: the wave's phase follows the clock (2 units at most a draw) and
// wraps into -36..36, each dot is 44 units less its distance along the wave, and a picture file
// that cannot be opened leaves the 16 dots to draw.
#include "game/flow/LoadingScreenState.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

namespace
{
// One draw of the spinner: the phase before it, the time since the previous draw and the phase
// expected after it.
struct SpinnerCase
{
    const char* m_name;
    float m_phaseBefore;
    uint32_t m_milliseconds;
    float m_phaseAfter;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const SpinnerCase& c, std::ostream* out)
{
    *out << c.m_name;
}

class LoadingSpinnerTest : public GameFlowFixture, public testing::WithParamInterface<SpinnerCase>
{
};

// The phase moves 16 units a second: 62 ms give 0.992. Ten seconds would give 160 but are held to
// 2, so 3 becomes 5. From 35.5 the sum is 36.492, and taking off the wave's 72 units leaves
// -35.508.
const SpinnerCase kSpinnerCases[] = {
    {"ASixteenthOfASecondIsOneUnit", 0.0f, 62, 0.992f},
    {"TenSecondsAfterTheLastDrawAdvanceTwoUnits", 3.0f, 10000, 5.0f},
    {"PastThirtySixTheWaveWrapsToItsOtherEnd", 35.5f, 62, -35.508f},
    {"NoTimeNoChange", -12.0f, 0, -12.0f},
};
} // namespace

TEST_P(LoadingSpinnerTest, ThePhaseFollowsTheClock)
{
    LoadingScreenState loading;
    // The first step only fixes the time to measure from. The phase is set after it, so that the
    // second step alone moves it.
    loading.StepSpinner(1000);
    loading.SetPhase(GetParam().m_phaseBefore);
    loading.StepSpinner(1000 + GetParam().m_milliseconds);
    EXPECT_NEAR(loading.GetPhase(), GetParam().m_phaseAfter, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingSpinnerTest, testing::ValuesIn(kSpinnerCases),
                         [](const testing::TestParamInfo<SpinnerCase>& param) {
                             return std::string(param.param.m_name);
                         });

TEST_F(GameFlowFixture, LoadingDotsShrinkAlongTheWaveAndSitAtTheTablesCentres)
{
    LoadingScreenState loading;
    // Both steps are at time 0, so the phase stays at 0; the second one rebuilds the dots for the
    // phase just set.
    loading.StepSpinner(0);
    loading.SetPhase(0.0f);
    loading.StepSpinner(0);
    const TextQuadBatch& dots = loading.GetSpinner();
    ASSERT_EQ(dots.m_count, uint32_t(LoadingScreenState::kDots));
    // Dot 0 at phase 0 is the whole 44 units; dot 1 lies 4.5 units along the wave, dot 8 the farthest.
    EXPECT_NEAR(dots.m_quads[0].m_width * 640.0f, 44.0f, 1e-3f);
    // Quads are stored as fractions of a 640 by 480 screen, so the sizes are multiplied back
    // before comparing.
    EXPECT_NEAR(dots.m_quads[0].m_height * 480.0f, 44.0f, 1e-3f);
    EXPECT_NEAR(dots.m_quads[1].m_width * 640.0f, 39.5f, 1e-3f);
    // Eight dots of 4.5 units make a distance of 36, and 44 - 36 = 8.
    EXPECT_NEAR(dots.m_quads[8].m_width * 640.0f, 8.0f, 1e-3f);
    for (int i = 0; i < LoadingScreenState::kDots; ++i)
    {
        const TextQuad& quad = dots.m_quads[i];
        // A quad's position is its top left corner. Half its size is added to get the centre,
        // which must match the table however small the dot is.
        EXPECT_NEAR((quad.m_x + quad.m_width / 2.0f) * 640.0f, LoadingScreenState::kDotCentres[size_t(i)][0], 1e-2f);
        EXPECT_NEAR((quad.m_y + quad.m_height / 2.0f) * 480.0f, LoadingScreenState::kDotCentres[size_t(i)][1], 1e-2f);
        EXPECT_EQ(quad.m_red + quad.m_green + quad.m_blue + quad.m_alpha, 4.0f) << "white dots";
    }
}

TEST_F(GameFlowFixture, ALoadingPictureThatCannotBeOpenedLeavesTheSixteenDotsAndTheShownFlagWorks)
{
    LoadingScreenState loading;
    loading.Load("OVERLAYS\\NOSUCH.GFX");
    EXPECT_FALSE(loading.IsPictureLoaded());
    // No StepSpinner call is made in this test, so the dots must be there without a first draw.
    EXPECT_EQ(loading.GetSpinner().m_count, uint32_t(LoadingScreenState::kDots));
    EXPECT_EQ(loading.GetCaptionId(), LoadingScreenState::kCaption);
    loading.Show(true);
    EXPECT_TRUE(loading.IsShown());
    EXPECT_EQ(loading.GetCaptionId(), LoadingScreenState::kAlternativeCaption);
    // The caption is chosen when the screen goes from hidden to shown, so this call leaves the
    // alternative one in place.
    loading.Show(false);
    EXPECT_EQ(loading.GetCaptionId(), LoadingScreenState::kAlternativeCaption) << "showing it while shown does nothing";
    loading.Hide();
    EXPECT_FALSE(loading.IsShown());
}
