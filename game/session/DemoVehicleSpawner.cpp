/*
 * Spawns the demo's vehicles round the level's start and gives them back. The constructor pins the
 * fixed models in the spooler, and Update spawns each vehicle once its model is held. The player's
 * car, parked car, bike and tank are kept in pointers and watched through the vehicle system, so
 * one removed from outside is forgotten and not replaced. The row of parked cars is handed to the
 * traffic population instead and refilled by looking for an agent at each place. ReleaseAll gives
 * back the vehicles before their pinned models and leaves the row to the traffic.
 */
#include "game/session/DemoVehicleSpawner.h"

#include "ai/population/traffic/TrafficPopulation.h"
#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelStates.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/Spooling/CityStreamer.h"
#include "world/levels/LevelList.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/GroundBsp.h"

#include <cmath>

namespace
{
/// The player's car faces west along the street the start lies on (the ring road's southern side);
/// the parked car faces north.
constexpr float kPlayerHeading = -1.5707964f;
constexpr float kParkedHeading = 0.0f;
/// The head and tail lamps.
constexpr int32_t kNightLamps[] = {50, 51, 78, 79};

bool ModelHeld(uint16_t model)
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    return cache != nullptr && cache->HasDefinition(model);
}
} // namespace

uint16_t DemoVehicleSpawner::PlayerModel()
{
    // The vehicle the level start asked for: the developer menu's choice or the era's car.
    return LevelStartState::StartingVehicle(LevelData::Get().GetLevelEra() == LevelList::kEraNow);
}

Vector4 DemoVehicleSpawner::StartPosition()
{
    // Stays the origin when there is no level list; the other places are offsets from this one.
    Vector4 start{0.0f, 0.0f, 0.0f, 1.0f};
    if (const LevelList* levels = GetService<LevelList>(EService_LevelList))
        levels->GetStartPosition(start);
    return start;
}

Vector4 DemoVehicleSpawner::ParkedPosition()
{
    const Vector4 start = StartPosition();
    return Vector4{start.x + kParkedOffsetX, start.y, start.z + kParkedOffsetZ, 1.0f};
}

Vector4 DemoVehicleSpawner::BikePosition()
{
    const Vector4 start = StartPosition();
    return Vector4{start.x + kBikeOffsetX, start.y, start.z + kBikeOffsetZ, 1.0f};
}

Vector4 DemoVehicleSpawner::RowPosition(size_t n)
{
    const Vector4 start = StartPosition();
    // The distances run west, towards smaller x; an n out of range falls back to the first place
    // rather than reading past the table.
    return Vector4{start.x - kRowDistances[n < kRowCount ? n : 0], start.y, start.z + kRowOffsetZ, 1.0f};
}

Vector4 DemoVehicleSpawner::TankPosition()
{
    const Vector4 start = StartPosition();
    return Vector4{start.x + kTankOffsetX, start.y, start.z + kTankOffsetZ, 1.0f};
}

DemoVehicleSpawner::DemoVehicleSpawner()
{
    // The player's model is not asked for here; Update only waits for it. The flags record which
    // pins were taken, so that ReleaseAll drops no others.
    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        spooler->RequestEntity(EResourceKind_Vehicle, kParkedModel, ERequestMode_Pinned);
        m_requestedParked = true;
        spooler->RequestEntity(EResourceKind_Vehicle, kBikeModel, ERequestMode_Pinned);
        m_requestedBike = true;
        spooler->RequestEntity(EResourceKind_Vehicle, kTankModel, ERequestMode_Pinned);
        m_requestedTank = true;
        for (const uint16_t model : kTrafficModels)
            spooler->RequestEntity(EResourceKind_Vehicle, model, ERequestMode_Pinned);
        m_requestedTraffic = true;
    }
    m_truckPair.RequestModels();
}

void DemoVehicleSpawner::Update()
{
    if (VehicleSystem::Get() == nullptr)
        return;
    // Three conditions guard the spawn: not out already, not removed from outside earlier, and
    // model loaded. A failed spawn leaves the pointer null and is tried again on the next step.
    if (m_playerCar == nullptr && !IsGone(EHeld_PlayerCar) && ModelHeld(PlayerModel()))
    {
        m_playerCar = Watch(Spawn(PlayerModel(), StartPosition(), kPlayerHeading), EHeld_PlayerCar);
        // Nobody sits at the wheel yet to switch the lamps on: at night the demo does.
        if (m_playerCar != nullptr && VehicleDrawServices::Get().m_mood->IsNightTime())
        {
            for (const int32_t lamp : kNightLamps)
                m_playerCar->SetLightsById(lamp, true, false);
        }
    }
    if (m_parkedCar == nullptr && !IsGone(EHeld_ParkedCar) && ModelHeld(kParkedModel))
        m_parkedCar = Watch(Spawn(kParkedModel, ParkedPosition(), kParkedHeading), EHeld_ParkedCar);
    if (m_bike == nullptr && !IsGone(EHeld_Bike) && ModelHeld(kBikeModel))
        m_bike = Watch(Spawn(kBikeModel, BikePosition(), kParkedHeading), EHeld_Bike);
    OfferForEntry();
    if (m_tank == nullptr && !IsGone(EHeld_Tank) && ModelHeld(kTankModel))
        m_tank = Watch(SpawnTank(), EHeld_Tank);
    // The row uses the parked car's model, so it waits for the same definition.
    if (ModelHeld(kParkedModel))
        PlaceRow();
    m_truckPair.Update(StartPosition());
}

VehicleBody* DemoVehicleSpawner::SpawnTank()
{
    // Raised just for this one spawn and lowered straight after, so that the permission does not
    // carry over to other spawns.
    AllowTankBody = 1;
    VehicleBody* const tank = Spawn(kTankModel, TankPosition(), kParkedHeading);
    AllowTankBody = 0;
    return tank;
}

// Fills the empty places of the row that lie near enough to the viewer. It keeps no pointers:
// FindRowAgent tells whether a place is taken, so one whose car the traffic has dropped is filled
// again once it is in reach.
void DemoVehicleSpawner::PlaceRow()
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    const VehicleDefinition* const definition = cache != nullptr ? cache->GetDefinition(kParkedModel) : nullptr;
    if (definition == nullptr)
        return;
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    if (traffic == nullptr || streamer == nullptr || streamer->GetMainViewer() == nullptr ||
        !traffic->IsCategoryEnabled(TrafficPopulation::kParkedCategory))
        return;
    const Vector4 viewer = streamer->GetMainViewerPosition();
    // A place is filled while the traffic would keep a car there: within its removal radius less
    // the car's own margin of interest.
    const float reach = traffic->GetRemovalRadius() - 1.3f * definition->GetBoundingRadius();
    // At a heading of -pi/2 forward comes out as (-1, 0, 0), west, and side as (0, 0, 1).
    const Vector4 forward{std::sin(kPlayerHeading), 0.0f, std::cos(kPlayerHeading), 0.0f};
    const Vector4 side{std::cos(kPlayerHeading), 0.0f, -std::sin(kPlayerHeading), 0.0f};
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    for (size_t n = 0; n < kRowCount; ++n)
    {
        Vector4 place = RowPosition(n);
        const float dx = place.x - viewer.x;
        const float dz = place.z - viewer.z;
        // Squared distances are compared: with a reach of 100 m, a place 60 m off in x and 80 m in
        // z is exactly on the limit and is skipped.
        if (dx * dx + dz * dz >= reach * reach || FindRowAgent(n) != nullptr)
            continue;
        if (GroundBsp* ground = GroundBsp::GetMade())
        {
            // Probing from 2 m up finds ground that lies a little above the start's height; where
            // none is found the start's height stays.
            const float below = ground->GetHeightBelow(Vector4{place.x, place.y + 2.0f, place.z, 1.0f});
            if (below != GroundBsp::kNoGround)
                place.y = below;
        }
        place.y += definition->GetRestHeight(true);
        traffic->CreateVirtualParkedAgent(TrafficPopulation::kParkedCategory, definition, place, side, up, forward,
                                          uint32_t(n + 1), 0);
    }
}

const TrafficAgent* DemoVehicleSpawner::FindRowAgent(size_t n)
{
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    if (traffic == nullptr || n >= kRowCount)
        return nullptr;
    constexpr float kPlaceRadius = 1.0f;
    constexpr float kPlaceHalfHeight = 5.0f;
    // RowPosition has the start's height while the car was put on the ground, so the cylinder
    // reaches 5 m up and down. Sideways it is 1 m, passed squared; an agent farther off leaves the
    // place counted as empty.
    const Vector4 place = RowPosition(n);
    TrafficAgent* found = nullptr;
    const uint32_t count = traffic->FindAgentsInCylinder(&found, 1, place.x, place.y, place.z,
                                                         kPlaceRadius * kPlaceRadius, kPlaceHalfHeight);
    return count > 0 ? found : nullptr;
}

VehicleBody* DemoVehicleSpawner::Spawn(uint16_t model, const Vector4& position, float heading)
{
    uint32_t used = model;
    VehicleBody* const body = VehicleSystem::Get()->SpawnVehicle(used, position, heading, true, true, false);
    if (body != nullptr && used != model)
    {
        // Another loaded model stood in: not the demo's car, so it waits for its own.
        VehicleBody* wrong = body;
        VehicleSystem::Get()->Release(wrong);
        return nullptr;
    }
    return body;
}

// Leaves out the tank and the truck pair. It runs on each step because the vehicles and the
// provider can turn up on different ones.
void DemoVehicleSpawner::OfferForEntry()
{
    auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
    if (offered == nullptr)
        return;
    // The player's car, the parked car and the bike, owned by the spawner; each is added once.
    for (VehicleBody* const vehicle : {m_playerCar, m_parkedCar, m_bike})
        if (vehicle != nullptr && offered->FindOwner(vehicle) == nullptr)
            offered->Add(vehicle, this);
}

// The held value is the key that comes back in OnVehicleRemoved, where Slot turns it into the
// pointer to clear. Null passes straight through, so a failed spawn is stored as not out.
VehicleBody* DemoVehicleSpawner::Watch(VehicleBody* vehicle, EHeld held)
{
    if (vehicle != nullptr)
        VehicleSystem::Get()->AddVehicleListener(this, vehicle, held);
    return vehicle;
}

VehicleBody** DemoVehicleSpawner::Slot(uint32_t held)
{
    switch (held)
    {
    case EHeld_PlayerCar:
        return &m_playerCar;
    case EHeld_ParkedCar:
        return &m_parkedCar;
    case EHeld_Bike:
        return &m_bike;
    case EHeld_Tank:
        return &m_tank;
    default:
        return nullptr;
    }
}

void DemoVehicleSpawner::OnVehicleRemoved(uint32_t key)
{
    VehicleBody** const slot = Slot(key);
    // An unknown key or an empty slot is ignored, so the gone bit is set only for a vehicle this
    // spawner held.
    if (slot == nullptr || *slot == nullptr)
        return;
    // The missions' provider hears of the removal itself and lets the vehicle go.
    *slot = nullptr;
    // Keeps Update from spawning a replacement; a key of 2, for one, sets the bit worth 4.
    m_goneMask |= 1u << key;
}

// The order matters: listening stops before the watched vehicles go, or OnVehicleRemoved could
// mark them gone, and the offers are withdrawn while the pointers still lead to vehicles.
void DemoVehicleSpawner::ReleaseAll()
{
    m_truckPair.ReleaseAll();
    // Giving them back is no news to this spawner.
    if (VehicleSystem* const vehicles = VehicleSystem::Get())
        vehicles->RemoveListenerEverywhere(this);
    // Offered for entry no longer before they go back.
    if (auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
        for (VehicleBody* const vehicle : {m_playerCar, m_parkedCar, m_bike})
            if (vehicle != nullptr)
                offered->Remove(vehicle);
    if (VehicleSystem* const vehicles = VehicleSystem::Get())
    {
        vehicles->Release(m_playerCar);
        vehicles->Release(m_parkedCar);
        vehicles->Release(m_bike);
        vehicles->Release(m_tank);
    }
    // Cleared even when there is no vehicle system, so that a second call finds nothing to give
    // back. The gone bits are left as they are.
    m_playerCar = nullptr;
    m_parkedCar = nullptr;
    m_bike = nullptr;
    m_tank = nullptr;
    // The pins are dropped only after the vehicles that use the models are back. Clearing each
    // flag keeps a repeated call from releasing a pin twice.
    if (m_requestedParked)
    {
        if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
            spooler->ReleaseEntity(EResourceKind_Vehicle, kParkedModel, ERequestMode_Pinned);
        m_requestedParked = false;
    }
    if (m_requestedBike)
    {
        if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
            spooler->ReleaseEntity(EResourceKind_Vehicle, kBikeModel, ERequestMode_Pinned);
        m_requestedBike = false;
    }
    if (m_requestedTraffic)
    {
        if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        {
            for (const uint16_t model : kTrafficModels)
                spooler->ReleaseEntity(EResourceKind_Vehicle, model, ERequestMode_Pinned);
        }
        m_requestedTraffic = false;
    }
    if (m_requestedTank)
    {
        if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
            spooler->ReleaseEntity(EResourceKind_Vehicle, kTankModel, ERequestMode_Pinned);
        m_requestedTank = false;
    }
}
