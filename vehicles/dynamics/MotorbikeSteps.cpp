/*
 * Runs one sub-step of a motorbike under one of two force models, ridden or riderless. Both take a
 * snapshot of the body through Begin, probe the ground under the wheels and add forces into
 * frame.m_linear and frame.m_angular. ContactAndApply then hands those sums to the physics body as
 * one impulse, so a force added after that call is lost. Between sub-steps the bike object carries
 * the last velocity, wheel compressions and grounded height, which later tests compare against.
 */
#include "vehicles/dynamics/MotorbikeSteps.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/MotorbikeStepsShared.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"

#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace MotorbikeStepsShared;

namespace
{
constexpr float kHandlebarLimit = 0.43633232f;
constexpr float kLyingStill = 0.5555556f;
constexpr float kSunkDepth = 0.1f;
} // namespace

// Throws the rider when the velocity has jumped too far since the last sub-step along one of the
// bike's axes. It must run before EndRiding or Airborne overwrites m_previousVelocity.
void MotorbikeSteps::CrashTests(MotorbikeDynamics& bike, const Frame& frame)
{
    if (bike.m_handlingOverride != VehicleDynamicsCommon::EHandlingOverride_None)
        return;
    if (bike.m_balance >= MotorbikeDynamics::EBalance_Thrown && bike.m_balance <= MotorbikeDynamics::EBalance_LeaningOver)
        return;
    const HandlingBlock& handling = *frame.m_handling;
    // This factor multiplies with the quarter below, so a bike on its stand at level 8 has 0.5 *
    // 0.25 = 0.125 of its forward and side limits.
    const float f = frame.m_level >= 8 ? 0.5f : 1.0f;
    // Both velocities are projected on the current axis and the sign is dropped, so a sudden stop
    // counts like a sudden shove.
    const auto change = [&frame, &bike](const Vector4& axis) {
        return std::fabs(frame.m_velocity.Dot3(axis) - bike.m_previousVelocity.Dot3(axis));
    };
    float forwardLimit = handling.GetFloat(128);
    float sideLimit = handling.GetFloat(55);
    float upLimit = handling.GetFloat(56);
    // With the nose up the up limit shrinks: to 0.55 of its value at forward.y 0.5 and to a tenth
    // at 1.0.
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
        // Returning before Begin means that this sub-step applies no impulse and does not refresh
        // the stored motion.
        bike.ThrowRider(true, 0, 0);
        return;
    }

    // 2. Probes, frames and the tip-over test.
    Frame frame = Begin(bike);
    ProbeBoth(bike, frame);
    bike.m_rearFrame = frame.m_wheels[kRear];
    const int32_t state = bike.m_balance;
    // The tip-over test looks for an up axis more than about 78 degrees from vertical (up.y below
    // 0.2) or a right axis nearly vertical (right.y beyond 0.98).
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
        // The clamp keeps rounding just past 1 from turning asin into NaN. asin stops at a quarter
        // turn, so backward motion is mirrored into the rear half: a sine of 0.5 gives 0.52 going
        // forward and pi - 0.52 = 2.62 going backward.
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
        // Airborne applies the impulse itself, so going on to EndRiding as well would apply it
        // twice.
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
    // The state is read again instead of using the earlier copy, since a throw above may have
    // changed it.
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
    // More than 4 above the last grounded height, the whole upward speed is braked. Otherwise just
    // the part above 9 is, so vy = 11 is braked as 2.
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
    // The impulse goes first because its forces were worked out for the pose read in Begin, and
    // ProgressScripted may then set a new pose directly.
    ContactAndApply(bike, frame);
    ProgressScripted(bike);
}

void MotorbikeSteps::EndRiding(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    bike.m_gripShare[kFront] = 1.0f;
    // Lost rear grip returns by a fixed amount per grounded sub-step. The min ends it at exactly
    // 1, which the equality test for standing below relies on.
    bike.m_gripShare[kRear] = std::min(bike.m_gripShare[kRear] + handling.GetFloat(129), 1.0f);
    // The absolute value keeps the bounds in order when the handling value is negative; std::clamp
    // is undefined with the low bound above the high one.
    const float memoryLimit = std::fabs(handling.GetFloat(115));
    bike.m_leanMemory = std::clamp(bike.m_leanMemory * handling.GetFloat(114), -memoryLimit, memoryLimit);
    bike.m_yawMemory = std::clamp(bike.m_yawMemory * handling.GetFloat(114), -memoryLimit, memoryLimit);
    bike.m_yawDamping = std::min(std::max(bike.m_yawDamping, 0.0f) + handling.GetFloat(123), handling.GetFloat(122));
    // Standing needs no throttle, at most 0.5 km/h (0.13888889 m/s), full rear grip and the rear
    // wheel on the ground. The lean it sets is 3 degrees in radians.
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
    // Stored for applied impulses; after a dropped one these still hold the last finite pair.
    bike.m_lastLinear = frame.m_linear;
    bike.m_lastAngular = frame.m_angular;
    bike.m_physicsBody->ApplyImpulse(&frame.m_linear, &frame.m_angular);
}

void MotorbikeSteps::ProgressScripted(MotorbikeDynamics& bike)
{
    using Bike = MotorbikeDynamics;
    if (bike.m_balance < Bike::EBalance_KnockedDown || bike.m_balance > Bike::EBalance_SwappingSides)
        return;
    // Elapsed time is counted in sub-steps, so 5 of 10 gives 0.5. A duration of 0 gives 1 instead
    // of a division by zero, and the state ends in this call.
    const float f = bike.m_scriptDuration > 0.0f ? std::min(bike.m_scriptElapsed / bike.m_scriptDuration, 1.0f) : 1.0f;

    // 2. The turn, about the rear wheel's ground point.
    PhysicsBody& body = *bike.m_physicsBody;
    const Matrix44 before = body.GetTransform();
    // The rear wheel's ground point must stay put, but turning about the body's position carries
    // it away. So x and z are shifted back by the difference: with anchor.x 5.0 and moved.x 5.2
    // the body moves by -0.2. The height is left as it was.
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
    // These cases steer negative and the switch below steers positive. Leaning over uses the
    // switch for either side, as its direction comes from the starting angle.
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
            // A bar starting on the negative side has up to twice as far to go, so it moves at
            // twice the step: -0.436 to 0.436 by 0.16 and 0 to 0.436 by 0.08 both take six
            // sub-steps.
            a = std::min(a + (start < 0.0f ? 0.16f : 0.08f), kHandlebarLimit);
            break;
        // 0.87266463 is twice kHandlebarLimit, so the bar sweeps from the negative limit to the
        // positive one. A start of 0 or more leaves it where it is.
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
    // The push grows from 0 at up.y 0.2 to 33.3 at 0, and reaches its cap of 100 at -0.4.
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

    // Takes 5 percent off per sub-step, so a speed of 1.0 needs 59 of them to stop. Without the
    // cut-off at 0.05 it would creep toward 0.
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
            // Stiffness times compression, plus damping on the change since the last sub-step, so
            // m_compression must not be overwritten until this loop is done. The change is capped:
            // going from 0.02 to 0.10 counts as 0.06. The floor of 0 keeps the spring from pulling
            // the bike down.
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
                // The side force enters the torque at half strength, and a flat tyre's drag adds
                // no torque.
                frame.m_angular.Add3InPlace(
                    w.m_offset.Cross(springForce).Add3(w.m_offset.Cross(lateralForce.Scale3(0.5f))));
            }
            // The fade after the loop covers wheels below the same 0.1, so a fresh speed is not
            // faded in the sub-step that set it.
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
    // From the centre the bar reaches its limit in six sub-steps. A level right axis counts as the
    // negative side.
    a = std::clamp(a + (frame.m_right.y > 0.0f ? 0.08f : -0.08f), -kHandlebarLimit, kHandlebarLimit);
}
