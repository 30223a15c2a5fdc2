#pragma once

// Steering the player's car on the arrow keys toward a point on the ground, as a driver at the
// keyboard does: left or right while the turn from the car's heading to the point is more than a
// few degrees, neither when it lies ahead (or under the car).
#include "core/maths/Matrix44.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>

inline void SteerTowardOnKeys(const VehicleBody& car, float x, float z, bool& right, bool& left)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const Vector4& at = matrix.m_rows[3];
    const Vector4& forward = matrix.m_rows[2];
    const float dx = x - at.x;
    const float dz = z - at.z;
    const float turn = std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz);
    const bool near = dx * dx + dz * dz < 1.0f;
    HoldScriptedKey(DemoKeys::kRight, right, !near && turn > 0.05f);
    HoldScriptedKey(DemoKeys::kLeft, left, !near && turn < -0.05f);
}
