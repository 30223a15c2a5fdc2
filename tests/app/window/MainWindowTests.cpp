#include "app/GameMain.h"
#include "core/app/Application.h"
#include "core/app/ApplicationGlobals.h"
#include "core/time/EventDispatcher.h"
#include "core/app/GameState.h"
#include "core/time/PerfTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "platform/GraphicsSystem.h"
#include "platform/PlatformBackends.h"
#include "platform/WindowSystem.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/gl/GlWindowChoice.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// What the game window looked like once the game had started.
struct WindowSeen
{
    bool m_seen = false;
    std::string m_title;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 0;   ///< game ticks run before the end
    DisplayMode m_display;   ///< the desktop's mode
};

WindowSeen s_window;

/// Stands in for the root of the game flow: looks at the window through the window system when
/// the game starts, and asks to quit after a few game ticks.
class WindowInspectingRoot final : public GameState
{
public:
    static constexpr int kTicksBeforeQuit = 3;

    void Enter() override
    {
        // Whether Xvfb hands the window the focus, and when, is not what this test is about: the
        // game ticks either way.
        GetService<Application>(EService_Application)->DisablePauseInBackground();
        KeepGlDriverLoaded();
        WindowSystem& windows = GetPlatform()->GetWindowSystem();
        s_window.m_seen = MainWindowHandle != nullptr;
        s_window.m_title = windows.GetWindowTitle(MainWindowHandle);
        windows.GetClientSize(MainWindowHandle, s_window.m_width, s_window.m_height);
        GetPlatform()->GetGraphics().GetAdapterDisplayMode(0, s_window.m_display);
    }
    void Update() override
    {
        if (++s_window.m_frames == kTicksBeforeQuit)
        {
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
        }
    }
    void Exit() override {}
};

} // namespace

TEST(MainWindowThroughSdl, TheGameWindowIsTitledAndCoversTheDisplay)
{
    PlatformBackends platform(MakeChosenParts(GlWindowChoice()));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    // A bound on the run (frames spin freely), should the game never tick here.
    FrameLimitVariable frames("1000000");
    RegisterService(&CreateOnHeap<WindowInspectingRoot, GameState>, EService_RootGameState);
    s_window = WindowSeen{};

    EXPECT_EQ(GameMain(), 0);

    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    ASSERT_TRUE(s_window.m_seen);
    EXPECT_EQ(s_window.m_title, "Tamsol: Pelorand");
    // Made 640 by 480, the window covers the whole display once the renderer has made its
    // full-screen device.
    EXPECT_EQ(s_window.m_width, int(s_window.m_display.m_width));
    EXPECT_EQ(s_window.m_height, int(s_window.m_display.m_height));
    EXPECT_GT(s_window.m_width, 0);
    // "quit" ends the loop at the end of the frame that posted it; a slow frame (a busy machine)
    // may still hold more game ticks after the one that posted, up to the 0.1 s a frame counts.
    constexpr int kMostTicksInOneFrame = 12;   // 0.1 s at 120 Hz
    EXPECT_GE(s_window.m_frames, WindowInspectingRoot::kTicksBeforeQuit)
        << "the game ticked";
    EXPECT_LE(s_window.m_frames, WindowInspectingRoot::kTicksBeforeQuit + kMostTicksInOneFrame)
        << "\"quit\" ended the run";
}
