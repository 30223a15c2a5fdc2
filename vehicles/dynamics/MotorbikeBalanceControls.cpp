/*
 * Adds up the turning impulse that leans, pitches and steadies a motorbike for one sub-step. The
 * lean and pitch functions read the rider's inputs, the wheels and the handling values and add
 * their terms to the frame's m_angular. RateLimitsAndDampings works on that running sum, so its
 * yaw limit covers just the terms added before it; it also clamps the body's own turning rates and
 * writes the clamped rates back to the frame, where the damping terms read them.
 */
#include "vehicles/dynamics/MotorbikeSteps.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/MotorbikeStepsShared.h"
#include "vehicles/HandlingBlock.h"

#include "physics/world/PhysicsBody.h"

#include <algorithm>
#include <cmath>

using namespace MotorbikeStepsShared;

namespace
{
constexpr float kLeanLimit = 0.40142575f;
constexpr float kYawImpulseLimit = 24.958208f;
constexpr float kPitchRateLimit = 4.0f;

float Sign(float x)
{
    return x > 0.0f ? 1.0f : -1.0f;
}
} // namespace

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
            // Fades in up to a speed of 5, where 5 * 0.2 reaches 1: at 2.5 the factor is 0.5 * 0.7
            // = 0.35.
            const float scaled = counter * (bike.m_speed < 5.0f ? bike.m_speed * 0.2f : 1.0f) * 0.7f;
            target = scaled;
            remembered = true;
            rememberedValue = scaled;
        }
        else if (bike.m_burnoutFlag || stronger)
        {
            // A burnout value of 0 leaves the target as it was, and 1 replaces it with 0.8 of the
            // counter-steer.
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
    // Added before the stand's own term so that the two sides mirror each other: the sum is the
    // stand lean less 0.20943952 on one side, and 0.20943952 less the stand lean on the other.
    target += bike.m_standLean;

    // 8-9. The stand, and a remembered counter-steer.
    if (bike.m_balance == MotorbikeDynamics::EBalance_OnStand)
        target += bike.m_balanceSide ? -0.20943952f : 0.20943952f - 2.0f * bike.m_standLean;
    // The remembered value takes the place of the whole target, so the throttle, air and low-speed
    // scaling above and the stand lean do not touch a locked rear's counter-steer.
    if (bike.m_balance == MotorbikeDynamics::EBalance_Riding && remembered)
        target = rememberedValue;

    // 10. The balance torque.
    const float error = std::clamp(target - frame.m_right.y, -kLeanLimit, kLeanLimit);
    // The error is the target less the height of the right axis, so the impulse fades to nothing
    // as the bike reaches its lean.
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
        // Leaning by -1 gives the full -w and no lean gives -k * w, with a straight line between;
        // a k of 0.4 and a lean of -0.5 give -0.7 * w.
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
        // The triple product follows the sign of p, or its opposite, throughout, so pitching one
        // way is damped and pitching the other way is left alone.
        if (frame.m_right.Scale3(p).Cross(frame.m_up).Dot3(frame.m_forward) <= 0.0f)
            frame.m_angular.SubtractInPlace(
                frame.m_right.Scale3(p * (1.0f - frame.m_forward.y) * handling.GetFloat(103)));
    }

    // 4. Stoppie under braking.
    if (d < 0.0f && bike.m_throttleAxis < 0.0f && forwardSpeed > 0.0f)
    {
        // Value 105 has to be negative like d: with d at -0.6 and a limit of -0.4, d becomes -0.4
        // and the ratio 1.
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
        // An impulse that would push the yaw further past its limit is removed; one that brings it
        // back stays.
        if (yawLimited && SameSign(frame.m_angular.Dot3(n), yaw))
            frame.m_angular.SubtractInPlace(n.Scale3(frame.m_angular.Dot3(n)));
    }

    // 3. The yaw part of the impulse.
    const float yawPart = frame.m_angular.Dot3(n);
    // A yaw part of 30 gets 24.958208 - 30 = -5.041792 added, which leaves exactly the limit.
    if (std::fabs(yawPart) > kYawImpulseLimit)
        frame.m_angular.Add3InPlace(n.Scale3(Sign(yawPart) * kYawImpulseLimit - yawPart));
    bike.m_lastYawImpulse = frame.m_angular.Dot3(n);

    // 4-6. Dampings.
    float f = 1.0f;
    // With the front wheel up, a negative pitch rate is damped three times as hard, easing to the
    // plain damping as the rider leans to -1 (3 - 2 = 1).
    if (frame.m_pitchRate < 0.0f && bike.m_wheels[kRear].m_compression > 0.0f &&
        bike.m_wheels[kFront].m_compression < kTouching)
        f = bike.m_leanInput < 0.0f ? 3.0f + 2.0f * bike.m_leanInput : 3.0f;
    frame.m_angular.SubtractInPlace(l.Scale3(handling.GetFloat(120) * frame.m_pitchRate * f));
    frame.m_angular.SubtractInPlace(n.Scale3(bike.m_yawDamping * frame.m_yawRate));
    frame.m_angular.SubtractInPlace(h.Scale3(handling.GetFloat(121) * frame.m_rollRate));
}
