#pragma once

#include "physics/dynamics/MultibodySpatialVector.h"

#include "core/maths/Matrix44.h"

/// A rotation R (rows 0-2) and a translation t (row 3, w 1) kept as one 4×4 frame in the row-vector
/// convention. Applied to a spatial vector it gives (R v.first, R v.second + t × R v.first): with a
/// link's pose relative to its parent this moves force vectors from the link into the parent, and with
/// the inverse pose it moves motion vectors from the parent into the link.
struct SpatialTransform
{
    Matrix44 m_frame;

    const Vector4& GetTranslation() const { return m_frame.m_rows[3]; }

    SpatialVector Apply(const SpatialVector& v) const
    {
        const Vector4 first = m_frame.TransformDirection(v.m_first);
        const Vector4 second = m_frame.TransformDirection(v.m_second).Add3(GetTranslation().Cross(first));
        return {first, second};
    }

    /// The rotation alone, for plain 3-vectors.
    Vector4 Rotate(const Vector4& v) const { return m_frame.TransformDirection(v); }
};
