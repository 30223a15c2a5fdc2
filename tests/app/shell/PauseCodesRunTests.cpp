// The pause menu's codes, cheats page and restart, played by keys on the null platform with the
// demo data: Escape, "Codes", "TELKOSP" typed with Shift and Return shows "CheatAc" and earns the
// invincibility; the options' cheats page switches it on and "Accept" writes it to the user
// configuration; "Restart" and "Yes" start the level again 30 ticks later.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/EventListener.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/SessionController.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t kCodesEscape = 0x01;
constexpr uint8_t kCodesReturn = 0x1C;
// The extended arrow keys are the keypad codes with 0x80 added, so Down is 0x50 + 0x80 = 0xD0.
constexpr uint8_t kCodesDown = 0xD0;
constexpr uint8_t kCodesRight = 0xCD;
constexpr uint8_t kCodesShift = 0x2A;
constexpr int kCodesPauseMenu = 0;
constexpr int kCodesOptionsMenu = 3;
const std::string kCodesConfigPath = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";

/// What a step does with its key.
enum ECodesKey
{
    // Goes down when the step begins and up one tick later, through m_tapped.
    ECodesKey_Tap,
    // Stays down across the following steps until a Let step names the same key.
    ECodesKey_Hold,
    ECodesKey_Let,
};
/// What the script notes after a step's wait.
enum ECodesLook
{
    ECodesLook_None,
    ECodesLook_NameEntry,
    ECodesLook_CodeAccepted,
    ECodesLook_BackOnMain,
    ECodesLook_OptionsOpen,
    ECodesLook_Switched,
    ECodesLook_Accepted,
    ECodesLook_Confirming,
    // Also changes how the step ends: it waits for play to stop and begin again instead of
    // counting m_wait ticks.
    ECodesLook_NewPlay,
};
struct CodesStep
{
    uint8_t m_key;
    ECodesKey m_how;
    // Ticks from the key press to the look; for a seeking step, the gap before each check of the
    // focus.
    int m_wait;
    ECodesLook m_look;
    /// Taps the key until the open menu's focus is this widget (-1: tap once).
    int32_t m_focus = -1;
};

// At 120 ticks a second this is a third of a second, which outlasts a menu screen's intro of a
// fifth (24 ticks).
constexpr int kMenuWait = 40;
/// The cheats page's widgets: the picture, the title, ten rewards from "Doppelganger", then
/// "Defaults", "Accept" and "Back".
constexpr int32_t kInvincibilityRow = 6;
// Widgets count from 0: picture 0, title 1, rewards 2 to 11, "Defaults" 12, "Accept" 13. Reward 4
// therefore sits at 2 + 4 = 6, the row above.
constexpr int32_t kAcceptButton = 13;
/// Taps a seeking step gives before the script gives up on it.
constexpr int kMostSeekTaps = 20;
constexpr int kMoveWait = 10;
constexpr int kTypeWait = 4;

// Each step relies on the screen and focus the steps before it left behind, so a change to a
// menu's button order must be matched in the counts of Downs here.
std::vector<CodesStep> CodesScript()
{
    std::vector<CodesStep> steps = {{kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_None}};
    for (int i = 0; i < 6; ++i) // "Resume" down to "Codes"
        steps.push_back({kCodesDown, ECodesKey_Tap, kMoveWait, ECodesLook_None});
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMenuWait, ECodesLook_NameEntry});
    // Shift has a step of its own on either side of the letters, so it is already down for the
    // first and still down for the last.
    steps.push_back({kCodesShift, ECodesKey_Hold, kTypeWait, ECodesLook_None});
    for (uint8_t letter : {20, 18, 38, 37, 24, 31, 25}) // T E L K O S P
        steps.push_back({letter, ECodesKey_Tap, kTypeWait, ECodesLook_None});
    steps.push_back({kCodesShift, ECodesKey_Let, kTypeWait, ECodesLook_None});
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMenuWait, ECodesLook_CodeAccepted});
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMenuWait, ECodesLook_None}); // "OK": back to the entry
    steps.push_back({kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_BackOnMain});
    // Closing and reopening the menu puts the focus back on "Resume", from which the next Downs
    // are counted.
    steps.push_back({kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_None}); // play on
    steps.push_back({kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_None}); // and pause again
    for (int i = 0; i < 4; ++i)                                                 // "Resume" down to "Options"
        steps.push_back({kCodesDown, ECodesKey_Tap, kMoveWait, ECodesLook_None});
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMenuWait, ECodesLook_OptionsOpen});
    for (int i = 0; i < 8; ++i) // "Controller" down to "Cheats"
        steps.push_back({kCodesDown, ECodesKey_Tap, kMoveWait, ECodesLook_None});
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMenuWait, ECodesLook_None});
    // Down (past the rewards not earned, which take no focus) to "Invincibility", then to "Accept".
    steps.push_back({kCodesDown, ECodesKey_Tap, kMoveWait, ECodesLook_None, kInvincibilityRow});
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMoveWait, ECodesLook_Switched});
    // Sought by focus instead of by a count, because the number of Downs depends on which rewards
    // can take the focus.
    steps.push_back({kCodesDown, ECodesKey_Tap, kMoveWait, ECodesLook_None, kAcceptButton});
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMenuWait, ECodesLook_Accepted});
    steps.push_back({kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_None}); // the cheats page goes
    steps.push_back({kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_None}); // the options go
    steps.push_back({kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_None}); // play on
    steps.push_back({kCodesEscape, ECodesKey_Tap, kMenuWait, ECodesLook_None}); // pause again
    steps.push_back({kCodesDown, ECodesKey_Tap, kMoveWait, ECodesLook_None});   // "Restart"
    steps.push_back({kCodesReturn, ECodesKey_Tap, kMenuWait, ECodesLook_Confirming});
    // The wait of 0 is never read, as a NewPlay step ends on the state of play.
    steps.push_back({kCodesReturn, ECodesKey_Tap, 0, ECodesLook_NewPlay}); // "Yes"
    return steps;
}

// Shared by the script timer, the restart clock and the test. It lives outside the timer because
// the service registry creates that object, while the test reads the results after the run.
struct CodesSeen
{
    size_t m_step = 0;
    int m_ticks = 0;
    bool m_started = false;
    std::string m_entryScreen;
    int32_t m_entryTitle = -1;
    std::string m_acceptedScreen;
    bool m_earnedAfterCode = false;
    // Starts as true so that the test's expectation of false holds only if the look really
    // happened.
    bool m_onAfterCode = true;
    std::string m_screenAfterCodes;
    bool m_optionsOpen = false;
    bool m_onAfterToggle = false;
    uint8_t m_storedReward = 0;
    std::string m_confirmScreen;
    int m_levelBefore = -1;
    int m_levelAfter = -1;
    int m_ticksToRestart = -1;
    // Latched when a tick finds no session in play and cleared by each Press, so it speaks only of
    // the current step.
    bool m_leftPlay = false;
    bool m_quitPosted = false;
};
CodesSeen s_codesSeen;

// Gives null whenever the play state is missing or is in another of its states, as between two
// plays; the script uses that null to notice that play was left.
SessionController* CodesSession()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    if (play == nullptr || play->GetCurrentStateId() != EService_SessionController)
        return nullptr;
    return dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
}

MenuManager& CodesMenus()
{
    return *GetService<MenuManager>(EService_MenuManager);
}

// A closed menu gives an empty string, which matches none of the expected screen names.
std::string PauseScreen()
{
    return CodesMenus().IsOpen(kCodesPauseMenu) ? CodesMenus().GetScreenName(kCodesPauseMenu) : "";
}

PlayerProfile& CodesProfile()
{
    return *GetService<PlayerProfile>(EService_PlayerProfile);
}

void CodesKey(uint8_t key, bool down)
{
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(key, down);
}

/// Counts the ticks from "pm_yes" to "restart".
class RestartClock final : public EventListener
{
public:
    // A "restart" without a "pm_yes" before it is ignored, so only the confirmed one is timed.
    void OnEvent(const char* name, const char*) override
    {
        if (std::string(name) == "pm_yes")
            m_counting = true;
        else if (std::string(name) == "restart" && m_counting)
        {
            s_codesSeen.m_ticksToRestart = m_ticks;
            m_counting = false;
        }
    }
    bool m_counting = false;
    int m_ticks = 0;
};
RestartClock s_restartClock;

// Takes the countdown timer's place in the registry, so the game itself calls the script once a
// tick. Press queues a step's key, Update waits out the step, Look notes the result, and the next
// Press follows in the same tick.
class CodesScriptTimer final : public CountdownTimer
{
public:
    void Update() override
    {
        // The base still does its own work, as the game has no other countdown timer in this run.
        CountdownTimer::Update();
        if (s_restartClock.m_counting)
            ++s_restartClock.m_ticks;
        SessionController* const session = CodesSession();
        // Checked before any early return, so that even a short gap between two plays is noticed.
        if (session == nullptr)
            s_codesSeen.m_leftPlay = true;
        ++s_codesSeen.m_ticks;
        // Press and the seeking branch both set the count to 0, so 1 is the tick right after the
        // key went down.
        if (s_codesSeen.m_ticks == 1 && m_tapped != 0)
        {
            CodesKey(m_tapped, false);
            m_tapped = 0;
        }
        if (!s_codesSeen.m_started)
        {
            if (session != nullptr && session->GetWorldSteps() > 10)
            {
                s_codesSeen.m_started = true;
                // Noted before the first key, so it is the level that "Restart" has to bring back.
                s_codesSeen.m_levelBefore = LevelData::Get().GetCurrentIndex();
                (void)GetService<EventDispatcher>(EService_EventDispatcher)->Subscribe(&s_restartClock);
                Press();
            }
            return;
        }
        const std::vector<CodesStep>& steps = Steps();
        if (s_codesSeen.m_step >= steps.size())
        {
            Finish();
            return;
        }
        const CodesStep& step = steps[s_codesSeen.m_step];
        if (step.m_look == ECodesLook_NewPlay)
        {
            // Without the left-play test the old session, already past 10 steps, would end this
            // step at once.
            if (!s_codesSeen.m_leftPlay || session == nullptr || session->GetWorldSteps() <= 10)
                return;
        }
        else if (s_codesSeen.m_ticks < step.m_wait)
            return;
        // The order of the tests matters: a tap is counted only while the focus is wrong. After 20
        // taps the 21st check falls through and the script goes on, so a widget never reached
        // shows up in the expectations and does not stall the run.
        if (step.m_focus >= 0 && CodesMenus().GetFocus(MenuManager::kOpenMenu) != step.m_focus &&
            ++m_seekTaps <= kMostSeekTaps)
        {
            // Starts the wait afresh and makes the next tick release this tap.
            s_codesSeen.m_ticks = 0;
            CodesKey(step.m_key, true);
            m_tapped = step.m_key;
            return;
        }
        m_seekTaps = 0;
        // Looks before the next key is queued, so the result belongs to this step's key alone.
        Look(step.m_look);
        ++s_codesSeen.m_step;
        Press();
    }

private:
    static const std::vector<CodesStep>& Steps()
    {
        static const std::vector<CodesStep> steps = CodesScript();
        return steps;
    }
    // Expects m_step to name the step to begin already; past the last step it only resets the
    // counters, and the next Update finishes.
    void Press()
    {
        s_codesSeen.m_ticks = 0;
        s_codesSeen.m_leftPlay = false;
        if (s_codesSeen.m_step >= Steps().size())
            return;
        const CodesStep& step = Steps()[s_codesSeen.m_step];
        if (step.m_focus >= 0)
            return; // a seeking step taps when it looks
        CodesKey(step.m_key, step.m_how != ECodesKey_Let);
        // Held keys are not remembered here, otherwise Shift would be let go before the first
        // letter.
        if (step.m_how == ECodesKey_Tap)
            m_tapped = step.m_key;
    }
    static void Look(ECodesLook look)
    {
        PlayerProfile& profile = CodesProfile();
        switch (look)
        {
        case ECodesLook_NameEntry:
            s_codesSeen.m_entryScreen = PauseScreen();
            s_codesSeen.m_entryTitle =
                GetService<GuiQueryChannel>(EService_GuiQueryChannel)->QueryQuad("val_nameentry_title").m_values[0];
            break;
        case ECodesLook_CodeAccepted:
            s_codesSeen.m_acceptedScreen = PauseScreen();
            // Mind the names: the script takes IsRewardEnabled as "earned" and IsRewardUnlocked as
            // "switched on".
            s_codesSeen.m_earnedAfterCode = profile.IsRewardEnabled(4);
            s_codesSeen.m_onAfterCode = profile.IsRewardUnlocked(4);
            break;
        case ECodesLook_BackOnMain:
            s_codesSeen.m_screenAfterCodes = PauseScreen();
            break;
        case ECodesLook_OptionsOpen:
            s_codesSeen.m_optionsOpen = CodesMenus().IsOpen(kCodesOptionsMenu);
            break;
        case ECodesLook_Switched:
            s_codesSeen.m_onAfterToggle = profile.IsRewardUnlocked(4);
            break;
        case ECodesLook_Accepted:
        {
            std::vector<uint8_t> bytes;
            const auto& files = static_cast<MemoryHostFileSystem&>(GetPlatform()->GetFileSystem());
            // The size check keeps the index below inside the file; if the file is missing or
            // short, the stored reward stays 0 and the test fails.
            if (files.GetFileBytes(kCodesConfigPath, bytes) && bytes.size() >= SettingsLayout::kSize)
                s_codesSeen.m_storedReward = bytes[SettingsLayout::kRewardFlags + 4];
            break;
        }
        case ECodesLook_Confirming:
            s_codesSeen.m_confirmScreen = PauseScreen();
            break;
        case ECodesLook_NewPlay:
            s_codesSeen.m_levelAfter = LevelData::Get().GetCurrentIndex();
            break;
        default:
            break;
        }
    }
    static void Finish()
    {
        // Update calls this on every tick after the last step, but "quit" must be posted once.
        if (s_codesSeen.m_quitPosted)
            return;
        s_codesSeen.m_quitPosted = true;
        EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher);
        // The clock is a static that outlives the run, so it leaves the dispatcher while that
        // still exists.
        events->Unsubscribe(&s_restartClock);
        events->Post("quit");
    }

    // The key to let go on the next tick; 0 means none.
    uint8_t m_tapped = 0;
    int m_seekTaps = 0;
};
} // namespace

TEST(PauseCodesRun, ACodeEarnsItsRewardTheCheatsPageSwitchesItOnAndRestartAsksFirst)
{
    // These objects are static or global and keep their values between tests in one program, so
    // each is set back before the run.
    s_codesSeen = CodesSeen{};
    s_restartClock = RestartClock{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    // Named so that it lives through the whole run; an unnamed temporary would be gone at the end
    // of this line.
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 120.0), "6000", [] {
        RegisterService(&CreateOnHeap<CodesScriptTimer, CountdownTimer>, EService_CountdownTimer);
    });

    // Checked first: if the script stopped early, the later values are partly the defaults of
    // CodesSeen, and the step number tells where to look.
    EXPECT_TRUE(s_codesSeen.m_quitPosted) << "the script stopped at step " << s_codesSeen.m_step;
    EXPECT_EQ(s_codesSeen.m_entryScreen, "NameEnt");
    EXPECT_EQ(s_codesSeen.m_entryTitle, 1) << "the name entry, shared with the saves, asks for a code";
    EXPECT_EQ(s_codesSeen.m_acceptedScreen, "CheatAc");
    EXPECT_TRUE(s_codesSeen.m_earnedAfterCode) << "TELKOSP earns the invincibility";
    EXPECT_FALSE(s_codesSeen.m_onAfterCode) << "the cheats page switches it on";
    EXPECT_EQ(s_codesSeen.m_screenAfterCodes, "MAIN");
    EXPECT_TRUE(s_codesSeen.m_optionsOpen);
    EXPECT_TRUE(s_codesSeen.m_onAfterToggle);
    // Two bits are set, 0x01 + 0x02 = 0x03; a reward earned but left off would not give both.
    EXPECT_EQ(s_codesSeen.m_storedReward, 0x03) << "earned and on in Config.QVRUser";
    EXPECT_EQ(s_codesSeen.m_confirmScreen, "PMQuest");
    // Counted in timer updates between the two events, a quarter of a second at 120 ticks a
    // second.
    EXPECT_EQ(s_codesSeen.m_ticksToRestart, 30);
    EXPECT_EQ(s_codesSeen.m_levelAfter, s_codesSeen.m_levelBefore) << "the same level again";
    // Leaves the global flags and level data fresh for the tests that run after this one.
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}
