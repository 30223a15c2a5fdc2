// The game run over the demo tree on the null backends, the clock moving one game tick a frame:
// in play the scripted keyboard presses M (the pause map opens on the full map), holds Page Down
// (the zoom moves and stays within its bounds), presses Return twice on one spot (a waypoint is
// set, then taken away again) and M once more: the map page closes with the HUD screen's zoom and
// centre as they were.
#include "app/GameMain.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/SessionController.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/PauseMapOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

// A namespace of its own: the test programs build their files together.
namespace PauseMapRun
{
constexpr double kSecondsPerFrame = 1.0 / 120.0;
/// Scan codes: M, Page Down, Return.
constexpr uint8_t kM = 50;
constexpr uint8_t kPageDown = 209;
constexpr uint8_t kReturn = 28;
/// Game ticks a key is held for a press, and between steps of the script.
constexpr int kPressTicks = 2;
constexpr int kSettleTicks = 20;
constexpr int kZoomTicks = 90;

struct MapSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    bool m_hadScreen = false;
    float m_zoomBefore = 0.0f;
    Vector4 m_centreBefore{};
    bool m_opened = false;
    bool m_fullMap = false;
    float m_openingZoom = 0.0f;
    float m_lowestZoom = std::numeric_limits<float>::max();
    float m_highestZoom = std::numeric_limits<float>::lowest();
    int32_t m_elementsBefore = -1;
    int32_t m_afterFirst = -1;
    int32_t m_afterSecond = -1;
    bool m_closed = false;
    bool m_fullMapAfter = true;
    float m_zoomAfter = 0.0f;
    Vector4 m_centreAfter{};
    bool m_quitPosted = false;
};
MapSeen s_seen;

HudScreen* Screen()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudScreen() : nullptr;
}

const PauseMapOverlay* MapPage()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? dynamic_cast<const PauseMapOverlay*>(overlays->GetMapPage()) : nullptr;
}

/// Plays the script, one step per game tick.
class MapScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ++s_seen.m_ticks;
        HudScreen* const screen = Screen();
        switch (s_seen.m_phase)
        {
        case 0: // play runs and the HUD screen exists
        {
            SessionController* const session = PlaySession();
            if (session != nullptr && session->GetWorldSteps() > 30 && screen != nullptr)
            {
                s_seen.m_hadScreen = true;
                s_seen.m_zoomBefore = screen->GetZoom();
                s_seen.m_centreBefore = screen->GetMapCentre().m_position;
                Next();
            }
            else if (s_seen.m_ticks > 900)
                Finish();
            break;
        }
        case 1:
            Press(kM);
            break;
        case 2:
            if (s_seen.m_ticks == kSettleTicks)
            {
                s_seen.m_opened = MapPage() != nullptr && MapPage()->IsOpen();
                s_seen.m_fullMap = screen != nullptr && screen->IsFullMap();
                s_seen.m_openingZoom = screen != nullptr ? screen->GetZoom() : 0.0f;
                QueueScriptedKey(kPageDown, true);
                Next();
            }
            break;
        case 3:
            if (screen != nullptr)
            {
                s_seen.m_lowestZoom = std::min(s_seen.m_lowestZoom, screen->GetZoom());
                s_seen.m_highestZoom = std::max(s_seen.m_highestZoom, screen->GetZoom());
            }
            if (s_seen.m_ticks == kZoomTicks)
            {
                QueueScriptedKey(kPageDown, false);
                Next();
            }
            break;
        case 4:
            if (s_seen.m_ticks == kSettleTicks)
            {
                s_seen.m_elementsBefore = screen != nullptr ? screen->GetElementCount() : -1;
                Next();
            }
            break;
        case 5:
            Press(kReturn);
            break;
        case 6:
            if (s_seen.m_ticks == kSettleTicks)
            {
                s_seen.m_afterFirst = screen != nullptr ? screen->GetElementCount() : -1;
                Next();
            }
            break;
        case 7:
            Press(kReturn);
            break;
        case 8:
            if (s_seen.m_ticks == kSettleTicks)
            {
                s_seen.m_afterSecond = screen != nullptr ? screen->GetElementCount() : -1;
                Next();
            }
            break;
        case 9:
            Press(kM);
            break;
        case 10:
            if (s_seen.m_ticks == kSettleTicks)
            {
                s_seen.m_closed = MapPage() != nullptr && !MapPage()->IsOpen();
                s_seen.m_fullMapAfter = screen != nullptr && screen->IsFullMap();
                s_seen.m_zoomAfter = screen != nullptr ? screen->GetZoom() : 0.0f;
                s_seen.m_centreAfter = screen != nullptr ? screen->GetMapCentre().m_position : Vector4{};
                Finish();
            }
            break;
        default:
            PostQuitOnce(s_seen.m_quitPosted);
            break;
        }
    }

private:
    static void Next()
    {
        ++s_seen.m_phase;
        s_seen.m_ticks = 0;
    }
    static void Finish()
    {
        s_seen.m_phase = 100;
        PostQuitOnce(s_seen.m_quitPosted);
    }
    /// Holds the key for a few ticks, lets go, and moves on.
    static void Press(uint8_t key)
    {
        if (s_seen.m_ticks == 1)
            QueueScriptedKey(key, true);
        if (s_seen.m_ticks == 1 + kPressTicks)
        {
            QueueScriptedKey(key, false);
            Next();
        }
    }
};
} // namespace PauseMapRun

TEST(PauseMapRun, MZoomsSetsAndTakesAWaypointAndMAgainPutsTheMapBack)
{
    PauseMapRun::s_seen = PauseMapRun::MapSeen{};
    RunGameOverDemoTree(FrameClockedParts(PauseMapRun::kSecondsPerFrame), "3600", [] {
        RegisterService(&CreateOnHeap<PauseMapRun::MapScript, CountdownTimer>, EService_CountdownTimer);
    });
    ASSERT_TRUE(PauseMapRun::s_seen.m_hadScreen) << "the level's HUD screen exists in play";
    EXPECT_TRUE(PauseMapRun::s_seen.m_opened) << "M opens the map page";
    EXPECT_TRUE(PauseMapRun::s_seen.m_fullMap);
    EXPECT_FLOAT_EQ(PauseMapRun::s_seen.m_openingZoom, PauseMapOverlay::kOpeningZoom);
    EXPECT_GE(PauseMapRun::s_seen.m_lowestZoom, PauseMapOverlay::kMinZoom);
    EXPECT_LE(PauseMapRun::s_seen.m_highestZoom, PauseMapOverlay::kMaxZoom);
    EXPECT_LT(PauseMapRun::s_seen.m_lowestZoom, PauseMapOverlay::kOpeningZoom) << "Page Down zooms";
    EXPECT_EQ(PauseMapRun::s_seen.m_afterFirst, PauseMapRun::s_seen.m_elementsBefore + 1) << "Return sets a waypoint";
    EXPECT_EQ(PauseMapRun::s_seen.m_afterSecond, PauseMapRun::s_seen.m_elementsBefore) << "Return on it again takes it away";
    EXPECT_TRUE(PauseMapRun::s_seen.m_closed) << "M again closes the map page";
    EXPECT_FALSE(PauseMapRun::s_seen.m_fullMapAfter);
    EXPECT_FLOAT_EQ(PauseMapRun::s_seen.m_zoomAfter, PauseMapRun::s_seen.m_zoomBefore);
    EXPECT_NEAR(PauseMapRun::s_seen.m_centreAfter.x, PauseMapRun::s_seen.m_centreBefore.x, 0.01f);
    EXPECT_NEAR(PauseMapRun::s_seen.m_centreAfter.z, PauseMapRun::s_seen.m_centreBefore.z, 0.01f);
}
