#include "core/maths/CubicRoots.h"

#include <algorithm>
#include <cmath>
#include <numbers>

CubicRoots SolveCubic(float a, float b, float c, float d)
{
    CubicRoots out;
    if (a == 0.0f || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return out;

    // x = t - B/3 turns x³ + B x² + C x + D into the depressed t³ + p t + q.
    const double bn = double(b) / a;
    const double cn = double(c) / a;
    const double dn = double(d) / a;
    const double shift = bn / 3.0;
    const double p = cn - bn * bn / 3.0;
    const double q = 2.0 * bn * bn * bn / 27.0 - bn * cn / 3.0 + dn;
    const double discriminant = q * q / 4.0 + p * p * p / 27.0;

    if (discriminant > 0.0)
    {
        const double root = std::sqrt(discriminant);
        const double t = std::cbrt(-q / 2.0 + root) + std::cbrt(-q / 2.0 - root);
        out.m_count = 1;
        out.m_roots[0] = float(t - shift);
        return out;
    }
    if (p == 0.0)
    {
        // A triple root.
        out.m_count = 3;
        out.m_roots[0] = out.m_roots[1] = out.m_roots[2] = float(-shift);
        return out;
    }
    // Three real roots (two of them equal when the discriminant is 0): the trigonometric form.
    const double m = 2.0 * std::sqrt(-p / 3.0);
    const double cosine = std::clamp(3.0 * q / (p * m), -1.0, 1.0);
    const double theta = std::acos(cosine) / 3.0;
    out.m_count = 3;
    for (int32_t k = 0; k < 3; ++k)
        out.m_roots[k] = float(m * std::cos(theta - 2.0 * std::numbers::pi * k / 3.0) - shift);
    std::sort(out.m_roots, out.m_roots + 3);
    return out;
}
