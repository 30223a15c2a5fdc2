#pragma once

// Walking the player on the keys toward a point: W, S, A or D held along the current camera's
// flattened axes, as a player at the keyboard steers by what the screen shows.
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

/// The keys held, in the order W, S, A, D.
struct WalkKeys
{
    bool m_held[4] = {};
};

/// Holds the keys that walk from `at` toward `goal`; none when `go` is false or there is no camera.
inline void WalkTowardOnKeys(WalkKeys& keys, const Vector4& at, const Vector4& goal, bool go)
{
    bool want[4] = {};
    const Camera* const camera = GetCurrentCamera();
    if (go && camera != nullptr)
    {
        const Matrix44 view = camera->GetMatrix();
        const Vector4 way = goal.Subtract(at);
        const float ahead = -(way.x * view.m_rows[2].x + way.z * view.m_rows[2].z);
        const float aside = way.x * view.m_rows[0].x + way.z * view.m_rows[0].z;
        const float length = std::hypot(ahead, aside);
        want[0] = ahead > 0.3f * length;
        want[1] = ahead < -0.3f * length;
        want[2] = aside < -0.3f * length;
        want[3] = aside > 0.3f * length;
    }
    const uint8_t codes[4] = {DemoKeys::kW, DemoKeys::kS, DemoKeys::kA, DemoKeys::kD};
    for (int i = 0; i < 4; ++i)
        HoldScriptedKey(codes[i], keys.m_held[i], want[i]);
}

/// The walk to a car's wheel-seat door, point `n` of three: past the rear corner on the car's +x
/// side, beside the door, and the door, level with the car's centre.
inline Vector4 DriverDoorWaypoint(const VehicleBody& car, int32_t n)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const float out = n == 2 ? 0.0f : 1.5f;
    const float back = n == 0 ? 0.5f * car.GetLength() + 1.5f : 0.0f;
    return matrix.m_rows[3]
        .Add3(matrix.m_rows[0].Scale3(car.GetWidth() * 0.5f + out))
        .Add3(matrix.m_rows[2].Scale3(-back));
}
