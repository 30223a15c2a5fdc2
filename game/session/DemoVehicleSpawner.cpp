#include "game/session/DemoVehicleSpawner.h"

#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelStates.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/levels/LevelList.h"

namespace
{
/// The player's car faces west along the street the start lies on (the ring road's southern side);
/// the parked car faces north.
constexpr float kPlayerHeading = -1.5707964f;
constexpr float kParkedHeading = 0.0f;

bool ModelHeld(uint16_t model)
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    return cache != nullptr && cache->HasDefinition(model);
}
} // namespace

uint16_t DemoVehicleSpawner::PlayerModel()
{
    return LevelData::Get().GetLevelEra() == LevelList::kEraNow ? LevelStartState::kVehicleNow
                                                                 : LevelStartState::kVehicleThen;
}

Vector4 DemoVehicleSpawner::StartPosition()
{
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

DemoVehicleSpawner::DemoVehicleSpawner()
{
    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        spooler->RequestEntity(EResourceKind_Vehicle, kParkedModel, ERequestMode_Pinned);
        m_requestedParked = true;
    }
}

void DemoVehicleSpawner::Update()
{
    if (VehicleSystem::Get() == nullptr)
        return;
    if (m_playerCar == nullptr && ModelHeld(PlayerModel()))
        m_playerCar = Spawn(PlayerModel(), StartPosition(), kPlayerHeading);
    if (m_parkedCar == nullptr && ModelHeld(kParkedModel))
        m_parkedCar = Spawn(kParkedModel, ParkedPosition(), kParkedHeading);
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

void DemoVehicleSpawner::ReleaseAll()
{
    if (VehicleSystem* const vehicles = VehicleSystem::Get())
    {
        vehicles->Release(m_playerCar);
        vehicles->Release(m_parkedCar);
    }
    m_playerCar = nullptr;
    m_parkedCar = nullptr;
    if (m_requestedParked)
    {
        if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
            spooler->ReleaseEntity(EResourceKind_Vehicle, kParkedModel, ERequestMode_Pinned);
        m_requestedParked = false;
    }
}
