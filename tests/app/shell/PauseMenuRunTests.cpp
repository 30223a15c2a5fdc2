// The pause menu in play, driven by scripted keys on the null platform with a recording sound
// device: Escape opens the level's pause menu on its main screen, Down moves the focus and plays
// the menus' move sound, "Resume" closes the menu, and "Other era" starts the other level with its
// pause menu loaded again.
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/app/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"
#include "platform/null/RecordingAudioDevice.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "ui/MenuKeyboardInputs.h"
#include "ui/MenuManager.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr int kPauseMenu = 0;
/// Game ticks a menu is left before the script looks at it or presses a key: its screen's
/// intro (a fifth of a second) takes no input.
constexpr int kSettle = 40;
/// The main screen's widgets: the panel, the title, the bar, then the buttons.
constexpr int32_t kFirstButton = 3;

struct PauseMenuSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    bool m_openOnMain = false;
    bool m_worldFrozen = false;
    int32_t m_focusOnOpen = -1;
    int32_t m_focusAfterDown = -1;
    size_t m_playsBeforeDown = 0;
    size_t m_playsAfterDown = 0;
    bool m_closedByResume = false;
    bool m_otherLevelInPlay = false;
    bool m_menuLoadedInOtherLevel = false;
    bool m_quitPosted = false;
};
PauseMenuSeen s_pauseSeen;
std::shared_ptr<AudioCallLog> s_log;

SessionController* Session()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    if (play == nullptr || play->GetCurrentStateId() != EService_SessionController)
        return nullptr;
    return dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
}

MenuManager& Menus()
{
    return *GetService<MenuManager>(EService_MenuManager);
}

void Key(uint32_t key, bool down)
{
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(uint8_t(key), down);
}

/// Plays the script once per game tick: each phase presses a key, lets it go on the next tick and
/// looks at the menu a few ticks later.
class PauseMenuScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = Session();
        ++s_pauseSeen.m_ticks;
        switch (s_pauseSeen.m_phase)
        {
        case 0:   // into play, then Escape
            if (session != nullptr && session->GetWorldSteps() > 10)
                Press(MenuKeyboardInputs::kScanEscape);
            break;
        case 1:   // the menu is open: Down
            Release(MenuKeyboardInputs::kScanEscape);
            if (s_pauseSeen.m_ticks == kSettle)
            {
                s_pauseSeen.m_openOnMain = Menus().IsOpen(kPauseMenu) && std::string(Menus().GetScreenName(kPauseMenu)) == "MAIN";
                s_pauseSeen.m_worldFrozen = GameFlowFlags::Get().m_worldFrozen;
                s_pauseSeen.m_focusOnOpen = Menus().GetFocus(kPauseMenu);
                s_pauseSeen.m_playsBeforeDown = s_log->Count(EAudioCall_Play);
                Press(MenuKeyboardInputs::kScanDown);
            }
            break;
        case 2:   // Up again, onto "Resume"
            Release(MenuKeyboardInputs::kScanDown);
            if (s_pauseSeen.m_ticks == kSettle)
            {
                s_pauseSeen.m_focusAfterDown = Menus().GetFocus(kPauseMenu);
                s_pauseSeen.m_playsAfterDown = s_log->Count(EAudioCall_Play);
                Press(MenuKeyboardInputs::kScanUp);
            }
            break;
        case 3:   // Return on "Resume"
            Release(MenuKeyboardInputs::kScanUp);
            if (s_pauseSeen.m_ticks == kSettle)
                Press(MenuKeyboardInputs::kScanReturn);
            break;
        case 4:   // closed; Escape again, Down twice and Return on "Other era"
            Release(MenuKeyboardInputs::kScanReturn);
            if (s_pauseSeen.m_ticks == kSettle)
            {
                s_pauseSeen.m_closedByResume = !Menus().IsAnyOpen() && !GameFlowFlags::Get().m_worldFrozen;
                Press(MenuKeyboardInputs::kScanEscape);
            }
            break;
        case 5:
        case 6:
            Release(MenuKeyboardInputs::kScanEscape);
            Release(MenuKeyboardInputs::kScanDown);
            if (s_pauseSeen.m_ticks == kSettle)
                Press(MenuKeyboardInputs::kScanDown);
            break;
        case 7:
            Release(MenuKeyboardInputs::kScanDown);
            if (s_pauseSeen.m_ticks == kSettle)
                Press(MenuKeyboardInputs::kScanReturn);
            break;
        case 8:   // the other level plays with its pause menu
            Release(MenuKeyboardInputs::kScanReturn);
            if (session != nullptr && LevelData::Get().GetCurrentIndex() == 1 && session->GetWorldSteps() > 10)
            {
                s_pauseSeen.m_otherLevelInPlay = true;
                s_pauseSeen.m_menuLoadedInOtherLevel = Menus().IsLoaded(kPauseMenu);
                ++s_pauseSeen.m_phase;
            }
            break;
        default:
            if (!s_pauseSeen.m_quitPosted)
            {
                s_pauseSeen.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            break;
        }
    }

private:
    static void Press(uint32_t key)
    {
        Key(key, true);
        m_held[key & 0xFF] = true;
        ++s_pauseSeen.m_phase;
        s_pauseSeen.m_ticks = 0;
    }
    static void Release(uint32_t key)
    {
        if (m_held[key & 0xFF])
            Key(key, false);
        m_held[key & 0xFF] = false;
    }
    static inline bool m_held[256] = {};
};
} // namespace

TEST(PauseMenuRun, EscapeOpensTheMainScreenDownMovesWithItsSoundResumeClosesAndOtherEraSwitchesLevel)
{
    s_pauseSeen = PauseMenuSeen{};
    s_log = std::make_shared<AudioCallLog>();
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    parts.m_audio = std::make_unique<NullAudioSystem>(s_log);
    RunGameOverDemoTree(std::move(parts), "1500", [] {
        RegisterService(&CreateOnHeap<PauseMenuScript, CountdownTimer>, EService_CountdownTimer);
    });

    EXPECT_TRUE(s_pauseSeen.m_quitPosted) << "the script ran to its end (phase " << s_pauseSeen.m_phase << ")";
    EXPECT_TRUE(s_pauseSeen.m_openOnMain);
    EXPECT_TRUE(s_pauseSeen.m_worldFrozen);
    EXPECT_EQ(s_pauseSeen.m_focusOnOpen, kFirstButton) << "the first button";
    EXPECT_EQ(s_pauseSeen.m_focusAfterDown, kFirstButton + 1) << "the second button";
    EXPECT_EQ(s_pauseSeen.m_playsAfterDown, s_pauseSeen.m_playsBeforeDown + 1) << "the move sound, once";
    EXPECT_TRUE(s_pauseSeen.m_closedByResume);
    EXPECT_TRUE(s_pauseSeen.m_otherLevelInPlay);
    EXPECT_TRUE(s_pauseSeen.m_menuLoadedInOtherLevel);
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
    s_log.reset();
}
