/*
 * Applies one group, flag, physics-state or handling change to a vehicle's physics bodies and
 * dynamics. The functions keep no state: the caller passes in the bodies and the current state,
 * and a successful physics-state change reports true without storing the requested state anywhere
 * here.
 */
#include "vehicles/bodies/VehicleBodyRules.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/HandlingBlock.h"

#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

namespace
{
constexpr int32_t kTopSpeedValue = 160;
constexpr int32_t kGroupWithSeparateParts = 4;
constexpr int32_t kGroupOfSeparateParts = 5;
constexpr uint32_t kMainBodyFlagsCleared = 0x40;
constexpr uint32_t kPartBodyFlagsCleared = 0x42;
} // namespace

float VehicleTopSpeed(const HandlingBlock* handling)
{
    return handling != nullptr ? handling->GetFloat(kTopSpeedValue) * VehicleBody::kMphToMetresPerSecond : 0.0f;
}

int32_t VehiclePartBodyGroup(int32_t group)
{
    return group == kGroupWithSeparateParts ? kGroupOfSeparateParts : group;
}

void SetVehicleCollisionGroup(PhysicsBody* main, std::span<PhysicsBody* const> parts, int32_t group)
{
    if (main != nullptr)
        main->SetCollisionGroup(group);
    for (PhysicsBody* part : parts)
    {
        if (part != nullptr)
            part->SetCollisionGroup(VehiclePartBodyGroup(group));
    }
}

void SetVehicleBodyFlags(PhysicsBody* main, std::span<PhysicsBody* const> parts, uint32_t flags)
{
    if (main != nullptr)
        main->SetFlags(flags & ~kMainBodyFlagsCleared);
    // Flags 0x43 leave 0x03 on the main body but 0x01 on a part, since parts also lose bit 0x02.
    for (PhysicsBody* part : parts)
    {
        if (part != nullptr)
            part->SetFlags(flags & ~kPartBodyFlagsCleared);
    }
}

bool ChangeVehiclePhysicsState(VehicleDynamics& dynamics, int32_t current, int32_t requested)
{
    bool accepted = false;
    switch (requested)
    {
    case VehicleBody::EPhysicsState_Simulated:
        accepted = dynamics.Unfreeze();
        break;
    // Frozen and held are the same to the dynamics; they differ only in what is put on the body
    // further down.
    case VehicleBody::EPhysicsState_Frozen:
    case VehicleBody::EPhysicsState_Held:
        accepted = dynamics.Freeze();
        break;
    case VehicleBody::EPhysicsState_Kinematic:
        accepted = dynamics.MakeKinematic();
        break;
    default:
        return false;
    }
    // Nothing on the body may change before the dynamics have accepted, so a refusal leaves owner
    // kind and gravity as they were.
    if (!accepted)
        return false;
    PhysicsBody* body = dynamics.GetPhysicsBody();
    if (body == nullptr)
        return true;
    if (requested == VehicleBody::EPhysicsState_Held)
    {
        // VehicleContactFilter reads owner kind 2 as static-only and drops contacts between this
        // body and dynamic ones.
        body->SetOwnerKind(kVehicleOwnerKindHeld);
        body->SetGravity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    }
    else if (current == VehicleBody::EPhysicsState_Held)
    {
        // Undoes both held settings; without a current world only the owner kind is restored and
        // gravity stays as it is.
        body->SetOwnerKind(kVehicleOwnerKindRunning);
        if (const PhysicsWorld* world = PhysicsWorld::GetCurrent())
            body->SetGravity(world->m_gravity);
    }
    return true;
}

int32_t SelectVehicleHandling(VehicleDynamics* dynamics, int32_t mode)
{
    if (dynamics == nullptr)
        return 0;
    const int32_t state = dynamics->GetPhysicsState();
    // A non-zero answer tells the caller that the mode was not passed on.
    if (state == VehicleDynamics::EPhysicsState_Kinematic || state == VehicleDynamics::EPhysicsState_Frozen)
        return state;
    dynamics->SetHandlingOverride(mode);
    return 0;
}
