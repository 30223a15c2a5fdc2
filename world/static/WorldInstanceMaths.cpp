/*
 * Solves quadratics, turns a flight time into a whole number of updates and builds the turn from
 * one unit vector to another. The functions share no state, and input without a usable answer
 * comes back as a plain value: no roots, -1, or the identity for nearly parallel vectors.
 */
#include "world/static/WorldInstanceMaths.h"

#include "core/maths/Quaternion.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr float kUpdatesPerSecond = 60.0f;
/// The longest flight the timer holds, in updates.
constexpr float kLongestFlight = 1.0e6f;
constexpr float kParallelCosine = 0.999999f;
} // namespace

QuadraticRoots SolveQuadratic(float a, float b, float c)
{
    QuadraticRoots result;
    const float discriminant = b * b - 4.0f * a * c;
    // The negated test also turns away a NaN discriminant.
    if (!(discriminant >= 0.0f))
        return result;
    const float sign = b < 0.0f ? -1.0f : 1.0f;
    const float q = -0.5f * (b + sign * std::sqrt(discriminant));
    // For t² - 5t + 6 the sign is -1 and q is 3, giving 3 / 1 = 3 and 6 / 3 = 2. The roots are not
    // sorted.
    const float candidates[2] = {a != 0.0f ? q / a : NAN, q != 0.0f ? c / q : NAN};
    for (float root : candidates)
    {
        if (std::isfinite(root))
            result.m_roots[result.m_count++] = root;
    }
    if (result.m_count == 0 && c == 0.0f && b == 0.0f && a != 0.0f)
        result.m_roots[result.m_count++] = 0.0f;
    return result;
}

int32_t LandingTimerFromFlightTime(float seconds)
{
    const float updates = seconds * kUpdatesPerSecond;
    // 0.5 seconds is 30 updates and passes; 0.03 is 1.8 and gives -1. The upper bound keeps the
    // cast in range.
    if (!(updates >= 2.0f) || !(updates <= kLongestFlight))
        return -1;
    return int32_t(updates);
}

Matrix44 RotationBetween(const Vector4& from, const Vector4& to)
{
    const float cosine = from.Dot3(to);
    Vector4 axis = from.Cross(to);
    float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine)));
    if (cosine > kParallelCosine)
        return Matrix44::Identity();
    // Parallel vectors have left above, so a vanishing cross product here means opposite ones.
    if (axis.Dot3(axis) < 1e-12f)
    {
        // Opposite: any axis perpendicular to `from`; take the one against the smallest component.
        const Vector4 other = std::fabs(from.x) < std::fabs(from.y)
                                  ? (std::fabs(from.x) < std::fabs(from.z) ? Vector4{1, 0, 0, 0} : Vector4{0, 0, 1, 0})
                                  : (std::fabs(from.y) < std::fabs(from.z) ? Vector4{0, 1, 0, 0} : Vector4{0, 0, 1, 0});
        axis = from.Cross(other);
        angle = std::numbers::pi_v<float>;
    }
    return Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(axis, angle), {0.0f, 0.0f, 0.0f, 1.0f});
}
