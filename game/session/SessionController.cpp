#include "game/session/SessionController.h"

#include "game/flow/LowBatteryNotice.h"

#include "control/camera/CameraEffectManager.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/app/flow/GameRoot.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameSpeed.h"
#include "core/app/flow/RespawnPoint.h"
#include "control/input/InputDescribers.h"
#include "core/input/InputContext.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "game/flow/FlowTargets.h"
#include "game/flow/RootGameState.h"
#include "game/ingame/LevelServices.h"
#include "game/ingame/LevelStates.h"
#include "game/session/DeathPenalty.h"
#include "game/session/PlayServices.h"
#include "game/session/SessionMilestones.h"
#include "game/session/SessionScene.h"
#include "game/session/TeleportRequest.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/ProfileAutosaveState.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/LoadingScreen.h"
#include "world/seams/MissionProgressTree.h"
#include "physics/world/PhysicsWorldService.h"
#include "game/garage/GarageFlags.h"
#include "world/GameWorld.h"
#include "world/frame/InGameView.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"
#include "world/seams/SimulationSeams.h"

#include <cstring>
#include <strings.h>

namespace
{
SessionScene* s_scene = nullptr;

CountdownTimer* Countdown()
{
    return GetService<CountdownTimer>(EService_CountdownTimer);
}

bool AutosaveNoticeShown()
{
    const AutosaveTrigger* const autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger);
    return autosave != nullptr && autosave->IsNoticeShown();
}

/// The era's resources that the level start asked for and play lets go.
void ReleaseEraResources()
{
    SpoolableResourceManager* const spooler = GetSpooler();
    if (spooler == nullptr)
        return;
    const bool now = LevelData::Get().GetLevelEra() == LevelList::kEraNow;
    const int override = LevelList::GetPlayerModelOverride();
    const uint16_t player = override != 0 ? uint16_t(override)
                                          : (now ? LevelStartState::kPlayerModelNow : LevelStartState::kPlayerModelThen);
    spooler->ReleaseEntity(EResourceKind_Vehicle, LevelStartState::StartingVehicle(now));
    spooler->ReleaseEntity(EResourceKind_Character,
                           now ? LevelStartState::kSecondCharacterNow : LevelStartState::kSecondCharacterThen);
    spooler->ReleaseEntity(EResourceKind_Character, player);
    uint16_t baseMission = 0;
    SpoolPosition position;
    if (LevelStartState::GetBaseMission(baseMission, position))
    {
        spooler->ReleaseEntity(EResourceKind_Mission, baseMission, &position, ERequestMode_Pinned);
        if (spooler->IsInPackage(EResourceKind_Localisation, baseMission))
            spooler->ReleaseEntity(EResourceKind_Localisation, baseMission, &position, ERequestMode_Pinned);
    }
}
} // namespace

void InstallSessionScene(SessionScene* scene)
{
    s_scene = scene;
}

SessionScene* GetSessionScene()
{
    return s_scene;
}

SessionController::SessionController()
{
    // The world's bodies go into the level's physics world, which the level loader made; without a
    // level the controller makes that world itself and takes it away again at its end.
    auto* physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    if (physics == nullptr)
    {
        physics = StoreCreatedService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
        m_madePhysics = physics != nullptr;
    }
    if (physics != nullptr && physics->GetWorld() == nullptr)
        physics->Initialise(kTickSeconds);
    if (s_scene != nullptr)
    {
        s_scene->Prepare();
        m_sceneBegun = true;
    }
    if (GameWorld* world = StoreCreatedService<GameWorld>(EWorldService_GameWorld))
        world->Start();
    m_pauseInput = CreateObjectOfType<InputContext>(EObjectType_InputContext);
    if (m_pauseInput != nullptr)
        m_pauseInput->Init(0, EObjectType_PauseInputDescriber);
    if (s_scene != nullptr)
        s_scene->Attach();
    InstallRelocationSeams(&m_relocationPlayer, &m_relocationWorld);
    ShowOverlaysAndHud(true);
    // The pages of the last play went with its pause menu: a level started after the failure page
    // (restart or new game without a respawn) must take pause and map input again.
    GameFlowFlags& flags = GameFlowFlags::Get();
    flags.m_worldFrozen = false;
    flags.m_missionFailedShown = false;
    flags.m_mapCloseRequested = false;
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
    InputActionSource* const frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags);
    InputActionSource* const simulation = GetService<SimulationActionFlags>(EService_SimulationActionFlags);
    m_altPause = InputActionHandle(kActionAltPause, frontend);
    m_launchMap = InputActionHandle(kActionLaunchMap, frontend);
    m_cutSceneSkip = InputActionHandle(kActionCutSceneSkip, frontend);
    m_actionButton = InputActionHandle(kActionButton, simulation);
}

SessionController::~SessionController()
{
    // The cars go before the physics world they stand in.
    m_litterDisturbers.Disconnect();
    m_parkedRow.Release();
    ClearCameraEffects();
    GameSpeed::Get().DetachWorldStep(m_ticker, m_worldStep);
    if (m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    m_pauseMenu.Close();
    if (m_pauseInput != nullptr)
        DeleteObject(m_pauseInput);
    ShowOverlaysAndHud(false);
    ReleaseEraResources();
    if (m_sceneBegun && s_scene != nullptr)
        s_scene->End();
    if (GameWorld* world = GameWorld::Get())
        world->EndSession();
    DestroyService<GameWorld>(EWorldService_GameWorld);
    InstallRelocationSeams(nullptr, nullptr);
    if (m_madePhysics)
        DestroyService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
}

void SessionController::Enter()
{
    if (LoadingScreen* loading = GetLoadingScreen())
        loading->Hide();
    m_waitRequested = false;
    // Escape held while play was away (in the garage, say) is no new press.
    if (m_pauseInput != nullptr)
        m_pauseInput->Update();
    const bool firstEntry = !m_playStarted;
    m_playStarted = true;
    if (firstEntry)
    {
        // Play's streaming counts its steps from play's first world step, not from the loading's
        // slices before it: the large slice comes on the second step, the first on which the
        // viewer stands where the first step placed the player.
        if (SpoolableResourceManager* spooler = GetSpooler())
            spooler->RestartStepCycle();
        // Play's world steps begin as from a frame's first game tick: entered there, the first
        // world step comes on the next tick; entered on a later tick (the level's loading ended a
        // tick or more into the frame), the world step waits for the next frame's first tick, so
        // that the steps meet the same frames and keys, and play's scripts see the same first
        // step, whichever tick the loading ended on.
        m_worldStepDeferred = !IsFirstTickOfFrame();
        if (m_worldStepDeferred)
            return;
    }
    GameSpeed::Get().AttachWorldStep(m_ticker, m_worldStep);
}

bool SessionController::IsFirstTickOfFrame()
{
    const GameRoot* const root = GetService<GameRoot>(EService_GameRoot);
    return root == nullptr || root->IsFirstTickOfFrame();
}

void SessionController::Exit()
{
    m_worldStepDeferred = false;
    GameSpeed::Get().Reset();
    GameSpeed::Get().DetachWorldStep(m_ticker, m_worldStep);
}

void SessionController::AdvanceSessionTicker(int64_t step)
{
    m_ticker.Tick(step);
}

void SessionController::StepWorld()
{
    if (m_waitRequested)
        return;
    if (SpoolableResourceManager* spooler = GetSpooler())
    {
        spooler->Update(true);
        if (spooler->GetSpoolStatus() == ESpoolStatus_RequiredDataNotPresent)
        {
            m_waitRequested = true;
            SwitchParentTo(EService_StreamingWaitState);
            return;
        }
    }
    if (!GameFlowFlags::Get().m_worldFrozen)
    {
        m_parkedRow.Update();
        m_litterDisturbers.Connect();
        if (GameWorld* world = GameWorld::Get())
        {
            world->Update();
            ++m_worldSteps;
        }
        // The world runs again after a garage: its exit fade may count down from now on.
        GarageFlags::SetFreezeCountdown(false);
        if (CameraEffectManager* effects = GetCameraEffects())
            effects->RemoveFinishedEffects();
        if (SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
            subtitles->Step();
        // A frozen world keeps the phase drawing last interpolated at.
        if (GameClock* clock = GameClock::Get())
            clock->m_interpolationFraction = 0.0f;
    }
}

void SessionController::StoreTickPhase()
{
    if (GameFlowFlags::Get().m_worldFrozen)
        return;
    if (GameClock* clock = GameClock::Get())
        clock->m_interpolationFraction = m_worldStep.Phase();
}

void SessionController::SwitchParentTo(int service)
{
    if (CompositeGameState* parent = GetParent())
        parent->SwitchTo(service);
}

void SessionController::Update()
{
    // Joined on a game tick itself, not between two, the world step keeps the game tick's phase,
    // whenever the main ticker's other entries happen to cut its time.
    if (m_worldStepDeferred && IsFirstTickOfFrame())
    {
        m_worldStepDeferred = false;
        GameSpeed::Get().AttachWorldStep(m_ticker, m_worldStep);
    }
    if (m_pauseInput != nullptr)
        m_pauseInput->Update();
    CheckLowBattery();
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (flags.m_missionProgressRefreshRequested)
    {
        if (MissionProgressTree* tree = MissionProgressTree::Get())
            tree->Build();
        flags.m_missionProgressRefreshRequested = false;
    }
    if (flags.m_garageReturnRequested)
    {
        SwitchParentTo(EService_GarageState);
        flags.m_garageReturnRequested = false;
    }
    UpdateMilestones();
    UpdateEraSwitch();
    if (CompositeGameState* parent = GetParent())
        (void)ServeTeleportRequest(*parent);
    UpdateMoneyReward();
    if (m_actionButton.IsActive())
    {
        if (CountdownTimer* countdown = Countdown())
            countdown->Start(kActionButtonCountdown, 0);
    }
    UpdateCutsceneSkip();
    const SpoolableResourceManager* const spooler = GetSpooler();
    if (spooler == nullptr || spooler->GetSpoolStatus() != ESpoolStatus_RequiredDataNotPresent)
    {
        if (m_pauseControl && !IsPauseInputBlocked())
        {
            UpdatePauseInput();
            UpdateMapInput();
            if (flags.m_mapCloseRequested && m_mapOpen)
            {
                m_pauseMenu.Close();
                CloseMapPage();
            }
        }
        m_pauseMenuOpen = m_pauseMenu.IsOpen();
        if (m_pauseMenuOpen)
            m_pauseMenu.Update();
        else if (flags.m_worldFrozen)
            flags.m_worldFrozen = false;
    }
    if (m_pauseMenu.IsMainPagePending() && !AutosaveNoticeShown())
    {
        if (MenuManager* menus = GetMenus())
            (void)menus->SwitchToScreen("Main", PauseMenuHandler::kMenuId, 0);
        m_pauseMenu.SetMainPagePending(false);
    }
}

void SessionController::UpdateMilestones()
{
    PlayerProfile* const profile = GetProfile();
    if (profile != nullptr)
    {
        const DistanceMilestone* const milestone = FindDistanceMilestone(profile->GetDistanceDriven() * kMilesPerMetre);
        if (milestone != nullptr && !profile->IsRewardEnabled(milestone->m_reward))
        {
            // The reward flags live with the options, not in the save: earning one writes the
            // user configuration at once.
            profile->EarnReward(milestone->m_reward);
            if (ProfileAutosaveState* autosave = GetService<ProfileAutosaveState>(EService_ProfileAutosaveState))
                (void)autosave->SaveNow();
            m_message.SetTextId(milestone->m_textId);
            if (MissionTextDisplay* texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
                texts->Add(m_message, kMessageShownSeconds, true);
            m_messageTimer = kMessageSeconds;
        }
    }
    if (m_messageTimer > 0.0f)
    {
        m_messageTimer -= kTickSeconds;
        if (m_messageTimer <= 0.0f)
        {
            if (MissionTextDisplay* texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
                texts->Remove(m_message);
        }
    }
}

void SessionController::UpdateEraSwitch()
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (!flags.m_eraSwitchRequested || IsLoadingScreenShown())
        return;
    if (PlayerProfile* profile = GetProfile())
        profile->SetLevelIndex(SwitchedEraLevelIndex(profile->GetLevelIndex()));
    if (AutosaveTrigger* autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger))
        (void)autosave->StartWithNotice();
    flags.m_eraSwitchRequested = false;
}

void SessionController::UpdateMoneyReward()
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    PlayerProfile* const profile = GetProfile();
    if (profile == nullptr)
        return;
    if (!flags.m_moneyRewardHold)
    {
        if (!profile->IsRewardUnlocked(kMoneyReward) && profile->GetMoney() >= PlayerProfile::kMaxMoney)
        {
            profile->EarnReward(kMoneyReward);
            profile->SwitchRewardOn(kMoneyReward);
        }
    }
    else if (profile->GetMoney() < PlayerProfile::kMaxMoney)
        flags.m_moneyRewardHold = false;
}

void SessionController::UpdateCutsceneSkip()
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (!flags.m_waitInProgress || flags.m_fastForward || !m_cutSceneSkip.IsActive() || m_cutSceneSkip.IsBlocked())
        return;
    ResetFrontendActions();
    CountdownTimer* const countdown = Countdown();
    if (countdown != nullptr && countdown->IsRunning())
        return;
    if (countdown != nullptr)
        countdown->Start(kSkipCountdown, 0);
    flags.m_fastForward = true;
}

bool SessionController::IsPauseInputBlocked() const
{
    const GameFlowFlags& flags = GameFlowFlags::Get();
    const CountdownTimer* const countdown = Countdown();
    return IsPlayerCharacterDead() || flags.m_missionFailedShown || flags.m_waitInProgress || flags.m_fastForward ||
           flags.m_teleportRunning || IsLoadingScreenShown() || (countdown != nullptr && countdown->IsRunning());
}

bool SessionController::EscapeWentDown()
{
    return m_pauseInput != nullptr && m_pauseInput->IsActionActive(PauseInputDescriber::kEscapeAction) &&
           !m_pauseInput->WasActionActive(PauseInputDescriber::kEscapeAction);
}

void SessionController::UpdatePauseInput()
{
    // On the options pages Escape is theirs (a page back, or a key capture cancelled), and so it is
    // on a pause screen opened over the first one.
    if (m_pauseMenu.IsOnOptions() || m_pauseMenu.IsOnOpenedScreen())
        return;
    const bool pressed = EscapeWentDown() || (m_altPause.IsActive() && !m_altPause.IsBlocked());
    if (!pressed || GameSpeed::Get().GetPauseFactor() < GameSpeed::kNormal)
        return;
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (m_mapOpen)
    {
        m_pauseMenu.SwitchToMain();
        m_mapOpen = false;
        if (MenuManager* menus = GetMenus())
            menus->ClearFlags(kMapMenuFlag);
        flags.m_worldFrozen = true;
    }
    else if (!m_pauseMenu.IsOpen())
    {
        if (AutosaveNoticeShown())
            m_pauseMenu.SetMainPagePending(true);
        ClearCameraEffects();
        m_pauseMenu.Open(PauseMenuHandler::EPage_Main, false);
        flags.m_worldFrozen = true;
    }
    else if (strcasecmp(m_pauseMenu.GetScreenName(), "main") == 0)
    {
        if (m_missionFailedPending)
        {
            ShowMissionFailedPage();
            m_missionFailedPending = false;
        }
        else
            m_pauseMenu.Close();
    }
    ResetFrontendActions();
}

void SessionController::CloseMapPage()
{
    if (!m_mapOpen)
        return;
    m_mapOpen = false;
    if (MenuManager* menus = GetMenus())
        menus->ClearFlags(kMapMenuFlag);
}

void SessionController::UpdateMapInput()
{
    // One press toggles the map once: closing resets the action domains, and M still held then
    // would read as a new press and open the map again.
    if (m_launchMap.IsBlocked() && !m_launchMap.IsActive())
        m_launchMap.SetBlocked(false);
    if (!m_launchMap.IsActive() || m_launchMap.IsBlocked())
        return;
    m_launchMap.SetBlocked(true);
    GameFlowFlags& flags = GameFlowFlags::Get();
    MenuManager* const menus = GetMenus();
    if (m_mapOpen)
    {
        m_pauseMenu.Close();
        CloseMapPage();
        return;
    }
    flags.m_mapCloseRequested = false;
    m_mapOpen = true;
    if (flags.m_worldFrozen)
        m_pauseMenu.SwitchToMap();
    else
    {
        ClearCameraEffects();
        m_pauseMenu.Open(PauseMenuHandler::EPage_Map, false);
    }
    if (menus != nullptr)
        menus->SetFlags(kMapMenuFlag);
    flags.m_worldFrozen = true;
}

void SessionController::ResetFrontendActions()
{
    if (FrontendActionFlags* actions = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        actions->Reset();
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<SessionController, GameState>, EService_SessionController); }};
