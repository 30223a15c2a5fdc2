#pragma once

// Steering a car on the arrow keys towards a point on the ground, as the run scripts do.
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>

/// Holds the right or the left arrow while the turn from the car's heading to (x, z) is more than a
/// few degrees, neither when the point is ahead or under the car (within a metre).
inline void SteerOnKeysTowards(const VehicleBody& car, float x, float z, bool& leftHeld, bool& rightHeld)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const Vector4& at = matrix.m_rows[3];
    const Vector4& forward = matrix.m_rows[2];
    const float dx = x - at.x;
    const float dz = z - at.z;
    const float turn = std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz);
    const bool near = dx * dx + dz * dz < 1.0f;
    HoldScriptedKey(DemoKeys::kRight, rightHeld, !near && turn > 0.05f);
    HoldScriptedKey(DemoKeys::kLeft, leftHeld, !near && turn < -0.05f);
}

/// Steers on the arrows toward the point and holds Up while the car's speed over the ground is below
/// `most`; answers that speed.
inline float DriveOnKeysTowards(const VehicleBody& car, const Vector4& point, float most, bool& upHeld, bool& leftHeld,
                                bool& rightHeld)
{
    SteerOnKeysTowards(car, point.x, point.z, leftHeld, rightHeld);
    Vector4 velocity;
    car.GetVelocity(velocity);
    const float speed = std::hypot(velocity.x, velocity.z);
    HoldScriptedKey(DemoKeys::kUp, upHeld, speed < most);
    return speed;
}

/// The arrow keys a run script drives on (up, left and right), and whether each is held.
struct HeldArrowKeys
{
    bool m_up = false;
    bool m_left = false;
    bool m_right = false;

    void Release()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
    }
};
