// The credits film from the pause menu, driven by scripted keys on the null platform, the demo's
// films decoded by FFmpeg from the tree in memory: Escape opens the pause menu, Up twice
// (past "Quit") reaches "Credits", Return starts the film; the root goes to the video state with the sound paused and the
// HUD hidden, the film's frames follow the clock, and Space fades it out: the root is back on the
// game flow with the menu closed, the sound resumed and the overlays shown.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/FilmNames.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/flow/ExtrasMoviePlayer.h"
#include "game/flow/FmvPlaybackState.h"
#include "game/session/SessionController.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/null/RecordingAudioDevice.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "sound/SoundManager.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "ui/MenuManager.h"
#include "ui/hud/OverlayManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int kCreditsPauseMenu = 0;
constexpr uint32_t kCreditsEscape = 0x01;
constexpr uint32_t kCreditsReturn = 0x1C;
constexpr uint32_t kCreditsSpace = 0x39;
constexpr uint32_t kCreditsUp = 0xC8;
/// The pause menu's "Credits" button, above "Quit".
constexpr int32_t kCreditsButton = 12;
/// Game ticks a menu is left before the script looks at it or presses a key.
constexpr int kCreditsSettle = 40;
/// Game ticks of film watched before Space.
constexpr int kCreditsWatched = 60;

struct CreditsSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    int32_t m_focus = -1;
    bool m_inVideoState = false;
    bool m_soundPausedInFilm = false;
    bool m_overlaysHiddenInFilm = false;
    bool m_menuClosedInFilm = false;
    std::string m_filmUnderWay;
    uint32_t m_firstFrame = 0;
    uint32_t m_laterFrame = 0;
    int m_ticksToReturn = -1;
    bool m_backOnFlow = false;
    bool m_menuClosed = false;
    bool m_soundResumed = false;
    bool m_overlaysShown = false;
    std::string m_lastFinished;
    bool m_quitPosted = false;
};
CreditsSeen s_creditsSeen;

int CreditsRootChild()
{
    const CompositeGameState* const root = GetCompositeState(EService_RootGameState);
    return root != nullptr ? root->GetCurrentStateId() : -1;
}

MenuManager& CreditsMenus()
{
    return *GetService<MenuManager>(EService_MenuManager);
}

bool CreditsSoundPaused()
{
    const SoundManager* const sound = GetService<SoundManager>(EService_SoundManager);
    return sound != nullptr && sound->IsPaused();
}

bool CreditsOverlaysVisible()
{
    const OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr && overlays->IsVisible();
}

/// The film's current frame (0 without one).
uint32_t CreditsFilmFrame()
{
    const auto* const state = dynamic_cast<FmvPlaybackState*>(GetService<GameState>(EService_FmvPlaybackState));
    VideoFrameInfo info;
    if (state == nullptr || state->GetMovie() == nullptr || !state->GetMovie()->GetPlayer().GetVideoInfo(info))
        return 0;
    return info.m_frame;
}

void CreditsKey(uint32_t key, bool down)
{
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(uint8_t(key), down);
}

class CreditsScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ++s_creditsSeen.m_ticks;
        const CompositeGameState* const play = GetCompositeState(EService_PlayState);
        const bool inPlay = play != nullptr && play->GetCurrentStateId() == EService_SessionController;
        switch (s_creditsSeen.m_phase)
        {
        case 0: // into play, then Escape
            if (inPlay &&
                static_cast<SessionController*>(GetService<GameState>(EService_SessionController))->GetWorldSteps() >
                    10)
                Press(kCreditsEscape);
            break;
        case 1: // the menu is open on "Resume": Up to "Quit"
            Release(kCreditsEscape);
            if (s_creditsSeen.m_ticks == kCreditsSettle)
                Press(kCreditsUp);
            break;
        case 2: // Up to "Credits"
            Release(kCreditsUp);
            if (s_creditsSeen.m_ticks == kCreditsSettle)
                Press(kCreditsUp);
            break;
        case 3: // Return on "Credits"
            Release(kCreditsUp);
            if (s_creditsSeen.m_ticks == kCreditsSettle)
            {
                s_creditsSeen.m_focus = CreditsMenus().GetFocus(kCreditsPauseMenu);
                Press(kCreditsReturn);
            }
            break;
        case 4: // the film plays
            Release(kCreditsReturn);
            if (CreditsRootChild() == EService_FmvPlaybackState && !s_creditsSeen.m_inVideoState)
            {
                s_creditsSeen.m_inVideoState = true;
                s_creditsSeen.m_ticks = 0;
                s_creditsSeen.m_soundPausedInFilm = CreditsSoundPaused();
                s_creditsSeen.m_overlaysHiddenInFilm = !CreditsOverlaysVisible();
                s_creditsSeen.m_menuClosedInFilm = !CreditsMenus().IsAnyOpen();
                s_creditsSeen.m_filmUnderWay = FilmNames::GetLastFinished();
            }
            if (s_creditsSeen.m_inVideoState && s_creditsSeen.m_ticks == kCreditsSettle)
                s_creditsSeen.m_firstFrame = CreditsFilmFrame();
            if (s_creditsSeen.m_inVideoState && s_creditsSeen.m_ticks == kCreditsSettle + kCreditsWatched)
            {
                s_creditsSeen.m_laterFrame = CreditsFilmFrame();
                Press(kCreditsSpace);
            }
            break;
        case 5: // faded out: back on the game flow
            Release(kCreditsSpace);
            if (CreditsRootChild() == EService_GameFlowProxyState && s_creditsSeen.m_ticksToReturn < 0)
                s_creditsSeen.m_ticksToReturn = s_creditsSeen.m_ticks;
            if (s_creditsSeen.m_ticksToReturn >= 0 && s_creditsSeen.m_ticks == s_creditsSeen.m_ticksToReturn + 2)
            {
                s_creditsSeen.m_backOnFlow = CreditsRootChild() == EService_GameFlowProxyState;
                s_creditsSeen.m_menuClosed = !CreditsMenus().IsAnyOpen();
                s_creditsSeen.m_soundResumed = !CreditsSoundPaused();
                s_creditsSeen.m_overlaysShown = CreditsOverlaysVisible();
                s_creditsSeen.m_lastFinished = FilmNames::GetLastFinished();
                ++s_creditsSeen.m_phase;
            }
            break;
        default:
            if (!s_creditsSeen.m_quitPosted)
            {
                s_creditsSeen.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            break;
        }
    }

private:
    static void Press(uint32_t key)
    {
        CreditsKey(key, true);
        m_held[key & 0xFF] = true;
        ++s_creditsSeen.m_phase;
        s_creditsSeen.m_ticks = 0;
    }
    static void Release(uint32_t key)
    {
        if (m_held[key & 0xFF])
            CreditsKey(key, false);
        m_held[key & 0xFF] = false;
    }
    static inline bool m_held[256] = {};
};
} // namespace

TEST(CreditsRun, TheCreditsFilmPlaysFromThePauseMenuAndSpaceFadesItBackToPlay)
{
    s_creditsSeen = CreditsSeen{};
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    parts.m_audio = std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>());
    parts.m_video = std::make_unique<FfmpegVideoSystem>();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(std::move(parts), "1400",
                        [] { RegisterService(&CreateOnHeap<CreditsScript, CountdownTimer>, EService_CountdownTimer); });

    EXPECT_TRUE(s_creditsSeen.m_quitPosted) << "the script ran to its end (phase " << s_creditsSeen.m_phase << ")";
    EXPECT_EQ(s_creditsSeen.m_focus, kCreditsButton);
    EXPECT_TRUE(s_creditsSeen.m_inVideoState) << "the root went to the video state";
    EXPECT_TRUE(s_creditsSeen.m_soundPausedInFilm);
    EXPECT_TRUE(s_creditsSeen.m_overlaysHiddenInFilm);
    EXPECT_TRUE(s_creditsSeen.m_menuClosedInFilm);
    EXPECT_EQ(s_creditsSeen.m_filmUnderWay, "invalid");
    // 60 ticks at 120 a second are half a second: 12 or 13 frames at 25 a second.
    EXPECT_GE(s_creditsSeen.m_laterFrame, s_creditsSeen.m_firstFrame + 12);
    EXPECT_LE(s_creditsSeen.m_laterFrame, s_creditsSeen.m_firstFrame + 13);
    // The fade takes 25 ticks; the film closes and the renderer's mode comes back in a few more.
    EXPECT_GE(s_creditsSeen.m_ticksToReturn, 25);
    EXPECT_LE(s_creditsSeen.m_ticksToReturn, 32);
    EXPECT_TRUE(s_creditsSeen.m_backOnFlow);
    EXPECT_TRUE(s_creditsSeen.m_menuClosed);
    EXPECT_TRUE(s_creditsSeen.m_soundResumed);
    EXPECT_TRUE(s_creditsSeen.m_overlaysShown);
    EXPECT_EQ(s_creditsSeen.m_lastFinished, "FMV\\CREDITS.XMV");
}
