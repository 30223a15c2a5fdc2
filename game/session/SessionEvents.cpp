/*
 * Handles the events that reach the controller while its subscription lasts. OnEvent offers each
 * name to the menu table first and to the flow table only if that declines it; the handlers then
 * drive the pause menu, switch the parent to another state, or post further events. They share the
 * pause menu, the deferred-failure flag and GameFlowFlags with the controller's per-tick Update,
 * which acts later on what is set here, such as the garage return request or the frozen world.
 */
#include "game/session/SessionController.h"

#include "game/flow/LowBatteryNotice.h"
#include "control/camera/CameraEffectManager.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameSpeed.h"
#include "core/app/flow/RespawnPoint.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/flow/FlowTargets.h"
#include "game/flow/RootGameState.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/session/DeathPenalty.h"
#include "game/session/PlayServices.h"
#include "game/session/RelocationSeams.h"
#include "game/session/TeleportRequest.h"
#include "game/session/TeleportState.h"
#include "game/profile/PlayerProfile.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "game/ingame/FmvLauncher.h"
#include "world/seams/LoadingScreen.h"
#include "world/seams/MissionProgressTree.h"
#include "sound/SoundManager.h"
#include "sound/SoundSystem.h"
#include "world/frame/InGameView.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"
#include "world/seams/SimulationSeams.h"
#include "ui/hud/HudItemSet.h"

#include <cstring>

// The events of play and the mission-failed page.

namespace
{
// Exact, case-sensitive match; both strings must be non-null, as strcmp requires.
bool Is(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}
} // namespace

// Reaches the garage by one of two routes. Near a garage the parent switches straight to it. Far
// from all of them the teleport state is given its target and entered, and the request flag makes
// Update switch to the garage once this controller is current again.
void SessionController::EnterGarage()
{
    m_pauseMenu.Close();
    GarageEditor& editor = GarageEditor::Get();
    editor.RestoreTestRunBackup();
    const bool far = editor.PrepareVisit(GetRelocationPlayerPosition());
    // Far from every garage the player is taken to the nearest first, and the garage follows once
    // the teleport returns.
    GameFlowFlags::Get().m_garageReturnRequested = far;
    if (!far)
    {
        SwitchParentTo(EService_GarageState);
        return;
    }
    const int32_t garage = editor.GetGarage();
    // Stays 0 if the lookup writes no heading for this garage.
    float heading = 0.0f;
    (void)GarageTeleportHeading(garage, heading);
    if (auto* teleport = dynamic_cast<TeleportState*>(GetService<GameState>(EService_TeleportState)))
        teleport->SetTargetPosition(TeleportState::EMode_Plain, GarageData::GetGaragePosition(garage), heading, true);
    SwitchParentTo(EService_TeleportState);
}

void SessionController::ShowMissionFailedPage()
{
    // The first call under an open menu only notes the failure. The flag is still set when "play"
    // or the pause key calls again, so that call passes this test although the menu may still be
    // open; the callers clear it afterwards.
    if (m_pauseMenu.IsOpen() && !m_missionFailedPending)
    {
        m_missionFailedPending = true;
        return;
    }
    GameFlowFlags& flags = GameFlowFlags::Get();
    // Blocks pause and map input in Update and keeps a repeated "playerdead" from charging the
    // penalty twice.
    flags.m_missionFailedShown = true;
    m_pauseMenu.Reset();
    m_pauseMenu.Open(PauseMenuHandler::EPage_Main, false);
    ShowOverlaysAndHud(false);
    if (HudItemSet* hud = GetHudItems())
        hud->Suppress();
    // Comes after Open, which starts on the main page; the failure screen then replaces it.
    if (MenuManager* menus = GetMenus())
        (void)menus->SwitchToScreen("MisFailed", PauseMenuHandler::kMenuId, 0);
    if (SoundSystem* sounds = GetService<SoundSystem>(EService_SoundSystem))
        sounds->SetGroupVolume(kFailurePageSoundGroup, 1.0f);
    PostEvent("ingamemenu_enter");
    (void)GameSpeed::Get().SetTimeScale(GameSpeed::kNormal);
    // Holds only while the pause menu is open: Update unfreezes the world on the first tick that
    // finds it closed.
    flags.m_worldFrozen = true;
    // The page counts the money down from what the player held to what the penalty leaves.
    if (const PlayerProfile* profile = GetProfile())
        m_pauseMenu.ShowDeadCredit(profile->GetMoney());
    // Last, because it overwrites the money that the page has just been given as its starting
    // amount.
    ApplyDeathPenalty();
}

// Replaces the profile's money with what DeathPenalty leaves of it, judged by era, mission, death
// and the money reward. Without a progress tree the player counts as outside a mission.
void SessionController::ApplyDeathPenalty()
{
    PlayerProfile* const profile = GetProfile();
    if (profile == nullptr)
        return;
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    const bool insideMission = tree != nullptr && tree->IsInsideMission();
    profile->SetMoney(DeathPenalty::Apply(profile->GetMoney(), LevelData::Get().GetLevelEra(), insideMission,
                                          IsPlayerCharacterDead(), profile->IsRewardUnlocked(kMoneyReward)));
}

void SessionController::OnEvent(const char* name, const char* argument)
{
    if (!HandleMenuEvent(name, argument))
        (void)HandleFlowEvent(name);
}

// True means the name belongs to this table, even if a service it needed was absent, so the flow
// table is not tried. "restart", for example, matches nothing here, returns false and is handled
// by HandleFlowEvent.
bool SessionController::HandleMenuEvent(const char* name, const char* argument)
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (Is(name, "ingamemenu_enter"))
    {
        // The menu's sounds play at their own pitch over the play sounds, which the pause menu pauses.
        (void)GameSpeed::Get().SetPauseFactor(GameSpeed::kNormal);
        if (SoundSystem* sounds = GetService<SoundSystem>(EService_SoundSystem))
            sounds->SetFrequencyScale(1.0f);
    }
    else if (Is(name, "ingamemenu_leave"))
    {
        if (SoundManager* play = GetService<SoundManager>(EService_SoundManager))
            play->Resume();
        if (SimulationActionFlags* simulation = GetService<SimulationActionFlags>(EService_SimulationActionFlags))
            simulation->Reset();
    }
    else if (Is(name, "play"))
    {
        if (m_missionFailedPending)
        {
            // The flag is cleared only after the call; cleared before, an open menu would make the
            // page defer itself again.
            ShowMissionFailedPage();
            m_missionFailedPending = false;
        }
        else
        {
            // The menu may close with the map on it (a teleport from the map ends with "play").
            m_pauseMenu.Close();
            CloseMapPage();
        }
    }
    else if (Is(name, "suspendviewports"))
    {
        // Ignored while the world is frozen. Otherwise the argument "true" hides the visuals and
        // any other shows them.
        if (!flags.m_worldFrozen)
        {
            if (InGameView* view = GetService<InGameView>(EWorldService_InGameView))
                view->SetVisualsShown(!Is(argument, "true"));
        }
    }
    else if (Is(name, "pm_credits"))
    {
        // The menu goes first: play comes back as it was once the film has ended.
        m_pauseMenu.Close();
        if (FmvLauncher* films = GetService<FmvLauncher>(EService_FmvLauncher))
            films->Play("FMV\\CREDITS.XMV", false, false);
    }
    else if (Is(name, "pm_new_game"))
    {
        m_pauseMenu.Close();
        if (LevelList* levels = GetService<LevelList>(EService_LevelList))
        {
            if (auto* root = dynamic_cast<RootGameState*>(GetService<GameState>(EService_RootGameState)))
                levels->Initialise(*root);
        }
        if (PlayerProfile* profile = GetProfile())
        {
            // The level index is set after the reset, so 1 stands whatever the reset leaves there.
            profile->ResetProgress();
            profile->SetLevelIndex(1);
        }
        SetLevelSwitchTarget(-1);
        // Posted last, so that the reload finds the level list, profile and switch target already
        // prepared.
        PostEvent("reload");
    }
    else
        return false;
    return true;
}

bool SessionController::HandleFlowEvent(const char* name)
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (Is(name, "playerdead"))
    {
        if (!flags.m_missionFailedShown)
            ShowMissionFailedPage();
    }
    else if (Is(name, "restart"))
    {
        // Drops a deferred failure page, which the next "play" would otherwise bring up in the new
        // life.
        m_missionFailedPending = false;
        m_pauseMenu.Close();
        if (PlayerProfile* profile = GetProfile())
            profile->RevertGarage();
        // With a respawn point the level stays loaded and the respawn state takes over; without
        // one the level is loaded again.
        if (RespawnPoint::Get().m_available)
            SwitchParentTo(EService_RespawnState);
        else
            PostEvent("reload");
        PostEvent("ingamemenu_leave");
    }
    else if (Is(name, "pm_respawn"))
    {
        // Brings back the overlays the failure page hid, then leaves the actual respawn to
        // "restart".
        ClearCameraEffects();
        ShowOverlaysAndHud(true);
        PostEvent("restart");
        flags.m_worldFrozen = false;
    }
    else if (Is(name, "reload") || Is(name, "frontend"))
        m_pauseMenu.Close();
    else if (Is(name, "vedit_enter"))
        EnterGarage();
    else if (Is(name, "launch_vedit_teleport_scr"))
    {
        flags.m_worldFrozen = true;
        m_pauseMenu.Open(PauseMenuHandler::EPage_Main, false);
        if (MenuManager* menus = GetMenus())
            (void)menus->SwitchToScreen("Tport", PauseMenuHandler::kMenuId, 0);
    }
    else if (Is(name, "mu_saveprofile") || Is(name, "mu_newgame"))
    {
        // Both events lead to the same state; this flag tells it which one was asked for.
        flags.m_profileScreenNewGame = Is(name, "mu_newgame");
        SwitchParentTo(EService_MissionFailedState);
    }
    else if (Is(name, "disablepausecontrol"))
        m_pauseControl = false;
    else if (Is(name, "enablepausecontrol"))
        m_pauseControl = true;
    else if (Is(name, "low_battery_ok"))
    {
        ForgetLowBattery();
        m_pauseMenu.Close();
        PostEvent("ingamemenu_leave");
        flags.m_worldFrozen = false;
    }
    else
        return false;
    return true;
}
