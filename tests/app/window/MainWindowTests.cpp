#include "app/GameMain.h"
#include "core/app/application/Application.h"
#include "core/app/application/ApplicationGlobals.h"
#include "core/time/EventDispatcher.h"
#include "core/app/flow/GameState.h"
#include "core/app/views/RendererService.h"
#include "core/time/PerfTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/PlatformBackends.h"
#include "platform/host/WindowSystem.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "tests/support/gl/ServerWindowPlace.h"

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

/// Where the X server has the game window once the game has presented frames.
struct ServerPlaceSeen
{
    bool m_found = false;
    ServerWindowPlace m_place;
    bool m_started = false;
    uint32_t m_firstFrame = 0;      ///< the renderer's frame count at the first tick
    uint32_t m_framesPresented = 0; ///< since the first tick
    int m_ticks = 0;
};

ServerPlaceSeen s_serverPlace;

/// Stands in for the root of the game flow: once the renderer has presented a few frames, looks
/// the game window up on the X server and asks to quit; quits also after a generous number of
/// ticks, saying how many frames had been presented by then.
class ServerPlaceRoot final : public GameState
{
public:
    static constexpr uint32_t kFramesBeforeLooking = 3;
    static constexpr int kMostTicks = 20000;

    void Enter() override
    {
        GetService<Application>(EService_Application)->DisablePauseInBackground();
        KeepGlDriverLoaded();
    }
    void Update() override
    {
        ++s_serverPlace.m_ticks;
        const auto* renderer = GetService<RendererService>(EService_RendererService);
        const uint32_t frame = renderer != nullptr ? renderer->GetFrameCounter() : 0;
        if (!s_serverPlace.m_started)
        {
            s_serverPlace.m_started = true;
            s_serverPlace.m_firstFrame = frame;
        }
        s_serverPlace.m_framesPresented = frame - s_serverPlace.m_firstFrame;
        if (s_serverPlace.m_framesPresented >= kFramesBeforeLooking)
            s_serverPlace.m_found = FindServerWindowPlace(kMainWindowTitle, s_serverPlace.m_place);
        if (s_serverPlace.m_found || s_serverPlace.m_ticks == kMostTicks)
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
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

// On a display without a window manager nobody carries out the desktop full screen request: the
// game places its window over the whole screen itself, so that a mode of the screen's size is
// presented pixel for pixel.
TEST(MainWindowThroughSdl, TheFullScreenWindowCoversTheScreenOnTheDisplayServer)
{
    PlatformBackends platform(MakeChosenParts(GlWindowChoice()));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    FrameLimitVariable frames("1000000");
    RegisterService(&CreateOnHeap<ServerPlaceRoot, GameState>, EService_RootGameState);
    s_serverPlace = ServerPlaceSeen{};

    EXPECT_EQ(GameMain(), 0);

    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    ASSERT_TRUE(s_serverPlace.m_found) << "no game window on the X server after " << s_serverPlace.m_ticks
                                       << " ticks and " << s_serverPlace.m_framesPresented << " frames presented";
    const ServerWindowPlace& place = s_serverPlace.m_place;
    EXPECT_EQ(place.m_x, 0);
    EXPECT_EQ(place.m_y, 0);
    EXPECT_EQ(place.m_width, place.m_screenWidth);
    EXPECT_EQ(place.m_height, place.m_screenHeight);
}
