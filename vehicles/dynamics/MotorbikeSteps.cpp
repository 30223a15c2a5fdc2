#include "vehicles/dynamics/MotorbikeSteps.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/SurfaceTable.h"
#include "vehicles/dynamics/WheelModel.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"

#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr int kRightRow = 0;
constexpr int kUpRow = 1;
constexpr int kForwardRow = 2;
constexpr int kPositionRow = 3;
constexpr int32_t kFront = MotorbikeDynamics::kFront;
constexpr int32_t kRear = MotorbikeDynamics::kRear;
constexpr float kTouching = MotorbikeDynamics::kTouching;
constexpr float kSubStep = 0.04f;
constexpr float kProbeLift = 0.5f;
constexpr float kProbeLength = 3.0f;
constexpr float kThrowSlip = 25.0f;
constexpr float kWalkingPace = 0.8333334f;
constexpr float kLeanLimit = 0.40142575f;
constexpr float kYawImpulseLimit = 24.958208f;
constexpr float kPitchRateLimit = 4.0f;
constexpr float kHandlebarLimit = 0.43633232f;
constexpr float kHoldFactor = 40.0f;
constexpr float kReverseSpeed = 2.7777779f;
constexpr float kLyingStill = 0.5555556f;
constexpr float kSunkDepth = 0.1f;
constexpr int32_t kLooseSurface = 31;
const Vector4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};

/// a ÷ b, or 0 when b is 0: a handling value that a file sets to 0 drops its term.
float Ratio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

float Sign(float x)
{
    return x > 0.0f ? 1.0f : -1.0f;
}

bool SameSign(float a, float b)
{
    return (a > 0.0f) == (b > 0.0f);
}

Vector4 Normalised(const Vector4& v, const Vector4& fallback)
{
    const float length = v.Length3();
    if (!(length > 1e-12f) || !std::isfinite(length))
        return fallback;
    return v.Scale3(1.0f / length);
}

bool Finite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int32_t SlotOf(int32_t wheel)
{
    return wheel == kFront ? MotorbikeDynamics::kFrontSlot : MotorbikeDynamics::kRearSlot;
}
} // namespace

uint32_t MotorbikeSteps::ProbeMask(int32_t level)
{
    switch (level)
    {
    case 1:
    case 4:
    case 6:
    case 7:
    case 8:
        return 0x0001;
    case 5:
        return 0x0020;
    default:
        return 0x0100;
    }
}

Vector4 MotorbikeSteps::GroundPoint(const MotorbikeDynamics& bike, int32_t wheel, const Matrix44& transform)
{
    const HandlingBlock& handling = bike.GetHandlingInUse();
    const Vector4& right = transform.m_rows[kRightRow];
    const Vector4& up = transform.m_rows[kUpRow];
    const Vector4& forward = transform.m_rows[kForwardRow];
    float rim = (bike.m_definition != nullptr ? bike.m_definition->GetWheel(MotorbikeDynamics::kFrontSlot).m_radius : 0.0f) -
                0.1f;
    float tyre = 0.1f;
    if (wheel == kFront)
    {
        // A turned handlebar and a lean bring the front tyre's contact in.
        const float shrink = (1.0f - std::fabs(bike.m_handlebarAngle) * 2.291831f * 0.02f) *
                             (1.0f - Ratio(std::fabs(right.y), handling.GetFloat(108)) * 0.08f);
        rim *= shrink;
        tyre *= shrink;
    }
    if (bike.m_body != nullptr && bike.m_body->IsTyreFlat(SlotOf(wheel)))
        tyre *= 0.5f;
    const Vector4& centre = bike.m_wheels[wheel].m_centre;
    const float level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    return Vector4{centre.x - tyre * right.y, centre.y - rim * level - tyre * up.y,
                   centre.z - rim * forward.y - tyre * forward.y, 1.0f};
}

MotorbikeSteps::Frame MotorbikeSteps::Begin(MotorbikeDynamics& bike)
{
    Frame frame;
    frame.m_handling = &bike.GetHandlingInUse();
    PhysicsBody& body = *bike.m_physicsBody;
    frame.m_transform = body.GetTransform();
    frame.m_right = frame.m_transform.m_rows[kRightRow];
    frame.m_up = frame.m_transform.m_rows[kUpRow];
    frame.m_forward = frame.m_transform.m_rows[kForwardRow];
    frame.m_position = frame.m_transform.m_rows[kPositionRow];
    body.CopyLinearVelocity(frame.m_velocity);
    body.CopyAngularVelocity(frame.m_angularVelocity);
    frame.m_mass = body.GetMass();
    frame.m_level = bike.m_body != nullptr ? bike.m_body->GetPhysicsLevel() : 0;
    return frame;
}

Vector4 MotorbikeSteps::ProbePointBelow(const HandlingBlock& handling, const Vector4& ground)
{
    Vector4 probe = ground;
    probe.y -= handling.GetFloat(25) * handling.GetFloat(3);
    probe.w = 1.0f;
    return probe;
}

MotorbikeSteps::GroundHit MotorbikeSteps::CastProbe(const MotorbikeDynamics& bike, const Vector4& probe, int32_t level)
{
    RayDescriptor ray;
    ray.m_ignoreBody = bike.m_physicsBody;
    ray.m_origin = Vector4{probe.x, probe.y + kProbeLift, probe.z, 1.0f};
    ray.m_direction = Vector4{0.0f, -1.0f, 0.0f, 0.0f};
    ray.m_length = kProbeLength;
    ray.m_flagMask = ProbeMask(level);
    RayCastResult hit;
    ResetRayCastResult(hit, ray.m_length);
    if (PhysicsWorld* world = PhysicsWorld::GetCurrent())
        world->RayCastMany(&ray, &hit, 1, 1, nullptr, 0.0f, 4);

    GroundHit out;
    if (hit.m_status == EQuadtreeRayStatus_Hit && std::isfinite(hit.m_distance))
    {
        out.m_hit = true;
        out.m_point = Vector4{ray.m_origin.x, ray.m_origin.y - hit.m_distance, ray.m_origin.z, 1.0f};
        out.m_normal = Normalised(hit.m_normal, kWorldUp);
        out.m_surface = hit.m_surface;
        out.m_body = hit.m_body;
    }
    else
    {
        out.m_point = Vector4{ray.m_origin.x, ray.m_origin.y - kProbeLength, ray.m_origin.z, 1.0f};
    }
    return out;
}

bool MotorbikeSteps::FindGroundUpright(const MotorbikeDynamics& bike, Quaternion& out)
{
    if (bike.m_physicsBody == nullptr)
        return false;
    const HandlingBlock& handling = bike.GetHandlingInUse();
    const Matrix44& transform = bike.m_physicsBody->GetTransform();
    const int32_t level = bike.m_body != nullptr ? bike.m_body->GetPhysicsLevel() : 0;
    GroundHit hits[2];
    for (int32_t wheel : {kFront, kRear})
    {
        const Vector4 ground = transform.TransformPoint(GroundPoint(bike, wheel, transform));
        hits[wheel] = CastProbe(bike, ProbePointBelow(handling, ground), level);
        if (!hits[wheel].m_hit)
            return false;
    }

    // The plane's normal: the two wheels' normals together. Its forward: the line from the rear
    // wheel's ground to the front wheel's, laid into the plane (the bike's own heading when the two
    // points are too close to give one).
    const Vector4 normal = Normalised(hits[kFront].m_normal.Add3(hits[kRear].m_normal), kWorldUp);
    Vector4 along = hits[kFront].m_point.Subtract(hits[kRear].m_point);
    along = along.Subtract(normal.Scale3(along.Dot3(normal)));
    static constexpr float kShortestLine = 0.01f;
    if (!(along.Length3() > kShortestLine))
    {
        const Vector4& heading = transform.m_rows[kForwardRow];
        along = heading.Subtract(normal.Scale3(heading.Dot3(normal)));
        if (!(along.Length3() > kShortestLine))
            return false;
    }
    Matrix44 upright = Matrix44::Identity();
    upright.m_rows[kForwardRow] = along.Scale3(1.0f / along.Length3());
    upright.m_rows[kRightRow] = normal.Cross(upright.m_rows[kForwardRow]);
    upright.m_rows[kUpRow] = upright.m_rows[kForwardRow].Cross(upright.m_rows[kRightRow]);
    for (Vector4& row : upright.m_rows)
        row.w = 0.0f;
    upright.m_rows[kPositionRow] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    out = Quaternion::FromMatrix(upright);
    return Finite(out) && std::isfinite(out.w);
}

void MotorbikeSteps::Probe(MotorbikeDynamics& bike, Frame& frame, int32_t wheel)
{
    const HandlingBlock& handling = *frame.m_handling;
    MotorbikeWheelFrame& out = frame.m_wheels[wheel];
    MotorbikeWheel& record = bike.m_wheels[wheel];

    // 1. The probe point.
    const Vector4 ground = frame.m_transform.TransformPoint(GroundPoint(bike, wheel, frame.m_transform));
    const Vector4 probe = ProbePointBelow(handling, ground);

    // 2. The ray.
    const GroundHit hit = CastProbe(bike, probe, frame.m_level);
    Vector4 hitPoint = hit.m_point;
    if (hit.m_hit)
        hitPoint.y -= BumpNoise(hit.m_surface, hitPoint);
    out.m_normal = hit.m_normal;
    record.m_surface = hit.m_surface;
    out.m_groundBody = hit.m_body;
    out.m_hitPoint = hitPoint;

    // 3. The wheel's axes.
    const Vector4 side = Normalised(out.m_normal.Cross(frame.m_forward), frame.m_right);
    if (wheel == kRear)
    {
        out.m_lateral = side;
        bike.m_rearContact = hitPoint;
    }
    else
    {
        const float a = bike.m_steerAngle;
        out.m_lateral =
            Normalised(side.Scale3(std::cos(a)).Add3(side.Cross(out.m_normal).Scale3(std::sin(a))), side);
    }
    out.m_heading = out.m_lateral.Cross(out.m_normal);
    out.m_offset = ground.Subtract(frame.m_position);
    out.m_offset.w = 0.0f;

    // 4. The compression.
    float c = hitPoint.y - probe.y;
    if (!std::isfinite(c) || c < -handling.GetFloat(130))
        c = 0.0f;
    else if (c <= 0.0f)
        c = kTouching;
    else if (c > handling.GetFloat(3))
        c = handling.GetFloat(3);
    out.m_compression = c;

    // 5. Another body underneath wakes the bike.
    if (out.m_groundBody != nullptr)
    {
        bike.m_physicsBody->Wake();
        bike.m_physicsState = VehicleDynamics::EPhysicsState_Awake;
        bike.m_rest.ClearTimer();
        bike.m_stillTime = 0.0f;
    }
}

void MotorbikeSteps::ProbeBoth(MotorbikeDynamics& bike, Frame& frame)
{
    Probe(bike, frame, kFront);
    Probe(bike, frame, kRear);
    const MotorbikeWheelFrame& rear = frame.m_wheels[kRear];
    frame.m_yawRate = frame.m_angularVelocity.Dot3(rear.m_normal);
    frame.m_pitchRate = frame.m_angularVelocity.Dot3(rear.m_lateral);
    frame.m_rollRate = frame.m_angularVelocity.Dot3(rear.m_heading);
}

void MotorbikeSteps::Gravity(const MotorbikeDynamics& /*bike*/, Frame& frame)
{
    const bool touching = frame.m_wheels[kFront].m_compression != 0.0f || frame.m_wheels[kRear].m_compression != 0.0f;
    const float g = frame.m_handling->GetFloat(touching ? 140 : 141);
    frame.m_linear.y += frame.m_mass * kSubStep * g;
}

Vector4 MotorbikeSteps::ContactVelocity(const Frame& frame, int32_t wheel)
{
    const MotorbikeWheelFrame& w = frame.m_wheels[wheel];
    Vector4 velocity = frame.m_velocity.Add3(frame.m_angularVelocity.Cross(w.m_offset));
    if (w.m_groundBody != nullptr)
    {
        const Vector4 other = w.m_hitPoint.Subtract(w.m_groundBody->GetPosition());
        velocity = velocity.Subtract(w.m_groundBody->GetPointVelocity(Vector4{other.x, other.y, other.z, 0.0f}));
        velocity.w = 0.0f;
    }
    return velocity;
}

void MotorbikeSteps::CrashTests(MotorbikeDynamics& bike, const Frame& frame)
{
    if (bike.m_handlingOverride != VehicleDynamicsCommon::EHandlingOverride_None)
        return;
    if (bike.m_balance >= MotorbikeDynamics::EBalance_Thrown && bike.m_balance <= MotorbikeDynamics::EBalance_LeaningOver)
        return;
    const HandlingBlock& handling = *frame.m_handling;
    const float f = frame.m_level >= 8 ? 0.5f : 1.0f;
    const auto change = [&frame, &bike](const Vector4& axis) {
        return std::fabs(frame.m_velocity.Dot3(axis) - bike.m_previousVelocity.Dot3(axis));
    };
    float forwardLimit = handling.GetFloat(128);
    float sideLimit = handling.GetFloat(55);
    float upLimit = handling.GetFloat(56);
    if (frame.m_forward.y > 0.4f)
        upLimit = (1.0f - 0.9f * frame.m_forward.y) * upLimit;
    if (bike.m_balance == MotorbikeDynamics::EBalance_OnStand)
    {
        forwardLimit *= 0.25f;
        sideLimit *= 0.25f;
    }
    if (change(frame.m_forward) > f * forwardLimit || change(frame.m_right) > f * sideLimit ||
        change(frame.m_up) > f * upLimit)
        bike.ThrowRider(false, 0, 0);
}

void MotorbikeSteps::Riding(MotorbikeDynamics& bike)
{
    // 1. A lost wheel throws the rider.
    if (bike.m_body != nullptr && (bike.m_body->IsWheelLost(MotorbikeDynamics::kFrontSlot) ||
                                   bike.m_body->IsWheelLost(MotorbikeDynamics::kRearSlot)))
    {
        bike.ThrowRider(true, 0, 0);
        return;
    }

    // 2. Probes, frames and the tip-over test.
    Frame frame = Begin(bike);
    ProbeBoth(bike, frame);
    bike.m_rearFrame = frame.m_wheels[kRear];
    const int32_t state = bike.m_balance;
    const bool tipTested = state == MotorbikeDynamics::EBalance_Riding || state >= MotorbikeDynamics::EBalance_Sliding;
    if (tipTested && bike.m_handlingOverride == VehicleDynamicsCommon::EHandlingOverride_None &&
        (frame.m_up.y < 0.2f || std::fabs(frame.m_right.y) > 0.98f))
        bike.ThrowRider(false, 0, 0);

    // 3. Gravity.
    Gravity(bike, frame);

    // 4. Motion values.
    const MotorbikeWheelFrame& rear = frame.m_wheels[kRear];
    bike.m_forwardSpeed = frame.m_velocity.Dot3(rear.m_heading);
    bike.m_speed = frame.m_velocity.Length3();
    bike.m_slideAngle = 0.0f;
    const Vector4 flat =
        frame.m_velocity.Subtract(rear.m_normal.Scale3(frame.m_velocity.Dot3(rear.m_normal)));
    const float flatLength = Vector4{flat.x, flat.y, flat.z, 0.0f}.Length3();
    if (bike.m_speed > 0.5f && flatLength > 0.5f)
    {
        const Vector4 direction = Vector4{flat.x, flat.y, flat.z, 0.0f}.Scale3(1.0f / flatLength);
        float angle = std::asin(std::clamp(direction.Dot3(rear.m_lateral), -1.0f, 1.0f));
        if (bike.m_forwardSpeed < 0.0f)
            angle = angle > 0.0f ? std::numbers::pi_v<float> - angle : -std::numbers::pi_v<float> - angle;
        bike.m_slideAngle = angle;
    }

    // 5. Crash tests.
    CrashTests(bike, frame);

    // 6. In the air.
    if (frame.m_wheels[kFront].m_compression <= 0.0f && frame.m_wheels[kRear].m_compression <= 0.0f)
    {
        Airborne(bike, frame);
        return;
    }

    // 7-8. The wheels.
    GroundedWheel(bike, frame, kFront);
    GroundedWheel(bike, frame, kRear);
    bike.m_wheels[kFront].m_compression = frame.m_wheels[kFront].m_compression;
    bike.m_wheels[kRear].m_compression = frame.m_wheels[kRear].m_compression;

    // 9-10. Reverse, hold and drag; balance; rate limits and dampings.
    ReverseHoldDrag(bike, frame);
    if (bike.m_balance == MotorbikeDynamics::EBalance_Riding || bike.m_balance == MotorbikeDynamics::EBalance_OnStand)
        LeanControl(bike, frame);
    if (bike.m_balance == MotorbikeDynamics::EBalance_Riding || bike.m_balance >= MotorbikeDynamics::EBalance_KnockedDown)
        PitchControls(bike, frame);
    RateLimitsAndDampings(bike, frame);

    // 11. End of the sub-step.
    EndRiding(bike, frame);
}

void MotorbikeSteps::Airborne(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    // 1. No climbing far above the last ground, and not fast.
    const float vy = frame.m_velocity.y;
    if (frame.m_position.y - bike.m_lastGroundedHeight > 4.0f && vy > 0.0f)
        frame.m_linear.y -= vy * handling.GetFloat(0);
    else if (vy > 9.0f)
        frame.m_linear.y -= (vy - 9.0f) * handling.GetFloat(0);

    // 2-3. The rider's lean turns the bike in the air; the turn is damped.
    frame.m_angular.Add3InPlace(frame.m_right.Scale3(bike.m_leanInput * handling.GetFloat(98)));
    frame.m_angular.Add3InPlace(frame.m_up.Scale3(bike.m_leanTarget * handling.GetFloat(98) * -0.3f));
    bike.m_wheels[kFront].m_compression = 0.0f;
    bike.m_wheels[kRear].m_compression = 0.0f;
    frame.m_angular.SubtractInPlace(frame.m_angularVelocity.Scale3(handling.GetFloat(125)));
    frame.m_angular.w = 0.0f;

    // 4. Contact, impulse and the scripted state.
    bike.m_previousVelocity = frame.m_velocity;
    bike.m_previousForwardSpeed = bike.m_forwardSpeed;
    ContactAndApply(bike, frame);
    ProgressScripted(bike);
}

void MotorbikeSteps::GroundedWheel(MotorbikeDynamics& bike, Frame& frame, int32_t wheel)
{
    const HandlingBlock& handling = *frame.m_handling;
    MotorbikeWheelFrame& w = frame.m_wheels[wheel];
    MotorbikeWheel& record = bike.m_wheels[wheel];
    const float c = w.m_compression;
    const float forwardSpeed = bike.m_forwardSpeed;
    const bool flat = bike.m_body != nullptr && bike.m_body->IsTyreFlat(SlotOf(wheel));

    // 1. At walking pace the ground counts as level.
    Vector4 normal = forwardSpeed <= kWalkingPace ? kWorldUp : w.m_normal;

    // 2-3. Spring.
    float spring = handling.GetFloat(1) * c + handling.GetFloat(2) * std::clamp(c - record.m_compression, -0.06f, 0.06f);
    if (spring < 0.0f || c == kTouching)
        spring = 0.0f;
    Vector4 springAxis = normal;
    if (normal.y < 0.5f && (record.m_surface == 1 || record.m_surface == 5))
    {
        const Vector4 a = Normalised(Vector4{normal.x, 0.0f, normal.z, 0.0f}, Vector4{});
        const Vector4 b = Normalised(Vector4{frame.m_up.x, 0.0f, frame.m_up.z, 0.0f}, Vector4{});
        if (a.Dot3(b) < 0.2f)
            springAxis = kWorldUp;
    }
    const Vector4 springForce = springAxis.Scale3(spring);

    // 4-6. Contact velocity and lateral force.
    const Vector4 contact = ContactVelocity(frame, wheel);
    record.m_contactSpeed = contact.Length3();
    const float slip = contact.Dot3(w.m_lateral);
    if (std::fabs(slip) > kThrowSlip)
        bike.ThrowRider(false, 1, slip > 0.0f ? 1 : 0);
    const float lateral = std::clamp(-handling.GetFloat(70) * slip, -handling.GetFloat(71), handling.GetFloat(71));

    Vector4 drive = WheelDrive(bike, frame, wheel, contact, flat);
    RearLockShares(bike, frame, wheel);
    BurnoutShares(bike, frame, wheel, drive);
    if (wheel == kRear && flat)
        FlatRearShares(bike, frame);
    ApplyWheelForces(bike, frame, wheel, springForce, lateral, drive);
}

Vector4 MotorbikeSteps::WheelDrive(MotorbikeDynamics& bike, const Frame& frame, int32_t wheel, const Vector4& contact,
                                   bool flat)
{
    const HandlingBlock& handling = *frame.m_handling;
    const MotorbikeWheelFrame& w = frame.m_wheels[wheel];
    const MotorbikeWheel& record = bike.m_wheels[wheel];
    const float forwardSpeed = bike.m_forwardSpeed;
    const float rearC = frame.m_wheels[kRear].m_compression;

    // 7. Brakes.
    Vector4 drive{0.0f, 0.0f, 0.0f, 0.0f};
    const bool braking = bike.m_brake != 0 && (bike.m_smoothedThrottle < 0.0f || bike.m_burnoutValue > 0.0f) &&
                         !(rearC > 0.0011234f && forwardSpeed < 0.0f);
    if (braking)
    {
        float b = bike.m_smoothedThrottle;
        if (bike.m_burnoutValue > 0.0f)
            b -= bike.m_burnoutValue;
        b = std::min(b, 0.0f);
        if (wheel == kFront)
        {
            const float u = contact.Dot3(w.m_heading);
            if (!(bike.m_burnoutFlag && u < 0.4f))
                drive = w.m_heading.Scale3(b * handling.GetFloat(72) * (u < 0.0f ? -1.0f : 1.0f));
        }
        else
        {
            drive = w.m_heading.Scale3(b * handling.GetFloat(73));
        }
    }

    // 8. Drive (rear).
    if (wheel == kRear && (bike.m_throttleInUse > 0.0f || bike.m_burnoutValue > 0.0f))
    {
        const float t = bike.m_throttleInUse > 0.0f ? bike.m_throttleInUse : bike.m_burnoutValue;
        float d = handling.GetFloat(43) / std::max(forwardSpeed * 0.05142857f, 1.0f);
        if (bike.m_boost != 0)
            d *= 1.15f * (bike.m_boostTime * std::max(1.0f - std::fabs(forwardSpeed) * 0.018642f, 0.0f) * 0.75f + 1.0f) *
                 1.25f;
        if (record.m_surface == kLooseSurface)
        {
            const float q = std::min(std::fabs(forwardSpeed * 0.074568f), 1.0f);
            d *= (1.0f - q) * 0.5f + q * 0.125f;
        }
        else
        {
            d *= SurfaceTable::GetDriveFactor(record.m_surface);
        }
        drive = w.m_heading.Scale3(d * t * bike.m_gearbox.GetDriveFactor());
    }

    // 9. A flat tyre drags.
    if (flat)
        drive.SubtractInPlace(w.m_heading.Scale3(forwardSpeed));

    return drive;
}

void MotorbikeSteps::RearLockShares(MotorbikeDynamics& bike, Frame& frame, int32_t wheel)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float frontC = frame.m_wheels[kFront].m_compression;
    const float rearC = frame.m_wheels[kRear].m_compression;

    // 10. Rear lock.
    const float speed = bike.m_speed;
    if (bike.m_rearLock != 0 && rearC > 0.0f && speed > 0.2f)
    {
        if (wheel == kFront)
        {
            bike.m_yawDamping = 0.0f;
            bike.m_gripShare[kFront] = 0.4f;
            if (bike.m_steerInput == 0.0f)
                bike.m_gripShare[kFront] = 1.0f;
            else if (!SameSign(bike.m_steerInput, frame.m_yawRate))
                bike.m_yawDamping = -10.0f;
            else if (std::fabs(bike.m_slideAngle) > 0.17453294f)
                bike.m_gripShare[kFront] = 0.0f;
            if (speed < 2.0f)
                bike.m_gripShare[kFront] = 1.0f;
        }
        else
        {
            if (frontC == 0.0f)
            {
                bike.m_gripShare[kRear] = 0.99f;
            }
            else
            {
                float share = handling.GetFloat(78);
                if (speed < 2.0f)
                    share += 2.0f - speed;
                bike.m_yawDamping = handling.GetFloat(122);
                bike.m_gripShare[kRear] = std::min(share, 0.99f);
            }
            frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(std::fabs(bike.m_slideAngle) * handling.GetFloat(81))
                                               .Add3(frame.m_velocity.Scale3(handling.GetFloat(82) / speed)));
        }
    }
}

void MotorbikeSteps::BurnoutShares(MotorbikeDynamics& bike, const Frame& frame, int32_t wheel, Vector4& drive)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float forwardSpeed = bike.m_forwardSpeed;
    const float rearC = frame.m_wheels[kRear].m_compression;
    const float speed = bike.m_speed;

    // 11. Burnout.
    if (bike.m_burnoutFlag && rearC > 0.0f && forwardSpeed >= 0.0f && speed < handling.GetFloat(86))
    {
        bike.m_yawDamping = 0.0f;
        const float k = std::clamp(Ratio(std::fabs(frame.m_yawRate), handling.GetFloat(124)), 0.0f, 1.0f);
        bike.m_gripShare[kFront] = 0.5f;
        if (wheel == kRear)
        {
            drive = drive.Scale3(0.7f);
            float share = k < 0.2f ? 1.0f : (k < 0.6f ? 1.0f - k * 1.6666666f : 0.0f);
            if (std::fabs(bike.m_leanTarget) >= 0.01f && SameSign(bike.m_leanTarget, frame.m_yawRate))
                share += std::fabs(bike.m_leanTarget) * 0.5f;
            share = std::clamp(share, 0.1f, 0.7f);
            bike.m_gripShare[kRear] = share;
        }
        if (bike.m_smoothedThrottle < 0.0f)
        {
            bike.m_gripShare[kFront] = 1.0f;
            bike.m_gripShare[kRear] = 0.15f;
        }
        bike.m_gripShare[kRear] =
            (1.0f - bike.m_burnoutValue) + bike.m_burnoutValue * bike.m_gripShare[kRear];
    }
}

void MotorbikeSteps::FlatRearShares(MotorbikeDynamics& bike, const Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    // 12. A flat rear tyre.
    bike.m_yawDamping = std::min(bike.m_yawDamping, 0.75f * handling.GetFloat(122));
    if (bike.m_rearLock == 0)
    {
        const float steer = std::fabs(bike.m_steerInput);
        bike.m_gripShare[kRear] =
            SameSign(bike.m_steerInput, frame.m_yawRate) ? 0.75f + steer * 0.25f : 0.75f - steer * 0.1f;
    }
}

void MotorbikeSteps::ApplyWheelForces(MotorbikeDynamics& bike, Frame& frame, int32_t wheel, const Vector4& springForce,
                                      float lateral, const Vector4& drive)
{
    MotorbikeWheelFrame& w = frame.m_wheels[wheel];
    const MotorbikeWheel& record = bike.m_wheels[wheel];
    const float c = w.m_compression;
    const float frontC = frame.m_wheels[kFront].m_compression;
    const float rearC = frame.m_wheels[kRear].m_compression;

    // 13. Slope.
    float slope = 1.0f;
    const float rearNormalY = frame.m_wheels[kRear].m_normal.y;
    if (!SurfaceTable::IsPaved(record.m_surface) && rearNormalY <= 0.866f)
    {
        const float n = std::max(rearNormalY, 0.0f);
        slope = n * n * n;
    }

    // 14. Forces.
    const Vector4 lateralForce = w.m_lateral.Scale3(lateral * bike.m_gripShare[wheel] * slope);
    Vector4 driveForce = drive.Scale3(slope);
    if (frontC > 0.0f && rearC > 0.0f && frame.m_forward.y > 0.8f)
        driveForce = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 force = springForce.Add3(lateralForce);
    if (c > 0.0f)
        force.Add3InPlace(driveForce);
    frame.m_linear.Add3InPlace(force);

    // 15. Torques: the spring pitches, the brake of the rear wheel pitches, the lateral force yaws.
    const Vector4& r = w.m_offset;
    frame.m_angular.Add3InPlace(frame.m_right.Scale3(r.Cross(springForce).Dot3(frame.m_right)));
    if (wheel == kRear && rearC > 0.0f && bike.m_throttleInUse == 0.0f && bike.m_burnoutValue == 0.0f)
        frame.m_angular.Add3InPlace(frame.m_right.Scale3(r.Cross(drive).Dot3(frame.m_right)));
    if (rearC > 0.0f && c > 0.0f)
        frame.m_angular.Add3InPlace(w.m_normal.Scale3(r.Cross(lateralForce).Dot3(w.m_normal)));

    // 16. Another body under the wheel takes the reaction.
    if (w.m_groundBody != nullptr && w.m_groundBody->GetMass() > 0.0f && frame.m_mass > 0.0f && Finite(force))
    {
        const float ratio = w.m_groundBody->GetMass() / frame.m_mass;
        const float share = std::clamp(1.0f - ratio, 0.0f, 1.0f);
        const float weight = std::max(4.0f * share * share, 1.0f) * ratio;
        const Vector4 at = w.m_hitPoint.Subtract(w.m_groundBody->GetPosition());
        w.m_groundBody->ApplyImpulseAtPoint(force.Scale3(-weight), Vector4{at.x, at.y, at.z, 0.0f});
    }
}

void MotorbikeSteps::ReverseHoldDrag(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float forwardSpeed = bike.m_forwardSpeed;
    const float throttle = bike.m_throttleInUse;
    if (forwardSpeed <= 0.0f && throttle < 0.0f)
    {
        // Backing up toward walking pace; with the nose down the bike is held instead.
        if (bike.m_wheels[kRear].m_compression > kTouching)
        {
            if (frame.m_forward.y > -0.3f)
            {
                frame.m_linear.SubtractInPlace(
                    frame.m_forward.Scale3((forwardSpeed + kReverseSpeed) * handling.GetFloat(95)));
            }
            else
            {
                frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(kHoldFactor));
                frame.m_linear.Add3InPlace(frame.m_forward.Scale3(100.0f));
            }
        }
        return;
    }
    const bool gripsFull = bike.m_gripShare[kFront] == 1.0f && bike.m_gripShare[kRear] == 1.0f;
    if ((throttle <= 0.0f && forwardSpeed <= kWalkingPace && gripsFull) || (throttle >= 0.0f && forwardSpeed < 0.0f))
    {
        frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(kHoldFactor));
        return;
    }
    const float drag = 0.0473f * handling.GetFloat(97) * forwardSpeed * forwardSpeed + handling.GetFloat(96);
    if (forwardSpeed > 0.0f)
        frame.m_linear.SubtractInPlace(frame.m_forward.Scale3(drag));
    else
        frame.m_linear.Add3InPlace(frame.m_forward.Scale3(drag));
}

void MotorbikeSteps::LeanControl(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float forwardSpeed = bike.m_forwardSpeed;
    const bool bothTouch = bike.m_wheels[kFront].m_compression > 0.0f && bike.m_wheels[kRear].m_compression > 0.0f;

    // 1-2. The lean the rider asks for, or a counter-steer against a sliding rear.
    float target = handling.GetFloat(108) * bike.m_leanTarget;
    bool remembered = false;
    float rememberedValue = 0.0f;
    if (bike.m_gripShare[kRear] < 1.0f && forwardSpeed > 0.0f && bike.m_wheels[kRear].m_compression > 0.0f)
    {
        const float y = std::clamp(Ratio(frame.m_yawRate, handling.GetFloat(124)), -1.0f, 1.0f);
        const float counter = -handling.GetFloat(108) * y;
        const bool stronger = std::fabs(counter) > std::fabs(target) || !SameSign(counter, target);
        if (bike.m_rearLock != 0 && stronger)
        {
            const float scaled = counter * (bike.m_speed < 5.0f ? bike.m_speed * 0.2f : 1.0f) * 0.7f;
            target = scaled;
            remembered = true;
            rememberedValue = scaled;
        }
        else if (bike.m_burnoutFlag || stronger)
        {
            target = (1.0f - bike.m_burnoutValue) * target + bike.m_burnoutValue * 0.8f * counter;
        }
    }

    // 3-7. Throttle, air, standstill and low speed; the stand's lean.
    target *= 1.0f + handling.GetFloat(109) * bike.m_throttleInUse;
    if (!bothTouch)
        target *= std::max(handling.GetFloat(110) - std::fabs(frame.m_forward.y), 0.0f);
    if (forwardSpeed <= 0.0f)
        target = 0.0f;
    const float fullAt = handling.GetFloat(111);
    if (forwardSpeed < fullAt)
        target *= Ratio(forwardSpeed, fullAt);
    target += bike.m_standLean;

    // 8-9. The stand, and a remembered counter-steer.
    if (bike.m_balance == MotorbikeDynamics::EBalance_OnStand)
        target += bike.m_balanceSide ? -0.20943952f : 0.20943952f - 2.0f * bike.m_standLean;
    if (bike.m_balance == MotorbikeDynamics::EBalance_Riding && remembered)
        target = rememberedValue;

    // 10. The balance torque.
    const float error = std::clamp(target - frame.m_right.y, -kLeanLimit, kLeanLimit);
    frame.m_angular.Add3InPlace(frame.m_forward.Scale3(handling.GetFloat(112) * error));
}

void MotorbikeSteps::PitchControls(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float forwardSpeed = bike.m_forwardSpeed;
    const float leanInput = bike.m_leanInput;
    const bool flatRear = bike.m_body != nullptr && bike.m_body->IsTyreFlat(MotorbikeDynamics::kRearSlot);

    // 1. The rider's fore-and-aft lean.
    if (frame.m_up.y > 0.0f || frame.m_forward.y > 0.0f)
        frame.m_angular.Add3InPlace(frame.m_right.Scale3(leanInput * handling.GetFloat(98)));

    // 2. Wheelie under acceleration.
    float d = forwardSpeed - bike.m_previousForwardSpeed;
    if (d > 0.0f)
    {
        d = std::min(d, handling.GetFloat(99));
        const float q = std::clamp(forwardSpeed * 0.18f, 0.0f, 1.0f);
        const float w =
            (handling.GetFloat(101) - frame.m_forward.y) * Ratio(d, handling.GetFloat(99)) * q * handling.GetFloat(100);
        const float k = handling.GetFloat(102);
        float torque = leanInput < 0.0f ? ((1.0f - k) * leanInput - k) * w : -k * w;
        if (flatRear)
            torque *= 0.3f;
        frame.m_angular.Add3InPlace(frame.m_right.Scale3(torque));
    }

    // 3. Coasting on the rear wheel settles the nose.
    if (bike.m_throttleAxis == 0.0f && bike.m_wheels[kFront].m_compression == 0.0f &&
        bike.m_wheels[kRear].m_compression > 0.0f)
    {
        const float p = frame.m_angularVelocity.Dot3(frame.m_right);
        if (frame.m_right.Scale3(p).Cross(frame.m_up).Dot3(frame.m_forward) <= 0.0f)
            frame.m_angular.SubtractInPlace(
                frame.m_right.Scale3(p * (1.0f - frame.m_forward.y) * handling.GetFloat(103)));
    }

    // 4. Stoppie under braking.
    if (d < 0.0f && bike.m_throttleAxis < 0.0f && forwardSpeed > 0.0f)
    {
        d = std::max(d, handling.GetFloat(105));
        float k = Ratio(d, handling.GetFloat(105)) * handling.GetFloat(104);
        const float share = handling.GetFloat(107);
        if (leanInput > 0.0f)
        {
            if (bike.m_wheels[kFront].m_contactSpeed > 1.0f)
                k *= (1.0f - share) * leanInput + share;
        }
        else
        {
            k *= share;
        }
        const float fade = std::max(Ratio(handling.GetFloat(106) - forwardSpeed, handling.GetFloat(106)), 0.0f);
        frame.m_angular.Add3InPlace(frame.m_right.Scale3(fade * k * (1.0f - std::fabs(bike.m_leanTarget))));
    }
}

void MotorbikeSteps::RateLimitsAndDampings(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    const MotorbikeWheelFrame& rear = frame.m_wheels[kRear];
    const Vector4& n = rear.m_normal;
    const Vector4& l = rear.m_lateral;
    const Vector4& h = rear.m_heading;

    // 1-2. Yaw and pitch rates.
    const float yawLimit = std::fabs(handling.GetFloat(124));
    const float yaw = std::clamp(frame.m_yawRate, -yawLimit, yawLimit);
    const float pitch = std::clamp(frame.m_pitchRate, -kPitchRateLimit, kPitchRateLimit);
    const bool yawLimited = yaw != frame.m_yawRate;
    if (yawLimited || pitch != frame.m_pitchRate)
    {
        const Vector4 limited = h.Scale3(frame.m_rollRate).Add3(n.Scale3(yaw)).Add3(l.Scale3(pitch));
        // The world inertia times the limited rate, about the body's principal axes.
        const Vector4 inertia = bike.m_physicsBody->GetInertia();
        Vector4 momentum = frame.m_right.Scale3(inertia.x * limited.Dot3(frame.m_right))
                               .Add3(frame.m_up.Scale3(inertia.y * limited.Dot3(frame.m_up)))
                               .Add3(frame.m_forward.Scale3(inertia.z * limited.Dot3(frame.m_forward)));
        if (Finite(momentum))
            bike.m_physicsBody->SetAngularMomentum(momentum);
        frame.m_yawRate = yaw;
        frame.m_pitchRate = pitch;
        if (yawLimited && SameSign(frame.m_angular.Dot3(n), yaw))
            frame.m_angular.SubtractInPlace(n.Scale3(frame.m_angular.Dot3(n)));
    }

    // 3. The yaw part of the impulse.
    const float yawPart = frame.m_angular.Dot3(n);
    if (std::fabs(yawPart) > kYawImpulseLimit)
        frame.m_angular.Add3InPlace(n.Scale3(Sign(yawPart) * kYawImpulseLimit - yawPart));
    bike.m_lastYawImpulse = frame.m_angular.Dot3(n);

    // 4-6. Dampings.
    float f = 1.0f;
    if (frame.m_pitchRate < 0.0f && bike.m_wheels[kRear].m_compression > 0.0f &&
        bike.m_wheels[kFront].m_compression < kTouching)
        f = bike.m_leanInput < 0.0f ? 3.0f + 2.0f * bike.m_leanInput : 3.0f;
    frame.m_angular.SubtractInPlace(l.Scale3(handling.GetFloat(120) * frame.m_pitchRate * f));
    frame.m_angular.SubtractInPlace(n.Scale3(bike.m_yawDamping * frame.m_yawRate));
    frame.m_angular.SubtractInPlace(h.Scale3(handling.GetFloat(121) * frame.m_rollRate));
}

void MotorbikeSteps::EndRiding(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    bike.m_gripShare[kFront] = 1.0f;
    bike.m_gripShare[kRear] = std::min(bike.m_gripShare[kRear] + handling.GetFloat(129), 1.0f);
    const float memoryLimit = std::fabs(handling.GetFloat(115));
    bike.m_leanMemory = std::clamp(bike.m_leanMemory * handling.GetFloat(114), -memoryLimit, memoryLimit);
    bike.m_yawMemory = std::clamp(bike.m_yawMemory * handling.GetFloat(114), -memoryLimit, memoryLimit);
    bike.m_yawDamping = std::min(std::max(bike.m_yawDamping, 0.0f) + handling.GetFloat(123), handling.GetFloat(122));
    const bool standing = bike.m_throttleInUse == 0.0f && std::fabs(bike.m_forwardSpeed) <= 0.13888889f &&
                          bike.m_gripShare[kRear] == 1.0f && bike.m_wheels[kRear].m_compression > 0.0f;
    bike.m_standLean = standing ? -0.052359879f : 0.0f;
    bike.m_lastGroundedHeight = frame.m_position.y;
    bike.m_previousVelocity = frame.m_velocity;
    bike.m_previousForwardSpeed = bike.m_forwardSpeed;
    ContactAndApply(bike, frame);
    ProgressScripted(bike);
    for (int32_t i = 0; i < 2; ++i)
        bike.m_onBody[i] = frame.m_wheels[i].m_groundBody != nullptr;
}

void MotorbikeSteps::ContactAndApply(MotorbikeDynamics& bike, Frame& frame)
{
    ChassisContact::Input chassis;
    chassis.m_world = PhysicsWorld::GetCurrent();
    chassis.m_body = bike.m_physicsBody;
    chassis.m_definition = bike.m_definition;
    chassis.m_handling = &bike.m_definition->GetHandling();
    chassis.m_transform = frame.m_transform;
    chassis.m_velocity = frame.m_velocity;
    chassis.m_angularVelocity = frame.m_angularVelocity;
    chassis.m_waterHeightAt = GetCarDynamicsSeams().m_waterHeightAt;
    bike.m_chassis.Run(chassis, frame.m_linear, frame.m_angular);
    if (bike.m_chassis.GetWaterDepth() > kSunkDepth)
        bike.m_sunk = true;
    frame.m_linear.w = 0.0f;
    frame.m_angular.w = 0.0f;
    // An impulse that is not finite is dropped rather than handed to the body.
    if (!Finite(frame.m_linear) || !Finite(frame.m_angular))
        return;
    bike.m_lastLinear = frame.m_linear;
    bike.m_lastAngular = frame.m_angular;
    bike.m_physicsBody->ApplyImpulse(&frame.m_linear, &frame.m_angular);
}

void MotorbikeSteps::ProgressScripted(MotorbikeDynamics& bike)
{
    using Bike = MotorbikeDynamics;
    if (bike.m_balance < Bike::EBalance_KnockedDown || bike.m_balance > Bike::EBalance_SwappingSides)
        return;
    const float f = bike.m_scriptDuration > 0.0f ? std::min(bike.m_scriptElapsed / bike.m_scriptDuration, 1.0f) : 1.0f;

    // 2. The turn, about the rear wheel's ground point.
    PhysicsBody& body = *bike.m_physicsBody;
    const Matrix44 before = body.GetTransform();
    const Vector4 anchor = before.TransformPoint(GroundPoint(bike, kRear, before));
    const Quaternion orientation = bike.m_scriptStart.Slerp(bike.m_scriptTarget, f);
    Vector4 position = before.m_rows[kPositionRow];
    const Matrix44 turned = Matrix44::FromQuaternionAndPosition(orientation, position);
    const Vector4 moved = turned.TransformPoint(GroundPoint(bike, kRear, turned));
    position.x += anchor.x - moved.x;
    position.z += anchor.z - moved.z;
    position.w = 1.0f;
    if (Finite(position))
        body.SetPositionAndOrientation(position, orientation);

    // 3. The scripted handlebar.
    float& a = bike.m_scriptedHandlebar;
    const float start = bike.m_scriptStartHandlebar;
    if (bike.m_balanceSide)
    {
        if (bike.m_balance == Bike::EBalance_Sliding)
            a = -kHandlebarLimit * f;
        else if (bike.m_balance == Bike::EBalance_KnockedDown)
            a = std::max(a - 0.08f, -kHandlebarLimit);
    }
    if (!bike.m_balanceSide || bike.m_balance == Bike::EBalance_LeaningOver)
    {
        switch (bike.m_balance)
        {
        case Bike::EBalance_LeaningOver:
            a = start < 0.0f ? kHandlebarLimit * f - kHandlebarLimit : kHandlebarLimit - kHandlebarLimit * f;
            break;
        case Bike::EBalance_Sliding:
            a = kHandlebarLimit * f;
            break;
        case Bike::EBalance_KnockedDown:
            a = std::min(a + (start < 0.0f ? 0.16f : 0.08f), kHandlebarLimit);
            break;
        case Bike::EBalance_SwappingSides:
            if (start < 0.0f)
                a = 0.87266463f * f - kHandlebarLimit;
            break;
        default:
            break;
        }
    }

    // 4-5. The end of the state.
    if (f >= 1.0f)
        bike.m_balance = Bike::EBalance_OnStand;
    bike.m_scriptElapsed += 1.0f;
}

void MotorbikeSteps::RightOnEnd(const MotorbikeDynamics& bike, Frame& frame)
{
    if (!(frame.m_up.y < 0.2f) || !(std::fabs(frame.m_forward.y) > 0.8f))
        return;
    const float push = std::min((0.2f - frame.m_up.y) * 166.66667f, 100.0f);
    frame.m_angular.Add3InPlace(frame.m_wheels[kRear].m_heading.Scale3(bike.m_steerAngle < 0.0f ? -push : push));
}

void MotorbikeSteps::Lying(MotorbikeDynamics& bike)
{
    Frame frame = Begin(bike);
    const HandlingBlock& handling = *frame.m_handling;

    // 1-2. Filters at rest; probes.
    bike.m_slideAngle = 0.0f;
    bike.m_leanMemory = bike.m_yawMemory = handling.GetFloat(113);
    ProbeBoth(bike, frame);
    bike.m_rearFrame = frame.m_wheels[kRear];

    // 3. Motion; a thrown bike that has stopped lies still.
    bike.m_forwardSpeed = frame.m_velocity.Dot3(frame.m_wheels[kRear].m_heading);
    bike.m_speed = frame.m_velocity.Length3();
    if (bike.m_balance == MotorbikeDynamics::EBalance_Thrown && std::fabs(bike.m_forwardSpeed) < kLyingStill &&
        bike.m_speed < kLyingStill)
        bike.m_balance = MotorbikeDynamics::EBalance_Lying;

    // 4. Gravity.
    Gravity(bike, frame);

    const auto fadeSpin = [&bike](int32_t wheel) {
        float& spin = bike.m_wheels[wheel].m_contactSpeed;
        spin *= 0.95f;
        if (spin < 0.05f)
            spin = 0.0f;
    };

    const bool touching = frame.m_wheels[kFront].m_compression > 0.0f || frame.m_wheels[kRear].m_compression > 0.0f;
    if (!touching)
    {
        // 5. In the air.
        const float vy = frame.m_velocity.y;
        if (frame.m_position.y - bike.m_lastGroundedHeight > 4.0f && vy > 0.0f)
            frame.m_linear.y -= vy * handling.GetFloat(0);
        else if (vy > 9.0f)
            frame.m_linear.y -= (vy - 9.0f) * handling.GetFloat(0);
        bike.m_wheels[kFront].m_compression = bike.m_wheels[kRear].m_compression = 0.0f;
        fadeSpin(kFront);
        fadeSpin(kRear);
        frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(handling.GetFloat(127)));
        frame.m_angular.SubtractInPlace(frame.m_angularVelocity.Scale3(handling.GetFloat(126)));
        bike.m_previousVelocity = frame.m_velocity;
        bike.m_previousForwardSpeed = bike.m_forwardSpeed;
        ContactAndApply(bike, frame);
    }
    else
    {
        // 6. The wheels that are still on.
        for (int32_t wheel = kFront; wheel <= kRear; ++wheel)
        {
            if (bike.m_body != nullptr && bike.m_body->IsWheelLost(SlotOf(wheel)))
                continue;
            const MotorbikeWheelFrame& w = frame.m_wheels[wheel];
            const float c = w.m_compression;
            const float spring = std::max(
                handling.GetFloat(1) * c +
                    handling.GetFloat(2) * std::clamp(c - bike.m_wheels[wheel].m_compression, -0.06f, 0.06f),
                0.0f);
            const Vector4 springForce = w.m_normal.Scale3(spring);
            const Vector4 contact = ContactVelocity(frame, wheel);
            const float limit = 0.25f * handling.GetFloat(71);
            const Vector4 lateralForce =
                w.m_lateral.Scale3(std::clamp(-handling.GetFloat(70) * contact.Dot3(w.m_lateral), -limit, limit));
            Vector4 drag{0.0f, 0.0f, 0.0f, 0.0f};
            if (bike.m_body != nullptr && bike.m_body->IsTyreFlat(SlotOf(wheel)))
                drag = w.m_heading.Scale3(-bike.m_forwardSpeed);
            if (c > 0.0f)
            {
                frame.m_linear.Add3InPlace(springForce.Add3(lateralForce).Add3(drag));
                frame.m_angular.Add3InPlace(
                    w.m_offset.Cross(springForce).Add3(w.m_offset.Cross(lateralForce.Scale3(0.5f))));
            }
            if (c >= 0.1f)
                bike.m_wheels[wheel].m_contactSpeed = contact.Length3();
        }

        // 7. A bike on its nose or tail is tipped over about its heading.
        RightOnEnd(bike, frame);

        // 8-9. Compressions, damping, contact and the impulse.
        bike.m_wheels[kFront].m_compression = frame.m_wheels[kFront].m_compression;
        bike.m_wheels[kRear].m_compression = frame.m_wheels[kRear].m_compression;
        frame.m_angular.SubtractInPlace(frame.m_angularVelocity.Scale3(handling.GetFloat(126)));
        frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(handling.GetFloat(127)));
        for (int32_t wheel = kFront; wheel <= kRear; ++wheel)
        {
            if (bike.m_wheels[wheel].m_compression < 0.1f)
                fadeSpin(wheel);
        }
        bike.m_lastGroundedHeight = frame.m_position.y;
        bike.m_previousVelocity = frame.m_velocity;
        bike.m_previousForwardSpeed = bike.m_forwardSpeed;
        ContactAndApply(bike, frame);
    }

    // 10. The handlebar falls toward the side the bike lies on.
    float& a = bike.m_scriptedHandlebar;
    a = std::clamp(a + (frame.m_right.y > 0.0f ? 0.08f : -0.08f), -kHandlebarLimit, kHandlebarLimit);
}
