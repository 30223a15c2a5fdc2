/*
 * Keeps at most one pause page open at a time: opening a page first closes the one before it, and
 * the old page number decides which overlays, HUD parts and garage set-up are put back. The tick
 * does nothing while no page is open; otherwise it pauses the sound, runs the confirmation wait,
 * then updates whichever of the two menus stands. Events come through the dispatcher, to which the
 * handler subscribes on opening and unsubscribes on closing, and go on to HandleMainPage unless
 * they leave the options. A step whose service is absent is skipped.
 */
#include "game/session/PauseMenuHandler.h"

#include "core/files/DataFileReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/input/InputService.h"
#include "control/input/InputActionDomain.h"
#include "core/time/EventDispatcher.h"
#include "game/profile/PlayerProfile.h"
#include "world/seams/GarageAccess.h"
#include "sound/SoundManager.h"
#include "sound/SoundSystem.h"
#include "ui/GuiQueryChannel.h"
#include "game/session/PlayServices.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/MenuManager.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/LoadingScreen.h"
#include "sound/GameAudioServices.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
OverlayManager* Overlays()
{
    return GetService<OverlayManager>(EService_OverlayManager);
}

/// The screen a page opens on.
const char* OpeningScreen(int32_t page, bool noController, bool mainPagePending)
{
    // The order of the tests is the priority: the map page ignores both flags, and a lacking
    // controller wins over a pending main page. A test run with the pending flag set therefore
    // opens on "ASaving", not on "TRMAIN".
    if (page == PauseMenuHandler::EPage_Map)
        return "Map";
    if (noController)
        return "NoContr";
    if (mainPagePending)
        return "ASaving";
    return page == PauseMenuHandler::EPage_TestRun ? "TRMAIN" : "MAIN";
}
} // namespace

PauseMenuHandler::~PauseMenuHandler()
{
    // The dispatcher was given a pointer to this object, so the subscription has to end before the
    // object does.
    Listen(false);
}

MenuManager* PauseMenuHandler::Menus()
{
    return GetMenus();
}

void PauseMenuHandler::Listen(bool listen)
{
    // Keeps one subscription at most: a second Listen(true) changes nothing. A Subscribe that
    // returns false leaves m_listening false, so a later Open tries again.
    if (listen == m_listening)
        return;
    EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher);
    if (events == nullptr)
        return;
    if (listen)
        m_listening = events->Subscribe(this);
    else
    {
        events->Unsubscribe(this);
        m_listening = false;
    }
}

void PauseMenuHandler::Open(int32_t page, bool noController)
{
    if (m_open && m_page == page)
        return;
    // Close needs the old m_page to undo that page's overlays, so it must run before m_page takes
    // the new value. Going from main to map thus posts "ingamemenu_leave" and then
    // "ingamemenu_enter".
    Close();
    if (SoundSystem* sound = GetService<SoundSystem>(EService_SoundSystem))
        sound->SetListener(nullptr, nullptr);
    m_waitCounter = 0;
    m_open = true;
    m_page = page;
    if (MenuManager* menus = Menus(); menus != nullptr && !menus->IsOpen(kMenuId))
    {
        menus->OpenMenu(kMenuId);
        const char* const screen = OpeningScreen(page, noController, m_mainPagePending);
        if (!menus->SwitchToScreen(screen, kMenuId, 0))
            ReportDataFile(LevelData::Get().GetLevelPauseMenu(), "",
                           (std::string("has no screen \"") + screen + "\"").c_str());
        m_noController = noController && page != EPage_Map;
    }
    if (page == EPage_Map)
    {
        if (OverlayManager* overlays = Overlays())
            overlays->BeginMapOverlay();
    }
    if (page == EPage_Main || page == EPage_TestRun)
        ShowOverlaysAndHud(false);
    if (page == EPage_Main)
    {
        if (MissionTextDisplay* texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
            texts->Clear();
    }
    if (SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
        subtitles->Stop();
    Listen(true);
    PostEvent("ingamemenu_enter");
}

void PauseMenuHandler::Close()
{
    if (!m_open)
        return;
    // Cleared before anything is posted or closed: a nested Close caused by an event returns at
    // once, and IsOnOptions answers false from here on.
    m_open = false;
    PostEvent("ingamemenu_leave");
    if (MenuManager* menus = Menus())
    {
        if (menus->IsOpen(kOptionsMenuId))
            menus->CloseMenu(kOptionsMenuId);
        menus->CloseMenu(kMenuId);
    }
    if (m_page == EPage_Main || m_page == EPage_TestRun)
        ShowOverlaysAndHud(true);
    GarageAccess* const garage = GarageAccess::Get();
    if (m_page == EPage_TestRun && garage != nullptr)
        garage->ReapplyTestRunSetup();
    OverlayManager* const overlays = Overlays();
    if (m_page == EPage_Main && overlays != nullptr && overlays->GetHudScreen() != nullptr)
        overlays->GetHudScreen()->SetFullMap(false);
    if (m_page == EPage_Map && overlays != nullptr)
        overlays->EndMapOverlay();
    if (SimulationActionFlags* simulation = GetService<SimulationActionFlags>(EService_SimulationActionFlags))
        simulation->Reset();
    if (VisualsActionFlags* visuals = GetService<VisualsActionFlags>(EService_VisualsActionFlags))
        visuals->Reset();
    if (FrontendActionFlags* frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        frontend->Reset();
    Listen(false);
    // The page number is dropped only after the tests above have used it. With m_soundPaused
    // cleared as well, the next page to open pauses the sound again on its first tick.
    m_page = EPage_Closed;
    m_noController = false;
    m_soundPaused = false;
    m_deadCreditShown = false;
    m_counting = false;
    if (m_codeEntryActive)
        m_codeEntryActive = false;
}

void PauseMenuHandler::SwitchToMap()
{
    if (m_open && m_page == EPage_Main)
        Open(EPage_Map, false);
}

void PauseMenuHandler::SwitchToMain()
{
    if (m_open && m_page == EPage_Map)
        Open(EPage_Main, false);
}

void PauseMenuHandler::Reset()
{
    Close();
    m_mainPagePending = false;
    m_settingsChanged = false;
    m_waitCounter = 0;
    m_pending = EConfirm_Restart;
    m_statisticsGroup = 0;
    m_scroll = 0;
    m_progressEra = 1;
    m_codeEntryActive = false;
    m_codeEntryEnabled = true;
    m_code.Clear();
}

void PauseMenuHandler::Update()
{
    if (!m_open)
        return;
    // No reverb over the menu; play applies the environment asked for again once it resumes.
    if (auto* environment = GetService<SoundEnvironment>(EService_SoundEnvironment))
        environment->Disable();
    // Mouse movement made on other pages is dropped on each tick, or the map would jump by the sum
    // of it once it opens.
    if (m_page != EPage_Map)
        PauseMenuMapGame::ClearPointerMovement();
    if (!m_soundPaused)
    {
        if (SoundManager* play = GetService<SoundManager>(EService_SoundManager))
            play->Pause();
        m_soundPaused = true;
    }
    // The confirmation's wait counts before the menu runs, so that a "Yes" chosen in this tick
    // acts 30 ticks later.
    if (m_waitCounter > 0 && --m_waitCounter == 0)
        PostEvent("pm_finished_wait");
    // The event just posted may lead to Close through the confirmed action, and the rest of the
    // tick must not run on a closed menu.
    if (!m_open)
        return;
    UpdateCodeTyping();
    if (m_page == EPage_Main)
        UpdateMoneyCountdown();
    if (MenuManager* menus = Menus())
        menus->Update(IsOnOptions() ? kOptionsMenuId : kMenuId);
    if (m_page == EPage_Map)
        UpdateMapPage();
}

bool PauseMenuHandler::IsOnOpenedScreen() const
{
    const MenuManager* const menus = Menus();
    return m_open && m_page != EPage_Map && menus != nullptr && menus->IsOpen(kMenuId) &&
           menus->GetHistoryDepth(kMenuId) > 0;
}

void PauseMenuHandler::UpdateCodeTyping()
{
    if (!m_codeEntryActive)
        return;
    const InputService* const input = GetService<InputService>(EService_InputService);
    if (input != nullptr && m_code.Update(*input))
        PostEvent("char_accept");
}

void PauseMenuHandler::ShowDeadCredit(int32_t money)
{
    // Sets up a fresh count: m_counting and the delay are cleared so that UpdateMoneyCountdown
    // starts with the full wait, even when an earlier count was half done. Closing an open page
    // clears m_deadCreditShown, which ends the count.
    m_deadCreditShown = true;
    m_deadCredit = money;
    m_counting = false;
    m_countdownDelay = 0;
}

void PauseMenuHandler::UpdateMoneyCountdown()
{
    const PlayerProfile* const profile = GetProfile();
    if (!m_deadCreditShown || profile == nullptr)
        return;
    const int32_t money = profile->GetMoney();
    if (!m_counting)
    {
        // The delay counts this tick as its first; the first drop comes on the tick after it.
        if (m_countdownDelay == 0 && m_deadCredit > money)
            m_countdownDelay = kCountdownDelay;
        if (m_countdownDelay > 0 && --m_countdownDelay == 0)
            m_counting = true;
        return;
    }
    // In era 1, a count from 1000 down to 400 falls by 50 a tick and ends after 12 ticks; in the
    // other era, at 5 a tick, it takes 120.
    const int32_t step = LevelData::Get().GetLevelEra() == 1 ? kCountdownStepNow : kCountdownStepThen;
    m_deadCredit = std::max(m_deadCredit - step, 0);
    if (m_deadCredit <= money)
    {
        // The last step can overshoot: 430 with a target of 400 drops to 380 and is lifted back to
        // 400. The equal sums then keep the delay above from being armed again.
        m_deadCredit = std::max(m_deadCredit, money);
        m_counting = false;
    }
}

void PauseMenuHandler::UpdateMapPage()
{
    OverlayManager* const overlays = Overlays();
    if (overlays == nullptr)
        return;
    overlays->SetMapPageAllowed(std::strcmp(GetScreenName(), "Map") == 0);
    overlays->UpdatePauseMap();
    InputService* const input = GetService<InputService>(EService_InputService);
    MenuManager* const menus = Menus();
    // Down now but not on the tick before means a new press, so holding the key goes back once.
    if (input != nullptr && menus != nullptr && input->IsDown(0, kHelpKey) && !input->WasDown(0, kHelpKey) &&
        std::strcmp(GetScreenName(), "Help") == 0)
        menus->Back(kMenuId, false);
}

const char* PauseMenuHandler::GetScreenName() const
{
    const MenuManager* const menus = Menus();
    // With no open page or no menu manager this is an empty string, not null, so UpdateMapPage can
    // pass it straight to strcmp.
    return m_open && menus != nullptr ? menus->GetScreenName(kMenuId) : "";
}

void PauseMenuHandler::OnEvent(const char* name, const char* argument)
{
    if (name == nullptr)
        return;
    // The options' first page leaves by its Escape: the pause menu comes back in its place.
    if (strcasecmp(name, "exitmenu") == 0 && IsOnOptions())
    {
        PostEvent("QuitOptionsMenu");
        return;
    }
    (void)HandleMainPage(name, argument != nullptr ? argument : "");
}

bool PauseMenuHandler::IsOnOptions() const
{
    const MenuManager* const menus = Menus();
    return m_open && menus != nullptr && menus->IsOpen(kOptionsMenuId);
}
