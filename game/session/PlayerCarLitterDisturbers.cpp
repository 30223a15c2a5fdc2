/*
 * Offers the litter a single disturber, the player's car, with its position and velocity read anew
 * on each Gather; Connect and Disconnect set and clear this object as the litter's source.
 */
#include "game/session/PlayerCarLitterDisturbers.h"

#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicles.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

namespace
{
Litter* FindLitter()
{
    return GetService<Litter>(EWorldService_Litter);
}
} // namespace

uint32_t PlayerCarLitterDisturbers::Gather(LitterDisturber* out, uint32_t capacity)
{
    VehicleBody* const car = DemoVehicles::FindPlayerCar();
    VehicleDynamics* const dynamics = car != nullptr ? car->GetDynamics() : nullptr;
    // The capacity test protects the write to out[0].
    if (dynamics == nullptr || capacity == 0)
        return 0;
    dynamics->GetPosition(out[0].m_position);
    dynamics->GetVelocity(out[0].m_velocity);
    out[0].m_position.w = 1.0f;
    out[0].m_velocity.w = 0.0f;
    return 1;
}

void PlayerCarLitterDisturbers::Connect()
{
    if (Litter* litter = FindLitter())
    {
        litter->SetDisturberSource(this);
        m_connected = true;
    }
}

void PlayerCarLitterDisturbers::Disconnect()
{
    // Without this test, an object that never connected would clear a source set by another.
    if (!m_connected)
        return;
    if (Litter* litter = FindLitter())
        litter->SetDisturberSource(nullptr);
    m_connected = false;
}
