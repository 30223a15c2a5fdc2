// The game run over the demo tree on SDL and OpenGL, the other backends null, with a clock that
// moves one game tick a frame: while the level loads under the loading screen, the picture the
// device presents shows the loading picture's background with the spinner's 16 white dots at the
// table's positions (every dot, however small the wave has made it, covers its centre).
#include "app/GameMain.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/flow/LoadingScreenState.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
constexpr double kLoadingSecondsPerFrame = 1.0 / 120.0;
/// Ticks under the loading screen before its picture is read: several drawn frames pass.
constexpr int kLoadingTicks = 30;

struct LoadingSeen
{
    int m_shownTicks = 0;
    bool m_read = false;
    PresentedFrame m_frame;
    bool m_quitPosted = false;
};
LoadingSeen s_loading;

class LoadingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        LoadingSeen& seen = s_loading;
        const auto* const loading = GetService<LoadingScreen>(EService_LoadingScreenState);
        if (seen.m_quitPosted || loading == nullptr || !loading->IsShown())
            return;
        if (++seen.m_shownTicks < kLoadingTicks)
            return;
        seen.m_read = ReadShownFrame(seen.m_frame);
        seen.m_quitPosted = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};

} // namespace

TEST(LoadingScreenPicture, TheLoadingScreenShowsItsBackgroundAndTheSpinnersWhiteDotsAtTheTablesPositions)
{
    s_loading = LoadingSeen{};
    RunGlScript<LoadingCountdown>(kLoadingSecondsPerFrame, "600");

    ASSERT_TRUE(s_loading.m_quitPosted) << "the loading screen showed for " << s_loading.m_shownTicks << " ticks";
    ASSERT_TRUE(s_loading.m_read) << "no picture presented";
    const PresentedFrame& frame = s_loading.m_frame;
    ASSERT_GT(frame.m_width, 0u);
    // The screen's view keeps its shape inside the window: black bars lie beside or above and
    // below it. The background's pixels find its edges.
    uint32_t top = 0;
    uint32_t bottom = frame.m_height;
    uint32_t left = 0;
    uint32_t right = frame.m_width;
    while (top < bottom && PixelBrightness(frame, frame.m_width / 2, top) == 0)
        ++top;
    while (bottom > top && PixelBrightness(frame, frame.m_width / 2, bottom - 1) == 0)
        --bottom;
    while (left < right && PixelBrightness(frame, left, (top + bottom) / 2) == 0)
        ++left;
    while (right > left && PixelBrightness(frame, right - 1, (top + bottom) / 2) == 0)
        --right;
    ASSERT_GT(bottom - top, frame.m_height / 2) << "the background fills the view";
    const auto pixel = [=](float x, float y) {
        return std::pair<uint32_t, uint32_t>{left + uint32_t(x / 640.0f * float(right - left)),
                                             top + uint32_t(y / 480.0f * float(bottom - top))};
    };
    for (const auto& centre : LoadingScreenState::kDotCentres)
    {
        const auto [x, y] = pixel(centre[0], centre[1]);
        EXPECT_TRUE(PixelNear(frame, x, y, {255, 255, 255}, 16))
            << "the dot at (" << centre[0] << ", " << centre[1] << ")";
    }
    // Inside the ring, between the dots: the loading picture's background, not black.
    const auto [middleX, middleY] = pixel(320.0f, 234.0f);
    EXPECT_TRUE(PixelNear(frame, middleX, middleY, {0x14, 0x1C, 0x24}, 8));
}
