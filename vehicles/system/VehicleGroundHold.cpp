/*
 * Freezes and releases vehicles by whether ground is loaded below them, with the caller's
 * per-vehicle flag as the only memory between probes.
 */
#include "vehicles/system/VehicleGroundHold.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/HeightGuard.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/dynamics/VehicleGroundSource.h"

namespace
{
/// The player's vehicle runs at these physics levels; it is never held.
bool IsPlayersVehicle(const VehicleBody& body)
{
    const int32_t level = body.GetPhysicsLevel();
    return level == 1 || level == 2;
}
} // namespace

bool VehicleGroundHold::IsGroundLoadedBelow(float x, float y, float z)
{
    if (GetVehicleGroundSource() == nullptr)
        return true;
    const HeightGuard::Heights heights = QueryVehicleGround(Vector4{x, y, z, 1.0f});
    // Either height above the no-surface value counts as ground.
    return heights.m_ground > HeightGuard::Heights::kNoSurface || heights.m_second > HeightGuard::Heights::kNoSurface;
}

void VehicleGroundHold::Probe(VehicleBody& body, bool& held)
{
    const VehicleDynamics* const dynamics = body.GetDynamics();
    if (dynamics == nullptr)
        return;
    const int32_t state = dynamics->GetPhysicsState();
    // Someone else let it go (or made it kinematic) meanwhile: it is no longer this hold's.
    if (held && state != VehicleDynamics::EPhysicsState_Frozen)
        held = false;
    const bool players = IsPlayersVehicle(body);
    // An unheld vehicle that is the player's, kinematic or already frozen leaves here, before the
    // ground query, so the hold never claims another owner's freeze.
    if (!held && (players || state == VehicleDynamics::EPhysicsState_Kinematic ||
                  state == VehicleDynamics::EPhysicsState_Frozen))
        return;
    const Vector4 at = body.GetPositionValue();
    const bool ground = IsGroundLoadedBelow(at.x, at.y, at.z);
    if (held)
    {
        // A held vehicle that becomes the player's is let go even without ground. If Unfreeze
        // fails, the flag stays set and the next probe tries again.
        if ((players || ground) && body.Unfreeze())
            held = false;
        return;
    }
    // The flag follows the result, so a failed freeze is not recorded as held.
    if (!ground)
        held = body.Freeze();
}
