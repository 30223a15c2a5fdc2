// Weapons from a car seat: the per-step handling of the character's weapon requests, drawing,
// switching, reloading and putting away with their clips' events, and firing with its recoil.
#include "vehicle_use/CarRideController.h"

#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideClipEnd.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceTable.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <cctype>
#include <cstring>

namespace
{
// Each constant is one bit of the animation player's event mask. A step can carry several of them,
// so HandleAnimationEvents tests each bit on its own.
constexpr uint32_t kWeaponInHandEvent = 1u << 1;
constexpr uint32_t kWeaponGoneEvent = 1u << 3;
constexpr uint32_t kReloadPointEvent = 1u << 25;
constexpr float kRecoilRate = 2.0f;
constexpr float kRecoilHold = 1.125f;
constexpr float kWheelAimHold = 1.25f;
constexpr size_t kModelNameLength = 17;
constexpr const char* kNoWeaponModel = "negotiator";
constexpr float kShortestAim = 0.00001f;

// Position 1 gets the left-hand locator, positions 2 to 4 the right-hand one. A result of 0 makes
// FireFromSeat skip the model's fire effects.
NameKey LocatorKeyOf(int32_t seatPosition)
{
    if (seatPosition == 1)
        return ComputeNameKey("LOC_left_hand_one");
    if (seatPosition >= 2 && seatPosition <= 4)
        return ComputeNameKey("LOC_right_hand_one");
    return 0;
}

/// Whether weapons may be drawn in the vehicle: not in the model that forbids them.
bool AllowsWeapons(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    // A missing vehicle or definition counts as allowed, so only a model that is known by name can
    // refuse the draw.
    if (definition == nullptr)
        return true;
    // The buffer is zeroed and one character longer than the length passed on, which keeps the
    // name terminated even when 17 characters are filled in.
    char name[kModelNameLength + 1] = {};
    GetVehicleModelName(definition->GetModelId(), name, kModelNameLength);
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold.
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The limit of 17 reaches past the 10 letters of the constant to its terminator, so the whole
    // name must match: "Negotiator" is refused, "negotiator2" is not.
    return std::strncmp(name, kNoWeaponModel, kModelNameLength) != 0;
}
} // namespace

// --- Queries ----------------------------------------------------------------------------------------

bool CarRideController::IsWeaponActionClip(bool forController) const
{
    if (!IsArmed())
        return false;
    // This looser answer looks at the mode alone. The checks below, used by UpdateWeapons, also
    // want the clips to be in a state that a new action can start from.
    if (!forController)
        return m_mode != ECarRideMode_PuttingAwayWeapon;
    if (m_mode == ECarRideMode_DrawingWeapon)
        return false;
    // The same sub mode range is tested in ShouldKeepAiming and FireFromSeat, so a change to the
    // order of the enum values affects all three.
    if (m_subMode >= ECarRideSubMode_AimFree && m_subMode <= 7)
    {
        // While aiming, the upper-body clip decides: a weight of 0.6 means it is still blending in
        // and blocks the action, 1.0 lets it through, and so does having no clip at all.
        const AnimHandle& upper = m_body->m_clipHandles[1].m_handle;
        return !upper.IsValid() || upper.GetWeight() >= 1.0f;
    }
    const int32_t number = m_body->m_clipHandles[0].m_animation;
    if (m_body->m_seatPosition == 1)
        return number == kArmedWheelAnimation;
    return number == kDrawAnimation || number == kArmedPassengerAnimation;
}

bool CarRideController::IsInWeaponPose() const
{
    const int32_t number = m_body->m_clipHandles[0].m_animation;
    const bool pose = m_body->m_seatPosition == 1 ? number == kArmedWheelAnimation
                                                  : number == kDrawAnimation || number == kArmedPassengerAnimation;
    if (!pose)
        return false;
    // With m_wheelStart set, the base clip alone is not enough: the aim hold must still be
    // running, or a switch or reload must be under way.
    if (!m_wheelStart)
        return true;
    return m_fidgetTimer.m_running || IsSwitchingOrReloading();
}

// Decides whether the aim is held for another step, and moves m_fidgetTimer while doing so. It is
// therefore not a plain query, and UpdateWeapons calls it once per step.
bool CarRideController::ShouldKeepAiming()
{
    const RideBody& b = *m_body;
    const bool aimSubMode = m_subMode >= ECarRideSubMode_AimFree && m_subMode <= 7;
    const bool idle = m_subMode == ECarRideSubMode_None && m_mode != ECarRideMode_PuttingAwayWeapon && m_mode != 6;
    if (!aimSubMode && !idle)
        return false;
    // A live request outranks the timed hold. Clearing the timer here means that the hold is
    // counted afresh once the requests stop.
    if (b.m_fireRequest || b.m_aimRequest)
    {
        m_fidgetTimer.Clear();
        return true;
    }
    if (m_subMode == ECarRideSubMode_AimAtTarget && HasAimTarget())
        return true;
    // The first step without a request starts a hold of 1.25, later steps keep the aim while it
    // runs, and the step that finds it expired clears it and gives the aim up.
    if (m_wheelStart)
    {
        if (m_fidgetTimer.m_running)
            return true;
        if (m_fidgetTimer.IsExpired())
        {
            m_fidgetTimer.Clear();
            return false;
        }
        m_fidgetTimer.Start(kWheelAimHold);
        return true;
    }
    m_fidgetTimer.Clear();
    return true;
}

// --- Per-step handling ---------------------------------------------------------------------------

void CarRideController::UpdateWeapons()
{
    RideBody& b = *m_body;
    if (b.m_pendingWeapon != nullptr)
    {
        // A weapon in hand or on its way makes the request a switch. During a draw with the hand
        // still empty, IsWeaponActionClip returns false, so the request stays pending until a
        // later step.
        if (IsArmed() || m_weaponToEquip != nullptr)
        {
            if (IsWeaponActionClip(true) && m_mode != ECarRideMode_PuttingAwayWeapon)
                SwitchWeaponInSeat();
        }
        else if (m_mode != ECarRideMode_PuttingAwayWeapon)
        {
            DrawWeaponInSeat();
        }
    }
    // ReloadInSeat overwrites m_weaponToEquip, so it must wait until no weapon is on its way. A
    // switch begun just above also holds the reload back in this step.
    if (b.m_reloadRequest && m_mode != ECarRideMode_PuttingAwayWeapon && m_weaponToEquip == nullptr)
        ReloadInSeat();
    if (IsArmed())
    {
        bool aimStart = ShouldKeepAiming();
        // The aim is dropped only once the clips allow a new action. A character still in the
        // weapon pose keeps it.
        if (!aimStart && IsWeaponActionClip(true))
        {
            if (IsInWeaponPose())
                aimStart = true;
            else if (m_subMode == ECarRideSubMode_AimFree || m_subMode == ECarRideSubMode_AimAtTarget)
                StopAiming();
        }
        // Keeping the aim is not enough to start one: without a fire or aim request, a true result
        // only prevents StopAiming.
        if (aimStart && !IsSwitchingOrReloading() && (b.m_fireRequest || b.m_aimRequest))
            StartAimingByTarget();
    }
    else if (m_subMode != ECarRideSubMode_IdleFidget && m_subMode != ECarRideSubMode_Jolt)
    {
        m_fidgetTimer.Clear();
    }
    // Putting away comes before firing and returns, so no shot leaves in a step that holsters.
    if (b.m_holsterRequest || (!b.m_weaponsAllowed && IsArmed()))
    {
        HolsterInSeat();
        return;
    }
    if (IsWeaponActionClip(true) && b.m_fireRequest && !IsSwitchingOrReloading() && b.m_heldWeapon.CanFire())
        FireFromSeat();
}

// --- Drawing, switching, reloading, putting away --------------------------------------------------------

void CarRideController::DrawWeaponInSeat()
{
    RideBody& b = *m_body;
    // The pending weapon is left in place here, so UpdateWeapons can try again on a later step.
    if (m_subMode == ECarRideSubMode_ClosingDoor)
        return;
    if (!m_doorClosing)
        m_doorTimer.Clear();
    if (AllowsWeapons(b.m_currentVehicle))
    {
        // m_weaponToEquip only points at the weapon. The held weapon is not replaced until
        // HandleAnimationEvents sees the in-hand event, which keeps the change in time with the
        // clip.
        if (b.m_pendingWeapon != nullptr)
            m_weaponToEquip = b.m_pendingWeapon;
        // A character seated with its weapon already in hand draws that one again.
        if (m_weaponToEquip == nullptr && IsArmed())
        {
            // A copy is drawn rather than the held weapon itself, because the weapon-gone event
            // clears m_heldWeapon and would empty the weapon being drawn.
            m_seatedWeapon = b.m_heldWeapon;
            m_weaponToEquip = &m_seatedWeapon;
        }
        // Seat class 0 cannot draw, whichever source set the weapon above. It falls through to
        // ResetUnarmedPose, which also drops the request.
        if (b.m_seatClass == 0)
            m_weaponToEquip = nullptr;
        if (m_weaponToEquip != nullptr)
        {
            PrepareDoorForDraw();
            b.m_clipVariant = 1;
            b.m_weaponLocatorKey = b.m_currentVehicle != nullptr ? LocatorKeyOf(b.m_seatPosition) : 0;
            PlayFullBody(kDrawAnimation, false);
            m_fidgetTimer.Clear();
            m_mode = ECarRideMode_DrawingWeapon;
            m_subMode = ECarRideSubMode_None;
            // The door command is held back until the in-hand event of the draw clip.
            m_doorCommandPending = true;
            return;
        }
    }
    ResetUnarmedPose();
}

void CarRideController::ResetUnarmedPose()
{
    RideBody& b = *m_body;
    m_doorCommandPending = false;
    b.m_pendingWeapon = nullptr;
    b.m_heldWeapon.Clear();
    b.m_clipVariant = 0;
    b.m_weaponLocatorKey = 0;
    ReleaseLayer(1);
    m_subMode = ECarRideSubMode_None;
    StartSeatPose(false);
}

void CarRideController::EndWeaponDraw()
{
    // An invalid handle counts as a finished clip, so a draw whose clip never started still moves
    // on to the seat pose and does not wait forever. The other End methods follow the same rule.
    const AnimHandle& layer0 = m_body->m_clipHandles[0].m_handle;
    if (layer0.IsValid() && !HasRideClipEnded(layer0))
        return;
    m_reloadOnly = false;
    StartSeatPose(false);
    StartAimingByTarget();
    m_body->m_snapHead = true;
}

void CarRideController::SwitchWeaponInSeat()
{
    RideBody& b = *m_body;
    if (!IsArmed())
    {
        DrawWeaponInSeat();
        return;
    }
    if (b.m_pendingWeapon == nullptr)
        return;
    m_weaponToEquip = b.m_pendingWeapon;
    const int32_t position = b.m_seatPosition;
    // Only these positions have an upper-body switch clip: 1 and 3 use 219, 2 and 4 use 220.
    // Elsewhere the weapon is put away instead.
    if (position >= 1 && position <= 4)
    {
        FadeOutUpperLayer();
        PlayUpperBody(position == 1 || position == 3 ? 219 : 220, false, 1.0f, 0.0f);
        m_fidgetTimer.Clear();
        m_subMode = ECarRideSubMode_SwitchingWeapon;
        return;
    }
    m_weaponToEquip = nullptr;
    HolsterInSeat();
}

void CarRideController::EndWeaponSwitch()
{
    const AnimHandle& upper = m_body->m_clipHandles[1].m_handle;
    if (upper.IsValid() && !HasRideClipEnded(upper))
        return;
    FadeOutUpperLayer();
    m_subMode = ECarRideSubMode_None;
    m_reloadOnly = false;
    if (IsArmed())
        StartAimingByTarget();
}

void CarRideController::ReloadInSeat()
{
    RideBody& b = *m_body;
    if (!m_doorClosing)
        m_doorTimer.Clear();
    if (!IsArmed() || !b.m_heldWeapon.CanReload())
        return;
    const int32_t position = b.m_seatPosition;
    if (position < 1 || position > 4)
    {
        b.m_pendingWeapon = &b.m_heldWeapon;
        m_reloadOnly = true;
        SwitchWeaponInSeat();
        return;
    }
    // Pointing m_weaponToEquip at the held weapon marks a reload that is still owed. The
    // reload-point event fills the weapon and clears the pointer; if that event does not come,
    // EndReload finds the pointer unchanged and reloads there.
    m_reloadOnly = true;
    m_weaponToEquip = &b.m_heldWeapon;
    PlayUpperBody(position == 1 ? 231 : (position == 3 ? 229 : 230), false, 1.0f, 0.0f);
    m_subMode = b.m_clipHandles[1].m_handle.IsValid() ? ECarRideSubMode_Reloading : ECarRideSubMode_None;
}

void CarRideController::EndReload()
{
    RideBody& b = *m_body;
    const AnimHandle& upper = b.m_clipHandles[1].m_handle;
    if (upper.IsValid() && !HasRideClipEnded(upper))
        return;
    FadeOutUpperLayer();
    m_subMode = ECarRideSubMode_None;
    if (IsArmed())
    {
        // The pointer still being set means no event has reloaded the weapon yet, so it is filled
        // once and not twice.
        if (m_weaponToEquip == &b.m_heldWeapon)
            b.m_heldWeapon.Reload();
        StartAimingByTarget();
    }
    m_weaponToEquip = nullptr;
    m_reloadOnly = false;
}

void CarRideController::HolsterInSeat()
{
    RideBody& b = *m_body;
    if (!m_doorClosing)
        m_doorTimer.Clear();
    m_fidgetTimer.Clear();
    if (IsArmed())
    {
        // Putting away is the draw clip run backward. If that clip is already on layer 0 it turns
        // round where it stands, so a half-finished draw does not jump to another frame.
        RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
        if (layer0.m_animation == kDrawAnimation && layer0.m_handle.IsValid())
        {
            layer0.m_handle.SetDirectionBackward();
        }
        else
        {
            PlayFullBody(kDrawAnimation, false);
            if (layer0.m_animation == kDrawAnimation && layer0.m_handle.IsValid())
            {
                layer0.m_handle.SetDirectionBackward();
            }
            else
            {
                // This is the fallback for when the draw clip could not be started. It still gives
                // layer 0 a clip whose end EndHolster can wait for.
                PlayFullBody(kPassengerAnimation, false);
                if (layer0.m_handle.IsValid())
                {
                    layer0.m_handle.SetSpeed(1.0f);
                    layer0.m_handle.RestartAt(1.0f);
                }
            }
        }
        FadeOutUpperLayer();
        m_mode = ECarRideMode_PuttingAwayWeapon;
        m_subMode = ECarRideSubMode_None;
        return;
    }
    b.m_clipVariant = 0;
    b.m_weaponLocatorKey = 0;
    // With no weapon in hand only the pose needs restoring. The pose checks stop a repeated call
    // from restarting a pose that already plays.
    if (b.m_seatPosition == 1)
    {
        if (b.m_seatPose != 2)
            StartWheelPose(false);
    }
    else if (b.m_seatPose != 1)
    {
        StartPassengerPose(false);
    }
    if (m_subMode != ECarRideSubMode_None)
    {
        FadeOutUpperLayer();
        m_subMode = ECarRideSubMode_None;
    }
}

void CarRideController::EndHolster()
{
    RideBody& b = *m_body;
    const AnimHandle& layer0 = b.m_clipHandles[0].m_handle;
    if (layer0.IsValid() && !HasRideClipEnded(layer0))
        return;
    // A weapon waiting here takes the place of the old one at the end of the clip. With none
    // waiting, the hand is emptied and the aim reference is reset with it.
    if (m_weaponToEquip != nullptr)
    {
        b.m_heldWeapon = *m_weaponToEquip;
        if (m_reloadOnly)
        {
            b.m_heldWeapon.Reload();
            m_reloadOnly = false;
        }
        m_weaponToEquip = nullptr;
    }
    else
    {
        ClearDoorFlags();
        if (IsArmed())
        {
            b.m_heldWeapon.Clear();
            if (b.m_aimReference != nullptr)
                b.m_aimReference->Reset();
            b.m_clipVariant = 0;
            b.m_weaponLocatorKey = 0;
        }
    }
    StartSeatPose(false);
    ReleaseLayer(1);
    m_subMode = ECarRideSubMode_None;
}

// --- Events -----------------------------------------------------------------------------------------

void CarRideController::HandleAnimationEvents()
{
    RideBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    const uint32_t events = b.m_animationPlayer->GetEventMask();
    if (events == 0)
        return;
    if ((events & kWeaponInHandEvent) != 0)
    {
        if (m_doorCommandPending)
            SendDoorBreakCommand(true);
        if (m_weaponToEquip != nullptr)
        {
            if (!m_reloadOnly)
            {
                // The pointer may refer to m_heldWeapon itself, in which case there is nothing to
                // copy.
                if (m_weaponToEquip != &b.m_heldWeapon)
                    b.m_heldWeapon = *m_weaponToEquip;
                if (IsArmed() && b.m_heldWeapon.CanReload())
                    b.m_heldWeapon.Reload();
            }
            else
            {
                b.m_heldWeapon.Reload();
                m_reloadOnly = false;
            }
            // Clearing the pointer ends the equip, so a reload-point event in the same mask does
            // not act on it a second time.
            m_weaponToEquip = nullptr;
        }
        else if (!IsSwitchingOrReloading())
        {
            b.m_heldWeapon.Clear();
            if (b.m_aimReference != nullptr)
                b.m_aimReference->Reset();
            b.m_clipVariant = 0;
            b.m_weaponLocatorKey = 0;
        }
    }
    // m_weaponToEquip is left alone, so a later in-hand event can still bring in the new weapon.
    if ((events & kWeaponGoneEvent) != 0)
    {
        b.m_heldWeapon.Clear();
        if (b.m_aimReference != nullptr)
            b.m_aimReference->Reset();
    }
    if ((events & kReloadPointEvent) != 0 && m_weaponToEquip != nullptr)
    {
        if (m_reloadOnly)
            b.m_heldWeapon.Reload();
        m_reloadOnly = false;
        m_weaponToEquip = nullptr;
    }
}

// --- Firing -------------------------------------------------------------------------------------------

void CarRideController::FireFromSeat()
{
    RideBody& b = *m_body;
    const bool aiming = m_subMode >= ECarRideSubMode_AimFree && m_subMode <= 7;
    if (!aiming)
    {
        // A request made before the aim is up only starts the aim. The shot follows on a later
        // step, when UpdateWeapons calls again with the sub mode in the aiming range.
        if (m_mode != ECarRideMode_DrawingWeapon && m_mode != ECarRideMode_PuttingAwayWeapon && m_mode != 6)
        {
            m_fidgetTimer.Clear();
            StartAimingByTarget();
        }
        return;
    }
    if (!b.m_clipHandles[1].m_handle.IsValid())
        return;
    const Vector4 origin = AimOrigin();
    Vector4 direction = AimDirection();
    if (HasAimTarget())
    {
        const Vector4 to = b.m_aimReference->GetSmoothedPosition().Subtract(origin);
        const Vector4 flat{to.x, to.y, to.z, 0.0f};
        // A target almost at the origin has no usable direction, and dividing by its length could
        // blow up. AimDirection's result is kept then.
        if (flat.Length3() > kShortestAim)
            direction = flat.Scale3(1.0f / flat.Length3());
    }
    WeaponFire* const fire = GetService<WeaponFire>(EWorldService_WeaponFire);
    // A nonzero m_fireValue makes a real shot and calls Fire on the held weapon, even if the
    // service is absent. Zero gives effects only and leaves the weapon's state as it is.
    if (b.m_fireValue != 0.0f)
    {
        if (fire != nullptr)
            fire->FireShot(origin, direction, b.m_heldWeapon, m_character, b.m_fireDistance, 0);
        b.m_heldWeapon.Fire();
    }
    else if (fire != nullptr)
    {
        fire->FireEffectsOnly(origin, direction, b.m_heldWeapon.GetWeaponType(), m_character);
    }
    StopHeadFidget(true);
    const int32_t recoilNumber = b.m_clipHandles[2].m_animation;
    const int32_t position = b.m_seatPosition;
    // The recoil starts only when layer 2 is free, so quick shots do not restart a recoil that is
    // still held.
    if ((recoilNumber == RideBody::kReleasedAnimation || recoilNumber == RideBody::kNoAnimation) &&
        position >= 1 && position <= 4)
    {
        const bool rapid = b.m_heldWeapon.IsRapidFire();
        // Position 1 has its own pair of clips and positions 2 to 4 share the other: a rapid-fire
        // weapon at position 1 plays 226, a single-shot one at position 3 plays 227.
        const int32_t recoil = position == 1 ? (rapid ? 226 : 225) : (rapid ? 228 : 227);
        if (b.m_animationPlayer != nullptr)
            b.m_animationPlayer->SetLayerWeight(2, 1.0f);
        const float duration = PlayOverlayLayer(recoil, false, 2, 1.0f, 0.0f);
        if (duration > 0.0f)
        {
            // The timer uses the duration returned before the speed is raised: 0.8 gives a hold of
            // 0.9, however fast the clip then runs.
            m_layer3Timer.Start(duration * kRecoilHold);
            if (b.m_clipHandles[2].m_handle.IsValid())
                b.m_clipHandles[2].m_handle.SetSpeed(kRecoilRate);
            m_overlayChannels[0] = 2;
        }
        else
        {
            m_overlayChannels[0] = 0;
        }
    }
    if (b.m_weaponLocatorKey != 0)
        b.m_modelState.RequestFireEffects(b.m_worldMatrix, origin, b.m_weaponLocatorKey,
                                          b.m_heldWeapon.GetModelNumber(), 1.0f);
}
