// The bike ride controller's life and its whole-body machine: standing, pulling away, stopping,
// reversing, the riding pose over six pose pairs with the lean filters, jolts and being knocked
// off, death and getting off.
#include "vehicle_use/BikeRideController.h"

#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideClipEnd.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/FastTrig.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/RideLeaving.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/StandingSpots.h"
#include "vehicle_use/VehicleApproachPath.h"
#include "vehicle_use/VehicleDoorCommands.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/DynamicsRecords.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kFade = 0.2f;
constexpr float kStepsPerSecond = 30.0f;
constexpr float kLeaningFade = 0.2f;
constexpr float kSmoothFade = 0.1f;
// An angle of 0.698, which is 40 degrees in radians, times this scale gives a lean of 1;
// UpdateRidingPose applies it to the arcsine of the bike's tilt.
constexpr float kLeanScale = 1.4323944f;
constexpr float kLeanDeadZone = 0.45f;
constexpr float kLeanLimit = 0.65f;
constexpr float kSlowRidingSpeed = 5.0f;
constexpr float kFullFeetSpeed = 30.0f;
// Seconds of travel, not a distance: CheckKnockOff multiplies it by the speed, so a bike at 20
// units a second is probed 2 units ahead.
constexpr float kKnockOffReach = 0.1f;
constexpr float kHeadOn = -0.707f;
constexpr uint32_t kKnockOffMask = 2;
constexpr uint32_t kDismountMask = 0x1FB;
constexpr float kDismountReach = 1.375f;
constexpr float kCos45 = 0.70710677f;
constexpr float kCapsuleRise = 1.05f;
constexpr float kBailOutSpeed = 5.0f;
constexpr int32_t kLeaveCommand = 14;
constexpr int32_t kRiderDiedCommand = 15;
constexpr int32_t kDefaultGroup = 8;
constexpr int32_t kPlayerList = 0;

/// Entries 2 and 3 of the riding blend by pose.
constexpr int32_t kPosePairs[6][2] = {{192, 193}, {193, 190}, {190, 189}, {189, 188}, {188, 191}, {191, 192}};

// Shared by all controllers. CheckKnockOff sets it, and it stays set, even across Attach, until
// TakeKnockOffFlag reads and clears it.
bool s_knockedOff = false;

void DevelopmentPrint(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

Vector4 IntoFrame(const Matrix44& frame, const Vector4& v)
{
    return Vector4{frame.m_rows[0].Dot3(v), frame.m_rows[1].Dot3(v), frame.m_rows[2].Dot3(v), 0.0f};
}

/// An upright frame at the position facing along the forward's level part (right, up, forward).
Matrix44 UprightFrame(const Vector4& forward, const Vector4& up, const Vector4& position)
{
    // Taking away the part along up, which must have unit length, leaves a forward square to it. A
    // forward parallel to up leaves nothing, so the z axis stands in and the normalising below has
    // a length to divide by.
    Vector4 f = forward.Subtract(up.Scale3(forward.Dot3(up)));
    f.w = 0.0f;
    if (f.Length3() < 0.00001f)
        f = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    f.SetNormalised3();
    Vector4 right = up.Cross(f);
    right.SetNormalised3();
    Matrix44 m = Matrix44::Identity();
    m.m_rows[0] = right;
    m.m_rows[1] = Vector4{up.x, up.y, up.z, 0.0f};
    m.m_rows[2] = f;
    m.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    return m;
}

Vector4 TransformPoint(const Matrix44& m, const Vector4& local)
{
    Vector4 p = m.TransformDirection(local).Add(m.m_rows[3]);
    p.w = 1.0f;
    return p;
}

const PhysicsBody* BodyOf(const VehicleBody* vehicle)
{
    const VehicleDynamics* const dynamics = vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
    return dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
}

void SendBikeCommand(VehicleBody& bike, int32_t command)
{
    SendVehicleCue(bike, command);
}

void ClearBikeControls(VehicleBody& bike)
{
    VehicleControlRecord controls;
    controls.m_handbrake = 1;
    bike.ApplyControls(controls);
    SendBikeCommand(bike, kLeaveCommand);
}
} // namespace

bool BikeRideController::TakeKnockOffFlag()
{
    const bool flag = s_knockedOff;
    s_knockedOff = false;
    return flag;
}

// --- Reading the bike --------------------------------------------------------------------------------

VehicleBody* BikeRideController::Bike() const
{
    if (m_body == nullptr)
        return nullptr;
    return m_body->m_currentVehicle != nullptr ? m_body->m_currentVehicle : m_body->m_linkedVehicle;
}

BikeRideController::Inputs BikeRideController::ReadInputs() const
{
    Inputs inputs;
    const VehicleBody* const bike = Bike();
    const VehicleDynamics* const dynamics = bike != nullptr ? bike->GetDynamics() : nullptr;
    RiderInputs values;
    if (dynamics != nullptr && dynamics->GetRiderInputs(values))
    {
        inputs.m_lean = values.m_values[0];
        inputs.m_handlebar = values.m_values[2];
        inputs.m_steering = values.m_values[3];
        inputs.m_throttle = values.m_values[4];
    }
    return inputs;
}

int32_t BikeRideController::MotionState() const
{
    const VehicleBody* const bike = Bike();
    const VehicleDynamics* const dynamics = bike != nullptr ? bike->GetDynamics() : nullptr;
    // Without a bike or dynamics the answer is 2, which RunFullBodyMode treats as standing still;
    // 0 makes it pull away and 1 reverse. A missing bike therefore starts neither.
    return dynamics != nullptr ? dynamics->GetDriveDirection() : 2;
}

Vector4 BikeRideController::BikeVelocity() const
{
    Vector4 v{0.0f, 0.0f, 0.0f, 0.0f};
    if (const VehicleBody* const bike = Bike())
        bike->GetVelocity(v);
    // Clearing w matters because RunJoltTest measures the velocity difference with Length4, where
    // a leftover w would count as acceleration.
    v.w = 0.0f;
    return v;
}

float BikeRideController::BikeSpeed() const
{
    return BikeVelocity().Length3();
}

Matrix44 BikeRideController::BikeMatrix() const
{
    Matrix44 m = Matrix44::Identity();
    if (const VehicleBody* const bike = Bike())
        bike->GetMatrix(m);
    return m;
}

bool BikeRideController::IsArmed() const
{
    return m_body != nullptr && !m_body->m_heldWeapon.IsNone();
}

bool BikeRideController::IsBusy() const
{
    if (m_body == nullptr)
        return false;
    return m_body->m_health == 0.0f || IsArmed() || m_body->m_vehicleActionRequested ||
           m_fullBodyMode != EBikeFullBodyMode_Riding;
}

// --- Life ---------------------------------------------------------------------------------------------

void BikeRideController::Attach(CharacterInterface* character, RideBody* body)
{
    m_character = character;
    // Null when the character is null or is no RideCharacter, which is why calls through m_rider
    // are guarded by a test.
    m_rider = dynamic_cast<RideCharacter*>(character);
    m_body = body;
    m_pendingWeapon = nullptr;
    m_putAwayPending = false;
    m_recoilCountdown = 0;
    // The first PlayFullBody that finds an animation player uses this up, so the model state is
    // reinitialised at most once for an Attach.
    m_reinitialiseModelState = true;
    m_ridingPose = kNoRidingPose;
    for (int32_t i = 0; i < 4; ++i)
    {
        m_handles[i].Clear();
        m_numbers[i] = RideBody::kReleasedAnimation;
    }
    m_vehicleVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_fullBodyMode = EBikeFullBodyMode_None;
    m_overlayMode = EBikeOverlayMode_None;
    // Both modes are still None here, so for a character not seated on a motorbike Update returns
    // early until BeginRiding sets them.
    if (body == nullptr || body->m_state != ECharacterState_Seated ||
        GetVehicleDynamicsType(Bike()) != RideBody::kMotorbikeDynamics)
        return;
    body->m_snapHead = true;
    if (BikeSpeed() > kStandingSpeed)
    {
        PlayFullBody(kSeatedAnimation, -1.0f);
        StartRiding();
    }
    else
    {
        StartStanding(false, false);
    }
    m_overlayMode = EBikeOverlayMode_Unarmed;
}

void BikeRideController::BeginRiding(bool keepWeapon)
{
    if (m_body == nullptr)
        return;
    RideBody& b = *m_body;
    b.m_seatState = 4;
    if (m_rider != nullptr)
        m_rider->LetGoOfLookAt();
    b.m_snapHead = true;
    m_putAwayPending = !keepWeapon;
    if (!keepWeapon)
    {
        b.m_heldWeapon.Clear();
        b.m_clipVariant = 0;
        b.m_weaponLocatorKey = 0;
    }
    m_ridingPose = kNoRidingPose;
    // The right axis has a positive y when that side of the bike is raised; StartStanding then
    // takes the longer fade, 0.2 instead of 0.1.
    StartStanding(true, BikeMatrix().m_rows[0].y > 0.0f);
    m_overlayMode = EBikeOverlayMode_Unarmed;
}

void BikeRideController::Update(float /*step*/)
{
    if (m_body == nullptr || m_character == nullptr)
        return;
    RideBody& b = *m_body;
    if (b.m_state != ECharacterState_Seated ||
        (m_fullBodyMode == EBikeFullBodyMode_None && m_overlayMode == EBikeOverlayMode_None))
        return;
    if (b.m_health == 0.0f && b.m_seatPose != 3 && m_fullBodyMode != EBikeFullBodyMode_Dead)
    {
        b.m_seatPose = 3;
        m_fullBodyMode = EBikeFullBodyMode_Dead;
    }
    const int32_t kind = b.m_requestedVehicleAction;
    // Requests 1, 4 and 6 are tried whatever the mode. Others wait until the current mode looks at
    // them, which pulling away, for one, does not.
    if (b.m_vehicleActionRequested && (kind == 1 || kind == 4 || kind == 6))
        GetOff();
    // GetOff hands the character over to foot, so the body is tested again: RunFullBodyMode
    // dereferences it without a check.
    if (m_body == nullptr)
        return;
    RunFullBodyMode();
    RunOverlayMode();
    HandleAnimationEvents();
    // Stored after the machine has run, so RunJoltTest and CheckKnockOff see the velocity of the
    // previous update. Stored earlier, the difference in RunJoltTest would be zero and no jolt
    // would start.
    m_vehicleVelocity = Bike() != nullptr ? BikeVelocity() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_recoilCountdown > 0)
        --m_recoilCountdown;
}

void BikeRideController::ReleaseAnimations()
{
    if (m_body == nullptr)
        return;
    ReleaseEverything();
    m_character = nullptr;
    m_rider = nullptr;
    m_body = nullptr;
}

void BikeRideController::ReleaseClips()
{
    if (m_body == nullptr || (m_fullBodyMode == EBikeFullBodyMode_None && m_overlayMode == EBikeOverlayMode_None))
        return;
    ReleaseEverything();
    m_fullBodyMode = EBikeFullBodyMode_None;
    m_overlayMode = EBikeOverlayMode_None;
}

// The caller must have checked m_body. The body's layer 0 clip is released at once, while the
// controller's own overlays on layers 1 to 3 fade out over 0.2.
void BikeRideController::ReleaseEverything()
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    if (b.m_animationPlayer != nullptr && layer0.m_handle.IsValid())
        b.m_animationPlayer->Release(layer0.m_handle);
    layer0.m_handle.Clear();
    layer0.m_animation = RideBody::kNoAnimation;
    for (int32_t layer = 1; layer < 4; ++layer)
        FadeOutHandle(layer, RideBody::kNoAnimation);
}

// --- Clips --------------------------------------------------------------------------------------------

void BikeRideController::PlayFullBody(int32_t animation, float fade)
{
    RideBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    if (layer0.m_handle.IsValid())
        b.m_animationPlayer->Release(layer0.m_handle);
    layer0.m_handle.Clear();
    layer0.m_animation = RideBody::kReleasedAnimation;
    CharacterClipContext context = b.ClipContext();
    context.m_seatPosition = 0;
    layer0.m_handle = PlayCharacterAnimation(*b.m_animationPlayer, context, animation, 0, fade);
    // A clip that cannot be played is replaced by animation 0 of group 8. The recorded number
    // tells which one took the layer, or kNoAnimation when the fallback failed as well.
    if (!layer0.m_handle.IsValid())
    {
        layer0.m_animation = RideBody::kNoAnimation;
        PlayDefaultFullBody();
    }
    else
    {
        layer0.m_animation = animation;
    }
    if (m_reinitialiseModelState)
    {
        if (m_rider != nullptr)
            m_rider->ReinitialiseModelState();
        m_reinitialiseModelState = false;
    }
}

void BikeRideController::PlayDefaultFullBody()
{
    RideBody& b = *m_body;
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    CharacterClipContext context;
    context.m_ownGroup = kDefaultGroup;
    context.m_baseGroup = b.m_baseGroup;
    context.m_clipVariant = 0;
    layer0.m_handle = PlayCharacterAnimation(*b.m_animationPlayer, context, 0, 0, -1.0f);
    layer0.m_animation = layer0.m_handle.IsValid() ? 0 : RideBody::kNoAnimation;
}

float BikeRideController::PlayOverlay(int32_t animation, int32_t layer, bool once, float fade)
{
    RideBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return 0.0f;
    RideBody::ClipHandle& own = b.m_clipHandles[1];
    if (own.m_handle.IsValid() && HasRideClipEnded(own.m_handle))
    {
        b.m_animationPlayer->FadeOutAndRelease(own.m_handle, kFade);
        own.m_handle.Clear();
        own.m_animation = RideBody::kReleasedAnimation;
    }
    if (m_handles[layer].IsValid())
        b.m_animationPlayer->Release(m_handles[layer]);
    m_handles[layer].Clear();
    const ClipRef clip = FindCharacterClipRef(b.ClipContext(), animation);
    if (!clip.IsValid())
    {
        m_numbers[layer] = RideBody::kNoAnimation;
        return 0.0f;
    }
    // A clip played once leaves no handle behind, so FadeOutHandle cannot stop it later; the
    // returned duration is what a caller has to time it by.
    if (once)
        b.m_animationPlayer->PlayOnce(clip, layer, 1.0f, 0.0f);
    else
        m_handles[layer] = b.m_animationPlayer->PlayClip(clip, layer, fade);
    m_numbers[layer] = animation;
    return clip.GetDuration();
}

void BikeRideController::FadeOutHandle(int32_t layer, int32_t number)
{
    RideBody& b = *m_body;
    if (m_handles[layer].IsValid() && b.m_animationPlayer != nullptr)
        b.m_animationPlayer->FadeOutAndRelease(m_handles[layer], kFade);
    m_handles[layer].Clear();
    m_numbers[layer] = number;
}

// --- Whole-body machine ---------------------------------------------------------------------------------

void BikeRideController::RunFullBodyMode()
{
    RideBody& b = *m_body;
    const bool leave = b.m_vehicleActionRequested;
    switch (m_fullBodyMode)
    {
    case EBikeFullBodyMode_None:
        break;
    case EBikeFullBodyMode_Standing:
        switch (MotionState())
        {
        case 0:
            StartPullingAway();
            break;
        case 1:
            StartReversing();
            break;
        default:
            if (leave)
                GetOff();
            else
                UpdateSteeringBlend(false);
            break;
        }
        break;
    case EBikeFullBodyMode_PullingAway:
        // An overlay that failed to start has no valid handle and counts as ended, so the machine
        // moves on to riding instead of waiting for ever.
        if (!m_handles[2].IsValid() || HasRideClipEnded(m_handles[2]))
        {
            FadeOutHandle(2, RideBody::kReleasedAnimation);
            StartRiding();
        }
        else
        {
            UpdateSteeringBlend(false);
        }
        break;
    case EBikeFullBodyMode_Stopping:
        if (leave)
            GetOff();
        else if (!m_handles[2].IsValid() || HasRideClipEnded(m_handles[2]))
            StartStanding(false, false);
        else
            UpdateSteeringBlend(false);
        break;
    case EBikeFullBodyMode_Reversing:
        // No steering blend runs in this mode: UpdateSteeringBlend would pause the reversing clip
        // on layer 0 and hold it at a steering phase.
        if (leave)
            GetOff();
        else if (MotionState() == 0)
            StartPullingAway();
        else if (MotionState() == 2)
            StartStanding(false, false);
        break;
    case EBikeFullBodyMode_Riding:
    {
        CheckKnockOff();
        const int32_t motion = MotionState();
        // The request is read afresh because CheckKnockOff may just have set it; the copy in leave
        // was taken before that call.
        if (b.m_vehicleActionRequested)
            GetOff();
        else if (motion == 2 && BikeSpeed() < kStandingSpeed)
            StartStopping();
        else if (motion == 1)
            StartReversing();
        else if (!RunJoltTest())
            UpdateRidingPose(false);
        break;
    }
    case EBikeFullBodyMode_Jolted:
    {
        const AnimHandle& layer0 = b.m_clipHandles[0].m_handle;
        if (leave)
            GetOff();
        else if (!layer0.IsValid() || HasRideClipEnded(layer0))
            StartRiding();
        break;
    }
    case EBikeFullBodyMode_Dead:
        if (VehicleBody* const bike = Bike())
            SendBikeCommand(*bike, kRiderDiedCommand);
        // Kind 6 makes GetOff leave without looking for a free side. GetOff then sets the mode to
        // None, unless a differing linked vehicle turns it back, in which case this case runs
        // again next update.
        b.m_requestedVehicleAction = 6;
        GetOff();
        break;
    default:
    {
        char text[48];
        std::snprintf(text, sizeof(text), "Unknown full body mode %d", m_fullBodyMode);
        DevelopmentPrint(text);
        break;
    }
    }
}

void BikeRideController::StartStanding(bool smooth, bool leaning)
{
    FadeOutHandle(2, RideBody::kReleasedAnimation);
    PlayFullBody(kSeatedAnimation, -1.0f);
    PlayOverlay(kFeetDownAnimation, 2, false, !smooth ? -1.0f : (leaning ? kLeaningFade : kSmoothFade));
    // UpdateRidingPose scales layer 2 with the speed, down to 0 at rest, so the weight has to
    // return to 1 or the lowered feet would not show.
    if (m_body->m_animationPlayer != nullptr)
        m_body->m_animationPlayer->SetLayerWeight(2, 1.0f);
    UpdateSteeringBlend(false);
    m_body->m_snapHead = true;
    m_fullBodyMode = EBikeFullBodyMode_Standing;
}

void BikeRideController::StartPullingAway()
{
    PlayFullBody(kSeatedAnimation, -1.0f);
    PlayOverlay(kFeetMovingAnimation, 2, false, -1.0f);
    if (m_handles[2].IsValid())
    {
        // Pulling away is stopping in reverse: the clip that StartStopping plays forward is
        // started at 1 and run backward.
        m_handles[2].SetDirectionBackward();
        m_handles[2].RestartAt(1.0f);
    }
    UpdateSteeringBlend(false);
    m_fullBodyMode = EBikeFullBodyMode_PullingAway;
}

void BikeRideController::StartStopping()
{
    PlayOverlay(kFeetMovingAnimation, 2, false, -1.0f);
    if (m_body->m_animationPlayer != nullptr)
        m_body->m_animationPlayer->SetLayerWeight(2, 1.0f);
    UpdateSteeringBlend(false);
    m_fullBodyMode = EBikeFullBodyMode_Stopping;
}

void BikeRideController::StartReversing()
{
    FadeOutHandle(2, RideBody::kReleasedAnimation);
    PlayFullBody(kReversingAnimation, -1.0f);
    m_fullBodyMode = EBikeFullBodyMode_Reversing;
}

void BikeRideController::StartRiding()
{
    m_steerFilter = 0.0f;
    m_lean = 0.0f;
    m_leanVelocity = 0.0f;
    // Forgetting the pose makes UpdateRidingPose see a change and rebuild the blend. Otherwise an
    // equal pose number would leave the jolt clip on layer 0.
    m_ridingPose = kNoRidingPose;
    PlayOverlay(kRidingFeetAnimation, 2, false, -1.0f);
    UpdateRidingPose(true);
    m_fullBodyMode = EBikeFullBodyMode_Riding;
}

// True means that a jolt has begun. The caller then skips UpdateRidingPose, which would pause the
// jolt clip or replace it on layer 0.
bool BikeRideController::RunJoltTest()
{
    // The change since the previous update times 30 updates a second is an acceleration, so a
    // change of 0.5 counts as 15. In the body's frame a push forward plays 212 and one backward
    // 211.
    const Vector4 a = BikeVelocity().Subtract(m_vehicleVelocity).Scale(kStepsPerSecond);
    if (a.Length4() <= kJoltAcceleration)
        return false;
    const Vector4 local = IntoFrame(m_body->m_worldMatrix, a);
    StartJolt(local.z >= 0.0f ? 1 : 0);
    return true;
}

void BikeRideController::StartJolt(int32_t index)
{
    if (index < 0 || index > 1)
        index = 0;
    PlayFullBody(index == 0 ? 211 : 212, -1.0f);
    m_fullBodyMode = EBikeFullBodyMode_Jolted;
}

void BikeRideController::CheckKnockOff()
{
    RideBody& b = *m_body;
    if (b.m_list != kPlayerList)
        return;
    // The previous update's velocity is used, so an impact that has already slowed the bike does
    // not shorten or turn the probe.
    Vector4 v = m_vehicleVelocity;
    v.y = 0.0f;
    v.w = 0.0f;
    const float speed = v.Length3();
    if (speed <= kKnockOffSpeed)
        return;
    const Vector4 direction = v.Scale3(1.0f / speed);
    const ApproachRayHit hit = GetWorldApproachProbes().CastRay(b.m_worldMatrix.m_rows[3], direction,
                                                                speed * kKnockOffReach, BodyOf(Bike()), kKnockOffMask);
    if (!hit.m_hit)
        return;
    // The dot product is -1 for a surface met squarely and nears 0 for one grazed. With the limit
    // at -0.707, a normal within 45 degrees of facing the rider knocks him off; at 60 degrees,
    // -0.5, he stays on.
    const float d = hit.m_normal.Dot3(direction);
    char text[48];
    std::snprintf(text, sizeof(text), "ouch!!!!!!!!!! dot %f", double(d));
    DevelopmentPrint(text);
    if (d < kHeadOn)
    {
        DevelopmentPrint("ouch22222");
        // Kind 0 makes GetOff look for a free side, and the Riding case acts on the request in
        // this same update.
        b.m_vehicleActionRequested = true;
        b.m_requestedVehicleAction = 0;
        s_knockedOff = true;
    }
}

void BikeRideController::UpdateSteeringBlend(bool onLayer1)
{
    const float x = ReadInputs().m_handlebar;
    // The clip is paused and used as a range of poses, with the bars straight at its middle. A
    // handlebar value of 0 gives phase 0.5 and 0.25 gives 0.75; from 0.5 outwards on either side
    // the phase stays at 1 or 0.
    const float p = 2.0f * x > 1.0f ? 1.0f : (std::max(2.0f * x, -1.0f) + 1.0f) * 0.5f;
    if (onLayer1)
    {
        if (m_handles[1].IsValid())
        {
            m_handles[1].Pause();
            m_handles[1].SetPhase(p);
        }
        return;
    }
    AnimHandle& layer0 = m_body->m_clipHandles[0].m_handle;
    if (!layer0.IsValid())
        return;
    if (layer0.IsRunning())
        layer0.Pause();
    layer0.SetPhase(p);
}

void BikeRideController::UpdateRidingPose(bool jump)
{
    RideBody& b = *m_body;
    const Inputs inputs = ReadInputs();
    float c = inputs.m_steering;
    // A negative throttle pushes the value up by half its size: throttle -1 with steering 0.2
    // gives 0.7.
    if (inputs.m_throttle < 0.0f)
        c -= inputs.m_throttle * 0.5f;
    const int32_t set = b.m_seatClass;
    if (set == 13 && IsArmed())
        c = 0.0f;
    c = std::clamp(c, -1.0f, 1.0f);
    // Three quarters of the old value are kept, so a full input from rest gives 0.25, then 0.4375.
    m_steerFilter = m_steerFilter * 0.75f + c * 0.25f;
    const float f = m_steerFilter;
    // At most one of P and N is above zero, and likewise R and Q for the lean below; h maps the
    // filter's -1 to 1 onto 0 to 1.
    const float P = std::max(f, 0.0f);
    const float N = std::max(-f, 0.0f);
    const float h = (f + 1.0f) * 0.5f;
    // Seat classes 12 and 13 take the lean from the bike's own tilt; the others follow the rider's
    // lean input.
    if (set == 12 || set == 13)
    {
        const float target = -FastAsin(std::clamp(BikeMatrix().m_rows[0].y, -1.0f, 1.0f)) * kLeanScale;
        const float rate = set == 13 ? 0.275f : 0.2f;
        const float limit = set == 13 ? 0.25f : 0.15f;
        // Below the dead zone the lean returns to 0 instead of following the tilt. The limit caps
        // a single update: for class 13, a target of 1 from 0 asks for 0.275 and gets 0.25.
        const float step = std::fabs(target) < kLeanDeadZone ? (0.0f - m_lean) * rate : (target - m_lean) * rate;
        m_lean += std::clamp(step, -limit, limit);
    }
    else
    {
        const float target = std::clamp(-inputs.m_lean, -1.0f, 1.0f);
        // The velocity carries over between updates, which eases the lean in and out. From rest
        // with a target of 1 it is 0.075 and then about 0.107, so the lean goes to 0.075 and about
        // 0.182.
        m_leanVelocity = ((target - m_lean) * 0.15f + m_leanVelocity) * 0.5f;
        m_lean = std::clamp(m_lean + m_leanVelocity, -kLeanLimit, kLeanLimit);
    }
    const float s = BikeSpeed();
    float k = 1.0f;
    if (s < kSlowRidingSpeed)
    {
        // The stored lean itself is scaled, not a copy, so at low speed it shrinks again with
        // every update: at 2.5 it is halved each time, and at rest it is 0.
        k = s * 0.2f;
        m_lean *= k;
    }
    const float R = std::max(m_lean, 0.0f);
    const float Q = std::max(-m_lean, 0.0f);
    // The stronger of steering and lean picks the pose, and a tie goes to the lean. With both at
    // zero the result is pose 4, whose pair then has no weight.
    int32_t pose = P > R ? 5 : (N > R ? 3 : 4);
    if (Q > 0.0f)
        pose = P > Q ? 0 : (N > Q ? 2 : 1);
    // This must stay a reference: PlayFullBody below replaces the handle in place, and the blend
    // entries have to go to the new clip.
    AnimHandle& layer0 = b.m_clipHandles[0].m_handle;
    // The entries are added in the order of the weights below: the seated clip is entry 0, the
    // riding base entry 1 and the pose pair entries 2 and 3. The new clip has no earlier weights
    // to move from, so the jump is forced.
    if (pose != m_ridingPose)
    {
        m_ridingPose = pose;
        PlayFullBody(kSeatedAnimation, -1.0f);
        if (layer0.IsValid())
        {
            const CharacterClipContext context = b.ClipContext();
            layer0.AddBlendEntry(FindCharacterClipRef(context, kRidingBaseAnimation));
            layer0.AddBlendEntry(FindCharacterClipRef(context, kPosePairs[pose][0]));
            layer0.AddBlendEntry(FindCharacterClipRef(context, kPosePairs[pose][1]));
        }
        jump = true;
    }
    // The four weights add up to 1 in every pose, because scale takes from the first two what the
    // pair receives. Steering 0.6 with lean 0.2 at full k is pose 5: scale is 0.4 and the weights
    // are 0, 0.4, 0.12 and 0.48.
    float w[4] = {1.0f - k, k, 0.0f, 0.0f};
    float scale = 1.0f;
    switch (pose)
    {
    case 0:
        scale = 1.0f - P;
        w[2] = (1.0f - Q) * P;
        w[3] = Q * P;
        break;
    case 1:
        scale = 1.0f - Q;
        w[2] = Q * h;
        w[3] = (1.0f - h) * Q;
        break;
    case 2:
        scale = 1.0f - N;
        w[2] = Q * N;
        w[3] = (1.0f - Q) * N;
        break;
    case 3:
        scale = 1.0f - N;
        w[2] = (1.0f - R) * N;
        w[3] = R * N;
        break;
    case 4:
        scale = 1.0f - R;
        w[2] = (1.0f - h) * R;
        w[3] = R * h;
        break;
    default:
        scale = 1.0f - P;
        w[2] = R * P;
        w[3] = (1.0f - R) * P;
        break;
    }
    w[0] *= scale;
    w[1] *= scale;
    std::copy(std::begin(w), std::end(w), m_poseWeights);
    if (layer0.IsValid())
    {
        layer0.SetBlendWeights(w, 4, true, jump);
        if (layer0.IsRunning())
            layer0.Pause();
        const float x = inputs.m_handlebar;
        const float p = 2.0f * x > 1.0f ? 1.0f : (std::max(2.0f * x, -1.0f) + 1.0f) * 0.5f;
        layer0.SetPhase(p, 0, true);
    }
    // The feet overlay grows with the speed: 15 gives half weight, and 30 or more gives full
    // weight.
    if (b.m_animationPlayer != nullptr)
        b.m_animationPlayer->SetLayerWeight(2, std::clamp(s / kFullFeetSpeed, 0.0f, 1.0f));
}

// --- Getting off -------------------------------------------------------------------------------------------

void BikeRideController::GetOff()
{
    RideBody& b = *m_body;
    VehicleBody* const bike = Bike();
    const int32_t kind = b.m_requestedVehicleAction;
    // With a linked vehicle other than the current one nothing is changed, so the mode and the
    // request stay as they were.
    if (b.m_linkedVehicle != nullptr && b.m_linkedVehicle != b.m_currentVehicle)
        return;
    if (bike != nullptr && kind != 4 && kind != 6)
    {
        Vector4 normal{0.0f, 1.0f, 0.0f, 0.0f};
        const int32_t side = ChooseDismountSide(normal);
        // With neither side free the rider is ejected and put on foot at once, at a free spot if
        // one is found and otherwise where he is. FinishLeaving does its own clean-up, so the exit
        // path below is skipped.
        if (side < 0)
        {
            if (VehicleDynamics* const dynamics = bike->GetDynamics())
                dynamics->EjectRider();
            Vector4 spot = b.m_worldMatrix.m_rows[3];
            if (FindFreeStandingSpot(spot))
                b.m_worldMatrix.m_rows[3] = spot;
            if (normal.Length3() < 0.00001f)
                normal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
            const Matrix44 pose = UprightFrame(b.m_worldMatrix.m_rows[2], normal, b.m_worldMatrix.m_rows[3]);
            FinishLeaving(&pose);
            return;
        }
        ClearBikeControls(*bike);
        // Listeners get the old seat type, so this has to come before the chosen side overwrites
        // it.
        m_character->NotifyListeners(2, b.m_seatType, 0);
        b.m_seatType = side;
    }
    else
    {
        if (bike != nullptr)
            ClearBikeControls(*bike);
        m_character->NotifyListeners(2, b.m_seatType, 0);
        b.m_seatType = -2;
    }
    if (m_rider != nullptr && bike != nullptr)
        m_rider->LinkToVehicle(bike, b.m_seatType);
    b.m_state = ECharacterState_Relinked;
    const Matrix44 m = BikeMatrix();
    ExitPathSlots& slots = b.m_exitPath;
    slots.m_vehicleUp = bike != nullptr ? Vector4{m.m_rows[1].x, m.m_rows[1].y, m.m_rows[1].z, 0.0f}
                                        : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    slots.m_vehiclePosition = bike != nullptr ? m.m_rows[3] : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    slots.m_spare = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_rider != nullptr)
        m_rider->LetGoOfLookAt();
    b.m_heldWeapon.Clear();
    b.m_clipVariant = 0;
    b.m_weaponLocatorKey = 0;
    // The kind is kept here because the next line resets the request to -2.
    b.m_exitKind = kind;
    b.m_requestedVehicleAction = -2;
    m_character->NotifyListeners(3, b.m_seatType, BikeSpeed() >= kBailOutSpeed ? 1 : 0);
    b.m_state = ECharacterState_GettingOut;
    RideBody::ClipHandle& layer0 = b.m_clipHandles[0];
    RideBody::ClipHandle& layer1 = b.m_clipHandles[1];
    for (RideBody::ClipHandle* clip : {&layer0, &layer1})
    {
        if (b.m_animationPlayer != nullptr && clip->m_handle.IsValid())
            b.m_animationPlayer->Release(clip->m_handle);
        clip->m_handle.Clear();
        clip->m_animation = RideBody::kReleasedAnimation;
    }
    for (int32_t layer = 1; layer < 4; ++layer)
        FadeOutHandle(layer, RideBody::kNoAnimation);
    m_fullBodyMode = EBikeFullBodyMode_None;
    m_overlayMode = EBikeOverlayMode_None;
    m_putAwayPending = false;
    // Handing over comes last, when the clips are let go and both modes are None; nothing after it
    // touches the body.
    if (m_rider != nullptr)
        m_rider->HandOverToFoot();
}

int32_t BikeRideController::ChooseDismountSide(Vector4& groundNormal)
{
    VehicleBody* const bike = Bike();
    if (bike == nullptr)
        return -1;
    const Matrix44 m = BikeMatrix();
    const Matrix44 frame = UprightFrame(m.m_rows[2], Vector4{0.0f, 1.0f, 0.0f, 0.0f}, m.m_rows[3]);
    const bool fast = BikeSpeed() >= kBailOutSpeed;
    // At 5 or faster the landing point is the displacement of the side's exit clip plus the seat
    // offset, placed in an upright frame so that a leaning bike does not tilt it. Slower, a zero
    // vector tells IsDismountSideClear to use the seat's approach point.
    const auto target = [&](int32_t side) {
        if (!fast || m_rider == nullptr)
            return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        const Vector4 local = m_rider->GetSeatClipDisplacement(side == 0 ? 162 : 163, 0).Add3(GetSeatOffset(0, bike));
        return TransformPoint(frame, local);
    };
    if (IsDismountSideClear(0, target(0), groundNormal))
        return 0;
    // Side 0 wins when both are free. The second test overwrites the normal of the first, so after
    // -1 it is the one left by side 1.
    if (IsDismountSideClear(1, target(1), groundNormal))
        return 1;
    return -1;
}

bool BikeRideController::IsDismountSideClear(int32_t side, Vector4 target, Vector4& groundNormal)
{
    VehicleBody* const bike = Bike();
    groundNormal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    if (m_body == nullptr || bike == nullptr || side < 0)
        return false;
    const Matrix44 m = BikeMatrix();
    if (Vector4{target.x, target.y, target.z, 0.0f}.Dot3(target) < 0.00001f)
        target = SeatApproachPointInWorld(side, bike, &m, 1);
    const Vector4 seat = TransformPoint(m, GetSeatOffset(side, bike));
    Vector4 way = target.Subtract(seat);
    way.w = 0.0f;
    const float length = way.Length3();
    Vector4 candidate = target;
    ApproachProbes& probes = GetWorldApproachProbes();
    if (length > 0.0f)
    {
        // The ray runs 1.375 times the distance, so for a target 2 away it reaches 2.75 and can
        // meet a surface just beyond. A hit steeper than 45 degrees blocks the side; a flatter one
        // becomes the landing point.
        const ApproachRayHit hit =
            probes.CastRay(seat, way.Scale3(1.0f / length), length * kDismountReach, BodyOf(bike), kDismountMask);
        if (hit.m_hit)
        {
            if (hit.m_normal.y < kCos45)
                return false;
            groundNormal = hit.m_normal;
            candidate = hit.m_point;
        }
    }
    ApproachContact contact;
    const Vector4 centre{candidate.x, candidate.y + kCapsuleRise, candidate.z, 1.0f};
    if (!probes.DeepestStandingContact(centre, contact))
        return true;
    // A contact without a body counts as ground to stand on when its slope is at most 45 degrees.
    if (contact.m_body == nullptr)
        return contact.m_normal.y >= kCos45;
    // The bike's own body is no obstacle to its rider stepping off.
    return contact.m_body == BodyOf(bike);
}

void BikeRideController::FinishLeaving(const Matrix44* pose)
{
    if (m_body == nullptr || m_character == nullptr)
        return;
    RideBody& b = *m_body;
    VehicleBody* const vehicle = Bike();
    if (vehicle == nullptr)
        return;
    // A bike that is merely linked, and not the current vehicle, keeps its controls.
    if (b.m_currentVehicle == vehicle)
        ClearBikeControls(*vehicle);
    LeaveSeatForGood(b, *m_character, m_rider, vehicle, true);
    b.m_seatState = 0;
    b.m_state = ECharacterState_OnFoot;
    for (const int32_t layer : {0, 1})
    {
        RideBody::ClipHandle& clip = b.m_clipHandles[layer];
        if (b.m_animationPlayer != nullptr && clip.m_handle.IsValid())
            b.m_animationPlayer->Release(clip.m_handle);
        clip.m_handle.Clear();
        clip.m_animation = RideBody::kReleasedAnimation;
    }
    for (int32_t layer = 1; layer < 4; ++layer)
        FadeOutHandle(layer, RideBody::kNoAnimation);
    m_fullBodyMode = EBikeFullBodyMode_None;
    m_overlayMode = EBikeOverlayMode_None;
    m_putAwayPending = false;
    // GetOff passes the address of a local matrix, so the pose must not be kept beyond this call.
    if (m_rider != nullptr)
        m_rider->PlaceOnFootAt(pose);
}
