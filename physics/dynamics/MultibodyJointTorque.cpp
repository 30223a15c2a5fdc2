#include "physics/dynamics/MultibodyJointTorque.h"

#include "physics/dynamics/ArticulationLink.h"

#include <cmath>

namespace
{
/// Linear speed (m/s) above which the spring's high-speed term resists the joint.
constexpr float kHighSpeedThreshold = 10.0f;
/// Share of the ramp kept when a motor is restarted.
constexpr float kRestartRampFactor = 0.25f;
/// Ramp gained per solve (20 solves from 0 to full torque).
constexpr float kRampStep = 0.05f;
constexpr float kFullRamp = 1.0f;

float SpringTorque(const ArticulationLink& link, float q, float qDot, const Vector4& linearVelocity)
{
    float highSpeed = 0.0f;
    if (link.m_jointHighSpeedFactor > 0.0f)
    {
        const float speed = linearVelocity.Length3();
        if (speed > kHighSpeedThreshold)
        {
            const float w = linearVelocity.Dot3(link.m_jointLever) * (speed - kHighSpeedThreshold) / speed
                * link.m_jointHighSpeedFactor;
            highSpeed = Abs(w) * w;
        }
    }
    return -((q - link.m_jointRestAngle) * link.m_jointStiffness + qDot * link.m_jointDamping + highSpeed);
}

float ServoTorque(ArticulationLink& link, float q, float qDot)
{
    const float error = link.m_motorTarget - q;
    link.m_motorError = error;
    return link.m_jointTorque - qDot * link.m_motorDamping + link.m_motorGain * error;
}

float MotorTorque(ArticulationLink& link, float q, float qDot)
{
    const float error = link.m_motorTarget - q;
    link.m_motorError = error;
    const float gain = error > 0.0f ? link.m_motorGain : link.m_motorDamping;
    float ramp = link.m_motorRamp;
    if (link.m_motorStarted != 0.0f)
    {
        link.m_motorStarted = 0.0f;
        ramp *= kRestartRampFactor;
    }
    ramp += kRampStep;
    if (ramp > kFullRamp)
        ramp = kFullRamp;
    link.m_motorRamp = ramp;
    // Cancels the bias on the joint and drives the rate towards gain × error, scaled by D (none for a
    // joint without inertia about its axis).
    const float drive = link.m_inverseD != 0.0f ? gain * (gain * error - qDot) * 2.0f / link.m_inverseD : 0.0f;
    return (link.m_spatialAxis.Dot(link.m_biasForce) + drive) * ramp;
}
} // namespace

float ComputeJointTorque(ArticulationLink& link, float q, float qDot, const Vector4& linearVelocity)
{
    switch (link.m_motorMode)
    {
    case EJointMotorMode_Spring:
        return SpringTorque(link, q, qDot, linearVelocity);
    case EJointMotorMode_Servo:
        return ServoTorque(link, q, qDot);
    case EJointMotorMode_Motor:
        return MotorTorque(link, q, qDot);
    default:
        return 0.0f;
    }
}
