/*
 * Two states take a level from loading to ready for play; both set things up on entry and then
 * poll from Update until the parent can be asked for the next state. LevelLoadState starts the
 * level loader on its first update and waits for the files and an idle spooler. LevelStartState
 * picks models by era and requests them pinned, but asks for the level's own mission later, once
 * its package can be read. The chosen ids are kept in members because later updates test those
 * same ids for being loaded.
 */
#include "game/ingame/LevelStates.h"

#include "characters/animation/CharacterClipSource.h"
#include "characters/animation/CharacterTypeTable.h"
#include "core/app/application/Application.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/GameClock.h"
#include "core/app/views/RendererService.h"
#include "game/flow/FlowServices.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "sound/SoundBank.h"
#include "sound/SoundManager.h"
#include "ui/GuiQueryChannel.h"
#include "world/seams/LoadingScreen.h"
#include "world/levels/LevelList.h"
#include "world/levels/VehicleSelector.h"
#include "world/seams/MissionProgressTree.h"
#include "game/ingame/LevelServices.h"
#include "world/seams/CharacterRosterService.h"
#include "vehicles/VehicleSystemService.h"
#include "world/levels/LevelLoader.h"
#include "core/maths/PositionedObject.h"

namespace
{
/// Where the level starts, as the streaming focus takes a place to attach its viewer at.
struct LevelStartPoint : PositionedObject
{
    void GetPosition(Vector4& out) const override { out = m_position; }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The clip sets every level start streams in with the player's model.
constexpr uint16_t kLevelClipSets[] = {CharacterClipSource::kOnFootClipSet, CharacterClipSource::kWeaponsAndSeatsClipSet};
/// The police officers of each era: at the wheel or on foot, and beside the driver.
constexpr int32_t kPoliceModelsNow[] = {CharacterTypeTable::kPoliceNow, CharacterTypeTable::kPolicePassengerNow};
// Both police arrays must keep the same length: LevelStartState::Enter picks one with a
// conditional expression and loops over the result, which compiles only while their types match.
constexpr int32_t kPoliceModelsThen[] = {CharacterTypeTable::kPoliceThen, CharacterTypeTable::kPolicePassengerThen};

bool ClipSetsLoaded(const SpoolableResourceManager& spooler)
{
    for (const uint16_t set : kLevelClipSets)
        if (!spooler.IsLoaded(EResourceKind_Animation, set))
            return false;
    return true;
}
} // namespace

void LevelLoadState::Enter()
{
    // StartLevel waits for the first Update, so the render mode, the background setting and the
    // loading screen are in place before the loader starts.
    m_startPending = true;
    RequestRenderMode(ERenderMode_ImmediateCreate);
    // Loading goes on while the window is not in front.
    if (Application* application = GetService<Application>(EService_Application))
        application->DisablePauseInBackground();
    if (LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
        loading->Show(false);
}

void LevelLoadState::Update()
{
    if (m_startPending)
    {
        if (LevelLoader* loader = GetService<LevelLoader>(EService_LevelLoader))
            loader->StartLevel();
        // Cleared with or without a loader: without one LevelFilesDone is true and the spooler
        // alone decides when to go on.
        m_startPending = false;
    }
    // The order of the tests matters: SpoolSlice isn't called while the files are unfinished, so
    // this state gives the spooler its time slices only after the loader is done.
    if (LevelFilesDone() && SpoolSlice() == ESpoolStatus_Idle && GetParent() != nullptr)
        GetParent()->RequestNext();
}

// Undoes Enter's background and render mode changes. The loading screen isn't hidden here.
void LevelLoadState::Exit()
{
    if (Application* application = GetService<Application>(EService_Application))
        application->EnablePauseInBackground();
    RequestRenderMode(ERenderMode_Normal);
}

void LevelStartState::Enter()
{
    if (MissionProgressTree* tree = MissionProgressTree::Get())
        tree->MarkLevelMissions();
    // Runs once for each state object: m_firstEntry starts at -1 and becomes 89 here. What follows
    // this block is done again on every later entry.
    if (m_firstEntry != kEnteredMarker)
    {
        if (SoundBank* banks = GetService<SoundBank>(EService_SoundBank))
            banks->Update();
        m_firstEntry = kEnteredMarker;
        m_started = true;
        if (StreamingFocus* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        {
            // The city streams first around where the level starts.
            LevelStartPoint start;
            if (const LevelList* levels = GetService<LevelList>(EService_LevelList))
                levels->GetStartPosition(start.m_position);
            focus->AddViewer(&start);
        }
    }
    if (GameClock* clock = GameClock::Get())
        clock->m_worldTickCount = 0;

    SpoolableResourceManager* const spooler = GetSpooler();
    VehicleSystemService* vehicles = GetService<VehicleSystemService>(EService_VehicleSystem);
    if (vehicles == nullptr)
        vehicles = StoreCreatedService<VehicleSystemService>(EService_VehicleSystem);
    if (vehicles != nullptr)
    {
        vehicles->Reset();
        // Set before the vehicle is requested below, so the spooler has the owner of that kind by
        // then.
        if (spooler != nullptr)
            spooler->SetKindOwner(EResourceKind_Vehicle, vehicles->GetKindOwner());
    }
    CharacterRosterService* const roster = GetService<CharacterRosterService>(EService_CharacterModelRoster);
    if (roster != nullptr)
        roster->MarkPackagedTypes();
    if (spooler != nullptr)
    {
        spooler->SetPackageFile(EResourceKind_Mission, LevelData::Get().GetLifeSpoolFile());
        // The level's own mission is asked for once the package's index is read (Update).
        m_baseMissionPending = true;
        // Both flags start over together, so a later entry doesn't wait on a mission that an
        // earlier one requested.
        m_baseMissionRequested = false;
    }

    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    const int32_t era = levels != nullptr ? levels->GetEra() : LevelList::kEraThen;
    const bool now = era == LevelList::kEraNow;
    // Zero means no override. The era then decides: player 4 and second character 88 for now, 29
    // and 56 otherwise, also when there is no level list. An override of 12 would replace the
    // player's model in both eras and leave the second character alone.
    const int override = LevelList::GetPlayerModelOverride();
    m_playerModel = override != 0 ? uint16_t(override) : (now ? kPlayerModelNow : kPlayerModelThen);
    m_secondCharacter = now ? kSecondCharacterNow : kSecondCharacterThen;
    m_vehicle = StartingVehicle(now);
    if (roster != nullptr)
    {
        roster->SetEra(era);
        roster->SetPlayerCharacterType(m_playerModel);
    }
    if (spooler != nullptr)
    {
        constexpr int kPinned = 1;
        spooler->RequestEntity(EResourceKind_Character, m_playerModel, kPinned);
        spooler->RequestEntity(EResourceKind_Character, m_secondCharacter, kPinned);
        spooler->RequestEntity(EResourceKind_Vehicle, m_vehicle, kPinned);
        // The player's clips come with his model, until missions ask for sets of their own.
        for (const uint16_t set : kLevelClipSets)
            spooler->RequestEntity(EResourceKind_Animation, set, kPinned);
        // The era's police officers, whom the police pick from the roster.
        for (const int32_t police : now ? kPoliceModelsNow : kPoliceModelsThen)
            spooler->RequestEntity(EResourceKind_Character, uint16_t(police), kPinned);
    }
}

// A negative id in the level data means no mission, and both outputs are left untouched. The
// position takes the start's x and z and drops the height: a start at (120, 5, -40) gives (120,
// -40). Without a level list it is the origin.
bool LevelStartState::GetBaseMission(uint16_t& id, SpoolPosition& position)
{
    const int32_t baseMission = LevelData::Get().GetBaseMissionId();
    if (baseMission < 0)
        return false;
    Vector4 start(0.0f, 0.0f, 0.0f, 1.0f);
    if (const LevelList* levels = GetService<LevelList>(EService_LevelList))
        levels->GetStartPosition(start);
    id = uint16_t(baseMission);
    position = SpoolPosition{start.x, start.z};
    return true;
}

// Called on each update but acts once per entry. It waits for the mission package, then clears the
// pending flag before looking, so a level whose mission is absent from the package isn't looked up
// again.
void LevelStartState::RequestBaseMission(SpoolableResourceManager* spooler)
{
    if (!m_baseMissionPending || spooler == nullptr || !spooler->IsPackageReady(EResourceKind_Mission))
        return;
    m_baseMissionPending = false;
    // Pinned where the level starts, with its texts (its markers' mission names among them); the
    // level's end lets both go.
    SpoolPosition position;
    if (GetBaseMission(m_baseMission, position) && spooler->IsInPackage(EResourceKind_Mission, m_baseMission))
    {
        spooler->RequestEntity(EResourceKind_Mission, m_baseMission, &position, ERequestMode_Pinned);
        // The texts share the mission's id and are optional; BaseMissionLoaded doesn't test for
        // them.
        if (spooler->IsInPackage(EResourceKind_Localisation, m_baseMission))
            spooler->RequestEntity(EResourceKind_Localisation, m_baseMission, &position, ERequestMode_Pinned);
        m_baseMissionRequested = true;
    }
}

// True when nothing was requested, so a level without a mission of its own isn't held up.
bool LevelStartState::BaseMissionLoaded(const SpoolableResourceManager& spooler) const
{
    return !m_baseMissionRequested || spooler.IsLoaded(EResourceKind_Mission, m_baseMission);
}

uint16_t LevelStartState::StartingVehicle(bool now)
{
    return VehicleSelector::StartingModel(now);
}

void LevelStartState::Update()
{
    // The status is taken before the base mission is requested, so it can still say idle on the
    // update that queues the mission. BaseMissionLoaded holds the state back in that case.
    const ESpoolStatus status = SpoolSlice();
    SpoolableResourceManager* const spooler = GetSpooler();
    RequestBaseMission(spooler);
    const bool modelsLoaded = spooler == nullptr || (spooler->IsLoaded(EResourceKind_Character, m_playerModel) &&
                                                     spooler->IsLoaded(EResourceKind_Character, m_secondCharacter) &&
                                                     spooler->IsLoaded(EResourceKind_Vehicle, m_vehicle) &&
                                                     ClipSetsLoaded(*spooler) && BaseMissionLoaded(*spooler));
    // The police models aren't tested by id above; the wait covers them only as far as the
    // spooler's idle status does.
    if (modelsLoaded && LevelFilesDone() && status == ESpoolStatus_Idle && GetParent() != nullptr)
        GetParent()->RequestNext();
}

void LevelStartState::Exit()
{
    if (SoundManager* sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->FlushBankRequests();
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<LevelLoadState, GameState>, EService_LevelLoadState);
    RegisterService(&CreateOnHeap<LevelStartState, GameState>, EService_LevelStartState);
}};
