#pragma once

#include "core/maths/Vector4.h"

/// A 6-D vector of the articulated-body algorithm as two 3-vectors (w 0). Motion vectors (velocities,
/// accelerations, joint axes) are (angular, linear); force vectors (bias forces, impulses) are
/// (linear, angular), so that one transform routine moves both kinds.
struct SpatialVector
{
    Vector4 m_first;
    Vector4 m_second;

    static SpatialVector Zero() { return {Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)}; }

    SpatialVector Add(const SpatialVector& other) const { return {m_first.Add3(other.m_first), m_second.Add3(other.m_second)}; }
    SpatialVector Subtract(const SpatialVector& other) const
    {
        return {m_first.Subtract(other.m_first), m_second.Subtract(other.m_second)};
    }
    SpatialVector Scale(float s) const { return {m_first.Scale3(s), m_second.Scale3(s)}; }
    SpatialVector Negate() const { return {m_first.Negate3(), m_second.Negate3()}; }

    /// a.second · b.first + b.second · a.first: a motion times a force gives power.
    float Dot(const SpatialVector& other) const { return m_second.Dot3(other.m_first) + other.m_second.Dot3(m_first); }

    bool IsZero() const { return m_first.Dot3(m_first) == 0.0f && m_second.Dot3(m_second) == 0.0f; }
};
