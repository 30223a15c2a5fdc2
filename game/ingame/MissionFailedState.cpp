/*
 * Runs the profile screen in two settings, told apart by whether an in-game root state exists. In
 * play it notes the menu screen it came from and returns there; outside play it opens the profile
 * menu itself and closes it again. Update polls the screen until it finishes, and a loaded save
 * takes a third way out through the reload event.
 */
#include "game/ingame/MissionFailedState.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "game/flow/FlowTargets.h"
#include "ui/MenuManager.h"

namespace
{
constexpr int kMenuId = ProfileLoadSaveScreen::kMenuId;

bool InGame()
{
    return GetServiceInSlot<GameState>(EService_InGameRootState) != nullptr;
}
MenuManager* Menus()
{
    return GetService<MenuManager>(EService_MenuManager);
}
} // namespace

void MissionFailedState::Enter()
{
    m_enteredScreen.clear();
    if (MenuManager* menus = Menus())
    {
        if (InGame())
        {
            const char* const screen = menus->GetScreenName(menus->GetOpenMenuId());
            // Copied as text, since the open menu may change while the screen runs. A null name
            // becomes empty, which Update treats like any page other than MisFail.
            m_enteredScreen = screen != nullptr ? screen : "";
        }
        else
            menus->OpenMenu(kMenuId);
    }
    m_screen.Open();
    m_open = true;
}

void MissionFailedState::Update()
{
    if (!m_open || m_screen.Update())
        return;
    MenuManager* const menus = Menus();
    if (!InGame())
    {
        if (menus != nullptr)
            menus->CloseMenu(kMenuId);
        GetParent()->RequestPrevious();
        return;
    }
    if (m_screen.WasLoaded())
    {
        // Set before the event is posted. This way out requests no state from the parent; leaving
        // is up to whatever handles the reload.
        SetLevelSwitchTarget(-1);
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("reload");
        return;
    }
    // Two pages can be returned to: MisFail leads back to itself, and any other name, the empty
    // one included, leads to Main.
    if (menus != nullptr)
        (void)menus->SwitchToScreen(m_enteredScreen == "MisFail" ? "MisFail" : "Main", kMenuId, 0);
    GetParent()->RequestPrevious();
}

void MissionFailedState::Exit()
{
    if (m_open)
        m_screen.Close();
    m_open = false;
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<MissionFailedState, GameState>, EService_MissionFailedState); }};
