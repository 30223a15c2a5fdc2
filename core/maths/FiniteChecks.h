#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cmath>

/// x, y and z are all finite numbers (w is not looked at).
inline bool IsFinite3(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The three axes and the position of the matrix are finite.
inline bool IsFiniteTransform(const Matrix44& m)
{
    return IsFinite3(m.m_rows[0]) && IsFinite3(m.m_rows[1]) && IsFinite3(m.m_rows[2]) && IsFinite3(m.m_rows[3]);
}
