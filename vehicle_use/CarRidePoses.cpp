// The seated poses of a car ride: at the wheel following the steering, as a passenger, the idle and
// head fidgets, the jolts and the aim blends with the seats' aim ranges.
#include "vehicle_use/CarRideController.h"

#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideClipEnd.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/FastTrig.h"
#include "core/maths/ScalarFunctions.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Thirty degrees; a steering angle of 15 degrees gives 0.5 and so a wheel phase of 0.75.
constexpr float kFullSteer = 0.5235988f;
constexpr float kApproach = 0.4f;
constexpr float kStandingSpeed = 0.001f;
constexpr float kFidgetEndSpeed = 1.3888888f;
constexpr float kCos120 = -0.5f;
constexpr float kCos60 = 0.5f;
constexpr float kLargestJolt = 1.25f;
// Thirty-five degrees up or down, the span that the up value maps onto 0 to 1.
constexpr float kAimElevation = 0.6108652f;
constexpr float kShortest = 0.00001f;
constexpr float kFlatY = 2.3841858e-7f;
constexpr float kDegrees90 = 1.5707964f;
constexpr float kDegrees180 = 3.1415927f;
constexpr float kDegrees360 = 6.2831855f;
constexpr float kHeadPauseScale = 3.5f;
constexpr float kShortestHeadPause = 1.5749999f;
constexpr float kLongestHeadPause = 3.9375f;
constexpr float kHeadPhaseLimit = 0.8f;
constexpr float kWheelJoltPause = 0.2f;
constexpr float kPassengerJoltPause = 2.0f;
constexpr float kFidgetAfterJolt = 0.95f;

/// The aim range [lower, upper] of seat positions 1-4, radians.
constexpr float kAimRanges[4][2] = {
    {-2.094395f, 0.5235988f}, {-0.5235988f, 2.617994f}, {-3.665192f, 0.0f}, {0.0f, 3.665192f}};

VehicleDynamics* DynamicsOf(const VehicleBody* vehicle)
{
    return vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
}

// Only rotates: the frame's position plays no part, so callers that have a point must subtract the
// position first.
Vector4 IntoFrame(const Matrix44& frame, const Vector4& v)
{
    return Vector4{frame.m_rows[0].Dot3(v), frame.m_rows[1].Dot3(v), frame.m_rows[2].Dot3(v), 0.0f};
}

/// The side value of the angle for the seat position (1-4): wrapped into the range's side, mapped
/// onto [lower, upper], mirrored for the right-hand seats.
float SideValueOf(int32_t position, float a)
{
    // The position indexes the table directly and must be 1 to 4. Callers make sure of it by
    // stopping when StartSideValue returns kNoAim.
    const float lower = kAimRanges[position - 1][0];
    const float upper = kAimRanges[position - 1][1];
    // Only positions 3 and 4 have ranges that pass 180 degrees, so only they wrap. For position 3,
    // 170 degrees lies above the upper end 0 and becomes -190, which is inside -210 to 0 and gives
    // about 0.095.
    if (a > kDegrees90 && lower < -kDegrees180 && a > upper)
        a -= kDegrees360;
    else if (a < -kDegrees90 && upper > kDegrees180 && a < lower)
        a += kDegrees360;
    // Not clamped: a result outside 0 to 1 means the angle is out of the seat's range, which
    // CanAimAt relies on. Position 1 looking straight ahead gives 2.094 / 2.618 = 0.8.
    const float t = (a - lower) / (upper - lower);
    return position == 2 || position == 4 ? 1.0f - t : t;
}

/// The side value with no direction to measure, or kNoAim for seats without a range.
float StartSideValue(int32_t position)
{
    switch (position)
    {
    case 1:
    case 2:
        return 0.8f;
    case 3:
        return 1.0f;
    case 4:
        return 0.0f;
    default:
        return CarRideController::kNoAim;
    }
}

// An elevation of 17.5 degrees gives 0.75, and anything steeper than 35 degrees falls outside 0 to
// 1. A vector too short to have a direction gives the middle, 0.5.
float UpValueOf(const Vector4& local)
{
    if (local.Length3() < kShortest)
        return 0.5f;
    Vector4 n = local;
    n.SetNormalised3();
    float elevation;
    if (std::fabs(n.y) > kFlatY)
        elevation = FastAsin(std::clamp(n.y, -1.0f, 1.0f));
    else
        elevation = n.y > 0.0f ? kAimElevation : -kAimElevation;
    return (elevation + kAimElevation) / (2.0f * kAimElevation);
}
} // namespace

// --- Poses ------------------------------------------------------------------------------------------

void CarRideController::StartWheelPose(bool snap)
{
    RideBody& b = *m_body;
    b.m_seatState = 4;
    b.m_seatPose = 2;
    if (snap)
        PoseFullBody(kWheelAnimation, kHeldPhase, 0.0f);
    // While a door opening is in progress the upper layer, its sub-mode and its timer are left
    // alone, so that the movement isn't cut off.
    if (m_doorOpening == 0.0f)
    {
        ReleaseLayer(1);
        m_subMode = ECarRideSubMode_None;
        m_fidgetTimer.Clear();
    }
    m_mode = ECarRideMode_WheelSeated;
}

// Position 1 also comes here, for a character at the wheel of a car that isn't moving. Unarmed, it
// returns without a head fidget, which UpdatePassenger then starts.
void CarRideController::StartPassengerPose(bool snap)
{
    RideBody& b = *m_body;
    b.m_seatState = 4;
    b.m_seatPose = 1;
    const float fade = snap ? 0.0f : -1.0f;
    const bool armed = IsArmed();
    if (b.m_seatPosition == 1)
    {
        if (!armed)
        {
            PoseFullBody(kPassengerAnimation, kHeldPhase, fade);
            m_mode = ECarRideMode_PassengerSeated;
            return;
        }
        PoseFullBody(kArmedWheelAnimation, kHeldPhase, fade);
    }
    else if (armed)
    {
        PlayFullBody(kArmedPassengerAnimation, false);
    }
    else
    {
        PoseFullBody(kPassengerAnimation, kHeldPhase, fade);
        StartHeadFidget();
        m_mode = ECarRideMode_PassengerSeated;
        return;
    }
    // A timer that is neither running nor expired is in its cleared state. The head fidget starts
    // only from there, so a pause already under way or just finished isn't disturbed.
    if (m_overlayChannels[1] == 0 && !m_layer3Timer.m_running && !m_layer3Timer.IsExpired())
        StartHeadFidget();
    m_mode = ECarRideMode_PassengerSeated;
}

// Turns the steering into the phase of a held clip, then settles jolts, fidgets and doors in that
// order. Seat class 0 or a vehicle without dynamics skips all of it.
void CarRideController::UpdateWheel()
{
    RideBody& b = *m_body;
    VehicleDynamics* const dynamics = DynamicsOf(b.m_currentVehicle);
    if (b.m_seatClass == 0 || dynamics == nullptr)
        return;
    const float s = std::clamp(dynamics->GetSteerAngle() / kFullSteer, -1.0f, 1.0f);
    float p = (s + 1.0f) * 0.5f;
    const AnimHandle& layer0 = b.m_clipHandles[0].m_handle;
    if (layer0.IsValid() && layer0.IsPaused())
    {
        const float weight = layer0.GetWeight();
        // While the pose is still blending in, the whole update stops here, so fidgets, jolts and
        // the door timer wait as well.
        if (weight >= 0.0f && weight < 1.0f)
            return;
        const float c = layer0.GetPhase();
        // Covers 40 percent of the remaining way on each call: from 0.5 towards 1.0 the phase goes
        // to 0.7, then 0.82. The step doesn't depend on the time passed. A layer that isn't paused
        // takes the steering phase directly.
        p = c + (p - c) * kApproach;
    }
    const float speed = dynamics->GetForwardSpeed();
    const bool armed = IsArmed();
    int32_t pose = kArmedWheelAnimation;
    // The alternative clip needs both reversing and a speed of at least 0.001; standing still
    // shows the ordinary one.
    if (!armed)
        pose = std::fabs(speed) < kStandingSpeed || !dynamics->IsReversing() ? kWheelAnimation
                                                                                : kWheelAnimationAlternative;
    PoseFullBody(pose, p, -1.0f);
    const bool fidgetFree = m_subMode != ECarRideSubMode_IdleFidget && m_subMode != ECarRideSubMode_ClosingDoor &&
                            m_subMode != ECarRideSubMode_Jolt;
    if (std::fabs(speed) < kStandingSpeed)
    {
        if (!armed && fidgetFree)
            StartIdleFidget();
    }
    else
    {
        RunJoltTest(armed);
        // Worked out again because RunJoltTest may just have started a jolt, which an idle fidget
        // must not replace.
        const bool freeNow = m_subMode != ECarRideSubMode_IdleFidget && m_subMode != ECarRideSubMode_ClosingDoor &&
                             m_subMode != ECarRideSubMode_Jolt;
        if (std::fabs(speed) < kFidgetEndSpeed)
        {
            if (!armed && freeNow)
                StartIdleFidget();
        }
        else if (m_subMode == ECarRideSubMode_IdleFidget)
        {
            // A running timer means the fidget is in its pause and no clip is playing, so there is
            // nothing to fade.
            if (!m_fidgetTimer.m_running)
                FadeOutUpperLayer();
            m_subMode = ECarRideSubMode_None;
            m_fidgetTimer.Clear();
        }
    }
    if (m_overlayChannels[1] == 0 && !m_layer3Timer.m_running && !m_layer3Timer.IsExpired())
        StartHeadFidget();
    RunDoorTimer(speed);
}

// An armed character is jolted only while aiming; unarmed, the sub-mode doesn't matter here.
void CarRideController::RunJoltTest(bool armed)
{
    if (armed && m_subMode != ECarRideSubMode_AimFree && m_subMode != ECarRideSubMode_AimAtTarget)
        return;
    float strength = 0.0f;
    if (MeasureJolt(DynamicsOf(m_body->m_currentVehicle) != nullptr, armed, strength))
        StartJolt(strength, armed);
}

// Closes the doors once the vehicle has stood for the wait. The first slow call starts the timer,
// later ones return while it runs, and the first after it expires closes the doors and clears it.
// Driving off in between clears the timer, so the wait begins anew, unless a closing is already
// marked.
void CarRideController::RunDoorTimer(float speed)
{
    const float stop = m_character != nullptr ? m_character->GetSpeedConstantA() : kStopSpeed;
    if (std::fabs(speed) <= stop)
    {
        if (m_doorTimer.m_running)
            return;
        if (!m_doorTimer.IsExpired())
        {
            m_doorTimer.Start(kDoorWait);
            return;
        }
        CloseFrontDoors(m_subMode == ECarRideSubMode_ClosingDoor || m_doorClosing);
        m_doorTimer.Clear();
        m_doorClosing = false;
    }
    else if (!m_doorClosing)
    {
        m_doorTimer.Clear();
    }
}

// A missing dynamics object counts as a speed of 0, so the character just sits.
void CarRideController::UpdatePassenger()
{
    RideBody& b = *m_body;
    VehicleDynamics* const dynamics = DynamicsOf(b.m_currentVehicle);
    if (b.m_seatClass != 0)
    {
        const float speed = dynamics != nullptr ? dynamics->GetForwardSpeed() : 0.0f;
        // Once the car moves, the character at the wheel goes back to the wheel pose, and the
        // return keeps the rest of the passenger update from acting on it.
        if (b.m_seatPosition == 1 && std::fabs(speed) >= kStandingSpeed)
        {
            StartWheelPose(false);
            return;
        }
        const bool armed = IsArmed();
        // Runs before the idle test so that a jolt started here blocks the fidget in the same
        // call.
        RunJoltTest(armed);
        if (!armed && m_subMode != ECarRideSubMode_IdleFidget && m_subMode != ECarRideSubMode_ClosingDoor &&
            m_subMode != ECarRideSubMode_Jolt)
            StartIdleFidget();
        if (b.m_seatPosition != 1)
            RunDoorTimer(speed);
    }
    if (m_overlayChannels[1] == 0 && !m_layer3Timer.m_running && !m_layer3Timer.IsExpired())
        StartHeadFidget();
}

// --- Fidgets ----------------------------------------------------------------------------------------

void CarRideController::StartIdleFidget()
{
    m_fidgetTimer.Clear();
    m_subMode = ECarRideSubMode_IdleFidget;
    UpdateIdleFidget();
}

// Cycles through pause and clip, one step per call: a cleared timer starts a pause, an expired one
// plays the clip, and an ended clip is released, after which the next call draws a new pause.
void CarRideController::UpdateIdleFidget()
{
    RideBody::ClipHandle& upper = m_body->m_clipHandles[1];
    if (upper.m_handle.IsValid())
    {
        if (HasRideClipEnded(upper.m_handle))
            ReleaseLayer(1);
        return;
    }
    if (m_fidgetTimer.m_running)
        return;
    if (m_fidgetTimer.IsExpired())
    {
        PlayUpperBody(kIdleFidgetAnimation, true, 1.0f, 0.0f);
        m_fidgetTimer.Clear();
        return;
    }
    // A draw of 0.3 gives a pause of 8; the clamp holds it between 5 and 15 whatever the draw.
    m_fidgetTimer.Start(std::clamp(ScaledRandom() * 10.0f + 5.0f, 5.0f, 15.0f));
}

void CarRideController::StartHeadFidget()
{
    if (m_overlayChannels[1] == 1)
        return;
    PlayOverlayLayer(kHeadFidgetAnimation, false, 3, 1.0f, 0.0f);
    AnimHandle& head = m_body->m_clipHandles[3].m_handle;
    // Starts the clip at a random phase, capped so that a draw of 0.95 begins at 0.8 and some of
    // the clip is left to play.
    if (head.IsValid())
        head.RestartAt(std::min(NextRandom(), kHeadPhaseLimit));
    // Set even when no clip could be played, so StartHeadFidget isn't repeated; UpdateHeadFidget
    // takes over from there.
    m_overlayChannels[1] = 1;
}

// A valid clip is played again when it ends. Only without one does the layer 3 timer come into
// use, with a pause first and then another attempt.
void CarRideController::UpdateHeadFidget()
{
    RideBody& b = *m_body;
    const AnimHandle& head = b.m_clipHandles[3].m_handle;
    if (head.IsValid())
    {
        if (HasRideClipEnded(head))
            PlayOverlayLayer(kHeadFidgetAnimation, false, 3, 1.0f, 0.0f);
        return;
    }
    if (m_layer3Timer.m_running)
        return;
    if (m_layer3Timer.IsExpired())
    {
        CharacterClipContext context = b.ClipContext();
        // The clip is looked up first, so nothing is played for a character whose set doesn't have
        // it.
        if (FindCharacterClipRef(context, kHeadFidgetAnimation).IsValid())
            PlayOverlayLayer(kHeadFidgetAnimation, true, 3, 1.0f, 0.0f);
        m_layer3Timer.m_duration = -1.0f;
        return;
    }
    m_layer3Timer.Start(HeadFidgetPause(NextRandom(), m_randomFactor));
}

float CarRideController::HeadFidgetPause(float draw, float personalFactor)
{
    const float factor = personalFactor > kShortest ? personalFactor : 1.0f;
    const float d = kHeadPauseScale * draw / factor;
    // A value outside the bounds becomes the longest pause, not the nearest bound. With factor 1 a
    // draw of 0.6 gives 2.1 and is kept, while 0.2 gives 0.7 and turns into 3.9375. A factor near
    // zero counts as 1, which avoids the division.
    return d >= kShortestHeadPause && d <= kLongestHeadPause ? d : kLongestHeadPause;
}

// The timer and the channel mark are cleared in every case, so a later StartHeadFidget can begin
// again; the clip itself is touched only if the mark was set.
void CarRideController::StopHeadFidget(bool immediate)
{
    if (m_overlayChannels[1] == 1)
    {
        RideBody& b = *m_body;
        RideBody::ClipHandle& head = b.m_clipHandles[3];
        if (immediate)
            ReleaseLayer(3);
        else if (head.m_handle.IsValid() && b.m_animationPlayer != nullptr)
        {
            b.m_animationPlayer->FadeOutAndRelease(head.m_handle, 0.2f);
            // The player finishes the fade by itself, and dropping the handle at once keeps this
            // class from steering a clip it has given up.
            head.m_handle.Clear();
            head.m_animation = RideBody::kReleasedAnimation;
        }
        else
            head.m_animation = RideBody::kNoAnimation;
    }
    m_layer3Timer.Clear();
    m_overlayChannels[1] = 0;
}

// --- Jolts ------------------------------------------------------------------------------------------

bool CarRideController::MeasureJolt(bool hasDynamics, bool armed, float& strength) const
{
    // Marks that no jolt was measured; StartJolt ignores this value. An acceleration below the
    // threshold gives 0 instead, and both return false.
    strength = -FLT_MAX;
    if (!hasDynamics)
        return false;
    const Vector4& a = m_vehicleAcceleration;
    const Vector4& v = m_previousVehicleVelocity;
    const float threshold = armed ? kArmedJoltThreshold : kJoltThreshold;
    // Compares squares to avoid a root. Past this point the acceleration exceeds the threshold, so
    // its ratio to the threshold is above 1.
    if (a.LengthSquared4() <= threshold * threshold)
    {
        strength = 0.0f;
        return false;
    }
    const float d = a.Dot4(v);
    const float forward = v.z;
    const float m = a.Length4();
    const float l = v.Length3();
    // The guard covers a vehicle that had no velocity, where the angle has no meaning.
    const float cosine = l * m > 0.0f ? d / (l * m) : 0.0f;
    if (forward > 0.0f)
    {
        // Moving forward with the acceleration within 60 degrees of straight against the motion is
        // braking, and gives a positive strength. An acceleration of 1.1 times the threshold gives
        // 1.1.
        if (d < 0.0f && kCos120 >= cosine)
            strength = m / threshold;
        else if (d > 0.0f && kCos60 >= cosine)
            strength = -m / threshold;
        else
            return false;
    }
    else if (forward < 0.0f && d < 0.0f && kCos120 >= cosine)
    {
        // Braking while moving backward throws the body the other way, hence the negative sign.
        strength = -m / threshold;
    }
    else
    {
        return false;
    }
    // Since the ratio is above 1, the size of the result lies between 1 and 1.25.
    strength = std::clamp(strength, -kLargestJolt, kLargestJolt);
    return true;
}

// The sign chooses the clip and the size is passed on to it. A jolt in progress is not restarted
// by another.
void CarRideController::StartJolt(float strength, bool armed)
{
    if (m_subMode == ECarRideSubMode_Jolt || strength == -FLT_MAX)
        return;
    if (strength > 0.0f)
        PlayUpperBody(armed ? 223 : 211, false, strength, 0.0f);
    else if (strength < 0.0f)
        PlayUpperBody(armed ? 224 : 212, false, -strength, 0.0f);
    // UpdateJolt uses this same timer for its own pauses, so the idle fidget's remaining time must
    // not leak into it.
    m_fidgetTimer.Clear();
    m_subMode = ECarRideSubMode_Jolt;
}

// Ends the jolt in one of two ways. If the clip is gone, a pause of 0.2 at position 1 or 2
// elsewhere runs before the sub-mode is freed; if it has ended but is still held, it is faded out.
void CarRideController::UpdateJolt()
{
    const AnimHandle& upper = m_body->m_clipHandles[1].m_handle;
    if (!upper.IsValid())
    {
        if (m_fidgetTimer.m_running)
            return;
        if (!m_fidgetTimer.IsExpired())
        {
            m_fidgetTimer.Start(m_body->m_seatPosition == 1 ? kWheelJoltPause : kPassengerJoltPause);
            return;
        }
        // With a factor of 1 a draw of 0.96 adds an idle fidget after the jolt and one of 0.9
        // doesn't. A factor near zero gives 0, so no fidget follows.
        const float r = m_randomFactor > 0.00001f ? NextRandom() / m_randomFactor : 0.0f;
        if (r >= kFidgetAfterJolt)
            PlayUpperBody(kIdleFidgetAnimation, true, 1.0f, 0.0f);
        m_subMode = ECarRideSubMode_None;
        m_fidgetTimer.Clear();
        return;
    }
    if (!HasRideClipEnded(upper) || m_fidgetTimer.m_running)
        return;
    if (!m_fidgetTimer.IsExpired())
    {
        // A pause of no length, which puts the fade off to a later call.
        m_fidgetTimer.Start(0.0f);
        return;
    }
    FadeOutUpperLayer();
    m_subMode = ECarRideSubMode_None;
    m_fidgetTimer.Clear();
}

// --- Aim blends ---------------------------------------------------------------------------------------

float CarRideController::MeasureSideAim(const Matrix44& frame, const Vector4& direction) const
{
    // Without a body the position is 0, which has no range, so the result is kNoAim.
    const int32_t position = m_body != nullptr ? m_body->m_seatPosition : 0;
    const float start = StartSideValue(position);
    if (start == kNoAim)
        return kNoAim;
    const Vector4 local = IntoFrame(frame, direction);
    if (local.Length3() < kShortest)
        return start;
    // The angle is 0 straight ahead and grows towards the frame's negative x side.
    return SideValueOf(position, ApproxAtan2(-local.x, local.z));
}

float CarRideController::MeasureSideAimTo(const Matrix44& frame, const Vector4& target, const Vector4& origin) const
{
    const int32_t position = m_body != nullptr ? m_body->m_seatPosition : 0;
    const float start = StartSideValue(position);
    if (start == kNoAim)
        return kNoAim;
    // The origin must already be in the frame's space, because it is subtracted after the target
    // has been turned into it.
    const Vector4 local = IntoFrame(frame, target.Subtract(frame.m_rows[3])).Subtract(origin);
    if (local.Length3() < kShortest)
        return start;
    const float flat = std::sqrt(local.x * local.x + local.z * local.z);
    const float x = flat > 0.0f ? local.x / flat : 0.0f;
    const float z = flat > 0.0f ? local.z / flat : 0.0f;
    // A target straight above or below has no horizontal direction and counts as straight ahead,
    // so the arctangent never gets two zeros.
    const float a = FloatNearlyEqual(x, 0.0f) && FloatNearlyEqual(z, 0.0f) ? 0.0f : ApproxAtan2(-x, z);
    return SideValueOf(position, a);
}

float CarRideController::MeasureUpAim(const Matrix44& frame, const Vector4& direction)
{
    return UpValueOf(IntoFrame(frame, direction));
}

float CarRideController::MeasureUpAimTo(const Matrix44& frame, const Vector4& target, const Vector4& origin)
{
    return UpValueOf(IntoFrame(frame, target.Subtract(frame.m_rows[3])).Subtract(origin));
}

// True when both the side and up values lie within 0 to 1, ends included. It needs the raw values:
// clamped ones, as used for the animation, would make every target look reachable.
bool CarRideController::CanAimAt(const Matrix44& frame, const Vector4& target, const Vector4& origin,
                                 bool aimingOnly) const
{
    if (aimingOnly && m_subMode != ECarRideSubMode_AimFree && m_subMode != ECarRideSubMode_AimAtTarget)
        return false;
    const float side = MeasureSideAimTo(frame, target, origin);
    if (side == kNoAim || side < 0.0f || side > 1.0f)
        return false;
    const float up = MeasureUpAimTo(frame, target, origin);
    return up >= 0.0f && up <= 1.0f;
}

bool CarRideController::HasAimTarget() const
{
    return m_body->m_aimReference != nullptr && m_body->m_aimReference->IsSet();
}

Vector4 CarRideController::AimOrigin() const
{
    // The body's position is set first and remains the origin when there is no character to ask
    // for an eye point.
    Vector4 eye = m_body->m_worldMatrix.m_rows[3];
    if (m_character != nullptr)
        m_character->GetEyePoint(eye);
    return eye;
}

Vector4 CarRideController::AimDirection() const
{
    // The character aims along its facing unless it aims at a target.
    Vector4 direction = m_body->m_worldMatrix.m_rows[2];
    direction.w = 0.0f;
    return direction;
}

// Measures the facing against the world's horizon, without the body's frame. A level facing, or
// one too short to measure, gives 0.5.
float CarRideController::AimPitchValue() const
{
    const Vector4 direction = AimDirection();
    const float length = direction.Length3();
    const float pitch = length > kShortest ? FastAsin(std::clamp(direction.y / length, -1.0f, 1.0f)) : 0.0f;
    return (pitch + kAimElevation) / (2.0f * kAimElevation);
}

void CarRideController::StartAimingByTarget()
{
    if (HasAimTarget())
        StartTargetAim();
    else
        StartFreeAim();
}

// Holds a paused clip on the upper layer with a second one blended in: the weights set the height
// of the aim and the shared phase its side. With no animation player the sub-mode stays as it was.
void CarRideController::StartFreeAim()
{
    RideBody& b = *m_body;
    if (m_subMode == ECarRideSubMode_AimFree || b.m_animationPlayer == nullptr)
        return;
    b.m_animationPlayer->SetLayerWeight(1, 1.0f);
    m_fidgetTimer.Clear();
    const ClipRef high = FindCharacterClipRef(b.ClipContext(), kAimHighAnimation);
    if (high.IsValid())
    {
        RideBody::ClipHandle& upper = b.m_clipHandles[1];
        // The old clip on this layer has to be released before its handle is overwritten, or
        // nothing here could reach it again.
        if (upper.m_handle.IsValid())
            b.m_animationPlayer->Release(upper.m_handle);
        upper.m_handle = b.m_animationPlayer->PlayClip(high, 1, -1.0f);
        upper.m_animation = upper.m_handle.IsValid() ? kAimHighAnimation : RideBody::kReleasedAnimation;
        if (upper.m_handle.IsValid())
        {
            upper.m_handle.Pause();
            float v = AimPitchValue();
            float h = MeasureSideAim(b.m_worldMatrix, AimDirection());
            // Replaced before the clamp, which would otherwise treat the no-range mark as a real
            // angle.
            if (h == kNoAim)
                h = 0.5f;
            upper.m_handle.AddBlendEntry(FindCharacterClipRef(b.ClipContext(), kAimLowAnimation));
            v = std::clamp(v, 0.0f, 1.0f);
            h = std::clamp(h, 0.0f, 1.0f);
            // The first weight belongs to the high clip and the second to the low one added above:
            // a pitch value of 0.75 gives 0.75 and 0.25.
            const float weights[2] = {v, 1.0f - v};
            upper.m_handle.SetBlendWeights(weights, 2, false, true);
            upper.m_handle.SetPhase(h, 0, true);
            upper.m_handle.SetPhase(h, 1, true);
        }
    }
    // Set even if the clip wasn't found, so the search isn't repeated on each call; UpdateAim does
    // nothing without a valid handle.
    m_subMode = ECarRideSubMode_AimFree;
}

// Coming from free aim, StartFreeAim returns at once and the running clip is kept, so only the
// mode changes.
void CarRideController::StartTargetAim()
{
    if (m_subMode != ECarRideSubMode_AimAtTarget)
        StartFreeAim();
    m_subMode = ECarRideSubMode_AimAtTarget;
}

void CarRideController::UpdateAim()
{
    RideBody& b = *m_body;
    AnimHandle& upper = b.m_clipHandles[1].m_handle;
    if (!upper.IsValid())
        return;
    const bool target = HasAimTarget();
    float v;
    float h;
    if (target)
    {
        const Vector4 point = b.m_aimReference->GetSmoothedPosition();
        // Brings the eye point from the world into the body's frame, the space in which the two
        // measuring calls expect it.
        const Vector4 origin = IntoFrame(b.m_worldMatrix, AimOrigin().Subtract(b.m_worldMatrix.m_rows[3]));
        v = MeasureUpAimTo(b.m_worldMatrix, point, origin);
        h = MeasureSideAimTo(b.m_worldMatrix, point, origin);
    }
    else
    {
        v = AimPitchValue();
        h = MeasureSideAim(b.m_worldMatrix, AimDirection());
    }
    if (h == kNoAim)
        h = 0.5f;
    v = std::clamp(v, 0.0f, 1.0f);
    h = std::clamp(h, 0.0f, 1.0f);
    const float d = std::clamp(target ? v : 1.0f - v, 0.0f, 1.0f);
    const float weights[2] = {1.0f - d, d};
    upper.SetBlendWeights(weights, 2, false, true);
    upper.SetPhase(h, 0, true);
    // Both blend entries get the same phase, so the two clips point to the same side whatever
    // their weights.
    upper.SetPhase(h, 1, true);
}

// Ends whatever sub-mode is active, not just aiming, and fades the upper layer. With no sub-mode
// it returns before touching the layer or the timer.
void CarRideController::StopAiming()
{
    if (m_subMode == ECarRideSubMode_None)
        return;
    m_fidgetTimer.Clear();
    m_subMode = ECarRideSubMode_None;
    FadeOutUpperLayer();
}
