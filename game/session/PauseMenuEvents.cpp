// The pause menu's main page, its quit, restart and era-switch confirmation, the garage teleports
// and the code entry.
#include "game/session/PauseMenuHandler.h"

#include "control/input/InputActionDomain.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/PlayServices.h"
#include "world/seams/LoadingScreen.h"
#include "game/session/QueryAnswers.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
// Names compare without regard to case.
bool Is(const char* name, const char* text)
{
    return strcasecmp(name, text) == 0;
}

void ResetMenuInput()
{
    if (FrontendActionFlags* frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        frontend->Reset();
}

/// The garage slots in use, over the first 127, counted as the pause menu shows them.
int32_t CountCollectedCars(PlayerProfile& profile)
{
    uint32_t size = 0;
    const uint8_t* const garage = profile.GetGarageBlock(size);
    int32_t count = 0;
    for (int slot = 0; slot < GarageLayout::kSlotCount - 1; ++slot)
    {
        // A slot counts as used when its model word differs from the empty marker.
        if (LoadU32(garage, GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord) != GarageLayout::kEmptyModelWord)
            ++count;
    }
    // An empty garage is shown as 1, the same answer the menu gives without a profile, and a count
    // above the total is shown as the total.
    return count == 0 ? 1 : std::min(count, PauseMenuHandler::kGarageTotal);
}

/// The garages "pm_tel_" names, in teleport request order.
constexpr const char* kTeleportGarages[] = {"northpoint", "westshore", "airfield"};
} // namespace

// Answers the main page's own names and passes others to the group handlers in turn, stopping at
// the first that returns true. False means that no handler knew the name.
bool PauseMenuHandler::HandleMainPage(const char* name, const char* argument)
{
    MenuManager* const menus = Menus();
    PlayerProfile* const profile = GetProfile();
    if (Is(name, "exitMenu"))
        Close();
    else if (Is(name, "stat_dev"))
        QueryAnswers::State(2);
    else if (Is(name, "suspendviewports"))
    {
        // The argument says whether to suspend: exactly "false" opens the menu again, and other
        // text closes it. Unlike the names, it is compared with case.
        if (menus != nullptr && std::strcmp(argument, "false") == 0)
            menus->OpenMenu(kMenuId);
        else if (menus != nullptr)
            menus->CloseMenu(kMenuId);
    }
    else if (Is(name, "settings_accept"))
    {
        m_settingsChanged = true;
        if (menus != nullptr)
            menus->Back(kMenuId, false);
    }
    else if (Is(name, "settings_changed"))
        m_settingsChanged = true;
    else if (Is(name, "pm_do_autosave") || Is(name, "pm_asfailed_cont"))
    {
        // Both names lead back to the main screen, but only the autosave clears the mark; going on
        // after a failed one leaves it as it was.
        if (Is(name, "pm_do_autosave"))
            m_settingsChanged = false;
        if (menus != nullptr)
            (void)menus->SwitchToScreen("Main", kMenuId, 0);
    }
    else if (Is(name, "pm_enter_settings"))
    {
        // Entering the settings starts with no change marked, so a mark found later was set after
        // this point.
        m_settingsChanged = false;
        if (profile != nullptr)
            profile->CommitSettings();
    }
    else if (Is(name, "pm_help"))
    {
        if (menus != nullptr)
            (void)menus->OpenScreen("Help", kMenuId, false);
    }
    else if (Is(name, "pm_val_credit"))
        QueryAnswers::Int(profile != nullptr ? profile->GetMoney() : 0);
    else if (Is(name, "pm_val_dead_credit"))
        QueryAnswers::Int(m_deadCredit);
    else if (Is(name, "pm_val_num_car_collected"))
        QueryAnswers::Int(profile != nullptr ? CountCollectedCars(*profile) : 1);
    else if (Is(name, "pm_val_num_car_total"))
        QueryAnswers::Int(kGarageTotal);
    else
        return HandleMissionReplay(name) || HandleTuning(name) || HandleQuitAndEra(name) || HandleCodeEntry(name) ||
               HandleProgress(name) || HandleTeleport(name);
    return true;
}

// Runs the confirmation in steps: a "pm_enter_" name stores the choice, the page reads it back
// through "stat_pmq_restart_quit", "pm_yes" starts the wait, and "pm_finished_wait" carries out
// the stored choice. A new action needs an entry in the table and a case in the switch.
bool PauseMenuHandler::HandleQuitAndEra(const char* name)
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    struct Entry
    {
        const char* m_name;
        EConfirm m_confirm;
    };
    static constexpr Entry kEntries[] = {{"pm_enter_quit", EConfirm_Quit},
                                         {"pm_enter_restart", EConfirm_Restart},
                                         {"pm_enter_era_now", EConfirm_EraNow},
                                         {"pm_enter_era_then", EConfirm_EraThen}};
    for (const Entry& entry : kEntries)
    {
        if (Is(name, entry.m_name))
        {
            m_pending = entry.m_confirm;
            // Drops a wait that an earlier "pm_yes" may have left, so that it does not count for
            // the new choice.
            m_waitCounter = 0;
            return true;
        }
    }
    if (Is(name, "stat_pmq_restart_quit"))
        QueryAnswers::Int(m_pending);
    else if (Is(name, "pm_dropback"))
    {
        if (MenuManager* menus = Menus())
            menus->Back(kMenuId, false);
    }
    else if (Is(name, "pm_yes"))
        m_waitCounter = kConfirmWait;
    else if (Is(name, "pm_finished_wait"))
    {
        switch (m_pending)
        {
        case EConfirm_Restart:
            // Restart leaves the mission replay flag as it is, whereas quitting and switching era
            // both end the replay.
            PostEvent("restart");
            break;
        case EConfirm_EraNow:
        case EConfirm_EraThen:
            flags.m_missionReplayActive = false;
            Close();
            // Both era choices share this case, and the pending value picks the event:
            // EConfirm_EraNow posts "levelswitch_0", EConfirm_EraThen "levelswitch_1".
            PostEvent(m_pending == EConfirm_EraNow ? "levelswitch_0" : "levelswitch_1");
            flags.m_eraSwitchRequested = true;
            break;
        case EConfirm_Quit:
            flags.m_missionReplayActive = false;
            PostEvent("frontend");
            break;
        default:
            break;
        }
    }
    else
        return false;
    return true;
}

// Takes every name with the prefix, and returns true even when no garage matches the rest. For
// "pm_tel_westshore" the text after the seven prefix characters is "westshore", which makes the
// request 1.
bool PauseMenuHandler::HandleTeleport(const char* name)
{
    if (strncasecmp(name, "pm_tel_", 7) != 0)
        return false;
    for (int garage = 0; garage < int(std::size(kTeleportGarages)); ++garage)
    {
        if (std::strcmp(name + 7, kTeleportGarages[garage]) != 0)
            continue;
        Close();
        if (LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
            loading->Show(false);
        // The request is the index into kTeleportGarages, so reordering that table changes where
        // each name leads.
        GameFlowFlags::Get().m_teleportRequest = garage;
    }
    return true;
}

// Starts an empty code and turns typing on; a caller that wants typing off must clear the flag
// afterwards.
void PauseMenuHandler::RestartCodeTyping()
{
    m_code.Clear();
    m_codeEntryActive = true;
}

bool PauseMenuHandler::HandleCodeEntry(const char* name)
{
    MenuManager* const menus = Menus();
    GuiQueryChannel* const channel = QueryAnswers::Channel();
    // The name entry screen is shared with the save pages, which answer their own title: the code's
    // title is answered only while a code is typed.
    if (Is(name, "val_nameentry_title"))
    {
        if (m_codeEntryActive)
            QueryAnswers::Int(1);
    }
    else if (Is(name, "pm_enter_cheatcode"))
    {
        if (menus != nullptr)
        {
            // The flag cleared here is set again by "char_accept" and "mu_cancel"; a further way
            // out of the entry would have to set it too.
            menus->ClearFlags(kMenuInputFlag);
            (void)menus->OpenScreen("NameEnt", kMenuId, false);
        }
        m_codeEntryEnabled = true;
        RestartCodeTyping();
    }
    else if (Is(name, "stat_cheats_button_descr"))
        QueryAnswers::State(m_codeEntryEnabled ? 0 : 1);
    else if (Is(name, "val_entercheat_button_on") || Is(name, "val_entercheat_button_off"))
        m_codeEntryEnabled = Is(name, "val_entercheat_button_on");
    else if (Is(name, "cheats_activated") || Is(name, "cheats_failed"))
    {
        // After a match the page goes back to the code entry, which types on; a failure's page
        // stands in the entry's place, so going back leaves the codes and the typing ends.
        RestartCodeTyping();
        // Must follow RestartCodeTyping, which turns typing on in both cases; this turns it off
        // again after a failure.
        m_codeEntryActive = Is(name, "cheats_activated");
        if (menus != nullptr)
            menus->Back(kMenuId, false);
        ResetMenuInput();
    }
    else if (Is(name, "cheats_drop_once"))
        RestartCodeTyping();
    else if (Is(name, "cheats_val_active_txt"))
    {
        const int result = m_checker.GetLastResult();
        // Answers 1 for the weapons reward, 2 for the vehicles reward and 0 for other results.
        QueryAnswers::Int(result == CheatCodeChecker::kAllWeaponsReward    ? 1
                          : result == CheatCodeChecker::kAllVehiclesReward ? 2
                                                                           : 0);
    }
    else if (Is(name, "char_accept"))
    {
        // The entry screen is shared, so an accept that arrives while no code is typed is taken
        // without effect.
        if (!m_codeEntryActive)
            return true;
        const std::u16string& text = m_code.GetText();
        // An empty text passes this test as well and goes to the checker like a typed one.
        if (std::all_of(text.begin(), text.end(), NameEntryBuffer::IsAllowed))
        {
            // A result from 0 up to, but not including, kRewardFlagCount is a match; others open
            // the failure page.
            const int result = m_checker.Check(text.c_str());
            if (menus != nullptr && result >= 0 && result < PlayerProfile::kRewardFlagCount)
                (void)menus->OpenScreen("CheatAc", kMenuId, false);
            else if (menus != nullptr)
            {
                // The entry is left before the failure page opens, so that page replaces it, while
                // the success page opens on top of it. The single step back on "cheats_activated"
                // or "cheats_failed" relies on this difference.
                menus->Back(kMenuId, false);
                (void)menus->OpenScreen("CheatFa", kMenuId, false);
            }
        }
        else if (menus != nullptr)
            menus->Back(kMenuId, false);
        // Cleared only now, because the check above reads the text.
        m_code.Clear();
        if (menus != nullptr)
            menus->SetFlags(kMenuInputFlag);
        ResetMenuInput();
        // Typing ends after a match too; "cheats_activated" turns it on again when the success
        // page is left.
        m_codeEntryActive = false;
    }
    else if (Is(name, "mu_cancel"))
    {
        m_codeEntryActive = false;
        if (menus != nullptr)
            menus->SetFlags(kMenuInputFlag);
    }
    else if (Is(name, "txt_entryname"))
    {
        // The name is taken either way, but the typed text is given out only while a code is being
        // entered.
        if (m_codeEntryActive && channel != nullptr)
            channel->SetText(m_code.GetText().c_str());
    }
    else
        return false;
    return true;
}
