#include "core/maths/Quaternion.h"

#include "core/maths/Matrix33.h"
#include "core/maths/Matrix44.h"

#include <cmath>

namespace
{
constexpr float kSlerpStartBelow = 0.00001f;  ///< t below this answers the start
constexpr float kSlerpEndAbove = 0.99999f;    ///< t above this answers the end
/// When 1 - cos(angle) is at most this, the arc is short enough to interpolate linearly.
constexpr float kSlerpLinearWithin = 0.05f;

/// Shoemake's conversion of three rotation rows (row i, column j = rows[i][j]).
Quaternion QuaternionFromRows(const Vector4& r0, const Vector4& r1, const Vector4& r2)
{
    const float m[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m[1][2] - m[2][1]) * s;
        q.y = (m[2][0] - m[0][2]) * s;
        q.z = (m[0][1] - m[1][0]) * s;
        return q;
    }
    // The largest diagonal element names the largest vector component, which keeps s away from 0.
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    q[i] = s * 0.5f;
    s = 0.5f / s;
    q[j] = (m[i][j] + m[j][i]) * s;
    q[k] = (m[i][k] + m[k][i]) * s;
    q.w = (m[j][k] - m[k][j]) * s;
    return q;
}
} // namespace

// Kept out of line: the library arc cosine then always runs at run time, and is never folded
// by the compiler with a different rounding in one build and not in another.
Quaternion Quaternion::Slerp(const Quaternion& other, float t) const
{
    if (t < kSlerpStartBelow)
        return *this;
    if (t > kSlerpEndAbove)
        return other;
    Vector4 end = other;
    float cosine = Dot4(other);
    if (cosine < 0.0f)
    {
        // q and -q are the same rotation: take the nearer of the two.
        end = end.Negate();
        cosine = -cosine;
    }
    if (1.0f - cosine > kSlerpLinearWithin)
    {
        const float angle = std::acos(cosine);
        const Vector4 sum = Scale(FastSin((1.0f - t) * angle)).Add(end.Scale(FastSin(t * angle)));
        return Quaternion(sum.Scale(1.0f / FastSin(angle)));
    }
    Quaternion blended(Lerp(end, t));
    return blended.SetNormalised();
}

Quaternion Quaternion::FromMatrix(const Matrix44& m)
{
    return QuaternionFromRows(m.m_rows[0], m.m_rows[1], m.m_rows[2]);
}

Quaternion Quaternion::FromMatrix33(const Matrix33& m)
{
    return QuaternionFromRows(m.m_rows[0], m.m_rows[1], m.m_rows[2]);
}
