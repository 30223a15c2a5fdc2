#pragma once

#include "core/time/EventListener.h"
#include "game/session/CheatCodeChecker.h"
#include "game/profile/NameEntryBuffer.h"
#include "game/session/PauseMenuMapGame.h"

#include <cstdint>

class MenuManager;

/// The tuning parameters of a test run: springs, dampers, ride height, brake, front and rear
/// downforce, each with its range, default and the bit of the vehicle's lock word that frees it.
struct TuningLimit
{
    const char* m_name;
    float m_minimum;
    float m_maximum;
    float m_default;
    int m_unlockBit;
};
inline constexpr int kTuningParameterCount = 6;
extern const TuningLimit TuningLimits[kTuningParameterCount];

/// The game side of the in-game pause menu (menu 0 of the MenuManager, service 80), embedded in the
/// session controller, which opens and closes it and updates it every game tick while it is open.
/// Its widgets post events and ask queries, which it answers while open: the main page, the quit,
/// restart and era-switch confirmation, the garage teleports, the code entry, the mission replays,
/// the tuning of a test run and the progress and scores pages. The options menu (menu 3) comes and
/// goes in its place through the profile; the handler updates whichever of the two is open.
class PauseMenuHandler final : public EventListener
{
public:
    enum EPage : int32_t
    {
        EPage_Closed = 0,
        EPage_Main = 1,
        EPage_TestRun = 4,
        EPage_Map = 5,
    };
    /// What "pm_yes" confirms.
    enum EConfirm : int32_t
    {
        EConfirm_Restart = 0,
        EConfirm_EraNow = 1,
        EConfirm_EraThen = 2,
        EConfirm_Quit = 3,
    };
    /// The pause menu's number among the menus.
    static constexpr int kMenuId = 0;
    /// The options menu's number: it opens in the pause menu's place.
    static constexpr int kOptionsMenuId = 3;
    /// F1's scan code: on the map page's "Help" screen it goes back.
    static constexpr uint32_t kHelpKey = 0x3B;
    /// Ticks between "pm_yes" and the action it confirms.
    static constexpr int32_t kConfirmWait = 30;
    /// Ticks before the money count-down starts, and its drop per tick in each era.
    static constexpr int32_t kCountdownDelay = 120;
    static constexpr int32_t kCountdownStepNow = 50;
    static constexpr int32_t kCountdownStepThen = 5;
    static constexpr int32_t kGarageTotal = 76;
    /// The menu flag that lets the menu's keys act (cleared while a code is typed).
    static constexpr uint32_t kMenuInputFlag = 4;
    static constexpr int kCodeCapacity = 8;

    PauseMenuHandler() = default;
    ~PauseMenuHandler() override;
    PauseMenuHandler(const PauseMenuHandler&) = delete;
    PauseMenuHandler& operator=(const PauseMenuHandler&) = delete;

    /// Opens the page (nothing when that page is already open): any other page closes first; the
    /// sound listener is set to none; the menu opens on "NoContr" (no controller), "MAIN",
    /// "TRMAIN", "ASaving" (main page pending) or "Map"; the handler starts listening and posts
    /// "ingamemenu_enter".
    void Open(int32_t page, bool noController);
    /// Closes the open page: the menu closes, "ingamemenu_leave" is posted, a test run's tuned
    /// set-up is applied again, the action domains are reset and the handler stops listening.
    void Close();
    bool IsOpen() const { return m_open; }
    /// The options menu stands in the pause menu's place (its own keys act on it, Escape among them).
    bool IsOnOptions() const;
    /// A screen opened over the pause menu's first one stands (it takes Escape as its page back).
    bool IsOnOpenedScreen() const;
    /// From the main page to the map page, and back.
    void SwitchToMap();
    void SwitchToMain();
    /// Back to its state at construction, closed.
    void Reset();
    /// Every game tick while open: the sound paused once, the confirmation wait, the code typing,
    /// the money count-down, the open menu's update and the map page.
    void Update();

    /// The menu's current screen, compared ignoring case by its callers; empty when none.
    const char* GetScreenName() const;
    int32_t GetPage() const { return m_page; }
    bool IsMainPagePending() const { return m_mainPagePending; }
    void SetMainPagePending(bool pending) { m_mainPagePending = pending; }
    bool HaveSettingsChanged() const { return m_settingsChanged; }
    /// The mission-failed page shows the money it held, counting down to the profile's money.
    void ShowDeadCredit(int32_t money);
    int32_t GetDeadCredit() const { return m_deadCredit; }
    int32_t GetPendingConfirmation() const { return m_pending; }
    const CheatCodeChecker& GetCheatChecker() const { return m_checker; }

    void OnEvent(const char* name, const char* argument) override;

private:
    static MenuManager* Menus();
    void UpdateMapPage();
    void UpdateCodeTyping();
    void UpdateMoneyCountdown();
    void Listen(bool listen);

    bool HandleMainPage(const char* name, const char* argument);
    bool HandleQuitAndEra(const char* name);
    bool HandleTeleport(const char* name);
    bool HandleCodeEntry(const char* name);
    bool HandleMissionReplay(const char* name);
    bool HandleTuning(const char* name);
    bool HandleProgress(const char* name);
    /// A category of the progress pages with a suffix: its answers and its selection.
    void SelectCategory(int category, const char* suffix);
    void RestartCodeTyping();
    /// The selected tuning parameter moved by a step (a fraction of its range), clamped.
    void StepTuning(float fraction);

    bool m_mainPagePending = false;
    bool m_settingsChanged = false;
    int32_t m_page = EPage_Closed;
    int32_t m_pending = EConfirm_Restart;
    int32_t m_statisticsGroup = 0;
    int32_t m_scroll = 0;
    bool m_open = false;
    bool m_noController = false;
    bool m_upArrow = false;
    bool m_downArrow = true;
    int32_t m_progressEra = 1;
    int32_t m_waitCounter = 0;
    float m_tuningBackup[kTuningParameterCount] = {};
    int32_t m_selectedTuning = 0;
    bool m_codeEntryActive = false;
    bool m_codeEntryEnabled = true;
    CheatCodeChecker m_checker;
    NameEntryBuffer m_code{kCodeCapacity, NameEntryBuffer::EKeyNames_FirstCharacter};
    char16_t m_timeText[16] = {};
    bool m_listening = false;
    bool m_soundPaused = false;
    // The money count-down of the mission-failed page.
    bool m_deadCreditShown = false;
    bool m_counting = false;
    int32_t m_deadCredit = 0;
    int32_t m_countdownDelay = 0;
    /// What the map page asks of the game, installed while the handler lives.
    PauseMenuMapGame m_mapGame;
};
