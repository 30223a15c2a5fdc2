#include "world/GameWorld.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "ui/hud/OverlayManager.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/MissionProgressTree.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/CharacterRosterService.h"
#include "vehicles/VehicleSystemService.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "world/levels/LevelLoader.h"
#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "core/app/GameFlowFlags.h"
#include "core/app/GameSpeed.h"
#include "world/GameRandom.h"
#include "world/InGameState.h"
#include "world/InGameView.h"
#include "world/MissionCharacterCapsules.h"
#include "world/MissionTextDisplay.h"
#include "world/ServiceTeardown.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "world/seams/VehicleAudioSeams.h"

#include <algorithm>

namespace
{
/// The HUD word and the suspended byte the game view starts with.
constexpr uint32_t kViewHudWord = 0;
constexpr bool kViewStartsSuspended = false;
/// Traffic spawns once per 1 / (value x this) seconds.
constexpr float kSpawnIntervalFactor = 0.5f;
/// The sound update's flag in play.
constexpr int kSoundUpdateInPlay = 1;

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

void FollowPlayer(const PlayerObject* player)
{
    if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        focus->Follow(player);
}
} // namespace

GameWorld* GameWorld::Get()
{
    return GetService<GameWorld>(EWorldService_GameWorld);
}

GameWorld::~GameWorld()
{
    if (m_started)
        EndSession();
}

void GameWorld::Start()
{
    m_started = true;
    m_stepPhase = 0;
    m_playerInstance = nullptr;
    m_player = nullptr;
    m_policeTold = false;

    CreateCamera();
    m_hasMissionVehicleProvider = StoreCreatedService(EWorldService_MissionVehicleProvider) != nullptr;
    m_missionSystem = GetService<MissionSystem>(EWorldService_MissionSystem);
    if (auto* effects = StoreCreatedService<VisualEffectsManager>(EWorldService_VisualEffectsManager))
    {
        effects->Initialise();
        LightGlowList* glows = nullptr;
        effects->GetLightGlows(&glows);
        // Vehicles read the mood's switches from the program's one mood record.
        VehicleDrawServices::Set({effects, glows, nullptr, GetService<TimeOfDay>(EWorldService_TimeOfDay)});
    }
    if (auto* state = StoreCreatedService<InGameState>(EWorldService_InGameState))
        state->Enter();
    m_areaRadii[0] = kAreaRadius;
    m_areaRadii[1] = kAreaOuterRadius;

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
    UpdateViewerTracker();
    UpdateCharacters();
    AdvanceStepPhase();

    if (auto* view = StoreCreatedService<InGameView>(EWorldService_InGameView))
        view->Initialise(kViewHudWord, kViewStartsSuspended);
    StoreCreatedService(EWorldService_AiBehaviourManager);

    if (m_missionSystem != nullptr)
        m_missionSystem->ActivateAll();
    MissionEntityTracker::Get().Update();
    // The missions' opening pass, once their instances are placed: what the level's own mission
    // opens as it starts (the missions beside the start) is asked for now, so that it streams in
    // during the play start and stands in the world from play's first step.
    if (m_missionSystem != nullptr)
        m_missionSystem->RunOpeningPass();
    UpdateViewerTracker();

    TrafficModelList all;
    TrafficModelList plain;
    BuildTrafficModelWeights(all, plain);
    if (auto* state = GetService<InGameState>(EWorldService_InGameState))
        state->SpawnInitialTraffic(all, plain);
    if (auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        time->ApplyStartTime();
    m_startHealthPending = true;
}

void GameWorld::UpdateFastForward()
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
    if (flags.m_fastForward)
        (void)GameSpeed::Get().SetTimeScale(GameSpeed::kFastForward);
}

void GameWorld::UpdatePlayer()
{
    if (m_player == nullptr)
        return;
    CharacterInterface* const character = m_player->GetCharacter();
    if (m_startHealthPending && character != nullptr)
    {
        character->SetHealth(m_player->GetStartingHealth());
        m_startHealthPending = false;
    }
    m_player->Update();
    // The update may have changed the player's character.
    CharacterInterface* const current = m_player->GetCharacter();
    if (current == nullptr || m_policeTold)
        return;
    const bool dead = current->IsDead();
    if (!dead && !current->IsUncontrolled())
        return;
    m_policeTold = true;
    if (auto* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
    {
        if (dead)
            police->OnPlayerDead();
        else
            police->OnPlayerOutOfPlay();
    }
}

void GameWorld::Update()
{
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
    ResetMissionAiBudget();
    if (m_missionSystem != nullptr)
        m_missionSystem->Update();
    UpdatePlayer();

    TrafficModelList all;
    TrafficModelList plain;
    BuildTrafficModelWeights(all, plain);
    if (auto* state = GetService<InGameState>(EWorldService_InGameState))
        state->Update(all, plain);
    if (Camera* camera = GetCurrentCamera())
        camera->Update();
    MissionEntityTracker::Get().Update();
    AdvanceStepPhase();
    if (MissionProgressTree* tree = MissionProgressTree::Get())
        tree->UpdateDeferredRequests();
    ClearMouseMotion();
}

void GameWorld::EndSession()
{
    if (!m_started)
        return;
    m_started = false;
    m_playerInstance = nullptr;
    if (m_missionSystem != nullptr)
        m_missionSystem->DeactivateAll();
    MissionEntityTracker::Get().ReleaseAll();

    // Its own destructor takes its pilots off the vehicle AI manager and gives its pools back.
    TearDownService<AiBehaviourManager>(EWorldService_AiBehaviourManager);
    TearDownService<InGameView>(EWorldService_InGameView);
    TearDownService<CollectablesManagerService>(EWorldService_CollectablesManager);
    TearDownService<MissionTextDisplay>(EWorldService_MissionTextDisplay);
    DestroyServiceDirect<ImpactListenerList>(EWorldService_ImpactListenerList);
    DestroyServiceRaw(EWorldService_MissionTimer);
    DestroyServiceDirect<BlipManagerService>(EWorldService_BlipManager);
    DestroyServiceDirect<GameRandom>(EWorldService_GameRandom);

    if (auto* provider = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
        provider->Clear();
    TearDownService<InGameState>(EWorldService_InGameState);
    VehicleDrawServices::Reset();
    TearDownService<VisualEffectsManager>(EWorldService_VisualEffectsManager);

    if (m_hasMissionVehicleProvider)
        TearDownService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
    m_hasMissionVehicleProvider = false;
    DestroyCamera();
    if (auto* overlays = GetService<OverlayManager>(EService_OverlayManager))
        overlays->Stop();

    GameFlowFlags& flags = GameFlowFlags::Get();
    flags.m_playFlagA = false;
    flags.m_playFlagB = false;
    if (MissionProgressTree* tree = MissionProgressTree::Get())
        tree->Shutdown();

    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        for (const int kind : {EResourceKind_Character, EResourceKind_Audio, EResourceKind_Vehicle,
                               EResourceKind_Animation, EResourceKind_Localisation, EResourceKind_Mission})
            spooler->FlushKind(kind);
    }
}

bool GameWorld::GetPlayerPosition(Vector4& out) const
{
    if (m_player == nullptr)
        return false;
    m_player->GetPosition(out);
    return true;
}

CharacterInterface* GameWorld::GetPlayerCharacter() const
{
    return m_player != nullptr ? m_player->GetCharacter() : nullptr;
}

void GameWorld::SetPlayer(PlayerObject* player)
{
    m_player = player;
    FollowPlayer(player);
}

void GameWorld::ClearPlayer()
{
    // The streaming focus must not go on following a player that is going away.
    if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        if (m_player != nullptr && focus->GetFollowed() == m_player)
            focus->Follow(nullptr);
    m_player = nullptr;
    m_playerInstance = nullptr;
}

void GameWorld::PlacePlayer(const Matrix44& matrix)
{
    if (m_player == nullptr)
        return;
    m_player->SetMatrix(matrix);
    FollowPlayer(m_player);
}

void GameWorld::GetAreaRadii(float (&out)[2]) const
{
    out[0] = m_areaRadii[0];
    out[1] = m_areaRadii[1];
}

void GameWorld::SetPopulationDensity(int32_t channel, float density)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_channels[channel].m_density = density;
    ApplyChannel(channel);
}

void GameWorld::SetPopulationMultiplier(int32_t channel, float multiplier)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_channels[channel].m_multiplier = multiplier;
    ApplyChannel(channel);
}

float GameWorld::GetPopulationDensity(int32_t channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_channels[channel].m_density : 0.0f;
}

float GameWorld::GetPopulationMultiplier(int32_t channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_channels[channel].m_multiplier : 0.0f;
}

void GameWorld::ApplyChannel(int32_t channel)
{
    constexpr int32_t kPedestrianChannel = 2;
    const float value = m_channels[channel].m_density * m_channels[channel].m_multiplier;
    if (channel == kPedestrianChannel)
    {
        if (auto* pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
            pedestrians->SetDensity(value);
        return;
    }
    auto* const traffic = GetService<TrafficPopulationService>(EWorldService_TrafficPopulation);
    if (traffic == nullptr)
        return;
    if (value == 0.0f)
    {
        traffic->SetChannelEnabled(channel, false);
        return;
    }
    traffic->SetSpawnInterval(channel, 1.0f / (value * kSpawnIntervalFactor));
    traffic->SetChannelEnabled(channel, true);
}

void GameWorld::WithholdTrafficModel(uint32_t modelId)
{
    const uint32_t* const begin = m_withheld;
    const uint32_t* const end = begin + m_withheldCount;
    if (m_withheldCount >= kMaxWithheldModels || std::find(begin, end, modelId) != end)
        return;
    m_withheld[m_withheldCount++] = modelId;
}

void GameWorld::ReleaseTrafficModel(uint32_t modelId)
{
    uint32_t* const end = m_withheld + m_withheldCount;
    uint32_t* const found = std::find(m_withheld, end, modelId);
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    --m_withheldCount;
}

float GameWorld::FindModelWeight(uint32_t modelId, uint32_t recordFlags, bool hasRecord, const uint16_t* ambientIds,
                                 const uint8_t* ambientFlags, int32_t ambientCount, bool& use) const
{
    use = true;
    for (int32_t i = 0; i < ambientCount; ++i)
    {
        if (ambientIds[i] == modelId)
            return ambientFlags[i] > kLowestAmbientWeight ? float(ambientFlags[i]) : 0.0f;
    }
    for (int32_t i = 0; i < m_weightMemory.m_count; ++i)
    {
        if (m_weightMemory.m_entries[i].m_modelId == modelId)
            return m_weightMemory.m_entries[i].m_weight;
    }
    if (!hasRecord || (recordFlags & VehicleModelTable::kFlagAmbient) == 0)
    {
        use = false;
        return 0.0f;
    }
    return (recordFlags & VehicleModelTable::kFlagRare) != 0 ? 0.0f : kDefaultModelWeight;
}

void GameWorld::BuildTrafficModelWeights(TrafficModelList& all, TrafficModelList& plain)
{
    all.Clear();
    plain.Clear();
    const uint16_t* ambientIds = nullptr;
    const uint8_t* ambientFlags = nullptr;
    int32_t ambientCount = 0;
    if (const auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        ambientCount = spooler->GetAmbientIds(EResourceKind_Vehicle, ambientIds, ambientFlags);
    if (ambientIds == nullptr || ambientFlags == nullptr)
        ambientCount = 0;

    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    if (cache == nullptr)
    {
        m_weightMemory = all;
        return;
    }
    uint32_t models[TrafficModelList::kCapacity];
    const int32_t count = std::clamp(cache->GetHeldModels(models, TrafficModelList::kCapacity), 0,
                                     int32_t(TrafficModelList::kCapacity));
    const auto* const vehicles = GetService<VehicleSystemService>(EService_VehicleSystem);
    const auto* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    const uint32_t* const withheldBegin = m_withheld;
    const uint32_t* const withheldEnd = withheldBegin + m_withheldCount;

    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t id = models[i];
        if ((vehicles != nullptr && vehicles->IsModelReserved(id)) ||
            std::find(withheldBegin, withheldEnd, id) != withheldEnd || (id & kVariantBits) != 0)
            continue;
        const VehicleModelRecord* const record = table != nullptr ? table->FindModel(id) : nullptr;
        const bool hasRecord = record != nullptr;
        const uint32_t flags = hasRecord ? record->m_flags : 0u;
        const bool isPlain = hasRecord && (flags & VehicleModelTable::kFlagSpecial) == 0;
        bool use = false;
        const float weight = FindModelWeight(id, flags, hasRecord, ambientIds, ambientFlags, ambientCount, use);
        if (!use)
            continue;
        const TrafficModelList::Entry entry{id, cache->GetDefinition(id), weight};
        all.m_entries[all.m_count++] = entry;
        all.m_total += weight;
        if (isPlain)
        {
            plain.m_entries[plain.m_count++] = entry;
            plain.m_total += weight;
        }
    }
    m_weightMemory = all;
    // A list whose total is 0 keeps its weights of 0: it has nothing to draw from.
    for (TrafficModelList* list : {&all, &plain})
    {
        if (list->m_total <= 0.0f)
            continue;
        const float scale = 1.0f / list->m_total;
        for (int32_t i = 0; i < list->m_count; ++i)
            list->m_entries[i].m_weight *= scale;
    }
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<GameWorld>, EWorldService_GameWorld);
}};
