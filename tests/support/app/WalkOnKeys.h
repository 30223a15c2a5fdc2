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

/// The walk on the keys round a car to its wheel-seat door, by `DriverDoorWaypoint`'s three points:
/// each corner point is passed only while the car stands (below `standingSpeed`), and a car on the
/// move (pushed along the kerb) is followed from its rear corner again.
class DriverDoorWalk
{
public:
    /// One step of the walk from `at`; true once the player has stood at the door for 30 steps.
    bool Step(WalkKeys& keys, const Vector4& at, const VehicleBody& car, float standingSpeed)
    {
        const bool standing = std::fabs(car.GetSpeed()) < standingSpeed;
        if (!standing)
            m_waypoint = 0;
        const Vector4 waypoint = DriverDoorWaypoint(car, m_waypoint);
        const bool near = std::hypot(at.x - waypoint.x, at.z - waypoint.z) < (m_waypoint < 2 ? 0.8f : 1.2f);
        if (near && m_waypoint < 2 && standing)
            ++m_waypoint;
        WalkTowardOnKeys(keys, at, waypoint, !near || m_waypoint < 2);
        m_stillSteps = near && m_waypoint == 2 ? m_stillSteps + 1 : 0;
        m_lastWaypoint = waypoint;
        return m_stillSteps >= 30;
    }

    /// From the rear corner again.
    void Restart()
    {
        m_waypoint = 0;
        m_stillSteps = 0;
    }

    /// The point the last step walked toward: the door once `Step` is true.
    const Vector4& GetLastWaypoint() const { return m_lastWaypoint; }

private:
    int32_t m_waypoint = 0;
    int32_t m_stillSteps = 0;
    Vector4 m_lastWaypoint{0.0f, 0.0f, 0.0f, 1.0f};
};
