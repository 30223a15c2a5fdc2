/*
 * Finds the ground under a motorbike's two wheels for one sub-step and turns it into the values
 * the force code works from. Begin copies the body's motion into a Frame, and ProbeBoth then fills
 * that frame's wheel entries with axes, offsets and compressions. Gravity and ContactVelocity read
 * those entries, so they have to run after the probes. FindGroundUpright uses the same contact
 * point and ray without a frame, to work out how the bike would stand upright on the ground below
 * it.
 */
#include "vehicles/dynamics/MotorbikeSteps.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/MotorbikeStepsShared.h"
#include "vehicles/dynamics/WheelModel.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"

#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <cmath>

using namespace MotorbikeStepsShared;

// Levels without a case of their own, including the 0 used when the bike has no vehicle body,
// probe with 0x0100.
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

// Returns the lowest point of the tyre in model space, treating the wheel as a rim circle with a
// round tube on it. The rim part stays in the wheel's plane, while the tube part points straight
// down in the world. With radius 0.3 on an upright, level bike that is 0.2 + 0.1 = 0.3 below the
// centre; leaning moves only the tube's 0.1 sideways.
Vector4 MotorbikeSteps::GroundPoint(const MotorbikeDynamics& bike, int32_t wheel, const Matrix44& transform)
{
    const HandlingBlock& handling = bike.GetHandlingInUse();
    const Vector4& right = transform.m_rows[kRightRow];
    const Vector4& up = transform.m_rows[kUpRow];
    const Vector4& forward = transform.m_rows[kForwardRow];
    // Both wheels take the front slot's radius; 0.1 of it is the tube, the rest the rim.
    float rim = (bike.m_definition != nullptr ? bike.m_definition->GetWheel(MotorbikeDynamics::kFrontSlot).m_radius : 0.0f) -
                0.1f;
    float tyre = 0.1f;
    if (wheel == kFront)
    {
        // A turned handlebar and a lean bring the front tyre's contact in.
        const float shrink = (1.0f - std::fabs(bike.m_handlebarAngle) * 2.291831f * 0.02f) *
                             (1.0f - Ratio(std::fabs(right.y), handling.GetFloat(108)) * 0.08f);
        // For a handlebar angle of 0.5 the first factor is 1 - 0.5 * 2.291831 * 0.02, about 0.977.
        rim *= shrink;
        tyre *= shrink;
    }
    if (bike.m_body != nullptr && bike.m_body->IsTyreFlat(SlotOf(wheel)))
        tyre *= 0.5f;
    const Vector4& centre = bike.m_wheels[wheel].m_centre;
    // The horizontal length of the forward axis, which is the cosine of the pitch. The y
    // components of the three axes are world up as seen in the model, hence the minus signs below.
    const float level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    return Vector4{centre.x - tyre * right.y, centre.y - rim * level - tyre * up.y,
                   centre.z - rim * forward.y - tyre * forward.y, 1.0f};
}

// Needs a physics body. The transform and velocities are copied, so later steps of the sub-step
// all work from the same starting state.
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

// Lowers the point so that compression can be read as ground height minus probe height. With value
// 25 at 0.5 and value 3 at 0.2 the probe lies 0.1 lower, so ground exactly at the tyre's lowest
// point reads as a compression of 0.1.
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
        // A miss reports the far end of the ray, so callers still get a finite point.
        out.m_point = Vector4{ray.m_origin.x, ray.m_origin.y - kProbeLength, ray.m_origin.z, 1.0f};
    }
    return out;
}

// Both wheels must find ground. The result is meaningful only when this returns true, since out is
// already written when the final finiteness check fails.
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
    // Written as a negated comparison so that a NaN length also takes the fallback.
    if (!(along.Length3() > kShortestLine))
    {
        const Vector4& heading = transform.m_rows[kForwardRow];
        along = heading.Subtract(normal.Scale3(heading.Dot3(normal)));
        if (!(along.Length3() > kShortestLine))
            return false;
    }
    Matrix44 upright = Matrix44::Identity();
    upright.m_rows[kForwardRow] = along.Scale3(1.0f / along.Length3());
    // This order of the cross products keeps the axes right-handed: with the normal along y and
    // forward along z, right comes out along x.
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
    // Only a real hit gets the surface's bumps; they lower the point and so reduce the
    // compression.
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
        // Turns the lateral axis about the ground normal by the steer angle. At 0.1 it is about
        // 0.995 of side plus 0.0998 of the straight heading, which swings the wheel's heading
        // towards minus side.
        out.m_lateral =
            Normalised(side.Scale3(std::cos(a)).Add3(side.Cross(out.m_normal).Scale3(std::sin(a))), side);
    }
    out.m_heading = out.m_lateral.Cross(out.m_normal);
    out.m_offset = ground.Subtract(frame.m_position);
    out.m_offset.w = 0.0f;

    // 4. The compression.
    float c = hitPoint.y - probe.y;
    // Exactly 0 means off the ground, so a wheel at or just above contact gets kTouching instead.
    // With value 130 at 0.05 and value 3 at 0.2: -0.08 gives 0, -0.03 gives kTouching, 0.12 stays
    // and 0.3 is capped at 0.2.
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
        // This depends on the ray's hit alone, so a body below the wheel keeps the bike awake even
        // at zero compression.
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
    // Splits the spin along the rear wheel's ground axes, so the rear probe has to come first.
    frame.m_yawRate = frame.m_angularVelocity.Dot3(rear.m_normal);
    frame.m_pitchRate = frame.m_angularVelocity.Dot3(rear.m_lateral);
    frame.m_rollRate = frame.m_angularVelocity.Dot3(rear.m_heading);
}

void MotorbikeSteps::Gravity(const MotorbikeDynamics& /*bike*/, Frame& frame)
{
    // One wheel is enough to select value 140, and kTouching counts as contact. The product is
    // added to y, so the handling value's sign sets the direction.
    const bool touching = frame.m_wheels[kFront].m_compression != 0.0f || frame.m_wheels[kRear].m_compression != 0.0f;
    const float g = frame.m_handling->GetFloat(touching ? 140 : 141);
    frame.m_linear.y += frame.m_mass * kSubStep * g;
}

Vector4 MotorbikeSteps::ContactVelocity(const Frame& frame, int32_t wheel)
{
    // Velocity of the body at the wheel's contact offset, relative to the ground. Subtracting the
    // ground body's own velocity at the hit point makes a bike carried along by a moving body read
    // zero here.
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
