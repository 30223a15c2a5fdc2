#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

// The camera's shake and nitro effect. They stay at rest until the shakes and the nitro view come:
// a shake never starts, the nitro effect neither widens, scales nor shakes the view.

/// The camera's spring-like shake.
class CameraShake
{
public:
    bool IsActive() const { return m_active; }
    void Clear() { m_active = false; }
    /// The shake's matrix for a step (false: no shake).
    bool Evaluate(float /*step*/, Matrix44& out) const
    {
        out = Matrix44::Identity();
        return m_active;
    }

private:
    bool m_active = false;
};

/// The nitro view: widening, scale and shake of the view while nitro burns, and its flame points.
class NitroCameraEffect
{
public:
    void Step(bool /*nitroActive*/) {}
    float GetScale() const { return 1.0f; }
    float GetWidening() const { return 0.0f; }
    const Vector4& GetShakeVector() const { return m_shake; }
    int32_t GetPointCount() const { return m_pointCount; }
    void ClearPoints() { m_pointCount = 0; }

private:
    Vector4 m_shake{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_pointCount = 0;
};
