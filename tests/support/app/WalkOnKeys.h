#pragma once

// Walking the player on the keys toward a point: W, S, A or D held along the current camera's
// flattened axes, as a player at the keyboard steers by what the screen shows.
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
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
