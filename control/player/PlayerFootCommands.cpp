// The player's commands on foot: walking along the camera, turning and free aim with the stick and
// mouse curves, locking on and flicking between targets, crouching, weapons and getting in.
#include "control/player/PlayerCommandSupport.h"
#include "control/player/PlayerController.h"
#include "core/input/InputActions.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "effects/marks/TargetMarkers.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

using namespace PlayerCommandSupport;

namespace
{
// Compared with m_lookHoldTimer, which FlickOnFoot grows by kStep for as long as the look input
// stays past the flick level sideways.
constexpr float kLookHoldDrop = 0.5f;
constexpr float kAimTimeoutDrop = 0.1f;
// Yaw per step in free aim mode: full deflection gives -0.0225 and the bias makes it -0.023. Half
// deflection gives about -0.00009 from the eighth power, so there the bias of -0.0005 does most of
// the turning.
constexpr float kFreeAimYawScale = -0.0225f;
constexpr float kFreeAimYawBias = 0.0005f;
constexpr float kYawRamp = 0.0001f;
constexpr float kStickYawScale = -0.015f;
constexpr float kMouseYawScale = -0.005f;
constexpr float kPitchCurveScale = 0.008f;
constexpr float kPitchRamp = 0.00008f;
constexpr float kStickPitchScale = 0.015f;
constexpr float kMousePitchScale = 0.004f;
constexpr float kPitchLimit = 0.75f;
constexpr float kCrouchedPitchLimit = 0.1f;
// Must stay above the square of kPitchLimit: at a pitch of 0.75 the curve is 1.1 - 0.5625 =
// 0.5375, so the stick slows near the limits but still moves the aim and keeps its direction.
constexpr float kPitchCurveBase = 1.1f;
constexpr float kLeastWalkLength = 0.001f;
constexpr float kLeastMovementOnlySquared = 1.1920929e-7f;
constexpr int32_t kFootSwapTicks = 240;
/// A vehicle model kind whose rear seats are entered without the walk to them.
constexpr int32_t kRearSeatModelKind = 4;

// Plain repeated multiplication; a count of zero gives 1. Callers pass the absolute deflection and
// put the sign back themselves, since an even power would lose it.
float Power(float value, int times)
{
    float result = 1.0f;
    for (int i = 0; i < times; ++i)
        result *= value;
    return result;
}

// Decides the reload without a key press in RunOnFoot. An empty weapon that cannot reload is dealt
// with in ShootOnFoot, which selects another one.
bool IsEmptyAndReloadable(const Weapon& weapon)
{
    return weapon.GetRoundsInClip() == 0 && weapon.CanReload();
}

// Null while no input service is registered; the callers then count the mouse motion as zero.
const InputService* Input()
{
    return GetService<InputService>(EService_InputService);
}
} // namespace

// The order matters: the look values and the held target are read first because flicking, turning
// and pitch branch on them, the aim flags are settled before walking uses them, and the handles
// are latched last, after every step has read them.
void PlayerController::RunOnFoot()
{
    CharacterInterface& character = *m_character;
    // 1-2.
    if (!GetCharacterHandle(EInputAction_Character_LockOn).IsActive())
        m_lockOnReleaseLatch = 0;
    m_targetHeld = IsAimReferenceSet() ? 1 : 0;
    // Saved before the new value overwrites it: a flick is recognised by the previous value lying
    // below the flick level and the new one above it.
    m_previousLookX = m_lookX;
    m_lookX = GetCharacterHandle(EInputAction_Character_Look_LeftRight).GetValue();
    const float lookY = GetCharacterHandle(EInputAction_Character_Look_UpDown).GetValue();
    m_lookY = PlayerProfileAccess::Get().IsLookInverted() ? lookY : -lookY;
    // 3-5.
    FlickOnFoot();
    ShowSideTargets();
    ShowAccuracyOnFoot();
    // 6-8.
    m_aimHeld = GetCharacterHandle(EInputAction_Character_CentreCamera).IsActive() ? 1 : 0;
    // With a target held the facing comes from FaceTarget, so the look input turns the character
    // only while nothing is locked.
    if (m_freeAim != 0 && !character.IsDead() && m_targetHeld == 0)
        TurnFreely();
    // A press flips the toggle, but the resulting state is sent to the character in every step,
    // pressed or not.
    if (GetCharacterHandle(EInputAction_Character_Crouch).IsPressed())
        m_crouchToggle = m_crouchToggle != 0 ? 0 : 1;
    character.SetCrouch(m_crouchToggle != 0, false);
    character.UpdateAim(true);
    // 9-10.
    UpdateFootAimState();
    WalkAlongCamera(kLeastWalkLength, m_aiming != 0);
    // 11.
    const bool holster =
        GetCharacterHandle(EInputAction_Character_ForceHolster).IsPressed() && !character.IsOnSeatPoint();
    if (holster)
    {
        character.RequestHolster();
        ClearAimFlags();
        DropTarget();
    }
    else
    {
        // The character puts away a weapon nobody asks to keep out: the player's stays out until
        // the holster key.
        character.RequestWeaponOut();
    }
    // 12-14.
    ShootOnFoot();
    // A lock-on key still down from a lock that has ended does not count; the latch set in
    // EndOnFootStep holds until the key is let go.
    const bool lockOnPressed =
        GetCharacterHandle(EInputAction_Character_LockOn).IsPressed() && m_lockOnReleaseLatch == 0;
    // UpdateFootAimState does not start an aim with empty hands, so a lock-on press without a
    // weapon is answered here: draw first, then look for a target. On a seat point this happens
    // without a press.
    if (!character.HasHeldWeapon() && (lockOnPressed || character.IsOnSeatPoint()))
    {
        DrawCurrentWeapon();
        AimAtNewTarget();
    }
    m_weaponReady = m_inventory.GetCurrent() != nullptr && (m_freeAim != 0 || m_aiming != 0) ? 1 : 0;
    // 15-17.
    ChangeWeaponOnFoot();
    if (GetCharacterHandle(EInputAction_Character_Reload).IsPressed())
        character.RequestReload();
    else if (const Weapon* held = character.GetHeldWeapon(); held != nullptr && IsEmptyAndReloadable(*held))
        character.RequestReload();
    EnterNearbyVehicle();
    // 18-20.
    PitchOnFoot();
    EndOnFootStep();
}

// Uses the same camera-relative walk as WalkAlongCamera, but with no aim request and a squared
// threshold. EndOnFootStep does not run in this mode, so the handles are latched here.
void PlayerController::RunMovementOnly()
{
    Vector4 input{-GetCharacterHandle(EInputAction_Character_Turn_LeftRight).GetValue(), 0.0f,
                  GetCharacterHandle(EInputAction_Character_Walk_BackForward).GetValue(), 0.0f};
    Vector4 move{0.0f, 0.0f, 0.0f, 0.0f};
    const float squared = input.Dot3(input);
    // Keeps the division below away from zero; the threshold corresponds to a length of about
    // 0.00035.
    if (squared > kLeastMovementOnlySquared)
    {
        const float length = std::sqrt(squared);
        move = TurnAlongCameraGround(input.Scale3(1.0f / length)).Scale3(length * m_character->GetSpeedThresholdC());
    }
    m_character->SetMoveDirection(move, false, false);
    for (InputActionHandle& handle : m_characterHandles)
        handle.Latch();
}

// While a target is held, a sideways flick moves the lock to a side candidate, holding the look
// input sideways for more than 0.5 s drops it, and looking up or down past the flick level drops
// it at once. Both drops switch to free aim.
void PlayerController::FlickOnFoot()
{
    if (m_targetHeld == 0)
    {
        if (m_rightTarget != nullptr)
            m_rightTarget->Clear();
        if (m_leftTarget != nullptr)
            m_leftTarget->Clear();
        m_lookHoldTimer = 0.0f;
        return;
    }
    const bool fresh = std::fabs(m_lookX) > kFlickLevel && std::fabs(m_previousLookX) < kFlickLevel;
    if (TargetRef* chosen = TakeFlickedCandidate())
    {
        if (TargetMarkers* markers = LockOnMarkers())
            markers->FadeOutAll();
        m_character->SetAimReference(chosen);
        // The marker is given the reference read back from the character, not the candidate,
        // because the candidates are refreshed and cleared by this controller.
        TargetRef* aim = nullptr;
        m_character->GetAimReference(aim);
        if (TargetMarkers* markers = LockOnMarkers())
            markers->AddMarker(aim);
        FaceTarget();
        m_sideTargetTimer = 0.0f;
    }
    // A fresh flick restarts the hold time even if no candidate lay on that side, so time gathered
    // by an earlier push does not count towards the drop.
    if (fresh)
    {
        m_lookHoldTimer = 0.0f;
    }
    else if (std::fabs(m_lookX) > kFlickLevel)
    {
        m_lookHoldTimer += kStep;
        if (m_lookHoldTimer > kLookHoldDrop)
        {
            DropTarget();
            m_freeAim = 1;
            m_lookHoldTimer = 0.0f;
        }
    }
    else if (std::fabs(m_lookY) > kFlickLevel)
    {
        DropTarget();
        m_freeAim = 1;
        m_lookHoldTimer = 0.0f;
    }
}

// Markers fade as accuracy falls: a spread share of 0.3 gives the primary marker an alpha of 0.7.
// Empty hands show it in full, and the secondary marker is updated only with a target held, fading
// as the lock progresses.
void PlayerController::ShowAccuracyOnFoot()
{
    TargetMarkers* const markers = LockOnMarkers();
    if (markers == nullptr)
        return;
    const Weapon* const held = m_character->GetHeldWeapon();
    if (held == nullptr)
    {
        markers->SetPrimaryAlpha(1.0f);
        return;
    }
    markers->SetPrimaryAlpha(1.0f - SpreadShare(held));
    if (m_targetHeld != 0)
    {
        TargetRef* aim = nullptr;
        m_character->GetAimReference(aim);
        markers->SetSecondaryAlpha(1.0f - LockProgress(aim));
    }
}

// Turns the character by a stick step and a mouse step. In free aim mode the stick step is a rate
// carried over in m_yawRate; otherwise it is directly proportional to the deflection. The mouse
// bypasses the curve in both cases.
void PlayerController::TurnFreely()
{
    float yawStep = 0.0f;
    if (m_freeAimMode != 0)
    {
        const float s = m_lookX < 0.0f ? -1.0f : 1.0f;
        float wanted = Power(std::fabs(m_lookX), 8) * s * kFreeAimYawScale;
        // The bias is left out for a centred stick; otherwise the character would keep turning
        // with no input.
        if (wanted != 0.0f)
            wanted -= s * kFreeAimYawBias;
        m_yawRate = FollowRate(m_yawRate, wanted, kYawRamp);
        yawStep = m_yawRate;
    }
    else
    {
        yawStep = m_lookX * kStickYawScale;
    }
    const InputService* const input = Input();
    const float mouse = input != nullptr ? input->MouseMotionX() : 0.0f;
    const float mouseStep = mouse * kMouseYawScale;
    Matrix44 matrix;
    m_character->GetMatrix(matrix);
    const Vector4 forward = TurnAboutVertical(TurnAboutVertical(matrix.m_rows[2], yawStep), mouseStep);
    FaceDirection(forward);
}

// Settles the aim flags from the hands and keys, first match first: no usable weapon, lock-on
// held, free aim off, free aim on. The free aim key is thus ignored while lock-on is active.
void PlayerController::UpdateFootAimState()
{
    CharacterInterface& character = *m_character;
    const bool armed = character.HasHeldWeapon() && !character.IsDead();
    InputActionHandle& lockOn = GetCharacterHandle(EInputAction_Character_LockOn);
    const bool freeAimPressed = GetCharacterHandle(EInputAction_Character_FreeAim).IsPressed();
    if (!armed)
    {
        // During a weapon change the hands are empty for a while; the aim and the target are kept
        // so that the swap does not end them.
        if (!character.IsChangingWeapon())
        {
            ClearAimFlags();
            DropTarget();
        }
    }
    else if (lockOn.IsActive() && m_lockOnReleaseLatch == 0 && !character.IsPuttingAwayWeapon() &&
             !character.IsOnSeatPoint())
    {
        m_aiming = 1;
        m_aimHeld = 1;
        // The search runs on the press alone. Holding the key on without a target falls back to
        // free aim instead of searching in every step.
        if (lockOn.IsPressed())
            AimAtNewTarget();
        else if (!IsAimReferenceSet())
            m_freeAim = 1;
        m_aimTimeout = 0.0f;
    }
    else if (m_freeAimMode == 0)
    {
        if (character.IsOnSeatPoint() || (freeAimPressed && m_targetHeld == 0))
        {
            m_aimHeld = 1;
            m_aiming = 1;
            m_freeAim = 1;
            m_freeAimMode = 1;
            m_aimTimeout = 0.0f;
            FaceCameraForward();
        }
        else
        {
            // Aiming outlasts the key by 0.1 s. GetAimFactor is described as 1 - 10 × this
            // timeout, so at 0.05 it has fallen to 0.5 and it reaches 0 as the target is dropped.
            m_aimTimeout += kStep;
            if (m_aimTimeout > kAimTimeoutDrop)
            {
                m_aiming = 0;
                m_freeAim = 0;
                m_aimHeld = 0;
                DropTarget();
            }
        }
    }
    else if (freeAimPressed && !character.IsOnSeatPoint())
    {
        // A second press leaves free aim mode. On a seat point the press is ignored, as the branch
        // above would switch the mode straight on again.
        ClearAimFlags();
        DropTarget();
    }
    // Comes last so that it overrides whatever the keys have just set.
    if (character.IsUncontrolled() || character.IsTakenDown())
    {
        ClearAimFlags();
        DropTarget();
    }
}

// A found target switches free aim off, which EndOnFootStep needs to count the lock as steady.
// Without one the character faces along the camera in free aim.
void PlayerController::AimAtNewTarget()
{
    if (m_character->AcquireAutoAimTarget())
    {
        m_freeAim = 0;
        m_freeAimMode = 0;
        TargetRef* aim = nullptr;
        m_character->GetAimReference(aim);
        if (TargetMarkers* markers = LockOnMarkers())
        {
            markers->FadeOutAll();
            markers->AddMarker(aim);
        }
        FaceTarget();
        m_sideTargetTimer = 0.0f;
    }
    else
    {
        m_freeAim = 1;
        FaceCameraForward();
    }
}

// leastLength must not be negative, since it also guards the division by the length. The
// deflection sets the speed: an input of (-0.3, 0.4) has length 0.5 and gives half of the speed
// threshold.
void PlayerController::WalkAlongCamera(float leastLength, bool aiming)
{
    const Vector4 input{-GetCharacterHandle(EInputAction_Character_Turn_LeftRight).GetValue(), 0.0f,
                        GetCharacterHandle(EInputAction_Character_Walk_BackForward).GetValue(), 0.0f};
    Vector4 move{0.0f, 0.0f, 0.0f, 0.0f};
    const float length = input.Length3();
    if (length > leastLength)
        move = TurnAlongCameraGround(input.Scale3(1.0f / length)).Scale3(length * m_character->GetSpeedThresholdC());
    m_character->SetMoveDirection(move, aiming, false);
    // The character raises its weapon on its aim request, which the aiming flag stands for.
    if (aiming)
        m_character->RequestAim();
}

void PlayerController::ShootOnFoot()
{
    CharacterInterface& character = *m_character;
    InputActionHandle& shoot = GetCharacterHandle(EInputAction_Character_Shoot);
    Weapon* const current = m_inventory.GetCurrent();
    if (Weapon* held = character.GetHeldWeapon())
    {
        // A rapid-fire weapon fires for as long as the key is held; others need a new press for
        // each shot.
        if (!shoot.IsActive() || !(held->IsRapidFire() || shoot.IsPressed()))
            return;
        // After a swap the inventory may already be on another weapon than the hand. The shot is
        // then spent on drawing that one, without waiting for the countdown in ChangeWeaponOnFoot.
        if (current == nullptr || current->GetWeaponType() != held->GetWeaponType())
        {
            DrawCurrentWeapon();
            return;
        }
        if (held->GetRoundsInClip() == 0 && !held->CanReload())
        {
            m_inventory.SelectBestUsable(false);
            m_inventory.ApplySelection();
            DrawCurrentWeapon();
        }
        character.RequestFireAt(1, 1.0f, 0.0f);
        return;
    }
    if (!shoot.IsPressed())
        return;
    if (!character.HasTakedownVictim())
        DrawCurrentWeapon();
    // A takedown victim with no weapon to draw: nothing stays targeted (the character's own target
    // object is left to the takedown, which the character clears as it ends).
}

// A swap changes the inventory at once but the hand later: each press restarts the countdown, so
// cycling past several weapons draws just the one settled on. The press's own step already counts,
// leaving 239 after it. With empty hands nothing is drawn here.
void PlayerController::ChangeWeaponOnFoot()
{
    if (GetCharacterHandle(EInputAction_Character_SwapWeapon).IsPressed())
    {
        m_inventory.Cycle(false);
        m_inventory.ApplySelection();
        m_weaponChangeCountdown = kFootSwapTicks;
    }
    if (GetCharacterHandle(EInputAction_Character_SwapPrevWeapon).IsPressed())
    {
        m_inventory.Cycle(true);
        m_inventory.ApplySelection();
        m_weaponChangeCountdown = kFootSwapTicks;
    }
    m_weaponChangeCountdown = std::max(0, m_weaponChangeCountdown - 1);
    const Weapon* const current = m_inventory.GetCurrent();
    if (m_weaponChangeCountdown == 0 && m_character->HasHeldWeapon() && current != nullptr &&
        m_character->GetHeldWeaponType() != current->GetWeaponType())
        DrawCurrentWeapon();
}

void PlayerController::EnterNearbyVehicle()
{
    CharacterInterface& character = *m_character;
    if (!GetCharacterHandle(EInputAction_Character_GetIntoAVehicle).IsPressed())
        return;
    // On a seat point the key goes to the seat already taken, and no vehicle is searched for.
    if (character.IsOnSeatPoint())
    {
        character.RequestVehicleAction(0, 0, 0);
        ClearAimFlags();
        DropTarget();
        return;
    }
    const VehicleEntryChoice choice = FindVehicleToEnter(&character, false, true, true, true);
    if (choice.m_vehicle == nullptr || choice.m_seatType < 0)
        return;
    const VehicleDefinition* const definition = choice.m_vehicle->GetDefinition();
    const bool rearOfKind4 = definition != nullptr && definition->GetBodyType() == kRearSeatModelKind &&
                             (choice.m_seatType == 6 || choice.m_seatType == 7);
    character.EnterVehicle(choice.m_vehicle, choice.m_seatType, choice.m_seatType == 0 || choice.m_seatType == 1,
                           !rearOfKind4);
    TakeEnteredVehicle(choice.m_vehicle);
}

// A held target dictates the pitch and the look input is ignored; otherwise the stick and the
// mouse add to it. Negative pitch points up: a target 3 above the centre and 4 away gives about
// -0.64.
void PlayerController::PitchOnFoot()
{
    CharacterInterface& character = *m_character;
    TargetRef* aim = nullptr;
    character.GetAimReference(aim);
    // The reference is tested again because m_targetHeld was read at the start of the step and the
    // target may have been dropped since.
    if (m_targetHeld != 0 && aim != nullptr && aim->IsSet())
    {
        Vector4 centre;
        character.GetCentrePoint(centre);
        const Vector4 target = aim->GetPosition();
        const float ground = std::hypot(target.x - centre.x, target.z - centre.z);
        m_aimPitch = std::clamp(-std::atan2(target.y - centre.y, ground), -kPitchLimit, kPitchLimit);
        return;
    }
    const float curve = kPitchCurveBase - m_aimPitch * m_aimPitch;
    float step = 0.0f;
    if (m_freeAimMode != 0)
    {
        const float s = m_lookY < 0.0f ? -1.0f : (m_lookY > 0.0f ? 1.0f : 0.0f);
        m_pitchRate = FollowRate(m_pitchRate, Power(std::fabs(m_lookY), 4) * kPitchCurveScale * curve * s, kPitchRamp);
        step = m_pitchRate;
    }
    else
    {
        step = curve * m_lookY * kStickPitchScale;
    }
    m_aimPitch += step;
    const InputService* const input = Input();
    const float mouse = input != nullptr ? input->MouseMotionY() : 0.0f;
    const float r = mouse * kMousePitchScale;
    // The inversion is applied here separately, as m_lookY carries it for the look handle and not
    // for the mouse.
    m_aimPitch += PlayerProfileAccess::Get().IsLookInverted() ? -r : r;
    // Positive pitch points down, so crouching narrows the downward range alone: a pitch of 0.5
    // becomes 0.1 in the step the character crouches.
    const float upper = character.IsCrouching() ? kCrouchedPitchLimit : kPitchLimit;
    m_aimPitch = std::clamp(m_aimPitch, -kPitchLimit, upper);
    character.SetTurn(m_aimPitch);
}

void PlayerController::EndOnFootStep()
{
    for (InputActionHandle& handle : m_characterHandles)
        handle.Latch();
    if (m_freeAim == 0)
        m_facingHistoryFilled = 0;
    const bool steady = m_aiming != 0 && m_freeAim == 0 && m_freeAimMode == 0;
    // When a steady lock ends, by a dropped target for example, the key may still be down, and
    // UpdateFootAimState would turn that into free aim in the next step. The latch blocks this
    // until RunOnFoot sees the key released.
    if (!steady && m_wasSteadyLockOn != 0)
    {
        m_lockOnReleaseLatch = 1;
        ClearAimFlags();
        DropTarget();
    }
    m_wasSteadyLockOn = steady ? 1 : 0;
}
