/*
 * Turns what a probe found under one wheel into the force that wheel puts on the car, its turning
 * moment, and the reaction on a body under the tyre. ComputeWheelForce sets up a WheelForceWork
 * and runs four step groups in a fixed order; each reads fields the earlier ones filled, and the
 * first ends the run when the wheel is off the ground. The probe must be filled beforehand by
 * ProbeWheels. Results add up in the car's accumulators over successive calls, while the
 * compression, the anchor and the wheel matrix stay in the WheelState for the next sub-step.
 */
#include "vehicles/dynamics/WheelModel.h"

#include "core/maths/MathsConstants.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/dynamics/SurfaceTable.h"

#include <algorithm>
#include <cmath>

namespace
{
// Handling values the wheel force reads.
constexpr int32_t kMassValue = 0;
constexpr int32_t kSpringValue = 1;
constexpr int32_t kDamperValue = 2;
constexpr int32_t kTravelValue = 3;
constexpr int32_t kRideOffsetValue = 4;
constexpr int32_t kFrontTractionValue = 9;
constexpr int32_t kScrubDragValue = 13;
constexpr int32_t kThrustValue = 18;
constexpr int32_t kRearTractionValue = 27;
constexpr int32_t kCentreHeightValue = 30;
constexpr int32_t kCentreBackValue = 32;
constexpr int32_t kBrakeValue = 221;
constexpr int32_t kHeadingStiffnessValue = 265;
constexpr int32_t kDriveGripValue = 266;

// One steering unit is 1/4096 of a turn, so this is 2 pi / 4096: a steering value of 1024 turns
// the wheel by 1.5708 radians, a quarter turn.
constexpr float kSteeringToRadians = 0.0015339808f;
// Small enough to give practically no spring force, yet not zero, so the exact zero tests of step
// 6 still count the wheel as on the ground.
constexpr float kTouching = 1e-20f;
/// Deeper than this below the rest point the wheel leaves the ground.
constexpr float kReachBelowRest = -0.3f;
constexpr float kNearlyStill = 0.00001f;
// One seventh: the skid grows from 0 at a slip ratio of 1 to full at 8, and a ratio of 4.5 gives
// 0.5.
constexpr float kSkidPerSlip = 0.14285715f;
/// The slip ratio of a tyre without traction that slides (a full skid).
constexpr float kNoTractionSlipRatio = 8.0f;
constexpr float kBrakeSlideGrip = 0.5f;
constexpr float kTwoOverPi = 0.63661975f;
constexpr float kDriveGain = 1.1108398f;
constexpr float kLockedFrontShare = 0.75f;
constexpr float kLockedRearShare = 0.25f;
constexpr float kDriveGripSpeed = 0.13550272f;
constexpr float kSlopeLimit = 0.866f;
constexpr float kAnchorLimit = 0.03f;
constexpr float kRollingDecay = 8.0f;
constexpr float kLockedDecay = 28.0f;
constexpr float kAnchorStiffness = 25.0f;
constexpr float kSubStep = 0.04f;
constexpr float kTiltFadeFrom = 0.5f;

bool IsSteeredSlot(int32_t slot)
{
    return slot == 0 || slot == 2;
}

bool IsPlayerLevel(int32_t level)
{
    return level == 1 || level == 2;
}

/// v normalised, or the fallback when v has no length.
Vector4 NormalisedOr(const Vector4& v, const Vector4& fallback)
{
    const float length = v.Length3();
    // Written as a negated test so that a NaN length takes the fallback too, as does a zero or
    // infinite one.
    if (!(length > 0.0f) || !std::isfinite(length))
        return fallback;
    return v.Scale3(1.0f / length);
}

Vector4 LimitLength(const Vector4& v, float limit)
{
    const float length = v.Length3();
    // A zero vector never reaches the division as long as the limit is not negative.
    return length > limit ? v.Scale3(limit / length) : v;
}

Vector4 RemoveComponent(const Vector4& v, const Vector4& axis)
{
    return v.Subtract(axis.Scale3(v.Dot3(axis)));
}

/// v turned about a unit axis by an angle.
Vector4 TurnAbout(const Vector4& v, const Vector4& axis, float angle)
{
    // Rodrigues' rotation formula; the axis has to be of unit length or the result is stretched as
    // well as turned.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v.Scale3(c).Add3(axis.Cross(v).Scale3(s)).Add3(axis.Scale3(axis.Dot3(v) * (1.0f - c)));
}

/// Tells the physics world's contact hook that a wheel pushed another body.
void NotifyWheelContact(const CarWheelContext& car, PhysicsBody& other, const WheelProbe& probe,
                        const Vector4& impulse)
{
    if (car.m_world == nullptr || car.m_world->GetContactCallback() == nullptr)
        return;
    ContactReport report{};
    const Vector4 normal = probe.m_normal;
    // A normal along the z axis makes the cross product zero, and the x axis then stands in so
    // that the contact frame stays orthonormal.
    const Vector4 tangent = NormalisedOr(Vector4{0.0f, 0.0f, 1.0f, 0.0f}.Cross(normal), Vector4{1, 0, 0, 0});
    const Vector4 bitangent = normal.Cross(tangent);
    report.m_toWorld[0] = tangent;
    report.m_toWorld[1] = bitangent;
    report.m_toWorld[2] = normal;
    // The frame is orthonormal, so its transpose is its inverse and takes world vectors into the
    // contact's axes.
    for (int32_t row = 0; row < 3; ++row)
        report.m_toContact[row] = Vector4{tangent[row], bitangent[row], normal[row], 0.0f};
    report.m_a.m_velocity = other.GetLinearVelocity();
    report.m_a.m_angularVelocity = other.GetAngularVelocity();
    report.m_a.m_lever = probe.m_groundPoint.Subtract(other.GetPosition());
    report.m_a.m_lever.w = 0.0f;
    report.m_a.m_surface = probe.m_surface;
    report.m_a.m_shapeIndex = -1;
    // The wheel is no physics body: side b carries just these -1 markers, and the callback gets
    // null as its second body.
    report.m_b.m_surface = -1;
    report.m_b.m_shapeIndex = -1;
    car.m_world->GetContactCallback()(&other, nullptr, report, impulse);
}

/// What the step groups of one wheel's force hand on to each other.
struct WheelForceWork
{
    // Both pointers borrow from the car's context and are good for a single ComputeWheelForce
    // call.
    WheelState* m_wheel = nullptr;
    const WheelProbe* m_probe = nullptr;
    bool m_steered = false;
    bool m_locked = false;
    bool m_loadBearing = false;
    Vector4 m_up;
    Vector4 m_forward;
    Vector4 m_bodyPosition;
    // Probe and contact.
    Vector4 m_heading;
    Vector4 m_axle;
    float m_gripFactor = 0.0f;
    float m_slope = 1.0f;
    Vector4 m_pushDirection;
    Vector4 m_rest;
    float m_compression = 0.0f;
    float m_support = 0.0f;
    Vector4 m_velocity;
    float m_contactSpeed = 0.0f;
    Vector4 m_travelDirection;
    // Lateral.
    Vector4 m_lateral;
    // Signed amount along m_lateral. It is applied negated in step 18, so a positive value pushes
    // against the lateral direction.
    float m_side = 0.0f;
    // Drive and brake.
    float m_drive = 0.0f;
    Vector4 m_force;
};

/// Steps 1-9: the wheel's matrix, the ground's grip and slope, the push direction, the compression,
/// the spring and damper and the contact velocity. False when the wheel is out of contact (its
/// compression and slip are cleared).
bool ProbeAndContact(CarWheelContext& car, WheelForceWork& w)
{
    WheelState& wheel = *w.m_wheel;
    const WheelProbe& probe = *w.m_probe;
    const HandlingBlock& h = *car.m_handling;
    const Vector4& up = w.m_up;
    const Vector4 normal = probe.m_normal;
    const Vector4 ground = probe.m_groundPoint;

    // 1. Heading, axle and the wheel matrix.
    Vector4 heading = w.m_forward;
    if (w.m_steered)
        heading = TurnAbout(w.m_forward, up, car.m_steering * kSteeringToRadians);
    const Vector4 negatedNormal = normal.Negate3();
    Vector4 axle = heading.Cross(negatedNormal);
    // A squared length under 0.01 means the heading lies within about 6 degrees of the normal,
    // where the cross product gives no dependable axle. The part of the heading along the ground
    // is used instead, and the car's right axis if that has no length either.
    if (axle.Dot3(axle) < 0.01f)
        axle = RemoveComponent(heading, normal);
    axle = NormalisedOr(axle, car.m_transform.m_rows[0]);
    wheel.m_matrix.m_rows[0] = axle;
    // This row and the ground point in row 3 are also the memory of the contact: ReadHeld rebuilds
    // the ground plane from them, so the negated sign and the layout must stay in step with it.
    wheel.m_matrix.m_rows[2] = negatedNormal;
    wheel.m_matrix.m_rows[1] = negatedNormal.Cross(axle);
    wheel.m_matrix.m_rows[3] = Vector4{ground.x, ground.y, ground.z, 1.0f};
    wheel.m_surface = probe.m_surface;
    w.m_heading = heading;
    w.m_axle = axle;

    // 2. Surface grip and slope factors.
    w.m_gripFactor = SurfaceGripFactor(probe.m_surface);
    const float normalY = std::fabs(normal.y);
    // Unpaved ground tilted by 30 degrees or more loses grip with the cube of the normal's height:
    // a normal y of 0.8 leaves 0.512. Paved or flatter ground keeps the full 1.
    const float slope = !SurfaceTable::IsPaved(probe.m_surface) && normalY <= kSlopeLimit ? normalY * normalY * normalY
                                                                                          : 1.0f;
    w.m_slope = slope;

    // 3. Force direction.
    Vector4 pushDirection = normal;
    if (car.m_handbrake)
    {
        const Vector4 straightUp{0.0f, 1.0f, 0.0f, 0.0f};
        // The handbrake turns the push from the normal toward straight up, which takes away the
        // sideways part that would shove a parked car downhill. At a slope factor of 1 the push is
        // exactly vertical and already of unit length, so it is normalised only for other values.
        pushDirection = normal.Scale3(1.0f - slope).Add3(straightUp.Scale3(slope));
        if (slope != 1.0f)
            pushDirection = NormalisedOr(pushDirection, straightUp);
    }
    w.m_pushDirection = pushDirection;

    // 4. Sag of non-player vehicles.
    Vector4 rest = probe.m_restPoint;
    if (!IsPlayerLevel(car.m_physicsLevel))
        rest = rest.Add3(pushDirection.Scale3(car.m_sagOffset));
    rest.w = 1.0f;
    w.m_rest = rest;

    // 5. Compression.
    const float travel = h.GetFloat(kTravelValue);
    // Height of the ground above the rest point along the car's up axis, plus the ride offset.
    // Ground 0.05 below the rest point with an offset of 0.1 gives 0.05. A result from 0 down to
    // just above -0.3 becomes the tiny touching value, and anything lower becomes 0.
    float compression = up.Dot3(ground.Subtract(rest)) + h.GetFloat(kRideOffsetValue);
    if (compression <= 0.0f)
        compression = compression > kReachBelowRest ? kTouching : 0.0f;
    compression = std::min(compression, travel);
    w.m_compression = compression;

    // 6. Out of contact.
    const float previous = wheel.m_compression;
    // Both this compression and the last one must be zero. A wheel that has just lifted off
    // therefore goes through the steps once more, its support clamped to 0, and step 25 stores the
    // zero that ends the contact on the next call.
    if (compression == 0.0f && previous == 0.0f)
    {
        wheel.m_compression = 0.0f;
        wheel.m_lateralSlip = 0.0f;
        return false;
    }

    // 7. In contact.
    ++car.m_touchingWheels;
    if (w.m_loadBearing)
        ++car.m_drivenWheelsOnGround;
    car.m_airborneCounter = 0;

    // 8. Spring and damper.
    const float spring = h.GetFloat(kSpringValue);
    const float damper = h.GetFloat(kDamperValue);
    // The same as spring * compression + damper * (compression - previous). With spring 10, damper
    // 20, compression 0.1 and previous 0.08 it is 3 - 1.6 = 1.4 before the tilt factor. The clamp
    // keeps the suspension from pulling the car down and caps it at the spring value; the inner
    // max keeps the clamp's bounds in order.
    w.m_support =
        std::clamp(((spring + damper) * compression - damper * previous) * std::max(up.Dot3(normal), std::fabs(up.y)),
                   0.0f, std::max(spring, 0.0f));

    // 9. Contact velocity.
    Vector4 velocity = car.m_angularVelocity.Cross(rest.Subtract(w.m_bodyPosition)).Add3(car.m_velocity);
    // On a movable body the slip has to be measured against that body's own surface, so its
    // velocity at the ground point, spin included, is taken off.
    if (PhysicsBody* other = probe.m_body)
    {
        const Vector4 otherPoint = ground.Subtract(other->GetPosition());
        const Vector4 otherVelocity =
            other->GetAngularVelocity().Cross(otherPoint).Add3(other->GetLinearVelocity());
        velocity = velocity.Subtract(otherVelocity);
    }
    velocity.w = 0.0f;
    w.m_contactSpeed = velocity.Length3();
    // A nearly still wheel gets a zero direction rather than a division by almost nothing, which
    // also makes the brake force and the scrub drag vanish at rest.
    w.m_travelDirection = w.m_contactSpeed > kNearlyStill ? velocity.Scale3(1.0f / w.m_contactSpeed)
                                                          : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    w.m_velocity = velocity;
    wheel.m_contactVelocity = velocity;
    return true;
}

/// Steps 10-12: the lateral direction, the slip curve's side force and skid, and the grip limit.
void LateralForce(CarWheelContext& car, WheelForceWork& w)
{
    WheelState& wheel = *w.m_wheel;
    const HandlingBlock& h = *car.m_handling;
    const Vector4& velocity = w.m_velocity;
    const bool steered = w.m_steered;
    const bool locked = w.m_locked;

    // 10. Lateral direction.
    Vector4 lateral = w.m_axle;
    // Crossing twice with the normal gives the velocity along the ground, reversed: on level
    // ground (3, 0, 4) becomes (-3, 0, -4). A locked wheel thus has its side force lined up with
    // its slide instead of with its axle.
    if (locked)
        lateral = NormalisedOr(velocity.Cross(w.m_probe->m_normal).Cross(w.m_probe->m_normal), w.m_axle);

    // 11. Slip curve, lateral force and skid.
    float q = 0.0f;
    float gain = 0.0f;
    SlipCurve(velocity, q, gain, h, car.m_slipCurveX);
    const float lateralSpeed = lateral.Dot3(velocity);
    wheel.m_lateralSlip = lateralSpeed * q;
    float side = lateralSpeed * gain;
    const float traction = h.GetFloat(steered ? kFrontTractionValue : kRearTractionValue);
    // The ratio uses the side force before the clamp of step 12, so it tells how far the demand
    // exceeds the traction. Without traction there is nothing to divide by, and any side force at
    // all counts as a full skid.
    if (traction > 0.0f)
        wheel.m_slipRatio = std::fabs(side) / traction;
    else
        wheel.m_slipRatio = side != 0.0f ? kNoTractionSlipRatio : 0.0f;
    wheel.m_skid = wheel.m_slipRatio > 1.0f ? std::min((wheel.m_slipRatio - 1.0f) * kSkidPerSlip, 1.0f) : 0.0f;

    // 12. Grip limit.
    float limit = steered ? car.m_frontGrip * (car.m_brakeSlide ? kBrakeSlideGrip : 1.0f) : car.m_rearGrip;
    if (locked && IsPlayerLevel(car.m_physicsLevel) && car.m_bodySpeed > 0.0f)
    {
        // The clamp keeps rounding from pushing the cosine out of acos's range. The odd fifth
        // power keeps the sign, so z runs from -1 to 1 and stays near 0 while the lateral
        // direction is roughly square to the car's velocity, where the wheel's own limit holds
        // almost unchanged.
        const float c = std::clamp(lateral.Dot3(car.m_velocity) / -car.m_bodySpeed, -1.0f, 1.0f);
        const float z = std::pow((std::acos(c) - kHalfPi) * kTwoOverPi, 5.0f);
        limit = (car.m_frontGrip + car.m_rearGrip) * 0.5f * z + (1.0f - z) * limit;
    }
    // The blend above can come out negative, as z may be below 0; the absolute value keeps the
    // lower bound of the clamp under the upper one.
    const float sideLimit = std::fabs(car.m_gripScale * limit);
    w.m_side = std::clamp(side, -sideLimit, sideLimit);
    w.m_lateral = lateral;
}

/// Steps 13-21: drive and brake, the rolling speed, the shares of the grip, the heading stiffness,
/// the lateral force, a burst tyre, the scrub drag, the surface's grip and slope and the suspension.
void DriveAndBrake(CarWheelContext& car, WheelForceWork& w)
{
    WheelState& wheel = *w.m_wheel;
    const WheelProbe& probe = *w.m_probe;
    const HandlingBlock& h = *car.m_handling;
    const Vector4& heading = w.m_heading;
    const Vector4& velocity = w.m_velocity;
    const float gripFactor = w.m_gripFactor;
    const bool locked = w.m_locked;
    const bool loadBearing = w.m_loadBearing;
    Vector4 lateral = w.m_lateral;
    float side = w.m_side;

    // 13. Drive and brake.
    const float driveFactor = car.m_noLimit ? 1.0f : car.m_gearboxDriveFactor;
    float drive = car.m_driveScale * driveFactor * car.m_driveDemand * std::max(1.0f - car.m_nearTop, 0.0f);
    float brake = 0.0f;
    // A negative demand brakes only while the car moves with a travel cosine of 0 or more.
    // Otherwise it stays in drive as a negative value and pushes the car backwards. The brake
    // value keeps the negative sign of the demand, which is why step 16 can add it along the
    // travel direction.
    if (car.m_bodySpeed > 0.0f && car.m_travelCosine >= 0.0f && car.m_driveDemand < 0.0f)
    {
        brake = drive * h.GetFloat(kBrakeValue) * (car.m_brakeSlide ? kBrakeSlideGrip : 1.0f) * car.m_travelCosine;
        drive = 0.0f;
    }
    // Step 20 multiplies the whole force by the grip factor, so dividing here cancels it out for
    // forward drive. A drive of 10 at grip 0.5 becomes 22.2 here and 11.1 after step 20.
    if (drive > 0.0f && gripFactor != 0.0f)
        drive = drive / gripFactor * kDriveGain;

    // 14. Rolling speed.
    wheel.m_rollingSpeed = velocity.Dot3(heading);

    // 15-16. Shares, drive and brake.
    Vector4 force{0.0f, 0.0f, 0.0f, 0.0f};
    if (w.m_steered)
    {
        side *= car.m_frontShare;
        if (locked)
        {
            side *= kLockedFrontShare;
            // Together with the single share from step 18 this makes the part of the side force
            // along the heading count three times, so a locked front wheel sliding straight ahead
            // brakes with 3 * 0.75 = 2.25 times its front-share side force.
            force = force.Add3(heading.Scale3(-2.0f * lateral.Dot3(heading) * side));
        }
        car.m_frontWheelSpeed = wheel.m_rollingSpeed;
    }
    else if (locked)
    {
        side *= car.m_frontShare * kLockedRearShare;
    }
    else
    {
        side *= car.m_rearShare;
        // Steering and side force of opposite signs mark a counter-steer. The flag is only ever
        // raised here, so one free rear wheel is enough to set it for the sub-step.
        if (car.m_steering * side < 0.0f)
            car.m_counterSteer = true;
        force = force.Add3(heading.Scale3(drive)).Add3(w.m_travelDirection.Scale3(brake));
        force = force.Scale3(SurfaceTable::GetDriveFactor(probe.m_surface));
        // During a burnout the car's rear wheel speed must not be overwritten by the speed of the
        // ground under the tyre.
        if (!car.m_burnoutActive)
            car.m_rearWheelSpeed = wheel.m_rollingSpeed;
    }

    // 17. Heading stiffness and drive grip of the player-like levels.
    if (car.m_physicsLevel >= 1 && car.m_physicsLevel <= 3 && !locked)
    {
        // A stiffness of 1 takes out the whole part along the heading and 0 leaves the direction
        // as it is. The result is not normalised again, so a shorter direction also means a weaker
        // force.
        lateral = lateral.Subtract(heading.Scale3(h.GetFloat(kHeadingStiffnessValue) * lateral.Dot3(heading)));
        const float gripSpeed = h.GetFloat(kThrustValue) * kDriveGripSpeed;
        // Raises the side force under power, at most to double: body speed 5, grip speed 10 and a
        // value of 0.5 give a factor of 1.25. It comes after the clamp of step 12, so the result
        // may exceed that limit.
        if (drive > 0.0f && loadBearing && gripSpeed > 0.0f)
            side *= 1.0f + std::min(car.m_bodySpeed / gripSpeed * h.GetFloat(kDriveGripValue), 1.0f);
    }

    // 18. Lateral force; a burst tyre.
    force = force.Add3(lateral.Scale3(-side));
    float dragFactor = 1.0f;
    float dragFloor = 0.0f;
    // A burst tyre halves the drive, brake and side force gathered so far. The scrub drag is added
    // afterwards and so escapes the halving; it grows by a quarter and keeps at least a tenth of
    // its strength near top speed.
    if ((wheel.m_flags & EWheelFlag_Burst) != 0)
    {
        force = force.Scale3(0.5f);
        dragFactor = 1.25f;
        dragFloor = 0.1f;
    }

    // 19. Scrub drag, shared by the load-bearing wheels (none without one).
    float scrub = 0.0f;
    if (car.m_loadBearingWheels > 0)
    {
        // The last factor is 0 when the wheel travels square to its axle and 1 when it moves fully
        // sideways. A handling value of 0.4 over four wheels at a near-top factor of 0.5 gives
        // -0.05 for a sideways slide; the minus makes it oppose the velocity.
        scrub = std::max(dragFloor, 1.0f - car.m_nearTop) *
                (-dragFactor * h.GetFloat(kScrubDragValue) / float(car.m_loadBearingWheels)) *
                std::min(std::fabs(w.m_axle.Dot3(w.m_travelDirection)), 1.0f);
        force = force.Add3(velocity.Scale3(scrub));
    }

    // 20. Surface grip and slope.
    force = force.Scale3(gripFactor);
    // Brings the drag along the heading from the grip factor up to the gain the drive got in step
    // 13: at grip 0.5 the missing 0.61 is added to make 1.11. Drive and drag then keep their
    // balance on every surface.
    if (drive > 0.0f && loadBearing)
        force = force.Add3(heading.Scale3((kDriveGain - gripFactor) * scrub * wheel.m_rollingSpeed));
    // The slope weakens the tyre force alone, as the suspension is added after it.
    force = force.Scale3(w.m_slope);

    // 21. Suspension.
    Vector4 suspension = w.m_pushDirection.Scale3(w.m_support);
    const float suspensionAlong = suspension.Dot3(lateral);
    if (suspensionAlong != 0.0f)
    {
        // A ratio from -1 to 0 means the tyre force opposes the sideways push of the suspension
        // without exceeding it. With 2 from the suspension and -0.5 from the tyre, x and z shrink
        // to a quarter and the two cancel along a level lateral direction, so the car does not
        // creep. The height part is kept to carry the weight.
        const float ratio = force.Dot3(lateral) / suspensionAlong;
        if (ratio >= -1.0f && ratio <= 0.0f)
        {
            suspension.x *= -ratio;
            suspension.z *= -ratio;
        }
    }
    w.m_force = force.Add3(suspension);
    w.m_drive = drive;
}

/// Steps 22-26: the static-friction anchor, the tilt fade, the lever arm on the car, the new
/// compression and the reaction on the body the wheel stands on.
void AnchorAndLever(CarWheelContext& car, WheelForceWork& w)
{
    WheelState& wheel = *w.m_wheel;
    const WheelProbe& probe = *w.m_probe;
    const HandlingBlock& h = *car.m_handling;
    const Vector4& up = w.m_up;
    const Vector4& velocity = w.m_velocity;
    const Vector4& axle = w.m_axle;
    const Vector4 normal = probe.m_normal;
    const bool locked = w.m_locked;
    Vector4 force = w.m_force;

    // 22. Static-friction anchor.
    float decay = 0.0f;
    Vector4 creep = velocity;
    if (locked)
    {
        // A locked wheel loses its anchor with its full sliding speed, a rolling one with its
        // rolling speed. Rolling at 1 gives a decay of 0.32 and keeps 73 percent; from 6.25 on the
        // decay reaches 2 and the anchor is dropped.
        decay = w.m_contactSpeed * kLockedDecay * kSubStep;
    }
    else
    {
        decay = std::fabs(wheel.m_rollingSpeed) * kRollingDecay * kSubStep;
        creep = RemoveComponent(velocity, axle);
    }
    // With the creep held to 0.03, one call moves the anchor by at most 0.0012, so it needs 25
    // calls or more to build up to its own limit.
    creep = LimitLength(creep, kAnchorLimit);
    Vector4 anchor = wheel.m_anchor.Add3(creep.Scale3(kSubStep));
    anchor = decay < 2.0f ? anchor.Scale3(std::exp(-decay)) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    anchor = LimitLength(anchor, kAnchorLimit);
    if (!locked)
        anchor = RemoveComponent(anchor, axle);
    // The anchor is kept in world axes from the last call, and the ground may have tilted since,
    // so whatever now points along the normal is removed.
    anchor = RemoveComponent(anchor, normal);
    wheel.m_anchor = anchor;
    // The stiffness and the sub-step multiply to 1, so the force is minus the anchor times mass
    // and grip, at most 0.03 of the mass value at full grip. Step 20 is already past, hence the
    // grip factor of its own.
    force = force.Add3(anchor.Scale3(kAnchorStiffness * (-kSubStep * h.GetFloat(kMassValue)) * w.m_gripFactor));

    // 23. Tilt fade.
    if (up.y < kTiltFadeFrom)
    {
        const float tilt = 1.0f - up.y;
        // An up y of 0.4 gives a tilt of 0.6 and leaves 64 percent of the force; a car on its side
        // or roof gets none.
        force = force.Scale3(tilt > 1.0f ? 0.0f : 1.0f - tilt * tilt);
    }

    // 24. Lever arm; only load-bearing wheels act on the car.
    const Vector4 offset = w.m_rest.Subtract(w.m_bodyPosition);
    // The wheel's own height along the up axis is swapped for the handling's centre height, so
    // that value, not the wheel's real position, decides how strongly the force rolls and pitches
    // the car.
    Vector4 lever = offset.Add3(up.Scale3(h.GetFloat(kCentreHeightValue) - up.Dot3(offset)))
                        .Subtract(w.m_forward.Scale3(h.GetFloat(kCentreBackValue)));
    lever.w = 0.0f;
    if (w.m_loadBearing)
    {
        // While contacts are held the car is carried but not moved along its floor. The reduced
        // force is also the one handed to the reaction in step 26.
        if (car.m_heldContacts)
            force = up.Scale3(force.Dot3(up));
        car.m_force = car.m_force.Add3(force);
        car.m_angular = car.m_angular.Add3(lever.Cross(force));
    }

    // 25.
    wheel.m_compression = w.m_compression;

    // 26. The reaction on another body.
    PhysicsBody* const other = probe.m_body;
    if (other != nullptr && other->GetMass() > 0.0f && car.m_mass > 0.0f)
    {
        const float ratio = other->GetMass() / car.m_mass;
        // A body at least as heavy as the car takes the full reaction. Below that the mass ratio
        // scales it down, with a boost for very light ones: a ratio of 0.25 gives 4 * 0.75 * 0.75
        // = 2.25, times 0.25, so 0.5625.
        const float light = std::clamp(1.0f - ratio, 0.0f, 1.0f);
        const float weight = std::max(4.0f * light * light, 1.0f) * std::min(ratio, 1.0f);
        const Vector4 impulse = force.Scale3(-weight);
        Vector4 point = probe.m_groundPoint.Subtract(other->GetPosition());
        point.w = 0.0f;
        other->ApplyImpulseAtPoint(impulse, point);
        if (impulse.Dot3(impulse) != 0.0f)
            NotifyWheelContact(car, *other, probe, impulse);
    }
}
} // namespace

void ComputeWheelForce(CarWheelContext& car, int32_t slot)
{
    if (slot < 0 || slot >= CarWheelContext::kWheelSlots || car.m_handling == nullptr)
        return;
    WheelState* const wheel = car.m_wheels[slot];
    const WheelProbe& probe = car.m_probes[slot];
    // A wheel that was not probed adds nothing and keeps its compression and anchor untouched.
    if (wheel == nullptr || !probe.m_probed)
        return;
    WheelForceWork work;
    work.m_wheel = wheel;
    work.m_probe = &probe;
    work.m_steered = IsSteeredSlot(slot);
    work.m_locked = (wheel->m_flags & EWheelFlag_Locked) != 0;
    work.m_loadBearing = (wheel->m_flags & EWheelFlag_LoadBearing) != 0;
    work.m_up = car.m_transform.m_rows[1];
    work.m_forward = car.m_transform.m_rows[2];
    work.m_bodyPosition = car.m_transform.m_rows[3];
    work.m_bodyPosition.w = 1.0f;
    if (!ProbeAndContact(car, work))
        return;
    // The order matters: the side force and lateral direction go into DriveAndBrake, whose summed
    // force AnchorAndLever completes and applies.
    LateralForce(car, work);
    DriveAndBrake(car, work);
    AnchorAndLever(car, work);
}
