#pragma once

#include "core/maths/Vector4.h"

#include <algorithm>

/// An upright cylinder the on-foot steering keeps out of: its centre in x and z, its bottom and
/// top heights (kept in order) and its radius.
struct ObstacleCylinder
{
    /// A person standing: 1.8 high and 0.35 round, from the feet up.
    static constexpr float kPersonHeight = 1.8f;
    static constexpr float kPersonRadius = 0.35f;

    float m_x = 0.0f;
    float m_z = 0.0f;
    float m_bottom = 0.0f;
    float m_top = 0.0f;
    float m_radius = 0.0f;

    void Set(const Vector4& centre, float bottom, float top, float radius)
    {
        m_x = centre.x;
        m_z = centre.z;
        m_bottom = std::min(bottom, top);
        m_top = std::max(bottom, top);
        m_radius = radius;
    }

    /// A person standing with the feet at `feet`.
    void SetPerson(const Vector4& feet) { Set(feet, feet.y, feet.y + kPersonHeight, kPersonRadius); }
};
