// The player's commands in or at a vehicle: getting out, shooting from the seat with a lock-on,
// weapon changes, the drive-by holster and the road rumble.
#include "control/input/Rumble.h"
#include "control/player/PlayerCommandSupport.h"
#include "control/player/PlayerController.h"
#include "core/input/InputActions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "effects/marks/TargetMarkers.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>

using namespace PlayerCommandSupport;

namespace
{
constexpr float kKilometresPerHour = 3.6f;
// Inaccuracy per km/h: at a speed of 10 the share is 10 * 3.6 * 0.02 = 0.72, and from 50 km/h
// speed alone fills the whole range.
constexpr float kSpeedInaccuracy = 0.02f;
// The two pitch weights add up to 1, so the smoothed pitch stays within the range of its input.
constexpr float kPitchKeep = 0.95f;
constexpr float kPitchInput = 0.05f;
/// The aim timeout a weapon drawn by the lock-on waits at.
constexpr float kDrawnByLockOn = 0.4f;
// The drive-by timer's end value. It also serves as a marker that UpdateDriveBy tests with ==, so
// the timer must be set to exactly this constant.
constexpr float kDriveByHolster = 5.05f;
/// A look without a time limit.
constexpr float kLookForever = 3.4028235e38f;
/// The lock-event marker's value in a step a lock event happened.
constexpr float kLockEvent = -1.7014117e38f;
// Counted in calls of ChangeWeaponInSeat, not in seconds.
constexpr int32_t kSeatSwapTicks = 120;
/// The weapon type a seat never cycles to or holds.
constexpr int32_t kNotInVehicles = 14;
constexpr float kRumbleSpeed = 0.02f;

bool IsEmptyAndReloadable(const Weapon& weapon)
{
    return weapon.GetRoundsInClip() == 0 && weapon.CanReload();
}

// A magnitude without direction, so reversing or sliding counts as much as driving forwards.
float VehicleSpeed(const VehicleBody& vehicle)
{
    Vector4 velocity;
    vehicle.GetVelocity(velocity);
    return velocity.Length3();
}

/// The vehicle may be left at once whatever its speed: it is wrecked or sinking.
bool MayLeaveAtOnce(VehicleBody& vehicle)
{
    // Without dynamics only the wrecked state counts.
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    return vehicle.IsWrecked() || (dynamics != nullptr && dynamics->IsSunk());
}
} // namespace

// Runs one step in the seat. The order matters: the target state and inaccuracy are settled first,
// the commands then use them, the lock commands leave a marker that AfterLockEvent consumes, and
// the aim flags are derived last from whatever target state the commands left.
void PlayerController::RunInVehicle()
{
    CharacterInterface& character = *m_character;
    // 1-3.
    const Weapon* const held = character.GetHeldWeapon();
    // Copied before any command runs, because the commands below may change the weapon in hand.
    // With no weapon all three are 0, and so is the spread passed to ShootFromSeat.
    const float spreadMin = held != nullptr ? held->GetDefinition().m_spreadMin : 0.0f;
    const float spreadMax = held != nullptr ? held->GetDefinition().m_spreadMax : 0.0f;
    const float spread = held != nullptr ? held->GetSpread() : 0.0f;
    TargetMarkers* const markers = LockOnMarkers();
    if (character.IsDead())
    {
        if (IsAimReferenceSet())
            character.ReleaseAim(true);
        m_targetHeld = 0;
    }
    else
    {
        m_targetHeld = IsAimReferenceSet() ? 1 : 0;
    }
    m_weaponReady = m_targetHeld;
    if (m_targetHeld == 0 && markers != nullptr)
        markers->FadeOutAll();
    // 0 is steady and 1 is the worst. At a speed of 5 the driving part is 5 * 3.6 * 0.02 = 0.36,
    // the weapon's share is added, and the clamp keeps the sum usable as an alpha and a blend
    // weight.
    const float b =
        std::clamp(character.GetSpeed() * kKilometresPerHour * kSpeedInaccuracy + SpreadShare(held), 0.0f, 1.0f);
    m_seatInaccuracy = b;
    if (m_targetHeld != 0 && markers != nullptr)
    {
        TargetRef* aim = nullptr;
        character.GetAimReference(aim);
        // The primary marker fades as accuracy drops: an inaccuracy of 0.36 leaves an alpha of
        // 0.64.
        markers->SetPrimaryAlpha(1.0f - b);
        markers->SetSecondaryAlpha(1.0f - LockProgress(aim));
    }
    // 4-15.
    if (!character.IsDead())
    {
        // Stands outside the weapons check, so the player can get out even while weapons are not
        // allowed.
        LeaveVehicleOnRequest();
        if (character.GetWeaponsAllowed())
        {
            const float t = GetCharacterHandle(EInputAction_Character_AimUpDown).GetValue();
            const float pitch = PlayerProfileAccess::Get().IsLookInverted() ? t : -t;
            const float limit = character.GetTurnLimit();
            // The angle is turned into a share of the limit; a limit of 0 would divide by zero and
            // counts as no previous turn.
            const float previous = limit != 0.0f ? character.GetPreviousTurnAngle() / limit : 0.0f;
            // Smooths the input: a previous share of 0.5 with full input gives 0.5 * 0.95 + 1 *
            // 0.05 = 0.525.
            character.SetTurn(previous * kPitchKeep + pitch * kPitchInput);
            // Blends from the least to the greatest spread by the inaccuracy and passes the
            // difference from the present spread. With limits 1 and 3, inaccuracy 0.5 and spread
            // 1.5 that is 2 - 1.5 = 0.5.
            ShootFromSeat(((1.0f - b) * spreadMin + b * spreadMax) - spread);
            LockOnFromSeat();
            FlickFromSeat();
            ChangeWeaponInSeat();
            if (GetVehicleHandle(EInputAction_Vehicle_Holster).IsPressed())
                character.RequestHolster();
            // Fetched again, since shooting, locking on or swapping may have drawn another weapon.
            const Weapon* const inHand = character.GetHeldWeapon();
            // An empty clip asks for the reload without a button, and asks again each step until
            // it is filled or cannot be reloaded.
            if (GetVehicleHandle(EInputAction_Vehicle_Reload).IsPressed() ||
                (inHand != nullptr && IsEmptyAndReloadable(*inHand)))
            {
                character.RequestReload();
                m_driveByState = 0;
                m_driveByTimer = 0.0f;
            }
            // Second half of a lock-on begun with empty hands: LockOnFromSeat stored this very
            // constant, so the exact comparison holds, and the target is sought only once the
            // drawn weapon can be used. Clearing the timeout below keeps it from running twice.
            if (m_aimTimeout == kDrawnByLockOn && character.CanUseWeapon())
            {
                if (character.AcquireAutoAimTarget() && markers != nullptr)
                {
                    TargetRef* aim = nullptr;
                    character.GetAimReference(aim);
                    markers->FadeOutAll();
                    markers->AddMarker(aim);
                }
                character.RequestAim();
                m_driveByTimer = 0.0f;
                m_aimTimeout = 0.0f;
                m_driveByState = 0;
                m_lockEventMarker = kLockEvent;
            }
            // Must follow every step that can set the lock-event marker, so that the look changes
            // in the same step as the target.
            AfterLockEvent();
            UpdateDriveBy();
        }
    }
    // 16-18.
    m_aiming = 0;
    m_freeAim = 0;
    m_weaponReady = 0;
    if (m_inventory.GetCurrent() != nullptr && character.HasHeldWeapon())
    {
        m_aiming = m_targetHeld;
        m_freeAim = m_targetHeld != 0 ? 0 : 1;
        m_weaponReady = m_targetHeld != 0 ? 0 : 1;
    }
    // Latched after the step's last read of these handles, so the commands above all see the same
    // button state.
    for (InputActionHandle& handle : m_vehicleHandles)
        handle.Latch();
    PlayRoadRumble();
}

// Below the lower speed, above the upper one, or in a wrecked or sunk vehicle the character leaves
// at once. In between, both limits included, the exit is marked pending and the vehicle is stopped
// first.
void PlayerController::LeaveVehicleOnRequest()
{
    CharacterInterface& character = *m_character;
    VehicleBody* const vehicle = character.GetCurrentVehicle();
    if (!GetVehicleHandle(EInputAction_Vehicle_GetOut).IsPressed() || vehicle == nullptr)
        return;
    const float speed = VehicleSpeed(*vehicle);
    if (speed < character.GetSpeedConstantA() || speed > character.GetSpeedConstantC() || MayLeaveAtOnce(*vehicle))
    {
        character.RequestVehicleAction(0, 0, 0);
        return;
    }
    m_exitPending = 1;
    StopAndExit();
}

// A rapid-fire weapon fires each step the button is held, others once per press. A shot is
// requested only if the weapon in hand is of the type selected in the inventory; otherwise the
// step goes into drawing the selected one.
void PlayerController::ShootFromSeat(float spreadAmount)
{
    CharacterInterface& character = *m_character;
    InputActionHandle& shoot = GetVehicleHandle(EInputAction_Vehicle_Shoot);
    if (!shoot.IsActive())
        return;
    if (const Weapon* held = character.GetHeldWeapon())
    {
        if (held->IsRapidFire() || shoot.IsPressed())
        {
            SkipWeaponType14(false);
            const Weapon* const current = m_inventory.GetCurrent();
            if (current == nullptr || current->GetWeaponType() != held->GetWeaponType())
            {
                DrawCurrentWeapon();
            }
            else if (held->GetRoundsInClip() == 0 && !held->CanReload())
            {
                m_inventory.SelectBestUsable(false);
                m_inventory.ApplySelection();
                const Weapon* const chosen = m_inventory.GetCurrent();
                // The best usable weapon may be of the type a seat does not hold, so the selection
                // moves on by one.
                if (chosen != nullptr && chosen->GetWeaponType() == kNotInVehicles)
                {
                    m_inventory.Cycle(true);
                    m_inventory.ApplySelection();
                }
                DrawCurrentWeapon();
            }
            else
            {
                character.RequestFireAt(1, 1.0f, spreadAmount);
            }
        }
    }
    else
    {
        SkipWeaponType14(false);
        if (shoot.IsPressed())
            DrawCurrentWeapon();
    }
    // Reached whenever the button is active, even if no shot was requested, so holding it keeps
    // the drive-by holster from running out.
    m_driveByState = 0;
    m_driveByTimer = 0.0f;
}

// With empty hands the button draws a weapon and leaves the drawn-by-lock-on timeout for
// RunInVehicle to finish later. With a weapon in hand a target is sought at once, but only on a
// fresh press, so holding the button does not jump between targets.
void PlayerController::LockOnFromSeat()
{
    CharacterInterface& character = *m_character;
    InputActionHandle& lockOn = GetVehicleHandle(EInputAction_Vehicle_LockOn);
    if (!lockOn.IsActive())
        return;
    if (character.GetHeldWeaponType() == -1)
    {
        SkipWeaponType14(false);
        DrawCurrentWeapon();
        m_aimTimeout = kDrawnByLockOn;
    }
    else if (lockOn.IsPressed())
    {
        // Cancels a lock-on still waiting for a drawn weapon, which would otherwise seek a target
        // again.
        m_aimTimeout = 0.0f;
        if (character.AcquireAutoAimTarget())
        {
            TargetRef* aim = nullptr;
            character.GetAimReference(aim);
            if (TargetMarkers* markers = LockOnMarkers())
            {
                markers->FadeOutAll();
                markers->AddMarker(aim);
            }
            m_sideTargetTimer = 0.0f;
            m_targetHeld = 1;
        }
        else
        {
            m_targetHeld = 0;
        }
        // Set when no target was found too, because AfterLockEvent must then end the look at the
        // old one.
        m_lockEventMarker = kLockEvent;
        character.RequestAim();
    }
    m_driveByState = 0;
    m_driveByTimer = 0.0f;
}

void PlayerController::FlickFromSeat()
{
    // Saved before the new reading replaces it, so the pair holds the stick's values of two
    // successive steps.
    m_previousLookX = m_lookX;
    m_lookX = GetCharacterHandle(EInputAction_Character_Look_LeftRight).GetValue();
    // Side candidates make sense only relative to a held target, so they are emptied without one.
    if (m_targetHeld == 0)
    {
        if (m_rightTarget != nullptr)
            m_rightTarget->Clear();
        if (m_leftTarget != nullptr)
            m_leftTarget->Clear();
    }
    else if (TargetRef* chosen = TakeFlickedCandidate())
    {
        TargetMarkers* const markers = LockOnMarkers();
        if (markers != nullptr)
            markers->FadeOutAll();
        m_character->SetAimReference(chosen);
        // The reference is read back so that the marker follows the character's own one, not the
        // side candidate.
        TargetRef* aim = nullptr;
        m_character->GetAimReference(aim);
        if (markers != nullptr)
            markers->AddMarker(aim);
        m_sideTargetTimer = 0.0f;
        m_character->RequestAim();
        m_driveByTimer = 0.0f;
        m_aimTimeout = 0.0f;
        m_driveByState = 0;
        m_lockEventMarker = kLockEvent;
        m_targetHeld = 1;
    }
    ShowSideTargets();
}

// A swap changes the selection at once, but the draw waits until the countdown ends, so quick
// presses pass over weapons without drawing each. The press's own call already counts one down:
// 120 becomes 119, and the draw comes in the 120th call. With no weapon in hand only the selection
// changes.
void PlayerController::ChangeWeaponInSeat()
{
    for (const auto& [action, backwards] : {std::pair{EInputAction_Vehicle_SwapWeapon, false},
                                            std::pair{EInputAction_Vehicle_SwapPrevWeapon, true}})
    {
        if (!GetVehicleHandle(action).IsPressed())
            continue;
        m_weaponChangeCountdown = kSeatSwapTicks;
        m_inventory.Cycle(backwards);
        m_inventory.ApplySelection();
        SkipWeaponType14(backwards);
    }
    m_weaponChangeCountdown = std::max(0, m_weaponChangeCountdown - 1);
    const Weapon* const current = m_inventory.GetCurrent();
    if (m_weaponChangeCountdown == 0 && m_character->HasHeldWeapon() && current != nullptr &&
        m_character->GetHeldWeaponType() != current->GetWeaponType())
        DrawCurrentWeapon();
}

// Turns a lock event into a look, once: the marker is cleared after handling, while the aim is
// updated on each call. The exact comparison works because the marker is only compared with the
// constant it was set from.
void PlayerController::AfterLockEvent()
{
    CharacterInterface& character = *m_character;
    if (m_lockEventMarker == kLockEvent)
    {
        if (m_targetHeld != 0)
        {
            if (character.IsAiming())
            {
                TargetRef* aim = nullptr;
                character.GetAimReference(aim);
                character.LookAt(aim, kLookForever);
            }
        }
        else
        {
            character.StopLooking(false);
        }
        m_lockEventMarker = 0.0f;
    }
    character.UpdateAim(false);
}

// State 0 waits for a usable weapon and state 1 counts the idle time up to the holster. Raising,
// aiming or reloading starts the count over, as do the seat commands that reset both fields.
void PlayerController::UpdateDriveBy()
{
    CharacterInterface& character = *m_character;
    if (character.IsWeaponRaised() || character.IsAiming())
    {
        m_driveByState = 0;
        m_driveByTimer = 0.0f;
    }
    if (character.IsReloading())
    {
        m_driveByState = 0;
        m_driveByTimer = 0.0f;
        return;
    }
    if (m_driveByState == 0)
    {
        // The weapon was just holstered by the timer. The count may not start again until the
        // weapon has once been unusable; otherwise a second holster request would follow.
        if (m_driveByTimer == kDriveByHolster)
        {
            if (!character.CanUseWeapon())
                m_driveByTimer = 0.0f;
        }
        else if (character.CanUseWeapon())
        {
            m_driveByState = 1;
            m_driveByTimer = 0.0f;
        }
        return;
    }
    m_driveByTimer += kStep;
    if (m_driveByTimer >= kDriveByHolster)
    {
        // Pinned to the constant for the exact test above. If the weapon cannot be used now, state
        // 1 remains and the holster request is made in the first later step that allows it.
        m_driveByTimer = kDriveByHolster;
        if (character.CanUseWeapon())
        {
            m_driveByState = 0;
            character.RequestHolster();
        }
    }
}

void PlayerController::PlayRoadRumble()
{
    VehicleBody* const vehicle = m_character->GetCurrentVehicle();
    const VehicleDynamics* const dynamics = vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
    // Written as a negated comparison so that a speed that is not a number also stops here.
    if (dynamics == nullptr || !(VehicleSpeed(*vehicle) > kRumbleSpeed))
        return;
    // A front wheel on anything but the plain road surface (0) rumbles; a wheel in the air (-1) not.
    if (dynamics->GetWheelSurface(0) > 0 || dynamics->GetWheelSurface(1) > 0)
    {
        if (Rumble* rumble = GetService<Rumble>(EService_Rumble))
            rumble->PlayImpulse(0, 0.0f);
    }
}
