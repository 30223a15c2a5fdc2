/*
 * Builds, steps, draws and tears down the simulation of a level in play, whose services live in
 * the registry under numbers and not as members. Enter makes them and the traffic population,
 * Update and Draw look each one up again at every call and pass over an empty slot, and the
 * destructor undoes the work only if Enter has run. The object itself keeps just the road network,
 * traffic population and vehicle provider it got in Enter. The step counter and the seed source
 * are file statics, so they outlast any one state.
 */
#include "world/frame/InGameState.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/PerfTimer.h"
#include "sound/SoundManager.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/seams/CharacterRosterService.h"
#include "vehicles/VehicleSystemService.h"
#include "vehicles/bodies/VehicleDamageServices.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "core/app/flow/GameFlowFlags.h"
#include "world/MenuRequestFlags.h"
#include "world/GameWorld.h"
#include "world/InGameContactDecision.h"
#include "world/ServiceTeardown.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/PropAnimators.h"
#include "world/seams/SimulationSeams.h"
#include "world/RoadNetworkAccess.h"
#include "world/static/Litter.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundBspVehicleGround.h"
#include "world/static/PortalVisibility.h"

#include <cstdlib>

namespace
{
// Neither Enter nor the destructor sets this back, so the count runs on from one level to the
// next. Being unsigned, it wraps to 0 after 4294967295.
uint32_t s_worldStepCounter = 0;

// rand gives 0 to RAND_MAX, so the cast never meets a negative value. Unless srand has been
// called, the seeds come in the same sequence at every run of the program.
uint32_t DrawCRuntimeSeed()
{
    return static_cast<uint32_t>(std::rand());
}

// Never null, because SetTrafficSeedSource turns null into the default; Enter relies on this and
// calls it unchecked.
InGameState::SeedSource s_seedSource = &DrawCRuntimeSeed;

/// The pools of vehicle AI and police with their element counts, in the order they are reserved.
struct PoolReservation
{
    int m_pool;
    int m_count;
};
// The release table below names the same eleven pools. A pool added here needs an entry there too,
// or the destructor leaves it reserved.
constexpr PoolReservation kPoolReservations[] = {
    {EWorldPool_VehicleAi, 5},        {EWorldPool_AiPursuitTargetRef, 20}, {EWorldPool_AiTargetRef, 20},
    {EWorldPool_AiControlRecord, 20}, {EWorldPool_VehicleAiGroup, 6},      {EWorldPool_VehicleAiManager, 1},
    {EWorldPool_PoliceResponse, 1},   {EWorldPool_PoliceDataRecordA, 10},  {EWorldPool_PoliceDataRecordB, 5},
    {EWorldPool_PoliceWaypoint, 10},  {EWorldPool_PoliceUnit, 1},
};
/// The order they are released in.
constexpr int kPoolReleaseOrder[] = {
    EWorldPool_PoliceUnit,         EWorldPool_PoliceWaypoint, EWorldPool_PoliceDataRecordB,
    EWorldPool_PoliceDataRecordA,  EWorldPool_PoliceResponse, EWorldPool_VehicleAiManager,
    EWorldPool_VehicleAi,          EWorldPool_AiPursuitTargetRef, EWorldPool_AiTargetRef,
    EWorldPool_AiControlRecord,    EWorldPool_VehicleAiGroup,
};

/// The service at the number, made and stored, or null.
template <typename T>
T* Make(ServiceKey<T> key)
{
    return StoreCreatedService<T>(key);
}

// Looks the number up anew at each call, so no step works with a pointer kept from before a
// teardown; null while the slot is empty.
template <typename T>
T* Service(ServiceKey<T> key)
{
    return GetService<T>(key);
}

/// The level's physics world, or null.
PhysicsWorld* CurrentPhysicsWorld()
{
    auto* physics = Service<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    return physics != nullptr ? physics->GetWorld() : nullptr;
}

// Without a city streamer this gives the world origin, with w at 1 as for a point, so the litter
// has a position to work from in either case.
Vector4 MainViewerPosition()
{
    if (const auto* streamer = Service<CityStreamer>(EWorldService_CityStreamer))
        return streamer->GetMainViewerPosition();
    return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}
} // namespace

uint32_t InGameState::GetWorldStepCounter()
{
    return s_worldStepCounter;
}

// A change reaches only a later Enter, since the seed is drawn once, when the traffic population
// is made; a population already running is not seeded again.
void InGameState::SetTrafficSeedSource(SeedSource source)
{
    s_seedSource = source != nullptr ? source : &DrawCRuntimeSeed;
}

// The time is that of construction, not of Enter. GetStartTime hands out this member's address, so
// the pointer is good only as long as the state lives.
InGameState::InGameState() : m_startTime(PerfTimer::GetCounter())
{
}

void InGameState::Enter()
{
    // Set before anything is made, so the destructor also clears up after an Enter in which some
    // services could not be made.
    m_entered = true;
    if (auto* vehicles = GetService<VehicleSystemService>(EService_VehicleSystem))
        vehicles->UsePlayNeighbours(true);
    if (auto* physics = Service<PhysicsWorldService>(kPhysicsWorldServiceNumber))
    {
        if (PhysicsWorld* world = physics->GetWorld())
            world->SetContactDecisionCallback(&InGameContactDecision);
    }
    // The network is fetched once and kept until the destructor. A null one is allowed: the road
    // calls are then skipped and no traffic population is made.
    RoadNetworkAccess& roads = RoadNetworkAccess::Installed();
    m_roadNetwork = roads.Get();
    m_trafficPopulation = nullptr;
    m_vehicleProvider = nullptr;

    // The foot character AI is one shared object that this state does not own, so anything left in
    // it is reset before it takes the new start time.
    FootCharacterAi::Shared().Reset();
    FootCharacterAi::Shared().Initialise(m_startTime);
    if (m_roadNetwork != nullptr)
        roads.OnEnter();

    // Looked up and not made, so the tracker is no part of this state's teardown; it is only reset
    // for the new stretch of play.
    if (auto* tracker = Service<StreamViewerTracker>(EWorldService_StreamViewerTracker))
        tracker->Reset();
    // Creation returns nothing here, so the provider is read back by a second call.
    // ReleaseVehicleProvider in the destructor is the counterpart.
    CreateVehicleProvider();
    m_vehicleProvider = GetVehicleProvider();

    Make<HazardRegistry>(EWorldService_HazardRegistry);
    if (auto* props = Make<WorldProps>(EWorldService_WorldProps))
        props->Enter();
    if (auto* lights = Make<LightGatherer>(EWorldService_LightGatherer))
        lights->Reset();
    if (auto* instances = Make<WorldInstanceLists>(EWorldService_WorldInstanceLists))
        instances->Enter();
    if (auto* animators = Make<PropAnimators>(EWorldService_PropAnimators))
        animators->Enter();
    if (auto* portals = Make<PortalVisibility>(EWorldService_PortalVisibility))
        portals->Initialise();
    // Physics and the vehicles are pointed at the ground only once it exists and has been entered.
    // The destructor takes both links back before it destroys the service.
    if (auto* ground = Make<GroundBsp>(EWorldService_GroundBsp))
    {
        ground->Enter();
        if (PhysicsWorld* world = CurrentPhysicsWorld())
            world->SetGroundCallback(&GroundBsp::PhysicsGround);
        SetVehicleGroundSource(&GroundBspVehicleGround::Shared());
    }
    // Vehicles set off their own explosions through the weapon fire.
    VehicleDamageServices::SetWeaponFire(Make<WeaponFire>(EWorldService_WeaponFire));
    if (auto* actions = Make<SimulationActionFlags>(EService_SimulationActionFlags))
        actions->Reset();
    if (auto* water = Make<WaterSurface>(EWorldService_WaterSurface))
        water->Initialise();
    if (auto* weapons = Make<WeaponDefinitions>(EWorldService_WeaponDefinitions))
        weapons->SetDefaults();
    Make<ProximityListService>(EWorldService_ProximityList);
    if (auto* characters = Make<CharacterManagerService>(EWorldService_CharacterManager))
        characters->Initialise();
    if (auto* pedestrians = Make<PedestrianManager>(EWorldService_PedestrianManager))
        pedestrians->Initialise();
    Make<RoadQueryService>(EWorldService_RoadNetworkQuery);

    // The pools are in place before the vehicle AI manager and the police response are made, and
    // are released only after both have been torn down, so neither ever runs without them.
    for (const PoolReservation& reservation : kPoolReservations)
        ObjectPool::Reserve(reservation.m_pool, reservation.m_count);

    Make<VehicleAiManager>(EWorldService_VehicleAiManager);
    Make<PoliceResponse>(EWorldService_PoliceResponse);
    if (auto* lamps = Make<TrafficLightLamps>(EWorldService_TrafficLightLamps))
        lamps->CreateBuffer();
    if (auto* sprites = Make<LampAndTreeSprites>(EWorldService_LampAndTreeSprites))
        sprites->CreateBuffers();
    Make<WorldParticleEmitters>(EWorldService_WorldParticleEmitters);

    // The litter is not made here, only moved to where the main viewer stands now; Update then
    // steps it with the viewer's position.
    if (auto* litter = Service<Litter>(EWorldService_Litter))
        litter->ResetAt(MainViewerPosition());
    // The seed source is called at most once per Enter, and not at all without a road network. In
    // that case the population stays null and Update, Draw and SpawnInitialTraffic leave traffic
    // out.
    if (m_roadNetwork != nullptr)
        m_trafficPopulation = CreateTrafficPopulation(s_seedSource(), m_roadNetwork, kTrafficCategoryLimits,
                                                      kTrafficRadii);
}

void InGameState::Update(const TrafficModelList& all, const TrafficModelList& plain)
{
    // Counted up before any service runs, so whatever reads the counter during a step sees that
    // step's own number: 1 in the first step of the program, not 0.
    ++s_worldStepCounter;
    // Assigning a fresh value drops the last step's requests before the services run. A request
    // raised during this step therefore stays readable until the next one begins.
    MenuRequestFlags::Get() = MenuRequestFlags{};
    if (GameClock* clock = GameClock::Get())
        ++clock->m_worldTickCount;

    // Kept in a local because its era is needed again for the foot character AI near the end of
    // the step.
    auto* const roster = GetService<CharacterRosterService>(EService_CharacterModelRoster);
    if (roster != nullptr)
        roster->Update();
    if (auto* pedestrians = Service<PedestrianManager>(EWorldService_PedestrianManager))
        pedestrians->Update();
    if (auto* weapons = Service<WeaponDefinitions>(EWorldService_WeaponDefinitions))
        weapons->Update();
    if (auto* actions = Service<SimulationActionFlags>(EService_SimulationActionFlags))
        actions->UpdateInGameActions();
    if (auto* streamer = Service<CityStreamer>(EWorldService_CityStreamer))
        streamer->UpdateViewerTracker();

    if (auto* props = Service<WorldProps>(EWorldService_WorldProps))
        props->Update();
    if (auto* instances = Service<WorldInstanceLists>(EWorldService_WorldInstanceLists))
        instances->Update();
    if (auto* animators = Service<PropAnimators>(EWorldService_PropAnimators))
        animators->Update();
    if (auto* portals = Service<PortalVisibility>(EWorldService_PortalVisibility))
        portals->Update();
    if (auto* lights = Service<LightGatherer>(EWorldService_LightGatherer))
        lights->Update();

    // Vehicles apply their controls, the sounds, police and vehicle AI run, physics steps, and the
    // vehicles read their bodies back: in exactly this order.
    auto* const vehicles = GetService<VehicleSystemService>(EService_VehicleSystem);
    if (vehicles != nullptr)
        vehicles->Step();
    if (auto* sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->Update(1);
    // The road network may be null here, whereas the road calls further down are skipped without
    // one.
    if (auto* police = Service<PoliceResponse>(EWorldService_PoliceResponse))
        police->Update(m_roadNetwork);
    if (auto* vehicleAi = Service<VehicleAiManager>(EWorldService_VehicleAiManager))
        vehicleAi->Update();
    if (auto* physics = Service<PhysicsWorldService>(kPhysicsWorldServiceNumber))
        physics->Step(0.0f);
    if (vehicles != nullptr)
        vehicles->RefreshAll();
    // Characters step after the vehicles have read their bodies back, so what they see of a
    // vehicle is its state after this step's physics.
    if (auto* characters = Service<CharacterManagerService>(EWorldService_CharacterManager))
        characters->Update();

    if (auto* water = Service<WaterSurface>(EWorldService_WaterSurface))
        water->Update();
    if (auto* emitters = Service<WorldParticleEmitters>(EWorldService_WorldParticleEmitters))
        emitters->Update();
    if (auto* particles = Service<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary))
        particles->Update();

    // Enter makes a population only when it has a road network, so the network passed here is
    // never null.
    if (m_trafficPopulation != nullptr)
        m_trafficPopulation->Update(all, plain, m_roadNetwork);
    // The reset comes after police, vehicle AI and traffic have had their turn, so what the
    // queries gathered for them lasts through those updates.
    if (auto* queries = Service<RoadQueryService>(EWorldService_RoadNetworkQuery))
        queries->Reset();
    if (auto* lamps = Service<TrafficLightLamps>(EWorldService_TrafficLightLamps))
        lamps->Update();
    if (m_roadNetwork != nullptr)
        RoadNetworkAccess::Installed().OnUpdate();

    // With no game world the step phase counts as 0, and with no roster the era test is false, so
    // the foot character AI is updated in every case.
    const GameWorld* const world = GameWorld::Get();
    constexpr int kRosterEraOne = 1;
    FootCharacterAi::Shared().Update(world != nullptr ? world->GetStepPhase() : 0u,
                                     roster != nullptr && roster->GetEra() == kRosterEraOne);
    if (auto* litter = Service<Litter>(EWorldService_Litter))
        litter->Step(MainViewerPosition());
}

// The portal visibility service draws first and the litter last. Traffic and roads depend on the
// pointers kept since Enter, the rest on a lookup by number, so something absent only leaves its
// own part out of the frame.
void InGameState::Draw(const Matrix44& camera, RenderView& view)
{
    if (auto* portals = Service<PortalVisibility>(EWorldService_PortalVisibility))
        portals->Draw(camera, view);
    if (auto* props = Service<WorldProps>(EWorldService_WorldProps))
        props->Draw(camera, view);
    if (auto* vehicles = GetService<VehicleSystemService>(EService_VehicleSystem))
        vehicles->Draw(view);
    if (auto* characters = Service<CharacterManagerService>(EWorldService_CharacterManager))
        characters->Draw(view);
    if (auto* instances = Service<WorldInstanceLists>(EWorldService_WorldInstanceLists))
        instances->Draw(camera, view);
    if (auto* water = Service<WaterSurface>(EWorldService_WaterSurface))
        water->Draw(camera, view);
    if (auto* particles = Service<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary))
        particles->Draw(camera, view);
    if (auto* lamps = Service<TrafficLightLamps>(EWorldService_TrafficLightLamps))
        lamps->Draw(view);
    if (m_trafficPopulation != nullptr)
        m_trafficPopulation->Draw(view);
    if (m_roadNetwork != nullptr)
        RoadNetworkAccess::Installed().OnDraw(view);
    if (auto* pedestrians = Service<PedestrianManager>(EWorldService_PedestrianManager))
        pedestrians->Draw(view);
    // Only the unit that GetArmedUnit returns gives off light here; with no such unit the police
    // add nothing to this pass.
    if (auto* police = Service<PoliceResponse>(EWorldService_PoliceResponse))
    {
        if (PoliceUnit* unit = police->GetArmedUnit())
            unit->EmitLight(view);
    }
    if (auto* litter = Service<Litter>(EWorldService_Litter))
        litter->Draw(view, camera);
}

// Has an effect only after Enter, which makes the population; before that the pointer is null and
// the call does nothing.
void InGameState::SpawnInitialTraffic(const TrafficModelList& all, const TrafficModelList& plain)
{
    if (m_trafficPopulation != nullptr)
        m_trafficPopulation->SpawnAgents(all, plain);
}

InGameState::~InGameState()
{
    // A state that was made but never entered has reserved no pools and made no services. Going on
    // would release and free things that this object never took.
    if (!m_entered)
        return;
    // Traffic, police and vehicle AI go ahead of everything else so that each can let its vehicles
    // go before RemoveAllVehicles sweeps up the rest.
    DestroyTrafficPopulation();
    m_trafficPopulation = nullptr;

    // The flag is up only while the police response is being destroyed. It is lowered straight
    // after, since a flag left up would carry over into the next level.
    SetPoliceShuttingDown(true);
    TearDownService<PoliceResponse>(EWorldService_PoliceResponse);
    SetPoliceShuttingDown(false);
    FootCharacterAi::Shared().Reset();
    TearDownService<VehicleAiManager>(EWorldService_VehicleAiManager);
    for (const int pool : kPoolReleaseOrder)
        ObjectPool::Release(pool);

    // The vehicles no owner released (traffic, police and the vehicle AI have let theirs go) go
    // now, while everything they use on their way out is still there: their occupants, the weapon
    // fire and ground, the world's instance lists, the effects manager (destroyed after this
    // state), their definitions (flushed with the spooler's packages) and the physics world.
    if (auto* vehicles = GetService<VehicleSystemService>(EService_VehicleSystem))
        vehicles->RemoveAllVehicles();

    TearDownService<PedestrianManager>(EWorldService_PedestrianManager);
    DestroyServiceRaw(EWorldService_RoadNetworkQuery);
    TearDownService<CharacterManagerService>(EWorldService_CharacterManager);
    // The list's own destructor deletes the references still registered and releases their pool.
    TearDownService<ProximityListService>(EWorldService_ProximityList);
    TearDownService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
    TearDownService<WorldParticleEmitters>(EWorldService_WorldParticleEmitters);
    TearDownService<TrafficLightLamps>(EWorldService_TrafficLightLamps);
    // Enter handed the damage services this pointer, so it is cleared before the weapon fire is
    // destroyed; otherwise they would hold the address of an object that is gone.
    VehicleDamageServices::SetWeaponFire(nullptr);
    TearDownService<WeaponFire>(EWorldService_WeaponFire);
    // The callback is taken out only if it is still the one Enter put in, so one installed since
    // by other code stays. This has to come before the ground service is destroyed below.
    if (PhysicsWorld* world = CurrentPhysicsWorld(); world != nullptr && world->GetGroundCallback() == &GroundBsp::PhysicsGround)
        world->SetGroundCallback(nullptr);
    if (GetVehicleGroundSource() == &GroundBspVehicleGround::Shared())
        SetVehicleGroundSource(nullptr);
    DestroyServiceRaw(EWorldService_GroundBsp);
    TearDownService<PortalVisibility>(EWorldService_PortalVisibility);
    TearDownService<PropAnimators>(EWorldService_PropAnimators);
    TearDownService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
    TearDownService<LightGatherer>(EWorldService_LightGatherer);
    TearDownService<WorldProps>(EWorldService_WorldProps);
    TearDownService<SimulationActionFlags>(EService_SimulationActionFlags);
    TearDownService<WaterSurface>(EWorldService_WaterSurface);
    // The buffers made by CreateBuffers in Enter are given back by this explicit call while the
    // object still exists.
    if (auto* sprites = Service<LampAndTreeSprites>(EWorldService_LampAndTreeSprites))
        sprites->ReleaseBuffers();
    DestroyServiceDirect<LampAndTreeSprites>(EWorldService_LampAndTreeSprites);
    DestroyServiceDirect<HazardRegistry>(EWorldService_HazardRegistry);

    ReleaseVehicleProvider();
    m_vehicleProvider = nullptr;
    // Freed this late because the traffic population and the police response were both handed this
    // network, and both are gone by now.
    RoadNetworkAccess::Installed().Free();
    m_roadNetwork = nullptr;
    // Undoes the switch made at the start of Enter. The vehicle system itself is not torn down
    // here, so the setting would otherwise remain.
    if (auto* vehicles = GetService<VehicleSystemService>(EService_VehicleSystem))
        vehicles->UsePlayNeighbours(false);
}

// Ties the service number to the factory. Making the service only constructs it, so whoever asks
// for it must still call Enter.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<InGameState>, EWorldService_InGameState);
}};
