#pragma once

#include "core/maths/Vector4.h"

#include <cmath>
#include <cstdint>

// The horizontal-plane maths the on-foot steering, the pedestrians and the road sampling share.
// Headings are angles about the vertical axis measured from +z towards +x (atan2(x, z)).

/// x brought into [0, 2π): x − floor(x / 2π) · 2π, with the single-precision constants.
inline float WrapAngleTwoPi(float x)
{
    return x - std::floor(x * 0.15915494f) * 6.2831855f;
}

/// b − a, both wrapped, folded into [−π, π] by adding or taking away 2π once.
inline float HeadingDifference(float a, float b)
{
    constexpr float kPiValue = 3.14159265f;
    constexpr float kTwoPiValue = 6.2831855f;
    float d = WrapAngleTwoPi(b) - WrapAngleTwoPi(a);
    if (d > kPiValue)
        d -= kTwoPiValue;
    else if (d < -kPiValue)
        d += kTwoPiValue;
    return d;
}

/// The parameters (in [0, 1], smaller first) where the segment start + p × vector meets the circle
/// of squared radius about the origin in x and z; answers how many (0 to 2). A touching line (the
/// discriminant within 0.00001 of 0) gives its single parameter; a vector of no length, none.
inline uint32_t IntersectSegmentCircle2D(const Vector4& start, const Vector4& vector, float radiusSquared,
                                         float out[2])
{
    const float a = vector.x * vector.x + vector.z * vector.z;
    if (!(a > 0.0f))
        return 0;
    const float b = 2.0f * (start.x * vector.x + start.z * vector.z);
    const float c = start.x * start.x + start.z * start.z - radiusSquared;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f || !std::isfinite(discriminant))
        return 0;
    float roots[2];
    uint32_t found = 0;
    if (std::fabs(discriminant) <= 0.00001f)
        roots[found++] = -(b / (2.0f * a));
    else
    {
        const float root = std::sqrt(discriminant);
        roots[found++] = (-b - root) / (2.0f * a);
        roots[found++] = (-b + root) / (2.0f * a);
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < found; ++i)
        if (roots[i] >= 0.0f && roots[i] <= 1.0f)
            out[kept++] = roots[i];
    return kept;
}

/// Where the lines origin1 + s · direction1 and origin1 + difference + t · direction2 cross in x
/// and z, `difference` being origin2 − origin1: s and t by Cramer's rule; both 0 (and false) when
/// the lines are parallel (the determinant within 0.00001 of 0).
inline bool IntersectLinePair2D(const Vector4& difference, const Vector4& direction1, const Vector4& direction2,
                                float& along1, float& along2)
{
    const float determinant = direction2.x * direction1.z - direction1.x * direction2.z;
    if (std::fabs(determinant) <= 0.00001f)
    {
        along1 = 0.0f;
        along2 = 0.0f;
        return false;
    }
    const float inverse = 1.0f / determinant;
    along1 = (direction2.x * difference.z - difference.x * direction2.z) * inverse;
    along2 = (direction1.x * difference.z - difference.x * direction1.z) * inverse;
    return true;
}

/// A vector's squared length, length, inverse length and direction. The length is 0 when the
/// squared length is at most 0.00001, the inverse (and so the direction) 0 when the length is.
struct DirectionAndLength
{
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    float m_lengthSquared = 0.0f;
    float m_length = 0.0f;
    float m_inverseLength = 0.0f;
};

inline DirectionAndLength MakeDirectionAndLengthFrom(float x, float y, float z, float lengthSquared)
{
    DirectionAndLength out;
    out.m_lengthSquared = lengthSquared;
    out.m_length = lengthSquared > 0.00001f ? std::sqrt(lengthSquared) : 0.0f;
    out.m_inverseLength = out.m_length > 0.00001f ? 1.0f / out.m_length : 0.0f;
    out.m_direction = Vector4{x * out.m_inverseLength, y * out.m_inverseLength, z * out.m_inverseLength, 0.0f};
    return out;
}

/// The three-component form.
inline DirectionAndLength MakeDirectionAndLength(const Vector4& vector)
{
    return MakeDirectionAndLengthFrom(vector.x, vector.y, vector.z,
                                      vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
}

/// The two-component form: x and z only (the direction's y is 0).
inline DirectionAndLength MakeDirectionAndLength2D(const Vector4& vector)
{
    return MakeDirectionAndLengthFrom(vector.x, 0.0f, vector.z, vector.x * vector.x + vector.z * vector.z);
}

/// position + velocity × (now − then), ticks being world steps; w is kept from the position.
inline Vector4 ExtrapolateByTicks(const Vector4& position, const Vector4& velocity, int32_t tickNow, int32_t tickThen)
{
    const float ticks = static_cast<float>(tickNow - tickThen);
    return Vector4{position.x + velocity.x * ticks, position.y + velocity.y * ticks, position.z + velocity.z * ticks,
                   position.w};
}

/// start + rate × (now − then).
inline float ExtrapolateScalarByTicks(float start, float rate, int32_t tickNow, int32_t tickThen)
{
    return start + rate * static_cast<float>(tickNow - tickThen);
}
