// The queries a character answers by the controller of its ride mode: on foot the on-foot
// controller, in a car the car ride controller, on a motorbike the bike ride controller.
#include "characters/Character.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"

#include <initializer_list>

namespace
{
constexpr int32_t kHolsterAnimation = 88;
constexpr int32_t kHolsterHeavyAnimation = 94;
constexpr int32_t kFiringOverlayChannel = 2;
constexpr int32_t kDriverSeatPosition = 1;

bool InModes(int32_t mode, std::initializer_list<int32_t> modes)
{
    for (const int32_t m : modes)
    {
        if (m == mode)
            return true;
    }
    return false;
}

// Covers both ways of aiming in a car, with and without a target; IsAiming and IsWeaponRaised each
// answer for just one of them.
bool IsCarAimSubMode(int32_t subMode)
{
    return subMode == ECarRideSubMode_AimFree || subMode == ECarRideSubMode_AimAtTarget;
}
} // namespace

// Only the on-foot controller can allow the interruption; in either vehicle mode the answer is
// false.
bool Character::CanAbortVehicleTransition() const
{
    return m_body.GetRideMode() == ERideMode_OnFoot ? m_body.m_onFoot.MayInterrupt() : false;
}

// Aiming means at a target in a vehicle: the car has a sub mode for it, and the bike also needs
// the aim reference to be set. On foot the aiming body mode is enough, target or not.
bool Character::IsAiming() const
{
    const CharacterBody& b = m_body;
    switch (b.GetRideMode())
    {
    case ERideMode_Car:
        return b.m_carRide.GetSubMode() == ECarRideSubMode_AimAtTarget;
    case ERideMode_Bike:
        return b.m_bikeRide.IsAiming() && b.m_aimReference != nullptr && b.m_aimReference->IsSet();
    default:
        return InModes(b.m_onFoot.GetFullBodyMode(), {EFullBodyMode_AimStand, EFullBodyMode_AimMove});
    }
}

// In a car this is true only for free aim, so it and IsAiming are never true together there. On a
// bike it holds whenever IsAiming does, and on foot merely holding a weapon counts.
bool Character::IsWeaponRaised() const
{
    const CharacterBody& b = m_body;
    switch (b.GetRideMode())
    {
    case ERideMode_Car:
        return b.m_carRide.GetSubMode() == ECarRideSubMode_AimFree;
    case ERideMode_Bike:
        return b.m_bikeRide.IsAiming();
    default:
        return HasHeldWeapon();
    }
}

bool Character::IsFiring() const
{
    const CharacterBody& b = m_body;
    switch (b.GetRideMode())
    {
    case ERideMode_Car:
        // The aim sub mode alone is not enough; the first overlay channel must be showing the
        // firing clip as well.
        return IsCarAimSubMode(b.m_carRide.GetSubMode()) && b.m_carRide.GetOverlayChannel(0) == kFiringOverlayChannel;
    case ERideMode_Bike:
        return b.m_bikeRide.IsInRecoil();
    default:
        return b.m_onFoot.GetRecoilCountdown() > 0;
    }
}

bool Character::CanUseWeapon() const
{
    // A change in progress counts as able, even if nothing is held yet.
    if (IsChangingWeapon())
        return true;
    return m_body.GetRideMode() == ERideMode_Car ? m_body.m_carRide.IsWeaponActionClip(false) : HasHeldWeapon();
}

bool Character::IsChangingWeapon() const
{
    const CharacterBody& b = m_body;
    switch (b.GetRideMode())
    {
    case ERideMode_Car:
        return b.m_carRide.GetWeaponToEquip() != nullptr;
    case ERideMode_Bike:
        return false;
    default:
    {
        const Weapon* const pending = b.m_pendingWeapon;
        // A real weapon must be pending and the overlay countdown still running; once the
        // countdown reaches 0 the change no longer counts.
        return pending != nullptr && !pending->IsNone() && b.m_onFoot.GetOverlayCountdown() > 0;
    }
    }
}

bool Character::IsReloading() const
{
    const CharacterBody& b = m_body;
    switch (b.GetRideMode())
    {
    case ERideMode_Car:
    {
        if (!HasHeldWeapon())
            return false;
        const int32_t subMode = b.m_carRide.GetSubMode();
        // The seats without a reload clip of their own reload by switching to the held weapon.
        const bool bySwitch = subMode == ECarRideSubMode_SwitchingWeapon && b.m_carRide.IsReloadOnly() &&
                              b.m_carRide.GetWeaponToEquip() == &b.m_heldWeapon;
        return subMode == ECarRideSubMode_Reloading || bySwitch;
    }
    case ERideMode_Bike:
        return false;
    default:
        return b.m_onFoot.GetReloadCountdown() > 0;
    }
}

// Narrower than IsReloading: the weapon to equip must be the held one in every seat. In the
// driver's seat only the reload-only mark counts, while the other seats also accept the reloading
// sub mode.
bool Character::IsReloadingInSeat() const
{
    const CharacterBody& b = m_body;
    if (b.GetRideMode() != ERideMode_Car || !HasHeldWeapon() || b.m_carRide.GetWeaponToEquip() != &b.m_heldWeapon)
        return false;
    if (b.m_seatPosition == kDriverSeatPosition)
        return b.m_carRide.IsReloadOnly();
    return b.m_carRide.IsReloadOnly() || b.m_carRide.GetSubMode() == ECarRideSubMode_Reloading;
}

// Reads the on-foot controller's body mode without asking for the ride mode. Being down lasts
// through the recovery, not only while the character lies there.
bool Character::IsTakenDown() const
{
    return InModes(m_body.m_onFoot.GetFullBodyMode(),
                   {EFullBodyMode_TakenDown, EFullBodyMode_KnockedOut, EFullBodyMode_Recover});
}

bool Character::IsPuttingAwayWeapon() const
{
    const CharacterBody& b = m_body;
    switch (b.GetRideMode())
    {
    case ERideMode_Car:
        return b.m_carRide.GetMode() == ECarRideMode_PuttingAwayWeapon;
    case ERideMode_Bike:
        return false;
    default:
    {
        // On foot no mode records the holstering, so it is told from the animation on the overlay
        // layer.
        const int32_t layer1 = b.m_clipHandles[OnFootAnimController::kOverlayHandle].m_animation;
        return layer1 == kHolsterAnimation || layer1 == kHolsterHeavyAnimation;
    }
    }
}

bool Character::IsTakingDown() const
{
    return m_body.GetRideMode() == ERideMode_OnFoot && m_body.m_onFoot.GetFullBodyMode() == EFullBodyMode_Takedown;
}

namespace
{
/// Busy by the controller of the ride mode (and always below the death height); on foot a held
/// weapon counts only when asked to.
bool BusyInRide(const CharacterBody& b, bool heldWeaponCounts)
{
    // Tested before the ride mode, so a character that has fallen below this height is busy on
    // foot and in vehicles alike.
    if (b.m_worldMatrix.m_rows[3].y < Character::kDeathHeight)
        return true;
    switch (b.GetRideMode())
    {
    case ERideMode_Car:
        return b.m_carRide.IsBusy();
    case ERideMode_Bike:
        return b.m_bikeRide.IsBusy();
    default:
        // The flag matters only here; in a car or on a bike IsBusy and IsInLockedState give the
        // same answer.
        return heldWeaponCounts ? b.m_onFoot.IsBusy() : b.m_onFoot.IsBusyInAnimation();
    }
}
} // namespace

bool Character::IsBusy() const
{
    return BusyInRide(m_body, true);
}

bool Character::IsInLockedState() const
{
    return BusyInRide(m_body, false);
}

// The result is null unless the character is on foot. The vehicle underfoot comes first; the
// attached one is used only when the ground is no vehicle and the character is on a seat point.
void Character::GetSupportVehicle(const PositionedObject*& out) const
{
    const CharacterBody& b = m_body;
    out = nullptr;
    if (b.GetRideMode() != ERideMode_OnFoot)
        return;
    // The cast is unchecked, so the ground object must really be a physics body.
    const VehicleBody* const ground = VehicleOfPhysicsBody(static_cast<const PhysicsBody*>(b.m_groundObject));
    if (ground != nullptr)
        out = ground;
    else if (b.m_onSeatPoint)
        out = b.m_attachedVehicle;
}

bool Character::IsLowPose() const
{
    return m_body.GetRideMode() == ERideMode_OnFoot && m_body.m_onFoot.IsLowToTheGround();
}

bool Character::HasTakedownVictim() const
{
    // Tested first so that the search for a victim runs only on foot.
    if (m_body.GetRideMode() != ERideMode_OnFoot)
        return false;
    // Only looks: the search without performing changes nothing.
    return const_cast<OnFootAnimController&>(m_body.m_onFoot).MayStartTakedown();
}
