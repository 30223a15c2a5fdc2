/*
 * Shows the low-battery notice once and undoes it on dismissal. A check that cannot show the
 * notice yet returns with m_handled unset, so the next call tries again; opening the notice sets
 * the flag. The state also remembers which way the notice was opened, because the dismissal has to
 * reverse that same way.
 */
#include "game/flow/LowBatteryNotice.h"

#include "core/app/application/Application.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/flow/FlowTargets.h"
#include "game/profile/AutosaveTrigger.h"
#include "ui/MenuManager.h"

namespace
{
constexpr const char* kNoticeScreen = "LowBatt";
constexpr int kFrontEndMenu = 0;
} // namespace

void CheckLowBattery()
{
    LowBatteryNoticeState& notice = LowBatteryNoticeState::Get();
    const Application* const application = GetService<Application>(EService_Application);
    if (application == nullptr || !application->IsBatteryLow() || notice.m_handled ||
        !FrontEndFlags::Get().m_frontEndReached)
        return;
    AutosaveTrigger* const autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger);
    if (autosave != nullptr && !notice.m_autosaveStarted)
    {
        // Set before the start and kept while the front-end menu is awaited, so repeated calls do
        // not start a second save.
        notice.m_autosaveStarted = true;
        (void)autosave->StartSilently();
    }
    MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
    if (menus == nullptr)
        return;
    if (menus->IsAnyOpen())
    {
        (void)menus->OpenScreen(kNoticeScreen, MenuManager::kOpenMenu, false);
        notice.m_openedOnOpenMenu = true;
    }
    else
    {
        if (!menus->IsLoaded(kFrontEndMenu))
            return;
        menus->OpenMenu(kFrontEndMenu);
        (void)menus->SwitchToScreen(kNoticeScreen, kFrontEndMenu, 0);
        notice.m_openedOnOpenMenu = false;
    }
    notice.m_handled = true;
}

void DismissLowBattery()
{
    const LowBatteryNoticeState& notice = LowBatteryNoticeState::Get();
    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
    {
        // Back takes the notice off the menu it was laid over; a menu opened for the notice alone
        // is closed.
        if (notice.m_openedOnOpenMenu)
            menus->Back(MenuManager::kOpenMenu, true);
        else
            menus->CloseMenu(menus->GetOpenMenuId());
    }
    ForgetLowBattery();
}

void ForgetLowBattery()
{
    // The battery flag goes with the state: a report left standing would make the next check show
    // the notice again.
    LowBatteryNoticeState::Get() = LowBatteryNoticeState{};
    if (Application* application = GetService<Application>(EService_Application))
        application->SetBatteryLow(false);
}
