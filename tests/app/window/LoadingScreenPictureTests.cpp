// The game run over the demo tree on SDL and OpenGL, the other backends null, with a clock that
// moves one game tick a frame: while the level loads under the loading screen, the pictures the
// device presents hold nothing but black. The demo has no loading picture yet (it comes with the
// front end), and nothing that is not a picture is drawn in its place.
#include "app/GameMain.h"
#include "core/app/CountdownTimer.h"
#include "core/app/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/standins/InGameServices.h"
#include "platform/choice/PlatformChoice.h"
#include "render/device/RenderDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kLoadingSecondsPerFrame = 1.0 / 120.0;
/// Ticks under the loading screen before its picture is read: several drawn frames pass.
constexpr int kLoadingTicks = 30;

struct LoadingSeen
{
    int m_shownTicks = 0;
    bool m_read = false;
    /// The brightest pixel of the picture read (red + green + blue), and where it is.
    int m_brightest = -1;
    uint32_t m_brightestX = 0;
    uint32_t m_brightestY = 0;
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
        const auto* const loading = GetService<LoadingScreenState>(EService_LoadingScreenState);
        if (seen.m_quitPosted || loading == nullptr || !loading->IsShown())
            return;
        if (++seen.m_shownTicks < kLoadingTicks)
            return;
        PresentedFrame frame;
        GraphicsDevice* const device = GetRenderDevice().GetDevice();
        seen.m_read = device != nullptr && device->ReadPresentedFrame(frame);
        if (seen.m_read)
        {
            for (uint32_t y = 0; y < frame.m_height; ++y)
                for (uint32_t x = 0; x < frame.m_width; ++x)
                {
                    const int brightness = PixelBrightness(frame, x, y);
                    if (brightness > seen.m_brightest)
                    {
                        seen.m_brightest = brightness;
                        seen.m_brightestX = x;
                        seen.m_brightestY = y;
                    }
                }
        }
        seen.m_quitPosted = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};

void* CreatePinnedLoadingCountdown()
{
    KeepGlDriverLoaded();
    return static_cast<CountdownTimer*>(new LoadingCountdown());
}
} // namespace

TEST(LoadingScreenPicture, UnderTheLoadingScreenNothingButBlackIsDrawn)
{
    s_loading = LoadingSeen{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    RunGameOverDemoTree(FrameClockedParts(MakeChosenParts(GlWindowChoice()), kLoadingSecondsPerFrame), "600",
                        [] { RegisterService(&CreatePinnedLoadingCountdown, EService_CountdownTimer); });
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();

    ASSERT_TRUE(s_loading.m_quitPosted) << "the loading screen showed for " << s_loading.m_shownTicks << " ticks";
    ASSERT_TRUE(s_loading.m_read) << "no picture presented";
    EXPECT_EQ(s_loading.m_brightest, 0) << "at (" << s_loading.m_brightestX << ", " << s_loading.m_brightestY << ")";
}
