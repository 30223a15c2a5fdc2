/*
 * Builds the projections, near distance and rigid inverse that take world positions to clip space,
 * for row vectors with the translation in the fourth row.
 */
#include "render/core/ViewProjection.h"

#include <algorithm>
#include <cmath>

namespace ViewProjection
{
namespace
{
/// The near-plane numerator and its scale: 56 / f × (1 / 190).
constexpr float kNearPlaneNumerator = 56.0f;
constexpr float kNearPlaneScale = 0.0052631577f;
} // namespace

float ClampFieldOfView(float fieldOfView)
{
    // NaN falls to the narrowest field too: every comparison with it is false.
    if (!(fieldOfView >= kMinFieldOfView))
        return kMinFieldOfView;
    return std::min(fieldOfView, kMaxFieldOfView);
}

float NearPlane(float fieldOfView)
{
    // A wider field brings the plane closer. An angle of 1 radian, if within the limits, gives 56
    // × 0.00526, about 0.295.
    return kNearPlaneNumerator / ClampFieldOfView(fieldOfView) * kNearPlaneScale;
}

Matrix44 ViewProjectionMatrix(float fieldOfView, float aspect, float nearPlane)
{
    const float cotangent = 1.0f / std::tan(ClampFieldOfView(fieldOfView) * 0.5f);
    Matrix44 m;
    m.m_rows[0] = {cotangent, 0.0f, 0.0f, 0.0f};
    // 1 / tan(arctan(tan(f / 2) / a)) is a × cot(f / 2); written that way it stays finite at a = 0.
    m.m_rows[1] = {0.0f, aspect * cotangent, 0.0f, 0.0f};
    // The w of -1 makes clip w equal to -z, so visible points have negative z. Depth runs from 0
    // at z = -near to 1 at z = -far.
    m.m_rows[2] = {0.0f, 0.0f, kFarPlane / (nearPlane - kFarPlane), -1.0f};
    m.m_rows[3] = {0.0f, 0.0f, kFarPlane * nearPlane / (nearPlane - kFarPlane), 0.0f};
    return m;
}

// Here the field of view is vertical and not clamped, and the aspect narrows x; it must not be 0.
Matrix44 PerspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    const float cotangent = 1.0f / std::tan(fieldOfView * 0.5f);
    Matrix44 m;
    m.m_rows[0] = {cotangent / aspect, 0.0f, 0.0f, 0.0f};
    m.m_rows[1] = {0.0f, cotangent, 0.0f, 0.0f};
    m.m_rows[2] = {0.0f, 0.0f, farPlane / (nearPlane - farPlane), -1.0f};
    m.m_rows[3] = {0.0f, 0.0f, nearPlane * farPlane / (nearPlane - farPlane), 0.0f};
    return m;
}

Matrix44 RigidInverse(const Matrix44& frame)
{
    Matrix44 inverse;
    // Transposing inverts the axes only if they are unit length and perpendicular; a scaled frame
    // gives a wrong inverse.
    for (int row = 0; row < 3; ++row)
        inverse.m_rows[row] = {frame.m_rows[0][row], frame.m_rows[1][row], frame.m_rows[2][row], 0.0f};
    const Vector4& p = frame.m_rows[3];
    // With identity axes, a position of (1, 2, 3) becomes (-1, -2, -3).
    inverse.m_rows[3] = {-p.Dot3(frame.m_rows[0]), -p.Dot3(frame.m_rows[1]), -p.Dot3(frame.m_rows[2]), 1.0f};
    return inverse;
}
} // namespace ViewProjection
