// The character's links to vehicles: the vehicle it rides and the one it is linked to as occupant,
// the requests to get in and out, and the seated matrix.
#include "characters/Character.h"

#include "characters/CharacterCommon.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

using namespace CharacterCommon;

void Character::OnVehicleEvent(uint32_t key)
{
    const bool aboard = m_body.m_currentVehicle != nullptr || m_body.m_linkedVehicle != nullptr;
    const int32_t seat = m_body.m_seatType;
    if (CharacterManager* manager = Manager())
        manager->RemoveOccupant(m_body.m_linkedVehicle, this);
    if (key == kCurrentVehicleKey)
    {
        m_body.m_currentVehicle = nullptr;
        m_body.m_attachedVehicle = nullptr;
    }
    else if (key == kLinkedVehicleKey && m_body.m_linkedVehicle != nullptr)
        ClearLinkedVehicle(false);
    // Whoever drives through this character (the player's controls) lets go of the going vehicle.
    if (aboard)
    {
        NotifyListeners(2, seat, 0);
        NotifyListeners(5, seat, 0);
    }
    RespawnOnFootHere();
}

// --- Vehicle links --------------------------------------------------------------------------

bool Character::SetCurrentVehicle(VehicleBody* vehicle)
{
    VehicleSystem* const system = VehicleSystem::Get();
    if (vehicle != nullptr)
    {
        // A refused registration leaves the character without the vehicle: it would not be told
        // when the vehicle goes.
        if (system == nullptr || !system->AddVehicleListener(this, vehicle, kCurrentVehicleKey))
            return false;
        m_body.m_currentVehicle = vehicle;
        return true;
    }
    if (m_body.m_currentVehicle != nullptr && system != nullptr)
        system->RemoveVehicleListener(this, m_body.m_currentVehicle, kCurrentVehicleKey);
    ReleaseOccupantReference();
    m_body.m_currentVehicle = nullptr;
    return true;
}

void Character::ReleaseOccupantReference()
{
    // Whoever aimed at this character through the vehicle it leaves now aims at the character.
    if (m_body.m_currentVehicle != nullptr)
        if (ProximityListService* proximity = Proximity())
            proximity->RetargetOnVehicleExit(this, m_body.m_currentVehicle);
}

void Character::ClearCurrentVehicle(bool unregister)
{
    if (m_body.m_currentVehicle == nullptr)
        return;
    if (unregister)
        if (VehicleSystem* system = VehicleSystem::Get())
            system->RemoveVehicleListener(this, m_body.m_currentVehicle, kCurrentVehicleKey);
    ReleaseOccupantReference();
    m_body.m_currentVehicle = nullptr;
}

bool Character::SetLinkedVehicle(VehicleBody* vehicle, int32_t seat)
{
    VehicleSystem* const system = VehicleSystem::Get();
    if (vehicle != nullptr)
    {
        // Already linked to it: the one registration and the occupant entry stand.
        if (vehicle == m_body.m_linkedVehicle)
            return true;
        if (system == nullptr || !system->AddVehicleListener(this, vehicle, kLinkedVehicleKey))
            return false;
        if (CharacterManager* manager = Manager())
            manager->SetVehicleOccupant(vehicle, this, seat);
        m_body.m_linkedVehicle = vehicle;
        return true;
    }
    if (m_body.m_linkedVehicle != nullptr)
    {
        if (CharacterManager* manager = Manager())
            manager->RemoveOccupant(m_body.m_linkedVehicle, this);
        if (system != nullptr)
            system->RemoveVehicleListener(this, m_body.m_linkedVehicle, kLinkedVehicleKey);
    }
    m_body.m_linkedVehicle = nullptr;
    return true;
}

void Character::ClearLinkedVehicle(bool unregister)
{
    if (m_body.m_linkedVehicle == nullptr)
        return;
    if (CharacterManager* manager = Manager())
        manager->RemoveOccupant(m_body.m_linkedVehicle, this);
    if (unregister)
        if (VehicleSystem* system = VehicleSystem::Get())
            system->RemoveVehicleListener(this, m_body.m_linkedVehicle, kLinkedVehicleKey);
    m_body.m_linkedVehicle = nullptr;
}

void Character::LeaveOccupancy()
{
    if (CharacterManager* manager = Manager(); manager != nullptr && m_body.m_linkedVehicle != nullptr)
        manager->RemoveOccupant(m_body.m_linkedVehicle, this);
    VehicleBody* const vehicle = m_body.m_currentVehicle;
    if (vehicle == nullptr)
        return;
    if (vehicle->GetOccupantAtWheel() == this)
        vehicle->SetOccupantAtWheel(nullptr, 0);
    CharacterInterface* passengers[6] = {};
    const int32_t count = vehicle->GetPassengers(passengers, 6);
    for (int32_t i = 0; i < count && i < 6; ++i)
        if (passengers[i] == this)
            vehicle->RemovePassenger(this);
}

VehicleBody* Character::GetCurrentVehicle() const
{
    return m_body.m_currentVehicle;
}

VehicleBody* Character::GetCurrentVehicleAgain() const
{
    return m_body.m_currentVehicle;
}

VehicleBody* Character::GetLinkedVehicle() const
{
    return m_body.m_linkedVehicle;
}

VehicleBody* Character::GetLinkedVehicleAgain() const
{
    return m_body.m_linkedVehicle;
}

void Character::GetAttachedVehicle(const PositionedObject*& out) const
{
    out = m_body.m_attachedVehicle;
}

void Character::GetSelf(CharacterInterface*& out)
{
    out = this;
}

ScratchStack* Character::GetCollisionCache()
{
    return nullptr;
}

bool Character::ProbeGroundStep()
{
    return m_body.m_onFoot.ProbeStep();
}

void Character::RequestVehicleAction(int32_t action, int32_t /*flagA*/, int32_t /*flagB*/)
{
    if (Shared().m_inputLock && m_body.m_vehicleActionRequested)
        return;
    if (m_body.m_onSeatPoint)
    {
        if (m_body.m_vehicleActionsAllowed)
        {
            m_body.m_vehicleActionRequested = true;
            m_body.m_requestedVehicleAction = action;
        }
        return;
    }
    // Getting in or out (linked but not riding) a request may only cut the transition short; a
    // seated rider's own request is not a transition to abort.
    if (m_body.m_linkedVehicle != nullptr && m_body.GetRideMode() == ERideMode_OnFoot &&
        !AbortVehicleTransition(false, action))
        return;
    if (m_body.m_currentVehicle == nullptr || (action != 1 && IsDead()) || !m_body.m_vehicleActionsAllowed)
        return;
    m_body.m_vehicleActionRequested = true;
    m_body.m_requestedVehicleAction = action;
}

void Character::RequestVehicleActionAsPassenger(int32_t action, int32_t flagA, int32_t flagB)
{
    m_body.m_seatType = 1;
    RequestVehicleAction(action, flagA, flagB);
}

void Character::LeaveVehicle()
{
    if (m_body.m_linkedVehicle != nullptr && m_body.m_currentVehicle == nullptr)
        MoveToSeat(m_body.m_linkedVehicle, m_body.m_onFoot.GetSavedSeat(), (m_body.m_seatFlags & 2) != 0);
    if (m_body.m_currentVehicle == nullptr)
        return;
    // A rider getting on or off a motorbike is not in ride mode 2 yet is left by the bike's controller.
    const int32_t rideMode = m_body.GetRideMode();
    const bool bike = rideMode == ERideMode_Bike ||
                      (rideMode != ERideMode_Car &&
                       GetVehicleDynamicsType(m_body.m_currentVehicle) == CharacterBody::kMotorbikeDynamics);
    if (bike)
        m_body.m_bikeRide.FinishLeaving(nullptr);
    else
        m_body.m_carRide.FinishLeaving(nullptr);
}

void Character::SetVehicleActionsAllowed(bool allowed)
{
    m_body.m_vehicleActionsAllowed = allowed;
}

bool Character::GetSeatedMatrix(Matrix44& out, float fraction) const
{
    if (m_body.m_currentVehicle == nullptr)
        return false;
    GetAttachedMatrix(out, fraction);
    return true;
}
