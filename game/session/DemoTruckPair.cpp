/*
 * Stands a truck and its trailer in line, ready to be coupled by a reverse. RequestModels pins
 * both models in the spooler, Update spawns what is missing once both definitions are held, and
 * ReleaseAll gives back the vehicles and then the pins. The trailer's place is worked out from the
 * hitch positions in both definitions, which is why neither vehicle is spawned before both are
 * loaded.
 */
#include "game/session/DemoTruckPair.h"

#include "core/registry/ServiceTable.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/Spooling/SpoolableResourceManager.h"

namespace
{
/// Both face south, towards the road, with the trailer on the pavement behind the truck: the
/// reverse that couples them stays on level ground.
constexpr float kTruckHeading = 3.14159265f;

const VehicleDefinition* HeldDefinition(uint16_t model)
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    return cache != nullptr && cache->HasDefinition(model) ? cache->GetDefinition(model) : nullptr;
}

float HitchZ(const VehicleDefinition* definition)
{
    return definition != nullptr ? definition->GetHitchLocator().m_position.z : 0.0f;
}

VehicleBody* SpawnModel(uint16_t model, const Vector4& position)
{
    uint32_t used = model;
    VehicleBody* const body = VehicleSystem::Get()->SpawnVehicle(used, position, kTruckHeading, true, true, false);
    // SpawnVehicle may write another model into used; such a body is given back, and the null
    // result makes Update try again on the next step.
    if (body != nullptr && used != model)
    {
        VehicleBody* wrong = body;
        VehicleSystem::Get()->Release(wrong);
        return nullptr;
    }
    return body;
}
} // namespace

Vector4 DemoTruckPair::TruckPosition(const Vector4& start)
{
    return Vector4{start.x + kTruckOffsetX, start.y, start.z + kTruckOffsetZ, 1.0f};
}

Vector4 DemoTruckPair::TrailerPosition(const Vector4& start)
{
    const Vector4 truck = TruckPosition(start);
    // Facing south turns the models' z round, so a truck hitch at z = -3 lies 3 m north of the
    // truck. With a trailer hitch at z = 4 the distance is 3 + 4 + 1.5 = 8.5 m, which leaves the
    // hitch points 1.5 m apart.
    const float behind = -HitchZ(HeldDefinition(kTruckModel)) + HitchZ(HeldDefinition(kTrailerModel)) + kHitchGap;
    return Vector4{truck.x, truck.y, truck.z + behind, 1.0f};
}

void DemoTruckPair::RequestModels()
{
    if (m_requested)
        return;
    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        spooler->RequestEntity(EResourceKind_Vehicle, kTruckModel, ERequestMode_Pinned);
        spooler->RequestEntity(EResourceKind_Vehicle, kTrailerModel, ERequestMode_Pinned);
        // Set only when the spooler was there, so ReleaseAll drops just the pins that were taken
        // and a later call can still ask.
        m_requested = true;
    }
}

void DemoTruckPair::Update(const Vector4& start)
{
    if (VehicleSystem::Get() == nullptr)
        return;
    // The trailer's place follows from both models: both are held before either stands.
    if (HeldDefinition(kTruckModel) == nullptr || HeldDefinition(kTrailerModel) == nullptr)
        return;
    if (m_truck == nullptr)
        m_truck = SpawnModel(kTruckModel, TruckPosition(start));
    if (m_trailer == nullptr)
        m_trailer = SpawnModel(kTrailerModel, TrailerPosition(start));
}

void DemoTruckPair::ReleaseAll()
{
    if (VehicleSystem* const vehicles = VehicleSystem::Get())
    {
        // The trailer first: it has its truck let go before it goes.
        vehicles->Release(m_trailer);
        vehicles->Release(m_truck);
    }
    m_truck = nullptr;
    m_trailer = nullptr;
    if (m_requested)
    {
        if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        {
            spooler->ReleaseEntity(EResourceKind_Vehicle, kTruckModel, ERequestMode_Pinned);
            spooler->ReleaseEntity(EResourceKind_Vehicle, kTrailerModel, ERequestMode_Pinned);
        }
        m_requested = false;
    }
}
