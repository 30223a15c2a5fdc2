#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// The motion of a vehicle's dynamics at one moment, as saved and blended for replays and hand-overs.
struct DynamicsMotionSnapshot
{
    static constexpr int32_t kWheelSlots = 8;

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion m_orientation = Quaternion::Identity();
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularMomentum{0.0f, 0.0f, 0.0f, 0.0f};
    /// Suspension compression per wheel slot (0 for an empty slot); a motorbike uses the first two.
    float m_wheelCompressions[kWheelSlots] = {};
};

/// What sounds and the HUD read of the dynamics.
struct DynamicsStatus
{
    static constexpr int32_t kWheelSlots = 8;

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_engineSpeed = 0.0f;
    float m_throttle = 0.0f;
    int32_t m_braking = 0;
    float m_forwardSpeed = 0.0f;
    float m_squealLeft = 0.0f;
    float m_squealRight = 0.0f;
    float m_wheelCompressions[kWheelSlots] = {};
    int32_t m_wheelSurfaces[kWheelSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t m_engineRunning = 0;
    uint8_t m_reversing = 0;
    float m_scrapeRatio = 0.0f;
    /// 1.0 once after a recorded hit.
    float m_impact = 0.0f;
};

/// The rider's inputs of a balancing model: lean (twice), steer angle, steer input, throttle in use.
struct RiderInputs
{
    float m_values[5] = {};
};

/// A placement and velocity to put the dynamics' body into.
struct DynamicsMotionRecord
{
    Quaternion m_orientation = Quaternion::Identity();
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
};
