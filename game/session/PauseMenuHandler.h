#pragma once

#include "core/time/EventListener.h"
#include "game/session/PauseMenuMapGame.h"

#include <cstdint>

class MenuManager;

/// The game side of the in-game pause menu (menu 0 of the MenuManager, service 80), embedded in the
/// session controller, which opens and closes it and updates it every game tick while it is open.
/// At its least it opens and closes its pages, knows whether it is open and on which screen, and
/// closes on "exitmenu"; "options" puts the options menu in its place and "options_leave" (or
/// "exitmenu" there) brings the pause menu back; it drives the map page through the overlay manager. The statistics,
/// tuning, code entry and replays come later.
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
    /// The pause menu's number among the menus.
    static constexpr int kMenuId = 0;
    /// The options menu's number: the pause menu's "Options" opens it in the pause menu's place.
    static constexpr int kOptionsMenuId = 3;
    /// F1's scan code: on the map page's "Help" screen it goes back.
    static constexpr uint32_t kHelpKey = 0x3B;

    PauseMenuHandler() = default;
    ~PauseMenuHandler() override;
    PauseMenuHandler(const PauseMenuHandler&) = delete;
    PauseMenuHandler& operator=(const PauseMenuHandler&) = delete;

    /// Opens the page (nothing when that page is already open): any other page closes first; the
    /// menu opens on "NoContr" (no controller), "MAIN", "TRMAIN", "ASaving" (main page pending) or
    /// "Map"; the handler starts listening and posts "ingamemenu_enter".
    void Open(int32_t page, bool noController);
    /// Closes the open page: the menu closes, "ingamemenu_leave" is posted, the action domains are
    /// reset and the handler stops listening. Nothing when closed.
    void Close();
    bool IsOpen() const { return m_open; }
    /// The options menu stands in the pause menu's place (its own keys act on it, Escape among them).
    bool IsOnOptions() const;
    /// From the main page to the map page, and back.
    void SwitchToMap();
    void SwitchToMain();
    /// Back to its state at construction, closed.
    void Reset();
    /// Every game tick while open: the open menu's update, the map page on the map page (the overlay
    /// manager is told whether the menu stands on its "Map" screen), F1 on its "Help" screen going
    /// back, and the confirmation wait.
    void Update();

    /// The menu's current screen, compared ignoring case by its callers; empty when none.
    const char* GetScreenName() const;
    int32_t GetPage() const { return m_page; }
    bool IsMainPagePending() const { return m_mainPagePending; }
    void SetMainPagePending(bool pending) { m_mainPagePending = pending; }

    void OnEvent(const char* name, const char* argument) override;

private:
    static MenuManager* Menus();
    void ShowOptions(bool show);
    void UpdateMapPage();
    void Listen(bool listen);

    bool m_mainPagePending = false;
    int32_t m_page = EPage_Closed;
    int32_t m_waitCounter = 0;
    bool m_open = false;
    bool m_noController = false;
    bool m_listening = false;
    /// What the map page asks of the game, installed while the handler lives.
    PauseMenuMapGame m_mapGame;
};
