#include "world/frame/GameSession.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/seams/MissionProgressTree.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/CharacterRosterService.h"
#include "vehicles/VehicleSystemService.h"
#include "world/levels/LevelList.h"
#include "world/levels/LevelLoader.h"
#include "render/services/DynamicBufferTable.h"
#include "world/ServiceTeardown.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/seams/VehicleAudioSeams.h"
#include "world/static/ActiveEntitySet.h"

namespace
{
/// The mood file the time of day starts with when there is no level list.
constexpr const char* kNoMoodFile = "";

/// Makes the service at the number unless the slot already holds one (which is kept: making a
/// second would lose the first).
template <typename T>
T* CreateSessionService(ServiceKey<T> key)
{
    if (T* const existing = GetService<T>(key))
        return existing;
    return StoreCreatedService<T>(key);
}

void BindKind(SpoolableResourceManager* spooler, int kind, SpoolKindOwner* owner)
{
    if (spooler != nullptr)
        spooler->SetKindOwner(kind, owner);
}
} // namespace

void GameSession::Start(GameSession*& self)
{
    self = this;
    if (AnimationService* animation = CreateSessionService<AnimationService>(EWorldService_AnimationSystem))
        animation->Initialise();
    auto* const roster = CreateSessionService<CharacterRosterService>(EService_CharacterModelRoster);
    auto* const audioOwner = CreateSessionService<AudioSpoolOwner>(EWorldService_AudioSpoolOwner);
    auto* const textOwner = CreateSessionService<LocalisationSpoolOwner>(EWorldService_LocalisationSpoolOwner);
    auto* const missions = CreateSessionService<MissionSystem>(EWorldService_MissionSystem);
    if (ActiveEntitySet* entities = CreateSessionService<ActiveEntitySet>(EWorldService_ActiveEntitySet))
        entities->Initialise();
    CreateSessionService<DynamicBufferTable>(EService_DynamicBufferTable);
    if (GameClock* clock = CreateSessionService<GameClock>(EService_GameClock))
    {
        clock->m_interpolationFraction = 0.0f;
        clock->m_worldTickCount = 0;
    }
    auto* const spooler = CreateSessionService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    if (spooler != nullptr)
        spooler->Initialise();

    // The owners are bound before the streaming focus and the level loader exist, so the first
    // requests already find them.
    BindKind(spooler, EResourceKind_Animation,
             GetService<AnimationKindOwner>(EWorldService_AnimationClipSetManager));
    BindKind(spooler, EResourceKind_Character, roster);
    BindKind(spooler, EResourceKind_Mission, missions != nullptr ? missions->GetSpoolKindOwner() : nullptr);
    BindKind(spooler, EResourceKind_Audio, audioOwner);
    BindKind(spooler, EResourceKind_Localisation, textOwner);

    CreateSessionService<StreamingFocus>(EService_StreamingFocus);
    if (LevelLoader* loader = CreateSessionService<LevelLoader>(EService_LevelLoader))
        loader->LoadGameData();
    if (TimeOfDay* time = CreateSessionService<TimeOfDay>(EWorldService_TimeOfDay))
    {
        const LevelList* levels = GetService<LevelList>(EService_LevelList);
        time->Initialise(levels != nullptr ? levels->GetMoodFileName() : kNoMoodFile);
    }
    if (MissionProgressTree* tree = MissionProgressTree::Get())
        tree->Build();
}

GameSession::~GameSession()
{
    TearDownService<TimeOfDay>(EWorldService_TimeOfDay);

    auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    BindKind(spooler, EResourceKind_Vehicle, nullptr);
    TearDownService<VehicleSystemService>(EService_VehicleSystem);
    TearDownService<LevelLoader>(EService_LevelLoader);
    for (const int kind : {EResourceKind_Audio, EResourceKind_Localisation, EResourceKind_Character,
                           EResourceKind_Animation, EResourceKind_Mission})
        BindKind(spooler, kind, nullptr);

    TearDownService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    DestroyServiceRaw(EService_GameClock);
    TearDownService<DynamicBufferTable>(EService_DynamicBufferTable);
    DestroyServiceDirect<ActiveEntitySet>(EWorldService_ActiveEntitySet);
    TearDownService<MissionSystem>(EWorldService_MissionSystem);
    DestroyServiceRaw(EWorldService_LocalisationSpoolOwner);
    DestroyServiceRaw(EWorldService_AudioSpoolOwner);
    DestroyServiceDirect<CharacterRosterService>(EService_CharacterModelRoster);
    // The animation services go with the system's shut-down; the system itself is destroyed direct.
    if (AnimationService* animation = GetService<AnimationService>(EWorldService_AnimationSystem))
        animation->Shutdown();
    DestroyServiceDirect<AnimationService>(EWorldService_AnimationSystem);
    // The level leave destroys the streaming focus; a session that ends without leaving the level
    // (the game quits from play) does not leave it behind.
    TearDownService<StreamingFocus>(EService_StreamingFocus);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<GameSession>, EService_GameSession);
}};
