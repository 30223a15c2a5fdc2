/*
 * Turns a run of the world frame into a list of strings that a test can compare whole. The
 * recording fakes write a line to one process-wide log when the frame calls them, and a teardown
 * observer adds a line for a destroyed service, so creations, calls and destructions form one
 * sequence. The fixture registers creators for the services the frame makes itself and holds the
 * level-made ones as members whose addresses go into the service table. A test registers the
 * fakes, starts the session, places the level services and starts the world, and those slots have
 * to be emptied again before the fixture goes.
 */
#pragma once

#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "sound/SoundManager.h"
#include "ui/hud/OverlayManager.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/seams/LoadingScreen.h"
#include "tests/support/world/LeastSpooler.h"
#include "tests/support/world/QuietHazardRegistry.h"
#include "world/seams/CharacterRosterService.h"
#include "vehicles/VehicleSystemService.h"
#include "world/RoadNetworkAccess.h"
#include "world/levels/LevelLoader.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/support/ServiceRegistryScope.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameSpeed.h"
#include "world/ServiceTeardown.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/PortalVisibility.h"
#include "world/static/PropAnimators.h"
#include "world/seams/SimulationSeams.h"
#include "world/seams/VehicleAudioSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/GroundBsp.h"
#include "world/static/Litter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// What the recording fakes were asked, in order.
inline std::vector<std::string>& WorldLog()
{
    // The log is built on first use and, being static in an inline function, is the same object in
    // each source file that includes this header. It outlives a single test, so the fixture's
    // constructor clears it. Callers get a reference that later calls keep changing; a test that
    // needs a snapshot copies it.
    static std::vector<std::string> s_log;
    return s_log;
}

inline void LogCall(const std::string& entry)
{
    WorldLog().push_back(entry);
}

/// A fake that logs its creation by number.
template <typename Base, int Id>
class Created : public Base
{
public:
    // The base constructor finishes before this body runs, so a line logged while Base is being
    // built would come ahead of its "create" line. For Id 115 the entry is "create 115".
    Created() { LogCall("create " + std::to_string(Id)); }
};

// Fakes that log every call the world frame makes of them.
#define WORLD_LOG0(Method, Text)                                                                                    \
    void Method() override { LogCall(Text); }

// Logs the call and then runs the real Initialise, because the session test expects the animation
// kind to belong to the clip set manager this step makes. A log-only version would leave that
// service unmade.
class RecordingAnimationSystem : public AnimationSystem
{
public:
    void Initialise() override
    {
        LogCall("AnimationSystem::Initialise");
        AnimationSystem::Initialise();
    }
};

class RecordingRoster : public CharacterModelRoster
{
public:
    // The macro fits only void methods without parameters; the others are written out by hand. Its
    // override turns a changed base signature into a compile error, where a method that merely hid
    // the base would go unlogged.
    WORLD_LOG0(Update, "CharacterModelRoster::Update")
};

// No mission code runs behind these three. ActivateAll is expected once, late in the world's
// start, Update in a step, and DeactivateAll as the first entry of the end of play.
class RecordingMissionSystem : public MissionSystem
{
public:
    WORLD_LOG0(ActivateAll, "MissionSystem::ActivateAll")
    WORLD_LOG0(DeactivateAll, "MissionSystem::DeactivateAll")
    WORLD_LOG0(Update, "MissionSystem::Update")
};

class RecordingEntitySet : public ActiveEntitySet
{
public:
    WORLD_LOG0(Initialise, "ActiveEntitySet::Initialise")
};

// Records the bindings between resource kinds and their owners, and still keeps them, so a test
// can both check the order of binding and ask who owns a kind.
class RecordingSpooler : public LeastSpooler
{
public:
    void SetKindOwner(int kind, SpoolKindOwner* owner) override
    {
        // Only the presence of an owner is logged, since an address would differ between runs.
        // Kind 3 with an owner gives "SetKindOwner 3 owner"; with null it gives "SetKindOwner 3
        // none".
        LogCall("SetKindOwner " + std::to_string(kind) + (owner != nullptr ? " owner" : " none"));
        // The binding is stored by the base manager as well, or GetKindOwner would not find the
        // owners that the session test looks up.
        SpoolableResourceManager::SetKindOwner(kind, owner);
    }
    // Does not pass the flush on, so the end of play shows the order of the kinds and nothing is
    // released here.
    void FlushKind(int kind) override { LogCall("FlushKind " + std::to_string(kind)); }
    // Writes the inherited status directly, so a test can put the spooler in a given state without
    // loading a resource.
    void SetStatus(ESpoolStatus status) { m_status = status; }
};

class RecordingTimeOfDay : public TimeOfDay
{
public:
    // The string argument is left out of the log, so a test on this entry checks when the call
    // comes and not what it was given.
    void Initialise(const char*) override { LogCall("TimeOfDay::Initialise"); }
    WORLD_LOG0(ApplyStartTime, "TimeOfDay::ApplyStartTime")
    WORLD_LOG0(Update, "TimeOfDay::Update")
};

class RecordingLevelLoader : public LevelLoader
{
public:
    bool IsLevelLoaded() override
    {
        // This poll is the first entry of a world step, which is why the order test cuts the log
        // into steps at this string. Renaming it means changing that test too.
        LogCall("LevelLoader::Poll");
        // Reports the level as loaded at once, so a step goes on to its updates without waiting
        // for a load.
        return true;
    }
};

class RecordingFocus : public StreamingFocus
{
public:
    WORLD_LOG0(Update, "StreamingFocus::Update")
};

class RecordingEffects : public VisualEffectsManager
{
public:
    WORLD_LOG0(Initialise, "VisualEffectsManager::Initialise")
    WORLD_LOG0(Update, "VisualEffectsManager::Update")
};

class RecordingBlips : public BlipManagerService
{
public:
    WORLD_LOG0(Initialise, "BlipManager::Initialise")
};

class RecordingCollectables : public CollectablesManagerService
{
public:
    WORLD_LOG0(Reset, "CollectablesManager::Reset")
    WORLD_LOG0(Update, "CollectablesManager::Update")
};

// The two calls come from different places: Reset from the world's start, after the in-game state
// has already created the manager, and Update from the in-game state's step.
class RecordingVehicleAi : public VehicleAiManager
{
public:
    WORLD_LOG0(Reset, "VehicleAiManager::Reset")
    WORLD_LOG0(Update, "VehicleAiManager::Update")
};

class RecordingPolice : public PoliceResponse
{
public:
    // The road network pointer is dropped, as it is only a token in these tests.
    void Update(RoadNetwork*) override { LogCall("PoliceResponse::Update"); }
    WORLD_LOG0(OnPlayerDead, "PoliceResponse::OnPlayerDead")
    WORLD_LOG0(OnPlayerOutOfPlay, "PoliceResponse::OnPlayerOutOfPlay")
};

class RecordingOverlays : public OverlayManager
{
public:
    // The visibility changes and the item set stay out of the log, so only Reset, Start and Stop
    // appear in the expected orders. A caller of GetHudItemSet gets null.
    void ChangeVisibility(bool) override {}
    void ChangeHudScreenVisibility(bool) override {}
    HudItemSet* GetHudItemSet() override { return nullptr; }
    WORLD_LOG0(Reset, "OverlayManager::Reset")
    WORLD_LOG0(Start, "OverlayManager::Start")
    WORLD_LOG0(Stop, "OverlayManager::Stop")
};

class RecordingStreamer : public CityStreamer
{
public:
    WORLD_LOG0(UpdateViewerTracker, "CityStreamer::UpdateViewerTracker")
};

class RecordingCharacters : public CharacterManagerService
{
public:
    WORLD_LOG0(Initialise, "CharacterManager::Initialise")
    WORLD_LOG0(Update, "CharacterManager::Update")
    void Draw(RenderView&) override { LogCall("CharacterManager::Draw"); }
};

/// Service 198 as the world frame reaches it, with no vehicles: it owns the Vehicle kind and
/// reserves no model.
class FrameVehicleSystem : public VehicleSystemService
{
public:
    void Reset() override {}
    // The owner lives inside this object, so a spooler bound to it must be unbound before the
    // vehicle system is deleted. The session's teardown log shows that order.
    SpoolKindOwner* GetKindOwner() override { return &m_kindOwner; }
    bool IsModelReserved(uint32_t) const override { return false; }
    float Step() override { return 0.0f; }
    void RefreshAll() override {}
    void Draw(RenderView&) override {}
    void RemoveAllVehicles() override {}

private:
    SpoolKindOwner m_kindOwner;
};

// Adds log lines for stepping, refreshing, drawing and removal; the kind owner, the model
// reservation answer and the silent Reset are inherited.
class RecordingVehicles : public FrameVehicleSystem
{
public:
    float Step() override
    {
        // Step returns a float, so it cannot use the logging macro. The value handed back is zero.
        LogCall("VehicleSystem::Step");
        return 0.0f;
    }
    WORLD_LOG0(RefreshAll, "VehicleSystem::RefreshAll")
    void Draw(RenderView&) override { LogCall("VehicleSystem::Draw"); }
    WORLD_LOG0(RemoveAllVehicles, "VehicleSystem::RemoveAllVehicles")
};

// Only Update is logged, with its flag, as in "SoundManager::Update 1". StopAll and
// FlushBankRequests do nothing and leave no trace.
class RecordingSounds : public SoundManager
{
public:
    void StopAll() override {}
    void FlushBankRequests() override {}
    void Update(int flag) override { LogCall("SoundManager::Update " + std::to_string(flag)); }
};

// Only Step is replaced, and its argument is not logged. Initialise and GetWorld stay those of the
// base class, which lets the ground query test work with a real PhysicsWorld.
class RecordingPhysics : public PhysicsWorldService
{
public:
    void Step(float) override { LogCall("PhysicsWorldService::Step"); }
};

// A density goes into the log through std::to_string, which prints six decimals: 0.5 becomes
// "PedestrianManager::SetDensity 0.500000". An expected entry has to be spelled that way.
class RecordingPedestrians : public PedestrianManager
{
public:
    WORLD_LOG0(Initialise, "PedestrianManager::Initialise")
    WORLD_LOG0(Update, "PedestrianManager::Update")
    void SetDensity(float density) override { LogCall("PedestrianManager::SetDensity " + std::to_string(density)); }
    void Draw(RenderView&) override { LogCall("PedestrianManager::Draw"); }
};

class RecordingWeapons : public WeaponDefinitions
{
public:
    WORLD_LOG0(SetDefaults, "WeaponDefinitions::SetDefaults")
    WORLD_LOG0(Update, "WeaponDefinitions::Update")
};

class RecordingActions : public SimulationActionFlags
{
public:
    WORLD_LOG0(Reset, "SimulationActionFlags::Reset")
    WORLD_LOG0(UpdateInGameActions, "SimulationActionFlags::UpdateInGameActions")
};

// As in the other fakes that draw, the matrix and the view are ignored, so the draw test compares
// the order of the calls and not what they are given.
class RecordingProps : public WorldProps
{
public:
    WORLD_LOG0(Enter, "WorldProps::Enter")
    WORLD_LOG0(Update, "WorldProps::Update")
    void Draw(const Matrix44&, RenderView&) override { LogCall("WorldProps::Draw"); }
};

class RecordingInstances : public WorldInstanceLists
{
public:
    WORLD_LOG0(Enter, "WorldInstanceLists::Enter")
    WORLD_LOG0(Update, "WorldInstanceLists::Update")
    void Draw(const Matrix44&, RenderView&) override { LogCall("WorldInstanceLists::Draw"); }
};

class RecordingAnimators : public PropAnimators
{
public:
    WORLD_LOG0(Enter, "PropAnimators::Enter")
    WORLD_LOG0(Update, "PropAnimators::Update")
};

class RecordingPortals : public PortalVisibility
{
public:
    WORLD_LOG0(Initialise, "PortalVisibility::Initialise")
    WORLD_LOG0(Update, "PortalVisibility::Update")
    void Draw(const Matrix44&, RenderView&) override { LogCall("PortalVisibility::Draw"); }
};

class RecordingLights : public LightGatherer
{
public:
    WORLD_LOG0(Reset, "LightGatherer::Reset")
    WORLD_LOG0(Update, "LightGatherer::Update")
};

class RecordingWater : public WaterSurface
{
public:
    WORLD_LOG0(Initialise, "WaterSurface::Initialise")
    WORLD_LOG0(Update, "WaterSurface::Update")
    void Draw(const Matrix44&, RenderView&) override { LogCall("WaterSurface::Draw"); }
};

class RecordingEmitters : public WorldParticleEmitters
{
public:
    WORLD_LOG0(Update, "WorldParticleEmitters::Update")
};

class RecordingParticles : public ParticleEffectLibrary
{
public:
    WORLD_LOG0(Update, "ParticleEffectLibrary::Update")
    void Draw(const Matrix44&, RenderView&) override { LogCall("ParticleEffectLibrary::Draw"); }
};

class RecordingLamps : public TrafficLightLamps
{
public:
    WORLD_LOG0(CreateBuffer, "TrafficLightLamps::CreateBuffer")
    WORLD_LOG0(Update, "TrafficLightLamps::Update")
    void Draw(RenderView&) override { LogCall("TrafficLightLamps::Draw"); }
};

class RecordingSprites : public LampAndTreeSprites
{
public:
    WORLD_LOG0(CreateBuffers, "LampAndTreeSprites::CreateBuffers")
};

class RecordingQueries : public RoadQueryService
{
public:
    WORLD_LOG0(Reset, "RoadNetworkQuery::Reset")
};

// Replaces only Enter, so no ground data is read. The static ground callback of the base class is
// untouched, and the ground query test can still compare its address.
class RecordingGround : public GroundBsp
{
public:
    WORLD_LOG0(Enter, "GroundBsp::Enter")
};

// The positions are ignored. ResetAt belongs to the in-game state's Enter and Step is the last
// entry of its Update.
class RecordingLitter : public Litter
{
public:
    void ResetAt(const Vector4&) override { LogCall("Litter::ResetAt"); }
    void Step(const Vector4&) override { LogCall("Litter::Step"); }
    void Draw(RenderView&, const Matrix44&) override { LogCall("Litter::Draw"); }
};

class RecordingTraffic : public TrafficPopulationService
{
public:
    void Setup(uint32_t seed, RoadNetwork*, const int32_t*, const float*) override
    {
        // The seed is the one argument that shows, so a test can prove that the seed source was
        // used: a source returning 77 gives "TrafficPopulation::Setup 77". The network and the two
        // tables are not recorded.
        LogCall("TrafficPopulation::Setup " + std::to_string(seed));
    }
    void SpawnAgents(const TrafficModelList&, const TrafficModelList&) override
    {
        LogCall("TrafficPopulation::SpawnAgents");
    }
    void Update(const TrafficModelList&, const TrafficModelList&, RoadNetwork*) override
    {
        LogCall("TrafficPopulation::Update");
    }
    void Draw(RenderView&) override { LogCall("TrafficPopulation::Draw"); }
    void SetChannelEnabled(int channel, bool on) override
    {
        // Channel 2 switched off reads "channel 2 off".
        LogCall("channel " + std::to_string(channel) + (on ? " on" : " off"));
    }
    void SetSpawnInterval(int channel, float seconds) override
    {
        // The seconds are printed with six decimals, so channel 1 at 2.5 reads "interval 1
        // 2.500000".
        LogCall("interval " + std::to_string(channel) + " " + std::to_string(seconds));
    }
};

/// A road network the world frame holds until it lets go of it; the frame only passes it on.
class RecordingRoadNetwork : public RoadNetworkAccess
{
public:
    // Hands out the address of a plain int as an opaque, non-null token. No RoadNetwork exists
    // behind it, so it may be passed along and compared with null but must not be dereferenced.
    RoadNetwork* Get() override { return m_held ? reinterpret_cast<RoadNetwork*>(&m_network) : nullptr; }
    void Free() override
    {
        LogCall("RoadNetwork::Free");
        // From here on Get returns null, which is how a test sees that the network was let go.
        m_held = false;
    }
    WORLD_LOG0(OnEnter, "RoadNetwork::OnEnter")
    WORLD_LOG0(OnUpdate, "RoadNetwork::OnUpdate")
    void OnDraw(RenderView&) override { LogCall("RoadNetwork::Draw"); }

    bool m_held = true;

private:
    int m_network = 0;
};

// Construction and destruction are logged as well as updates, so the log shows where in the start
// and the end of play the camera comes and goes.
class RecordingCamera : public Camera
{
public:
    RecordingCamera() { LogCall("CreateCamera"); }
    ~RecordingCamera() override { LogCall("DestroyCamera"); }
    WORLD_LOG0(Update, "Camera::Update")
};

// The tracker has no number in the service table. The fixture installs it through
// MissionEntityTracker::Set, so there is no "create" or "destroy" line for it.
class RecordingTracker : public MissionEntityTracker
{
public:
    WORLD_LOG0(Update, "MissionEntityTracker::Update")
    WORLD_LOG0(ReleaseAll, "MissionEntityTracker::ReleaseAll")
};

class RecordingMissionVehicles : public MissionVehicleProvider
{
public:
    WORLD_LOG0(Clear, "MissionVehicleProvider::Clear")
};

#undef WORLD_LOG0

// Joins a fake to a service number: Created adds the "create" line, and Interface is the type
// under which the slot is read, such as CharacterRosterService for 115. The number is given once
// and used for both the log and the registration, so the two cannot differ.
template <typename Fake, typename Interface, int Id>
void RegisterRecording()
{
    RegisterService(&CreateOnHeap<Created<Fake, Id>, Interface>, Id);
}

/// The service numbers of the three world-frame tables and the vehicle system: each must be empty
/// once the session is torn down.
inline constexpr int kWorldFrameServices[] = {
    // The session's services.
    27, 115, 72, 73, 172, 49, 6, 38, 77, 185, 50, 178, 198,
    // The game world's.
    173, 109, 85, 177, 181, 180, 183, 184, 186, 176, 170,
    // The in-game state's.
    112, 89, 93, 90, 91, 88, 92, 108, 117, 66, 107, 116, 114, 39, 41, 43, 44, 122, 121, 124, 111, 42,
    // Made by the animation system.
    25,
};

/// A fixture with a recording fake at every number the world frame reaches, the teardowns logged,
/// and the table and the process-wide hooks put back afterwards.
class WorldFrameFixture : public ::testing::Test
{
protected:
    // The members are already built when this body runs, so clearing the log here also drops what
    // their constructors may have written.
    WorldFrameFixture()
    {
        WorldLog().clear();
        SetServiceTeardownObserver([](int id, EServiceTeardown form) {
            // The teardown form indexes this array, so the names must stay in the enum's order:
            // value 0 reads "delete", 1 "raw" and 2 "direct". Destroying service 38 with form 1
            // logs "destroy 38 raw".
            static constexpr const char* kForms[] = {"delete", "raw", "direct"};
            LogCall("destroy " + std::to_string(id) + " " + kForms[form]);
        });
        // A new camera is made on the heap for each call; the end of play destroys it, which the
        // log shows as "DestroyCamera".
        SetCameraFactory([]() -> Camera* { return new RecordingCamera(); });
        MissionEntityTracker::Set(&m_tracker);
        // The flow flags and the game speed are process-wide, so they are reset both here and in
        // the destructor. Otherwise a test could start from, or leave behind, another test's
        // state.
        GameFlowFlags::Get() = GameFlowFlags{};
        GameSpeed::Get().Reset();
    }

    ~WorldFrameFixture() override
    {
        // The observer goes first, so a service destroyed while the members are taken down adds
        // nothing to the log.
        SetServiceTeardownObserver(nullptr);
        SetCameraFactory(nullptr);
        // The tracker is a member of this fixture, so the global pointer to it must be cleared
        // before the members are destroyed.
        MissionEntityTracker::Set(nullptr);
        RoadNetworkAccess::Install(nullptr);
        GameFlowFlags::Get() = GameFlowFlags{};
        GameSpeed::Get().Reset();
    }

    /// Every service of the world frame as a recording fake; the ones made elsewhere (the physics
    /// world, the vehicle system, the sound manager, overlays, streamer, particles and litter) are
    /// put in their slots as the level start would.
    void RegisterAllRecordingFakes()
    {
        // Registering makes nothing; a creator runs when the frame asks for its number. The order
        // of these lines therefore does not set the order in the log: 93 is registered after 90,
        // 91 and 88, but is created before them.
        RegisterRecording<RecordingAnimationSystem, AnimationService, 27>();
        RegisterRecording<RecordingRoster, CharacterRosterService, 115>();
        // Where the fake and the interface are the same class, Created adds only the "create"
        // line, and the class's own methods run without being logged.
        RegisterRecording<AudioSpoolOwner, AudioSpoolOwner, 72>();
        RegisterRecording<LocalisationSpoolOwner, LocalisationSpoolOwner, 73>();
        RegisterRecording<RecordingMissionSystem, MissionSystem, 172>();
        RegisterRecording<RecordingEntitySet, ActiveEntitySet, 49>();
        RegisterRecording<RecordingSpooler, SpoolableResourceManager, 77>();
        RegisterRecording<RecordingFocus, StreamingFocus, 185>();
        RegisterRecording<RecordingLevelLoader, LevelLoader, 50>();
        RegisterRecording<RecordingTimeOfDay, TimeOfDay, 178>();
        RegisterRecording<RecordingMissionVehicles, MissionVehicleProvider, 173>();
        RegisterRecording<RecordingEffects, VisualEffectsManager, 109>();
        RegisterRecording<RecordingBlips, BlipManagerService, 181>();
        RegisterRecording<RecordingCollectables, CollectablesManagerService, 186>();
        RegisterRecording<RecordingVehicleAi, VehicleAiManager, 43>();
        RegisterRecording<RecordingPolice, PoliceResponse, 44>();
        RegisterRecording<RecordingCharacters, CharacterManagerService, 114>();
        RegisterRecording<RecordingPedestrians, PedestrianManager, 39>();
        RegisterRecording<RecordingWeapons, WeaponDefinitions, 107>();
        RegisterRecording<RecordingActions, SimulationActionFlags, 117>();
        RegisterRecording<RecordingProps, WorldProps, 89>();
        RegisterRecording<RecordingInstances, WorldInstanceLists, 90>();
        RegisterRecording<RecordingAnimators, PropAnimators, 91>();
        RegisterRecording<RecordingPortals, PortalVisibility, 88>();
        RegisterRecording<RecordingLights, LightGatherer, 93>();
        RegisterRecording<RecordingWater, WaterSurface, 66>();
        RegisterRecording<RecordingEmitters, WorldParticleEmitters, 124>();
        RegisterRecording<RecordingLamps, TrafficLightLamps, 122>();
        RegisterRecording<RecordingSprites, LampAndTreeSprites, 121>();
        RegisterRecording<RecordingQueries, RoadQueryService, 41>();
        RegisterRecording<RecordingGround, GroundBsp, 92>();
        RegisterRecording<RecordingTraffic, TrafficPopulationService, 42>();
        RegisterRecording<QuietHazardRegistry, HazardRegistry, 112>();
        RegisterRecording<WeaponFire, WeaponFire, 108>();
        RegisterRecording<ProximityListService, ProximityListService, 116>();
        RegisterRecording<AllVehiclesProvider, AllVehiclesProvider, 111>();
        RegisterRecording<AiBehaviourManager, AiBehaviourManager, 170>();
        RegisterRecording<ImpactListenerList, ImpactListenerList, 183>();
        // The recording sound manager is placed by hand: the level loader makes none of its own.
        RegisterService([]() -> void* { return nullptr; }, EService_SoundManager);
    }

    /// The services the level loader and the level start make, in their slots.
    void PlaceLevelServices()
    {
        // These six slots point at members of the fixture, which the table does not own. They must
        // never be deleted through it and are emptied by RemoveLevelServices.
        ServiceTable[kPhysicsWorldServiceNumber] = &m_physics;
        ServiceTable[EService_SoundManager] = &m_sounds;
        ServiceTable[EService_OverlayManager] = &m_overlays;
        ServiceTable[EWorldService_CityStreamer] = &m_streamer;
        ServiceTable[EWorldService_ParticleEffectLibrary] = &m_particles;
        ServiceTable[EWorldService_Litter] = &m_litter;
        // The vehicle system is on the heap, unlike the six above, because the session's teardown
        // deletes service 198.
        ServiceTable[EService_VehicleSystem] = new RecordingVehicles();
    }

    // Empties the six slots that point at fixture members and deletes nothing. The vehicle system
    // is left out, since the session has to find it in order to delete it.
    void RemoveLevelServices()
    {
        // The casts give the braced list a single element type; a range-based for cannot deduce
        // one from a mixture of different enums and ints.
        for (const int id : {kPhysicsWorldServiceNumber, int(EService_SoundManager), int(EService_OverlayManager),
                             int(EWorldService_CityStreamer), int(EWorldService_ParticleEffectLibrary),
                             int(EWorldService_Litter)})
            ServiceTable[id] = nullptr;
    }

    // Declared first, so it is built before the fakes and destroyed after them.
    ServiceRegistryScope m_registry;
    RecordingTracker m_tracker;
    RecordingPhysics m_physics;
    RecordingSounds m_sounds;
    RecordingOverlays m_overlays;
    RecordingStreamer m_streamer;
    RecordingParticles m_particles;
    RecordingLitter m_litter;
};
