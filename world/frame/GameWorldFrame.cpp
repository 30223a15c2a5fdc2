/*
 * Runs the in-game world from the start of play to its end. Start creates the play services in a
 * fixed order and places the missions and first traffic, Update advances one step, and EndSession
 * takes the services down again. Services that belong to the longer-lived GameSession, such as the
 * mission system and the spooler, are only looked up here and not destroyed. Most steps tolerate a
 * missing service by skipping its work.
 */
#include "world/frame/GameWorldFrame.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameSpeed.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "world/GameRandom.h"
#include "world/ImpactListenerList.h"
#include "world/MissionCharacterCapsules.h"
#include "world/MissionTextDisplay.h"
#include "world/MissionTimer.h"
#include "world/ServiceTeardown.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/StreamingFocus.h"
#include "world/WorldServiceIds.h"
#include "world/frame/InGameState.h"
#include "world/frame/InGameView.h"
#include "world/levels/LevelLoader.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/seams/ViewSeams.h"

namespace
{
/// The HUD word and the suspended byte the game view starts with.
constexpr uint32_t kViewHudWord = 0;
constexpr bool kViewStartsSuspended = false;

void UpdateCharacters()
{
    if (auto* characters = GetService<CharacterManagerService>(EWorldService_CharacterManager))
        characters->Update();
}

void UpdateViewerTracker()
{
    if (auto* streamer = GetService<CityStreamer>(EWorldService_CityStreamer))
        streamer->UpdateViewerTracker();
}
} // namespace

// Ends a session that is still running; after an explicit EndSession the flag is already false and
// nothing is done twice.
GameWorldFrame::~GameWorldFrame()
{
    if (m_started)
        EndSession();
}

void GameWorldFrame::Start()
{
    m_started = true;
    GameWorld::Start();

    CreateCamera();
    // Remembers whether the provider was made here, because EndSession tears it down only in that
    // case.
    m_hasMissionVehicleProvider = StoreCreatedService(EWorldService_MissionVehicleProvider) != nullptr;
    // GameSession creates the mission system. The pointer is kept for the whole session, and each
    // use tests it for null.
    m_missionSystem = GetService<MissionSystem>(EWorldService_MissionSystem);
    if (auto* effects = StoreCreatedService<VisualEffectsManager>(EWorldService_VisualEffectsManager))
    {
        effects->Initialise();
        LightGlowList* glows = nullptr;
        // These pointers are handed out raw, so EndSession must reset them before the effects
        // manager is destroyed.
        effects->GetLightGlows(&glows);
        // Vehicles read the mood's switches from the program's one mood record.
        VehicleDrawServices::Set({effects, glows, nullptr, GetService<TimeOfDay>(EWorldService_TimeOfDay)});
    }
    if (auto* state = StoreCreatedService<InGameState>(EWorldService_InGameState))
        state->Enter();

    StoreCreatedService(EWorldService_GameRandom);   // seeded as it is made
    if (auto* blips = StoreCreatedService<BlipManagerService>(EWorldService_BlipManager))
        blips->Initialise();
    if (auto* timer = StoreCreatedService<MissionTimer>(EWorldService_MissionTimer))
        timer->Reset();
    StoreCreatedService(EWorldService_ImpactListenerList);
    if (auto* texts = StoreCreatedService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
        texts->Register();
    if (auto* collectables = StoreCreatedService<CollectablesManagerService>(EWorldService_CollectablesManager))
        collectables->Reset();

    if (auto* vehicleAi = GetService<VehicleAiManager>(EWorldService_VehicleAiManager))
        vehicleAi->Reset();
    if (auto* overlays = GetService<OverlayManager>(EService_OverlayManager))
    {
        overlays->Reset();
        overlays->Start();
    }
    // The tracker and the characters get a first update before the missions are activated; the
    // tracker gets a second one after the opening pass.
    UpdateViewerTracker();
    UpdateCharacters();
    AdvanceStepPhase();

    if (auto* view = StoreCreatedService<InGameView>(EWorldService_InGameView))
        view->Initialise(kViewHudWord, kViewStartsSuspended);
    StoreCreatedService(EWorldService_AiBehaviourManager);

    // Activation comes first, then the tracker update, then the opening pass, which needs the
    // mission instances to be in place.
    if (m_missionSystem != nullptr)
        m_missionSystem->ActivateAll();
    MissionEntityTracker::Get().Update();
    // The missions' opening pass, once their instances are placed: what the level's own mission
    // opens as it starts (the missions beside the start) is asked for now, so that it streams in
    // during the play start and stands in the world from play's first step.
    if (m_missionSystem != nullptr)
        m_missionSystem->RunOpeningPass();
    UpdateViewerTracker();

    // Both lists are filled here just for this call; Update builds its own pair on each step.
    TrafficModelList all;
    TrafficModelList plain;
    BuildTrafficModelWeights(all, plain);
    if (auto* state = GetService<InGameState>(EWorldService_InGameState))
        state->SpawnInitialTraffic(all, plain);
    if (auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        time->ApplyStartTime();
}

// Keeps the game speed in line with the fast-forward flag, which only lasts as long as a wait is
// in progress. While both flags are set, the fast time scale is applied on each call. On the first
// call after the wait ends, a fade is added, normal speed returns and the flag is cleared, so the
// fade is added once. With no wait in progress, a newly set flag is ended in the same way without
// the speed ever rising.
void GameWorldFrame::UpdateFastForward()
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (!flags.m_waitInProgress)
    {
        if (flags.m_fastForward)
        {
            if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
                (void)effects->AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, kFastForwardFadeSeconds, false), false,
                                         ECameraEffectKind_RealTime);
            (void)GameSpeed::Get().SetTimeScale(GameSpeed::kNormal);
        }
        flags.m_fastForward = false;
    }
    // The flag can only still be set here during a wait, since the block above clears it
    // otherwise.
    if (flags.m_fastForward)
        (void)GameSpeed::Get().SetTimeScale(GameSpeed::kFastForward);
}

void GameWorldFrame::Update()
{
    // Emptied at the start of the step, so capsules from the previous step do not pile up.
    MissionCharacterCapsules::Get().Clear();
    UpdateFastForward();
    if (auto* loader = GetService<LevelLoader>(EService_LevelLoader))
        (void)loader->IsLevelLoaded();   // advances the level's loading; the answer is the level states'
    if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        focus->Update();
    if (auto* view = GetService<InGameView>(EWorldService_InGameView))
        view->Update();
    if (auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        time->Update();
    if (auto* effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager))
        effects->Update();
    if (auto* collectables = GetService<CollectablesManagerService>(EWorldService_CollectablesManager))
        collectables->Update();
    // The budget is renewed before the missions update, so each step starts with a fresh one.
    ResetMissionAiBudget();
    if (m_missionSystem != nullptr)
        m_missionSystem->Update();
    UpdatePlayer();

    // Rebuilt after the missions and the player have updated, so the weights are not carried over
    // from an earlier step.
    TrafficModelList all;
    TrafficModelList plain;
    BuildTrafficModelWeights(all, plain);
    if (auto* state = GetService<InGameState>(EWorldService_InGameState))
        state->Update(all, plain);
    // The camera follows the missions, the player and the in-game state, so their changes of this
    // step are already made when it runs.
    if (Camera* camera = GetCurrentCamera())
        camera->Update();
    MissionEntityTracker::Get().Update();
    AdvanceStepPhase();
    if (MissionProgressTree* tree = MissionProgressTree::Get())
        tree->UpdateDeferredRequests();
    // Cleared last, so that the updates above can still read this step's mouse motion.
    ClearMouseMotion();
}

void GameWorldFrame::EndSession()
{
    // A second call, or one without a Start, does nothing.
    if (!m_started)
        return;
    m_started = false;
    GameWorld::EndSession();
    // The missions are deactivated and their entities released while the play services still
    // exist. The mission system itself lives on with the GameSession.
    if (m_missionSystem != nullptr)
        m_missionSystem->DeactivateAll();
    MissionEntityTracker::Get().ReleaseAll();

    // Its own destructor takes its pilots off the vehicle AI manager and gives its pools back.
    TearDownService<AiBehaviourManager>(EWorldService_AiBehaviourManager);
    // From the AI behaviour manager down to the camera, the services go in the reverse of the
    // order Start made them. A service added to Start needs its counterpart at the matching place
    // here.
    TearDownService<InGameView>(EWorldService_InGameView);
    TearDownService<CollectablesManagerService>(EWorldService_CollectablesManager);
    TearDownService<MissionTextDisplay>(EWorldService_MissionTextDisplay);
    DestroyServiceDirect<ImpactListenerList>(EWorldService_ImpactListenerList);
    DestroyServiceRaw(EWorldService_MissionTimer);
    DestroyServiceDirect<BlipManagerService>(EWorldService_BlipManager);
    DestroyServiceDirect<GameRandom>(EWorldService_GameRandom);

    // Emptied before the in-game state goes, though the provider itself is only destroyed further
    // down.
    if (auto* provider = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
        provider->Clear();
    TearDownService<InGameState>(EWorldService_InGameState);
    // Drops the pointers to the effects manager and its light glows before the manager is
    // destroyed in the next step.
    VehicleDrawServices::Reset();
    TearDownService<VisualEffectsManager>(EWorldService_VisualEffectsManager);

    if (m_hasMissionVehicleProvider)
        TearDownService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
    m_hasMissionVehicleProvider = false;
    DestroyCamera();
    // The overlay manager was not made by Start, so it is stopped and left in its slot.
    if (auto* overlays = GetService<OverlayManager>(EService_OverlayManager))
        overlays->Stop();

    GameFlowFlags& flags = GameFlowFlags::Get();
    flags.m_playFlagA = false;
    flags.m_playFlagB = false;
    if (MissionProgressTree* tree = MissionProgressTree::Get())
        tree->Shutdown();

    // Flushed after the services above are gone. The spooler outlives this session, and
    // GameSession unbinds the owners of its kinds only in its own destructor.
    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        for (const int kind : {EResourceKind_Character, EResourceKind_Audio, EResourceKind_Vehicle,
                               EResourceKind_Animation, EResourceKind_Localisation, EResourceKind_Mission})
            spooler->FlushKind(kind);
    }
}

static const StaticRegistration s_registration{[] {
    // Registered through its base class GameWorld, the type by which the service is known.
    RegisterService(&CreateOnHeap<GameWorldFrame, GameWorld>, EWorldService_GameWorld);
}};
