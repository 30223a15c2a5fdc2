// The car ride controller's life: attaching, starting to ride, the step with its mode and sub-mode
// handlers, the layer clip operations with their fall-backs, death in the seat and scripted clips.
#include "vehicle_use/CarRideController.h"

#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideClipEnd.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/app/seams/CharacterInterface.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSmallestFade = 1.0f / 120.0f;
constexpr float kLargestFade = 0.2f;
constexpr float kRigidTolerance = 0.00001f;
// Bits of a clip's flags. DieInSeat sends a clip with the first bit to layer 1 instead of layer 0;
// the fade-outs read the other two to choose how a layer is let go.
constexpr uint16_t kOwnMaskFlag = 0x0001;
constexpr uint16_t kLoopingFlag = 0x0002;
constexpr uint16_t kHeldEndFlag = 0x0004;
constexpr int32_t kDefaultGroup = 8;

/// Whether the matrix is a clean rigid transform: w of the axis rows 0, of the position 1, the
/// third axis the cross product of the first two, and unit columns.
bool IsRigidTransform(const Matrix44& m)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(m.m_rows[i].w) > kRigidTolerance)
            return false;
    if (std::fabs(m.m_rows[3].w - 1.0f) > kRigidTolerance)
        return false;
    // Rejects mirrored axes: (1, 0, 0), (0, 1, 0), (0, 0, -1) have the cross product (0, 0, 1),
    // which is 2 away from the third row. Three zero rows would pass here, and the column test
    // below catches them.
    if (m.m_rows[0].Cross(m.m_rows[1]).Subtract(m.m_rows[2]).Length3() >= kRigidTolerance)
        return false;
    const float columns[3] = {
        m.m_rows[0].x * m.m_rows[0].x + m.m_rows[1].x * m.m_rows[1].x + m.m_rows[2].x * m.m_rows[2].x,
        m.m_rows[0].y * m.m_rows[0].y + m.m_rows[1].y * m.m_rows[1].y + m.m_rows[2].y * m.m_rows[2].y,
        m.m_rows[0].z * m.m_rows[0].z + m.m_rows[1].z * m.m_rows[1].z + m.m_rows[2].z * m.m_rows[2].z};
    for (const float c : columns)
        if (std::fabs(c - 1.0f) > kRigidTolerance)
            return false;
    return true;
}

/// The direction turned into the frame by the transpose of its rotation.
Vector4 IntoFrame(const Matrix44& frame, const Vector4& v)
{
    return Vector4{frame.m_rows[0].Dot3(v), frame.m_rows[1].Dot3(v), frame.m_rows[2].Dot3(v), 0.0f};
}
} // namespace

// Stops itself at the end and never runs past it: with a duration of 0.3, two steps of 0.2 leave
// m_elapsed at 0.3 and m_running false. Later steps then change nothing.
void RideTimer::Advance(float step)
{
    if (!m_running)
        return;
    m_elapsed += step;
    if (m_elapsed >= m_duration)
    {
        m_elapsed = m_duration;
        m_running = false;
    }
}

// The entry values start at 0 here and become 1 in Attach; the modes and timers are left to
// ClearModeState, which Attach calls.
void CarRideController::Construct()
{
    m_character = nullptr;
    m_rider = nullptr;
    m_body = nullptr;
    std::fill(std::begin(m_modelEntryValues), std::end(m_modelEntryValues), 0.0f);
}

// Forgets the pointers without stopping a clip; ReleaseAnimations is the way to let the clips go
// as well.
void CarRideController::ClearCharacter()
{
    m_character = nullptr;
    m_rider = nullptr;
    m_body = nullptr;
}

// Zero velocities mean that the first acceleration is measured from rest unless Attach fills them
// in afterwards. The random factor and the model entry values are not part of this reset.
void CarRideController::ClearModeState()
{
    m_mode = ECarRideMode_Inactive;
    m_subMode = ECarRideSubMode_None;
    m_overlayChannels[0] = m_overlayChannels[1] = 0;
    m_onMotorbike = false;
    m_doorOpening = 0.0f;
    m_doorNode = 0;
    m_wheelStart = false;
    m_fidgetTimer.Clear();
    m_layer3Timer.Clear();
    m_doorTimer.Clear();
    m_doorClosing = false;
    m_doorCommandPending = false;
    m_reloadOnly = false;
    m_upperBodyForward = true;
    m_weaponToEquip = nullptr;
    m_vehicleVelocity = m_previousVehicleVelocity = m_vehicleAcceleration = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Rebuilds the controller for a character who may already be sitting in a car: it clears the
// state, plays the seated clip, picks the mode from the body's seat state and pose, and then runs
// the handlers once. Without a body or vehicle, on a motorbike or for a character who is not
// seated, it stops after the reset, with the mode inactive.
void CarRideController::Attach(CharacterInterface* character, RideBody* body)
{
    m_character = character;
    m_rider = dynamic_cast<RideCharacter*>(character);
    m_body = body;
    ClearModeState();
    m_randomFactor = 0.0f;
    std::fill(std::begin(m_modelEntryValues), std::end(m_modelEntryValues), 1.0f);
    if (body == nullptr)
        return;
    RideBody& b = *body;
    VehicleBody* const vehicle = b.m_currentVehicle;
    if (vehicle == nullptr || GetVehicleDynamicsType(vehicle) == RideBody::kMotorbikeDynamics ||
        b.m_state != ECharacterState_Seated)
        return;
    // Drawn for seated characters only, so that the shared random sequence of those on foot stays
    // as it was.
    m_randomFactor = NextRandom();
    m_doorNode = SeatDoorNode(b.m_seatPosition);
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    vehicle->GetVelocity(velocity);
    // With a frame that is not rigid the dot products would not give a true local velocity, so the
    // zero vectors from ClearModeState stay.
    if (IsRigidTransform(b.m_worldMatrix))
        m_vehicleVelocity = m_previousVehicleVelocity = IntoFrame(b.m_worldMatrix, velocity);
    AnimationPlayer* const player = b.m_animationPlayer;
    if (player != nullptr)
    {
        for (int layer = 0; layer < 3; ++layer)
            player->SetLayerWeight(layer, 1.0f);
        PlayFullBody(kPassengerAnimation, false);
        RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
        // PlayFullBody has already tried its default clip by now; this last attempt plays the
        // seated clip directly with no fade.
        if (!layer0.m_handle.IsValid())
        {
            b.m_snapHead = true;
            layer0.m_handle = PlayCharacterAnimation(*player, b.ClipContext(), kPassengerAnimation, 0, 0.0f);
            layer0.m_animation = layer0.m_handle.IsValid() ? kPassengerAnimation : RideBody::kNoAnimation;
        }
        if (m_rider != nullptr)
            m_rider->ReinitialiseModelState();
        const float* const entry = GetModelEntryValues(b.m_seatType, vehicle);
        std::copy(entry, entry + 4, m_modelEntryValues);
    }
    switch (b.m_seatState)
    {
    case 4:
        if (b.m_seatPose == 2)
            StartWheelPose(true);
        else
            StartPassengerPose(true);
        break;
    case 5:
        // A character already dead goes through DieInSeat for the right clip, then jumps to its
        // end and skips DyingInSeat, so the death is not acted out again on attaching.
        if (b.m_seatPose == 3)
        {
            DieInSeat();
            if (b.m_clipHandles[0].m_handle.IsValid())
                b.m_clipHandles[0].m_handle.RestartAt(1.0f);
            m_mode = ECarRideMode_DeadInSeat;
        }
        else
        {
            StartPassengerPose(false);
        }
        if (b.m_clipHandles[0].m_handle.IsValid())
            b.m_clipHandles[0].m_handle.Pause();
        break;
    default:
        StartPassengerPose(false);
        break;
    }
    if (b.m_seatPosition == 1 && IsArmed())
        PrepareDoorForDraw();
    m_wheelStart = b.m_seatPosition == 1 && IsInPlayersList();
    // An armed character gets the armed clip paused at kHeldPhase as a still pose, in place of the
    // seated clip chosen above.
    if ((m_mode == ECarRideMode_PassengerSeated || m_mode == ECarRideMode_WheelSeated) && IsArmed())
    {
        m_doorCommandPending = true;
        SendDoorBreakCommand(true);
        PlayFullBody(b.m_seatPosition == 1 ? kArmedWheelAnimation : kArmedPassengerAnimation, true);
        if (b.m_clipHandles[0].m_handle.IsValid())
        {
            b.m_clipHandles[0].m_handle.Pause();
            b.m_clipHandles[0].m_handle.SetPhase(kHeldPhase, 0, true);
        }
        m_subMode = ECarRideSubMode_None;
        m_fidgetTimer.Clear();
        if (b.m_aimRequest)
            StartAimingByTarget();
    }
    // Without a player there are no clips whose end could be awaited, so the mode goes back to
    // inactive and the handlers below are skipped.
    if (player == nullptr)
    {
        m_mode = ECarRideMode_Inactive;
        m_subMode = ECarRideSubMode_None;
        m_overlayChannels[0] = 0;
    }
    // Running the handlers now spares the character a step without its pose before the first
    // Update.
    if (m_mode != ECarRideMode_Inactive)
    {
        DispatchMode();
        if (m_subMode != ECarRideSubMode_None)
            DispatchSubMode();
        if (m_overlayChannels[0] != 0)
            UpdateOverlayChannels();
    }
}

// The numbers do not follow on from seat 2 to seat 3 (32, then 54), so they cannot be computed
// from the seat. Other seats give 0, the value ClearModeState stores too.
int32_t CarRideController::SeatDoorNode(int32_t seatPosition)
{
    switch (seatPosition)
    {
    case 1:
        return 31;
    case 2:
        return 32;
    case 3:
        return 54;
    case 4:
        return 55;
    default:
        return 0;
    }
}

// Free means no sub-mode and a mode between Inactive and WheelSeated. The range test leans on the
// order of the enumerators: a new one placed between those two would count as free.
bool CarRideController::IsBusy() const
{
    return !(m_subMode == ECarRideSubMode_None && m_mode >= ECarRideMode_Inactive &&
             m_mode <= ECarRideMode_WheelSeated);
}

bool CarRideController::IsInPlayersList() const
{
    return m_body != nullptr && m_body->m_list == 0;
}

bool CarRideController::IsArmed() const
{
    return m_body != nullptr && !m_body->m_heldWeapon.IsNone();
}

// Each call with a rider draws from the shared sequence, so an added or dropped call shifts the
// numbers later callers get. Without a rider the result is 0.
float CarRideController::NextRandom() const
{
    return m_rider != nullptr ? m_rider->DrawRandomUnit() : 0.0f;
}

// Divides the draw by the character's own factor: 0.3 with a factor of 0.6 gives 0.5, but 0.6 with
// a factor of 0.3 gives 2, so the result is not bound to 1. A factor near 0 leaves the draw
// unscaled.
float CarRideController::ScaledRandom() const
{
    const float r = NextRandom();
    return m_randomFactor > 0.00001f ? r / m_randomFactor : r;
}

// Takes over once the character sits. The seated clip snaps in first, so layer 0 has a pose before
// the door, the weapon or the seat pose changes it. Seat class 0 skips the door and the weapon and
// gets the passenger pose whatever the seat.
void CarRideController::BeginRiding(bool closeDoor, bool clearWeapon)
{
    if (m_body == nullptr)
        return;
    RideBody& b = *m_body;
    b.m_seatState = 4;
    // Attach draws the factor for a character already seated; 0 marks that none has been drawn
    // yet.
    if (m_randomFactor == 0.0f)
        m_randomFactor = NextRandom();
    m_doorCommandPending = false;
    m_onMotorbike = GetVehicleDynamicsType(b.m_currentVehicle) == RideBody::kMotorbikeDynamics;
    const float* const entry = GetModelEntryValues(b.m_seatType, b.m_currentVehicle);
    std::copy(entry, entry + 4, m_modelEntryValues);
    m_wheelStart = b.m_seatPosition == 1 && IsInPlayersList();
    if (m_rider != nullptr)
        m_rider->LetGoOfLookAt();
    if (clearWeapon && IsArmed())
    {
        b.m_heldWeapon.Clear();
        b.m_clipVariant = 0;
        b.m_weaponLocatorKey = 0;
    }
    m_doorNode = SeatDoorNode(b.m_seatPosition);
    m_doorOpening = 0.0f;
    m_doorClosing = false;
    PlayFullBody(kPassengerAnimation, true);
    if (b.m_seatClass != 0)
    {
        if (closeDoor)
            CloseOwnDoor(true);
        if (IsArmed())
            DrawWeaponInSeat();
        else
            StartSeatPose(true);
    }
    else
    {
        StartPassengerPose(false);
    }
    if (b.m_animationPlayer != nullptr && m_rider != nullptr)
        m_rider->ReinitialiseModelState();
}

void CarRideController::StartSeatPose(bool snap)
{
    if (m_body->m_seatPosition == 1)
        StartWheelPose(snap);
    else
        StartPassengerPose(snap);
}

void CarRideController::ReadVehicleMotion(float step)
{
    const RideBody& b = *m_body;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_currentVehicle->GetVelocity(velocity);
    const Vector4 local = IntoFrame(b.m_worldMatrix, velocity);
    // A step of no length keeps the acceleration it had.
    if (step > 0.0f)
        m_vehicleAcceleration = local.Subtract(m_vehicleVelocity).Scale(1.0f / step);
    m_previousVehicleVelocity = m_vehicleVelocity;
    m_vehicleVelocity = local;
}

// Motion and timers are brought up to date first, since the handlers read them. Then at most one
// of death, leaving and a scripted clip is started, in that order, so a dying character does not
// climb out. Weapons come before the mode and sub-mode handlers, and the clip events come last.
void CarRideController::Update(float step)
{
    if (m_body == nullptr || m_character == nullptr || m_body->m_currentVehicle == nullptr)
        return;
    RideBody& b = *m_body;
    // A request is latched into m_holdPose; a step without a request does not clear it here.
    if (b.m_poseRequest)
        b.m_holdPose = true;
    ReadVehicleMotion(step);
    m_fidgetTimer.Advance(step);
    m_layer3Timer.Advance(step);
    m_doorTimer.Advance(step);
    if (b.m_state == ECharacterState_Seated && b.GetRideMode() == ERideMode_Car)
    {
        if (b.m_health == 0.0f && b.m_seatPose != 3)
        {
            if (m_mode != ECarRideMode_DyingInSeat)
                DieInSeat();
        }
        else if (b.m_vehicleActionRequested)
        {
            BeginLeaving();
        }
        else if (m_rider != nullptr && m_rider->IsScriptedClipWaiting() && m_mode != ECarRideMode_ScriptedClip)
        {
            BeginScriptedClip();
        }
    }
    if (m_mode != ECarRideMode_Inactive)
    {
        if (b.m_seatPose != 3 && m_mode != ECarRideMode_ScriptedClip)
            UpdateWeapons();
        // Tested again because UpdateWeapons may itself change the mode.
        if (m_mode != ECarRideMode_Inactive)
        {
            DispatchMode();
            if (m_subMode != ECarRideSubMode_None)
                DispatchSubMode();
            UpdateOverlayChannels();
        }
    }
    // ReleaseAnimations sets m_body to null, so it is tested again in case a call above ended the
    // ride.
    if (m_body != nullptr && m_body->GetRideMode() == ERideMode_Car)
        HandleAnimationEvents();
}

// Inactive and DeadInSeat have no handler: a dead character stays as it is until something else
// changes the mode.
void CarRideController::DispatchMode()
{
    switch (m_mode)
    {
    case ECarRideMode_PassengerSeated:
        UpdatePassenger();
        break;
    case ECarRideMode_WheelSeated:
        UpdateWheel();
        break;
    case ECarRideMode_ScriptedClip:
        WaitForScriptedClip();
        break;
    case ECarRideMode_DrawingWeapon:
        EndWeaponDraw();
        break;
    case ECarRideMode_PuttingAwayWeapon:
        EndHolster();
        break;
    case ECarRideMode_DyingInSeat:
        WaitForDeathClip();
        break;
    default:
        break;
    }
}

// The two aiming sub-modes share one handler. Hold has none, so during a scripted clip it does
// nothing here yet still makes IsBusy true.
void CarRideController::DispatchSubMode()
{
    switch (m_subMode)
    {
    case ECarRideSubMode_IdleFidget:
        UpdateIdleFidget();
        break;
    case ECarRideSubMode_ClosingDoor:
        EndDoorClose();
        break;
    case ECarRideSubMode_Jolt:
        UpdateJolt();
        break;
    case ECarRideSubMode_AimFree:
    case ECarRideSubMode_AimAtTarget:
        UpdateAim();
        break;
    case ECarRideSubMode_SwitchingWeapon:
        EndWeaponSwitch();
        break;
    case ECarRideSubMode_Reloading:
        EndReload();
        break;
    default:
        break;
    }
}

// A channel holds 0 when free, 1 for a head fidget and 2 for a recoil on layer 2. If both hold 2,
// the first one releases the layer and the second then finds an invalid handle and clears itself.
void CarRideController::UpdateOverlayChannels()
{
    for (int32_t channel = 0; channel < 2; ++channel)
    {
        if (m_overlayChannels[channel] == 1)
        {
            UpdateHeadFidget();
        }
        else if (m_overlayChannels[channel] == 2)
        {
            const AnimHandle& recoil = m_body->m_clipHandles[2].m_handle;
            if (!recoil.IsValid())
                m_overlayChannels[channel] = 0;
            else if (HasRideClipEnded(recoil))
            {
                m_overlayChannels[channel] = 0;
                ReleaseLayer(2);
            }
        }
    }
}

// Ends the ride for this controller: besides the clips and the state it drops the body and the
// character, so Update returns at once until Attach is called again. ReleaseClips keeps the
// pointers.
void CarRideController::ReleaseAnimations()
{
    if (m_body == nullptr)
        return;
    RideBody& b = *m_body;
    for (int32_t layer = 0; layer < 4; ++layer)
    {
        RideBody::ClipHandle& clip = b.m_clipHandles[layer];
        if (b.m_animationPlayer != nullptr && clip.m_handle.IsValid())
            b.m_animationPlayer->Release(clip.m_handle);
        clip.m_handle.Clear();
        clip.m_animation = RideBody::kNoAnimation;
    }
    m_wheelStart = false;
    m_fidgetTimer.Clear();
    m_layer3Timer.Clear();
    m_doorTimer.Clear();
    m_doorClosing = false;
    m_mode = ECarRideMode_Inactive;
    m_subMode = ECarRideSubMode_None;
    m_overlayChannels[0] = m_overlayChannels[1] = 0;
    m_weaponToEquip = nullptr;
    m_body = nullptr;
    m_character = nullptr;
    m_rider = nullptr;
}

// Saves the three pointers first because ReleaseAnimations clears them. The clip handles live in
// the body, not here, so an inactive controller leaves them alone unless the body is in the car
// ride mode.
void CarRideController::ReleaseClips()
{
    CharacterInterface* const character = m_character;
    RideBody* const body = m_body;
    RideCharacter* const rider = m_rider;
    if (body == nullptr || (m_mode == ECarRideMode_Inactive && body->GetRideMode() != ERideMode_Car))
        return;
    ReleaseAnimations();
    m_character = character;
    m_body = body;
    m_rider = rider;
}

// --- Clip operations ------------------------------------------------------------------------------

void CarRideController::PlayFullBody(int32_t animation, bool snap)
{
    // Releases the old clip before looking up the new one, so layer 0 never keeps a stale handle.
    // A clip that is not found or does not play is replaced by the default one, so callers must
    // check the handle and, if it matters, m_animation, which may be 0 or kNoAnimation instead of
    // the number asked for.
    RideBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    if (layer0.m_handle.IsValid())
        b.m_animationPlayer->Release(layer0.m_handle);
    layer0.m_handle.Clear();
    const ClipRef clip = FindCharacterClipRef(b.ClipContext(), animation);
    if (clip.IsValid())
    {
        layer0.m_handle = b.m_animationPlayer->PlayClip(clip, 0, snap ? 0.0f : -1.0f);
        if (layer0.m_handle.IsValid())
        {
            layer0.m_animation = animation;
            return;
        }
        layer0.m_animation = RideBody::kNoAnimation;
    }
    PlayDefaultFullBody();
}

// Builds its own context with group 8 and variant 0, so the default clip does not depend on the
// weapon held. It is recorded as animation 0, which PoseFullBody looks for.
void CarRideController::PlayDefaultFullBody()
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    if (b.m_animationPlayer == nullptr)
        return;
    if (layer0.m_handle.IsValid())
        b.m_animationPlayer->Release(layer0.m_handle);
    CharacterClipContext context;
    context.m_ownGroup = kDefaultGroup;
    context.m_baseGroup = b.m_baseGroup;
    context.m_clipVariant = 0;
    layer0.m_handle = PlayCharacterAnimation(*b.m_animationPlayer, context, 0, 0, -1.0f);
    layer0.m_animation = layer0.m_handle.IsValid() ? 0 : RideBody::kNoAnimation;
}

// Holds a clip still at a chosen phase. It can be called on each step: while the same clip is on
// layer 0 it is not restarted, and just the phase moves. A fadeIn of 0 snaps both the clip and the
// phase; a negative one leaves the fade as PlayFullBody set it.
void CarRideController::PoseFullBody(int32_t animation, float phase, float fadeIn)
{
    RideBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    const ClipRef clip = FindCharacterClipRef(b.ClipContext(), animation);
    if (!clip.IsValid())
    {
        // The default clip is left running if it is already there, as starting it on each call
        // would keep it at its beginning.
        if (layer0.m_animation != 0 || !layer0.m_handle.IsValid())
            PlayDefaultFullBody();
        return;
    }
    // Clips are compared by key because two animation numbers may lead to the same clip; the
    // number is then updated without a restart.
    const bool same = layer0.m_handle.IsValid() && layer0.m_handle.GetClip().GetKey() == clip.GetKey();
    if (same)
    {
        if (layer0.m_handle.IsRunning())
            layer0.m_handle.Pause();
        layer0.m_animation = animation;
    }
    else
    {
        PlayFullBody(animation, fadeIn == 0.0f);
        if (!layer0.m_handle.IsValid())
            return;
        layer0.m_handle.Pause();
        if (fadeIn >= 0.0f)
            layer0.m_handle.SetFadeIn(fadeIn);
    }
    layer0.m_handle.SetPhase(phase, 0, fadeIn == 0.0f);
}

// A clip played once leaves the handle empty though m_animation holds its number, so its end
// cannot be awaited through the handle. If the clip is missing or does not play, layer 1 is marked
// released and layer 0 gets a fall-back pose.
void CarRideController::PlayUpperBody(int32_t animation, bool once, float rate, float phase)
{
    RideBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    RideBody::ClipHandle& upper = b.m_clipHandles[1];
    if (upper.m_handle.IsValid())
        b.m_animationPlayer->Release(upper.m_handle);
    upper.m_handle.Clear();
    const ClipRef clip = FindCharacterClipRef(b.ClipContext(), animation);
    m_upperBodyForward = rate >= 0.0f;
    if (!clip.IsValid())
    {
        upper.m_animation = RideBody::kReleasedAnimation;
        PlayDefaultFullBody();
        return;
    }
    if (once)
    {
        b.m_animationPlayer->PlayOnce(clip, 1, rate, phase);
        upper.m_animation = animation;
        return;
    }
    upper.m_handle = b.m_animationPlayer->PlayClip(clip, 1, -1.0f);
    if (!upper.m_handle.IsValid())
    {
        upper.m_animation = RideBody::kReleasedAnimation;
        PlayFullBody(kPassengerAnimation, false);
        return;
    }
    upper.m_handle.SetSpeed(rate);
    upper.m_handle.RestartAt(phase);
    upper.m_animation = animation;
}

// Returns the clip's own duration, not divided by the rate: a clip of 1 second at rate 2 still
// returns 1. The result is 0 without a player or when the clip is not found.
float CarRideController::PlayOverlayLayer(int32_t animation, bool once, int32_t layer, float rate, float phase)
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& clip = b.m_clipHandles[layer];
    if (b.m_animationPlayer == nullptr)
        return 0.0f;
    if (clip.m_handle.IsValid())
        b.m_animationPlayer->Release(clip.m_handle);
    clip.m_handle.Clear();
    const ClipRef ref = FindCharacterClipRef(b.ClipContext(), animation);
    if (!ref.IsValid())
    {
        clip.m_animation = RideBody::kNoAnimation;
        return 0.0f;
    }
    if (once)
    {
        b.m_animationPlayer->PlayOnce(ref, layer, rate, phase);
    }
    else
    {
        clip.m_handle = b.m_animationPlayer->PlayClip(ref, layer, -1.0f);
        if (clip.m_handle.IsValid())
        {
            clip.m_handle.SetSpeed(rate);
            clip.m_handle.RestartAt(phase);
        }
    }
    clip.m_animation = animation;
    return ref.GetDuration();
}

// Leaves one of two marks: kReleasedAnimation when a clip was let go, kNoAnimation when the layer
// held none.
void CarRideController::ReleaseLayer(int32_t layer)
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& clip = b.m_clipHandles[layer];
    if (!clip.m_handle.IsValid())
    {
        clip.m_animation = RideBody::kNoAnimation;
        return;
    }
    if (b.m_animationPlayer != nullptr)
        b.m_animationPlayer->Release(clip.m_handle);
    clip.m_handle.Clear();
    clip.m_animation = RideBody::kReleasedAnimation;
}

void CarRideController::FadeOutLayer2()
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& clip = b.m_clipHandles[2];
    if (!clip.m_handle.IsValid() || b.m_animationPlayer == nullptr)
    {
        clip.m_animation = RideBody::kNoAnimation;
        return;
    }
    // The handle is cleared at once, while the player finishes the fade and the release by itself.
    b.m_animationPlayer->FadeOutAndRelease(clip.m_handle, kLargestFade);
    clip.m_handle.Clear();
    clip.m_animation = RideBody::kReleasedAnimation;
}

void CarRideController::FadeOutLayer3()
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& clip = b.m_clipHandles[3];
    if (!clip.m_handle.IsValid() || b.m_animationPlayer == nullptr)
    {
        clip.m_animation = RideBody::kNoAnimation;
        return;
    }
    // A looping clip is cut off without the fade that other clips get.
    if ((clip.m_handle.GetClip().GetFlags() & kLoopingFlag) == 0)
        b.m_animationPlayer->FadeOutAndRelease(clip.m_handle, kLargestFade);
    else
        b.m_animationPlayer->Release(clip.m_handle);
    clip.m_handle.Clear();
    clip.m_animation = RideBody::kReleasedAnimation;
}

// Fits the fade of layer 1 to what is left of the clip on layer 0, so both settle together. A
// one-shot clip of 1 second at phase 0.9 and speed 2 gives 0.05; a looping one of 0.3 seconds
// gives half a round, 0.15. The result stays between 1/120 and 0.2 and is returned, or 0 if there
// was nothing to fade.
float CarRideController::FadeOutUpperLayer()
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& upper = b.m_clipHandles[1];
    if (!upper.m_handle.IsValid() || b.m_animationPlayer == nullptr)
    {
        upper.m_animation = RideBody::kNoAnimation;
        return 0.0f;
    }
    float t = kLargestFade;
    const RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    const AnimHandle& h = layer0.m_handle;
    // The test for a speed of 0 also protects the divisions below.
    if (h.IsValid() && h.IsRunning() && h.GetSpeed() != 0.0f && layer0.m_animation != RideBody::kNoAnimation)
    {
        const ClipRef clip = h.GetClip();
        const uint16_t flags = clip.GetFlags();
        const float duration = clip.GetDuration();
        const float rate = h.GetSpeed();
        const float phase = h.GetPhase();
        if ((flags & (kLoopingFlag | kHeldEndFlag)) == 0)
        {
            float rest = duration;
            // A phase of -1 counts as unknown and the whole duration is taken. A clip running
            // backward has phase times duration left, not the part after the phase.
            if (phase != -1.0f)
                rest = (h.IsForward() == (rate > 0.0f)) ? (1.0f - phase) * duration : phase * duration;
            t = rest / std::fabs(rate);
        }
        else if ((flags & kLoopingFlag) != 0)
        {
            t = duration / std::fabs(rate) * 0.5f;
        }
    }
    t = std::clamp(t, kSmallestFade, kLargestFade);
    // A clip held by Pause is set running again so that it moves while it fades.
    if (upper.m_handle.IsPaused())
        upper.m_handle.Resume();
    b.m_animationPlayer->FadeOutAndRelease(upper.m_handle, t);
    upper.m_handle.Clear();
    upper.m_animation = RideBody::kReleasedAnimation;
    return t;
}

// --- Death and scripted clips ----------------------------------------------------------------------

void CarRideController::DropHeldWeapon()
{
    RideBody& b = *m_body;
    b.m_heldWeapon.Clear();
}

// A plain death clip takes over layer 0. One with the own-mask flag plays on layer 1 while the
// draw clip runs backward on layer 0. When there is no clip or player, or the plain clip does not
// play, the character is dead at once: layers released, weapon dropped and seat state 5. In the
// first two cases WaitForDeathClip sees to the end.
void CarRideController::DieInSeat()
{
    RideBody& b = *m_body;
    m_doorTimer.Clear();
    m_doorClosing = false;
    // A weapon already being put away counts as gone, so the unarmed death is chosen.
    const int32_t death =
        IsArmed() && m_mode != ECarRideMode_PuttingAwayWeapon ? kArmedDeathAnimation : kDeathAnimation;
    // Pose 3 keeps Update from starting the death again and from running UpdateWeapons.
    b.m_seatPose = 3;
    const ClipRef clip = FindCharacterClipRef(b.ClipContext(), death);
    const auto clearOverlays = [this] {
        ReleaseLayer(2);
        ReleaseLayer(3);
        m_overlayChannels[0] = m_overlayChannels[1] = 0;
        FadeOutUpperLayer();
    };
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    if (clip.IsValid() && b.m_animationPlayer != nullptr && (clip.GetFlags() & kOwnMaskFlag) == 0)
    {
        if (layer0.m_handle.IsValid())
            b.m_animationPlayer->Release(layer0.m_handle);
        layer0.m_handle = b.m_animationPlayer->PlayClip(clip, 0, -1.0f);
        if (layer0.m_handle.IsValid())
        {
            // The number played is recorded, so that queries by number see this clip.
            layer0.m_animation = death;
            m_mode = ECarRideMode_DyingInSeat;
            // Runs after the death clip has started, because FadeOutUpperLayer times its fade by
            // the clip now on layer 0.
            clearOverlays();
            m_subMode = ECarRideSubMode_None;
            return;
        }
        layer0.m_animation = RideBody::kNoAnimation;
    }
    else if (clip.IsValid() && b.m_animationPlayer != nullptr)
    {
        PlayFullBody(kDrawAnimation, false);
        if (layer0.m_handle.IsValid() && layer0.m_animation == kDrawAnimation)
        {
            layer0.m_handle.SetDirectionBackward();
            m_mode = ECarRideMode_DyingInSeat;
        }
        // Has to come before the death clip goes onto layer 1, or the clean-up would fade out that
        // very clip.
        clearOverlays();
        RideBody::ClipHandle& upper = b.m_clipHandles[1];
        upper.m_handle = b.m_animationPlayer->PlayClip(clip, 1, -1.0f);
        m_subMode = ECarRideSubMode_None;
        if (upper.m_handle.IsValid())
        {
            upper.m_animation = death;
            m_mode = ECarRideMode_DyingInSeat;
        }
        else if (m_mode != ECarRideMode_DyingInSeat)
        {
            m_mode = ECarRideMode_DeadInSeat;
        }
        return;
    }
    clearOverlays();
    m_subMode = ECarRideSubMode_None;
    ReleaseLayer(0);
    DropHeldWeapon();
    b.m_seatState = 5;
    m_mode = ECarRideMode_DeadInSeat;
}

// Layer 0 is awaited first. If layer 1 still holds a clip when layer 0 ends, the mode stays
// DyingInSeat and later calls wait for layer 1. Seat state 5 and DeadInSeat therefore come after
// the longer of the two.
void CarRideController::WaitForDeathClip()
{
    RideBody& b = *m_body;
    const AnimHandle& layer0 = b.m_clipHandles[0].m_handle;
    const AnimHandle& layer1 = b.m_clipHandles[1].m_handle;
    const auto dead = [this, &b] {
        DropHeldWeapon();
        b.m_seatState = 5;
        m_mode = ECarRideMode_DeadInSeat;
    };
    if (layer0.IsValid())
    {
        if (!HasRideClipEnded(layer0))
            return;
        ReleaseLayer(0);
        if (!layer1.IsValid())
            dead();
        return;
    }
    if (!layer1.IsValid())
    {
        b.m_seatState = 5;
        m_mode = ECarRideMode_DeadInSeat;
        return;
    }
    if (HasRideClipEnded(layer1))
    {
        ReleaseLayer(1);
        dead();
    }
}

// Stops the door, the fidgets and the overlays first, so that they do not play over the scripted
// clip, and gives layers 0 to 2 full weight in case an earlier pose had lowered them.
void CarRideController::BeginScriptedClip()
{
    RideBody& b = *m_body;
    m_doorTimer.Clear();
    m_doorClosing = false;
    FadeOutLayer3();
    FadeOutLayer2();
    m_layer3Timer.Clear();
    m_overlayChannels[0] = m_overlayChannels[1] = 0;
    m_fidgetTimer.Clear();
    if (b.m_animationPlayer != nullptr)
        for (int layer = 0; layer < 3; ++layer)
            b.m_animationPlayer->SetLayerWeight(layer, 1.0f);
    m_mode = ECarRideMode_ScriptedClip;
    WaitForScriptedClip();
    m_subMode = ECarRideSubMode_Hold;
}

// A clip still waiting keeps the mode even when RunScriptedClips reports none running, which
// bridges the gap between two clips. Without a rider it ends at once. Afterwards an armed
// character draws again, and an unarmed one returns to the seat pose without a snap.
void CarRideController::WaitForScriptedClip()
{
    if (m_rider != nullptr && (m_rider->RunScriptedClips() || m_rider->IsScriptedClipWaiting()))
        return;
    ReleaseLayer(0);
    FadeOutUpperLayer();
    m_subMode = ECarRideSubMode_None;
    if (IsArmed())
        DrawWeaponInSeat();
    else
        StartSeatPose(false);
}
