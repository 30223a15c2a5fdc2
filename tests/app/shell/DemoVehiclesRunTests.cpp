// The game run on the demo tree with a frame-stepped clock: the demo's vehicles are spawned on the
// ground when play begins, the player's car at the level's start, the parked one beside it and the
// tank further east, and, left alone, come to rest upright on the ground and fall asleep.
#include "ai/population/traffic/TrafficPopulation.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/app/seams/PlayerRewardQuery.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "game/session/SessionController.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoCarSizes.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoPropData.h"
#include "tools/content/DemoRing.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleDamageServices.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"
#include "effects/manager/PooledVisualEffects.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/GroundBsp.h"

#include <gtest/gtest.h>


#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr double kDemoCarsSecondsPerFrame = 1.0 / 60.0;
/// The bike's and the tank's places in the list of places below.
constexpr size_t kDemoBikePlace = 2;
constexpr size_t kDemoTankPlace = 5;

/// One car as the last game tick in play saw it.
struct DemoCarSeen
{
    Vector4 m_position;
    float m_upY = 0.0f;
    float m_groundBelow = GroundBsp::kNoGround;
    float m_restHeight = 0.0f;
    int32_t m_physicsState = -1;
    uint32_t m_model = 0;
    int32_t m_balance = -1;
};

struct DemoCarsRunSeen
{
    int32_t m_ticksInPlay = 0;
    uint32_t m_offeredForEntry = 0;
    std::vector<DemoCarSeen> m_cars;
    Vector4 m_start;
    Vector4 m_parked;
    Vector4 m_bike;
    Vector4 m_truck;
    Vector4 m_trailer;
    Vector4 m_tank;
    bool m_quitPosted = false;
};

/// The demo's vehicles.
constexpr size_t kDemoCarsCount = 6;

float DemoCarsDistanceSquared(const Vector4& a, const Vector4& b)
{
    const float x = a.x - b.x;
    const float z = a.z - b.z;
    return x * x + z * z;
}

DemoCarsRunSeen s_demoCars;

/// The vehicle seen standing nearest a place (they come out as their models arrive).
const DemoCarSeen& NearestDemoCar(const Vector4& place)
{
    const DemoCarSeen* nearest = &s_demoCars.m_cars[0];
    for (const DemoCarSeen& seen : s_demoCars.m_cars)
        if (DemoCarsDistanceSquared(seen.m_position, place) < DemoCarsDistanceSquared(nearest->m_position, place))
            nearest = &seen;
    return *nearest;
}

/// Whether every vehicle has come out and each at its place but the tank's sleeps.
bool DemoCarsAtRest()
{
    if (s_demoCars.m_cars.size() != kDemoCarsCount)
        return false;
    for (const Vector4& place : {s_demoCars.m_start, s_demoCars.m_parked, s_demoCars.m_bike, s_demoCars.m_truck,
                                 s_demoCars.m_trailer})
        if (NearestDemoCar(place).m_physicsState != VehicleDynamics::EPhysicsState_Asleep)
            return false;
    return true;
}

/// Notes the vehicles on every game tick in play.
class DemoCarsWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        const VehicleSystem* const vehicles = VehicleSystem::Get();
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || vehicles == nullptr)
            return;
        ++s_demoCars.m_ticksInPlay;
        s_demoCars.m_start = DemoVehicles::StartPosition();
        s_demoCars.m_parked = DemoVehicles::ParkedPosition();
        s_demoCars.m_bike = DemoVehicles::BikePosition();
        s_demoCars.m_truck = DemoVehicles::TruckPosition();
        s_demoCars.m_trailer = DemoVehicles::TrailerPosition();
        s_demoCars.m_tank = DemoVehicles::TankPosition();
        if (const auto* offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
            s_demoCars.m_offeredForEntry = offered->GetCount();
        s_demoCars.m_cars.clear();
        for (int32_t i = 0; i < vehicles->GetVehicleCount(); ++i)
        {
            const VehicleSystem::VehicleRecord& record = vehicles->GetRecord(i);
            DemoCarSeen car;
            Matrix44 matrix;
            record.m_body->GetMatrix(matrix);
            car.m_position = matrix.m_rows[3];
            car.m_upY = matrix.m_rows[1].y;
            if (GroundBsp* ground = GroundBsp::GetMade())
                car.m_groundBelow =
                    ground->GetHeightBelow(Vector4{car.m_position.x, car.m_position.y + 2.0f, car.m_position.z, 1.0f});
            if (const VehicleDefinition* definition = record.m_body->GetDefinition())
            {
                car.m_restHeight = definition->GetRestHeight(true);
                car.m_model = definition->GetModelId();
            }
            car.m_physicsState = record.m_dynamics->GetPhysicsState();
            car.m_balance = record.m_dynamics->GetBalanceState();
            s_demoCars.m_cars.push_back(car);
        }
        // The run waits until every vehicle has come out and those that sleep have come to rest.
        if (DemoCarsAtRest())
            PostQuitOnce(s_demoCars.m_quitPosted);
    }
};
} // namespace

TEST(DemoVehiclesRun, OnceOutTheDemoVehiclesRestUprightOnTheGroundAsleep)
{
    s_demoCars = DemoCarsRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kDemoCarsSecondsPerFrame), kRunQuitFrameBound, [] {
        RegisterService(&CreateOnHeap<DemoCarsWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    EXPECT_TRUE(s_demoCars.m_quitPosted) << "the run ended by its frame bound after " << s_demoCars.m_ticksInPlay
                                         << " ticks of play with " << s_demoCars.m_cars.size() << " vehicles out";
    ASSERT_GT(s_demoCars.m_ticksInPlay, 0);
    ASSERT_EQ(s_demoCars.m_cars.size(), kDemoCarsCount) << "the player's car, the parked car, the bike, the truck, its "
                                               "trailer and the tank; the row at the kerb is parked traffic";
    EXPECT_EQ(s_demoCars.m_offeredForEntry, 6u) << "each vehicle the base mission placed, offered for entry "
                                                   "once however many steps it stands";
    const Vector4 places[] = {s_demoCars.m_start, s_demoCars.m_parked,  s_demoCars.m_bike,
                              s_demoCars.m_truck, s_demoCars.m_trailer, s_demoCars.m_tank};
    for (size_t i = 0; i < std::size(places); ++i)
    {
        const DemoCarSeen& car = NearestDemoCar(places[i]);
        EXPECT_NEAR(car.m_position.x, places[i].x, 0.5f) << i;
        EXPECT_NEAR(car.m_position.z, places[i].z, 0.5f) << i;
        // The four-wheeled vehicles stand upright; the bike leans on its stand.
        EXPECT_GT(car.m_upY, i == kDemoBikePlace ? 0.95f : 0.99f) << "upright " << i;
        if (i == kDemoBikePlace)
        {
            EXPECT_EQ(car.m_balance, 7) << "the bike stands on its stand";
        }
        ASSERT_NE(car.m_groundBelow, GroundBsp::kNoGround) << i;
        // Set down at its rest height over the ground; until the wheels carry it, it settles onto
        // its chassis, never below the ground nor above where it was set down.
        EXPECT_GT(car.m_position.y, car.m_groundBelow - 0.1f) << "on the ground " << i;
        EXPECT_LT(car.m_position.y, car.m_groundBelow + car.m_restHeight + 0.1f) << "on the ground " << i;
        // The tank's turret and gun hang on their joints for good, and a vehicle whose parts hang
        // does not sleep: it stays awake, holding them.
        if (i != kDemoTankPlace)
        {
            EXPECT_EQ(car.m_physicsState, VehicleDynamics::EPhysicsState_Asleep) << i;
        }
    }
}

namespace
{
/// The draw modes of the parked row as the last drawn frame gave them, and where its cars stood.
std::vector<int32_t> s_parkedRowModes;
std::vector<Vector4> s_parkedRowPlaces;
bool s_parkedRowVirtual = false;
bool s_parkedRowQuit = false;
int32_t s_parkedRowSeenSteps = 0;
/// Steps the run watches the whole row before it quits: its draw modes settle with the view.
constexpr int32_t kParkedRowWatchSteps = 60;

class ParkedRowWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (PlaySession() == nullptr || ParkedRow::FindAgent(ParkedRow::kCount - 1) == nullptr)
            return;
        s_parkedRowModes.clear();
        s_parkedRowPlaces.clear();
        s_parkedRowVirtual = true;
        for (size_t n = 0; n < ParkedRow::kCount; ++n)
        {
            const TrafficAgent* const car = ParkedRow::FindAgent(n);
            if (car == nullptr)
                return;
            s_parkedRowModes.push_back(car->GetSnapshot().m_drawMode & 0xF);
            s_parkedRowPlaces.push_back(car->GetPosition());
            s_parkedRowVirtual = s_parkedRowVirtual && car->GetLiveVehicle() == nullptr;
        }
        if (++s_parkedRowSeenSteps >= kParkedRowWatchSteps)
            PostQuitOnce(s_parkedRowQuit);
    }
};
} // namespace

TEST(DemoVehiclesRun, TheParkedRowIsParkedTrafficOnTheKerbDrawnOneCarPerDetailMode)
{
    s_parkedRowModes.clear();
    s_parkedRowPlaces.clear();
    s_parkedRowQuit = false;
    s_parkedRowSeenSteps = 0;
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kDemoCarsSecondsPerFrame), kRunQuitFrameBound, [] {
        RegisterService(&CreateOnHeap<ParkedRowWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    ASSERT_TRUE(s_parkedRowQuit) << "the run ended by its frame bound before play showed the whole parked row";
    EXPECT_EQ(s_parkedRowModes, (std::vector<int32_t>{2, 4, 8, 1}));
    EXPECT_TRUE(s_parkedRowVirtual) << "parked traffic, drawn by the traffic";
    // On the inner kerb of the ring road's south side, beside the other demo vehicles, clear of the
    // road's lanes both ways.
    ASSERT_EQ(s_parkedRowPlaces.size(), ParkedRow::kCount);
    for (size_t n = 0; n < s_parkedRowPlaces.size(); ++n)
    {
        const Vector4& place = s_parkedRowPlaces[n];
        EXPECT_NEAR(place.z, DemoRing::kStartPosition[2] + ParkedRow::kOffsetZ, 0.01f) << n;
        EXPECT_NEAR(place.x, DemoRing::kStartPosition[0] - ParkedRow::kDistances[n], 0.01f) << n;
        EXPECT_GT(place.z + DemoRing::kCentreHalfSide, DemoRing::kRoadHalfWidth) << "beyond the road's edge " << n;
    }
}

TEST(DemoVehiclesRun, TheParkedRowsPlacesStandClearOfTheLampPostsAndBins)
{
    // A car made at its place against a prop knocks it at once, before anyone comes near.
    DemoCityData::Table city;
    DemoGroundData::Table ground;
    std::string error;
    ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error)) << error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    const std::vector<DemoCityData::Placement> props = DemoPropData::PropPlacements(city, ground);
    ASSERT_FALSE(props.empty());
    // The parked car faces west: its length lies along x. A prop's box stays this far off its body.
    const DemoVehicleData::CarSize& car = DemoVehicleData::CarSizeOf(DemoVehicleData::kParkedCar);
    constexpr float kClearance = 0.5f;
    for (size_t n = 0; n < ParkedRow::kCount; ++n)
    {
        const float x = DemoRing::kStartPosition[0] - ParkedRow::kDistances[n];
        const float z = DemoRing::kStartPosition[2] + ParkedRow::kOffsetZ;
        for (const DemoCityData::Placement& prop : props)
        {
            const bool inside = std::fabs(prop.m_x - x) < 0.5f * car.m_length + kClearance &&
                                std::fabs(prop.m_z - z) < 0.5f * car.m_width + kClearance;
            EXPECT_FALSE(inside) << "row place " << n << " at (" << x << ", " << z << ") against "
                                 << city.m_models[prop.m_model].m_name << " at (" << prop.m_x << ", " << prop.m_z
                                 << ")";
        }
    }
}

namespace
{
/// What the burning run saw: the services the vehicles' damage reaches, the parked car forced to
/// burn (it explodes at once) and the smoke of the player's damaged car.
struct BurningRunSeen
{
    int32_t m_ticksInPlay = 0;
    bool m_weaponFireIsTheWorlds = false;
    bool m_rewardsAreTheProfiles = false;
    uint32_t m_piecesBefore = 0;
    uint32_t m_piecesAfter = 0;
    bool m_parkedWrecked = false;
    bool m_parkedExploded = false;
    int32_t m_parkedWheelsLost = 0;
    int32_t m_bodyEffectsInUse = 0;
    bool m_playerSmokes = false;
    bool m_playerBurns = false;
    float m_smokeIntensity = 0.0f;
    Vector4 m_smokePosition;
    Vector4 m_playerPosition;
    /// The explosion effects taken by the blast, the class of the one burning, and the first tick
    /// on which it was seen burnt out (-1: still burning or never seen).
    int32_t m_explosionsTaken = -1;
    int32_t m_explosionClass = -1;
    const Particles::ExplosionEffect* m_explosion = nullptr;
    int32_t m_explosionOutTick = -1;
    bool m_quitPosted = false;
};

BurningRunSeen s_burning;
constexpr int32_t kBurningLookTick = 12;
constexpr int32_t kBurningTrafficLevel = 8;

class BurningWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        const VehicleSystem* const vehicles = VehicleSystem::Get();
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || vehicles == nullptr ||
            vehicles->GetVehicleCount() < 2)
            return;
        auto* const player = dynamic_cast<StandardVehicle*>(vehicles->GetRecord(0).m_body);
        // The parked car is Delivery's, which free roam opens on its first step.
        auto* const parked = dynamic_cast<StandardVehicle*>(DemoVehicles::FindParkedCar());
        const WorldInstanceLists* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
        if (player == nullptr || parked == nullptr || lists == nullptr)
            return;
        ++s_burning.m_ticksInPlay;
        if (s_burning.m_ticksInPlay == 1)
        {
            s_burning.m_weaponFireIsTheWorlds =
                &VehicleDamageServices::GetWeaponFire() == GetService<WeaponFire>(EWorldService_WeaponFire);
            // The rewards answered are the player profile's (the service slot holds the profile).
            const PlayerRewardQuery* const rewards = VehicleDamageServices::GetRewards();
            s_burning.m_rewardsAreTheProfiles =
                rewards != nullptr &&
                dynamic_cast<const void*>(rewards) == GetServiceInSlot<void>(EService_PlayerProfile);
            s_burning.m_piecesBefore = lists->GetCount(WorldInstanceLists::EList_PaintedPieces);
            player->SetDamageValues(0.5f, 0.0f);
            parked->SetPhysicsLevel(kBurningTrafficLevel);
            parked->SetFullDamage();
            parked->StartFireTimer(true);
        }
        NoteExplosion();
        if (s_burning.m_ticksInPlay != kBurningLookTick)
            return;
        s_burning.m_piecesAfter = lists->GetCount(WorldInstanceLists::EList_PaintedPieces);
        s_burning.m_parkedWrecked = parked->IsWrecked();
        s_burning.m_parkedExploded = parked->HasExploded();
        for (int32_t wheel = 0; wheel < StandardVehicle::kWheelCount; ++wheel)
            s_burning.m_parkedWheelsLost += parked->IsWheelLost(wheel) ? 1 : 0;
        const auto* const effects = dynamic_cast<const PooledVisualEffects*>(
            GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        s_burning.m_bodyEffectsInUse = effects != nullptr ? effects->GetBodies().GetUsedCount() : -1;
        if (const VehicleBodyEffect* const smoke = player->GetBodyEffect())
        {
            s_burning.m_playerSmokes = smoke->m_smokeEmitting;
            s_burning.m_playerBurns = smoke->m_fireEmitting;
            s_burning.m_smokeIntensity = smoke->m_damageLevel;
            s_burning.m_smokePosition = smoke->m_position;
        }
        player->GetPosition(s_burning.m_playerPosition);
    }

    /// The blast's explosion effect: which it is once taken, and when it has burnt out.
    static void NoteExplosion()
    {
        const auto* const effects = dynamic_cast<const PooledVisualEffects*>(
            GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        if (effects == nullptr)
            return;
        const auto& explosions = effects->GetExplosions();
        if (s_burning.m_ticksInPlay == 1)
        {
            s_burning.m_explosionsTaken = explosions.GetUsedCount();
            for (int32_t i = 0; i < explosions.GetUsedCount(); ++i)
                if (explosions.GetUsed(i)->IsActive())
                {
                    s_burning.m_explosion = explosions.GetUsed(i);
                    s_burning.m_explosionClass = explosions.GetUsed(i)->GetSizeClass();
                }
        }
        // The effect stays made while the manager lives: once burnt out it is no longer active.
        if (s_burning.m_explosion != nullptr && s_burning.m_explosionOutTick < 0 && !s_burning.m_explosion->IsActive())
            s_burning.m_explosionOutTick = s_burning.m_ticksInPlay;
        if (s_burning.m_explosionOutTick >= 0 && s_burning.m_ticksInPlay >= kBurningLookTick)
            PostQuitOnce(s_burning.m_quitPosted);
    }
};
} // namespace

TEST(DemoVehiclesRun, AForcedFireExplodesTheParkedCarAndTheDamagedPlayersCarSmokes)
{
    s_burning = BurningRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kDemoCarsSecondsPerFrame), kRunQuitFrameBound, [] {
        RegisterService(&CreateOnHeap<BurningWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    ASSERT_TRUE(s_burning.m_quitPosted) << "the run ended by its frame bound after " << s_burning.m_ticksInPlay
                                        << " ticks of play, the explosion out at tick " << s_burning.m_explosionOutTick;

    ASSERT_GE(s_burning.m_ticksInPlay, kBurningLookTick);
    EXPECT_TRUE(s_burning.m_weaponFireIsTheWorlds);
    EXPECT_TRUE(s_burning.m_rewardsAreTheProfiles);
    // The parked car, no player's, exploded at once: a wreck whose wheels and parts lie in the world.
    EXPECT_TRUE(s_burning.m_parkedExploded);
    EXPECT_TRUE(s_burning.m_parkedWrecked);
    EXPECT_EQ(s_burning.m_parkedWheelsLost, 4);
    EXPECT_GE(s_burning.m_piecesAfter, s_burning.m_piecesBefore + 4);
    // The player's car at half damage smokes from its bonnet without fire; the wreck, whose bonnet
    // was blown off, has nothing left to smoke from.
    EXPECT_EQ(s_burning.m_bodyEffectsInUse, 1);
    EXPECT_TRUE(s_burning.m_playerSmokes);
    EXPECT_FALSE(s_burning.m_playerBurns);
    EXPECT_NEAR(s_burning.m_smokeIntensity, 0.5f * 1.010101f, 1e-5f);
    EXPECT_LT(s_burning.m_smokePosition.Subtract(s_burning.m_playerPosition).Length3(), 3.0f);
    EXPECT_GT(s_burning.m_smokePosition.y, s_burning.m_playerPosition.y);
    // The blast showed as one large explosion effect (a vehicle's own blast is of class 2), which
    // burnt out 341 ticks after the tick it started in: seen out on the tick after that.
    EXPECT_EQ(s_burning.m_explosionsTaken, 1);
    EXPECT_EQ(s_burning.m_explosionClass, 2);
    EXPECT_EQ(s_burning.m_explosionOutTick, 1 + 341 + 1) << "ticks in play " << s_burning.m_ticksInPlay;
}
