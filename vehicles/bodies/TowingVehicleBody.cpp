/*
 * Ties a HitchCoupling to the wrapped vehicle: contacts are offered to it as they happen, pending
 * couplings are handled after the wrapped vehicle's refresh, and the towed vehicle is let go
 * before the tower is wrecked, blown up, stripped or destroyed.
 */
#include "vehicles/bodies/TowingVehicleBody.h"

#include "vehicles/bodies/VehicleHitchMessages.h"

TowingVehicleBody::~TowingVehicleBody()
{
    // Comes before ReleaseWrapped so that the coupling ends while the tower still has its wrapped
    // vehicle.
    Unhitch();
    ReleaseWrapped();
}

void TowingVehicleBody::RefreshAfterPhysics()
{
    WrappedVehicleBody::RefreshAfterPhysics();
    m_coupling.CouplePending(*this, GetTowerHitchPoint());
}

void TowingVehicleBody::HandleMessage(VehicleMessage& message)
{
    switch (message.m_kind)
    {
    case EVehicleHitchMessage_Release:
        Unhitch();
        return;
    case EVehicleHitchMessage_Coupled:
        SetMessageVehicle(message, m_coupling.GetTowed());
        return;
    default:
        WrappedVehicleBody::HandleMessage(message);
        return;
    }
}

void TowingVehicleBody::Wreck()
{
    Unhitch();
    WrappedVehicleBody::Wreck();
}

void TowingVehicleBody::Explode()
{
    Unhitch();
    WrappedVehicleBody::Explode();
}

bool TowingVehicleBody::ReleaseLooseParts(int32_t mode)
{
    Unhitch();
    return WrappedVehicleBody::ReleaseLooseParts(mode);
}

void TowingVehicleBody::Hitch(VehicleBody* other)
{
    m_coupling.Hitch(*this, GetTowerHitchPoint(), other);
}

void TowingVehicleBody::Unhitch()
{
    m_coupling.Unhitch(*this);
}

void TowingVehicleBody::OnTouch(PhysicsBody* other)
{
    m_coupling.TestContact(*this, GetTowerHitchPoint(), other);
}

int32_t TowingVehicleBody::SetHandlingOverride(int32_t mode)
{
    // Noted beforehand, because GetTowed no longer names the vehicle once the change has dropped
    // it.
    VehicleBody* const before = m_coupling.GetTowed();
    const int32_t answer = WrappedVehicleBody::SetHandlingOverride(mode);
    if (before != nullptr && !IsHitched())
        Hitch(before);
    return answer;
}
