#pragma once

#include "vehicles/dynamics/MotorbikeDynamics.h"

#include <cmath>
#include <cstdint>

/// What the motorbike's sub-step files share: the wheels' indices, the world's up and a few small sums.
namespace MotorbikeStepsShared
{
inline constexpr int32_t kFront = MotorbikeDynamics::kFront;
inline constexpr int32_t kRear = MotorbikeDynamics::kRear;
inline constexpr float kTouching = MotorbikeDynamics::kTouching;
inline const Vector4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};

/// a ÷ b, or 0 when b is 0: a handling value that a file sets to 0 drops its term.
inline float Ratio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

inline bool SameSign(float a, float b)
{
    return (a > 0.0f) == (b > 0.0f);
}

inline Vector4 Normalised(const Vector4& v, const Vector4& fallback)
{
    const float length = v.Length3();
    if (!(length > 1e-12f) || !std::isfinite(length))
        return fallback;
    return v.Scale3(1.0f / length);
}

inline bool Finite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline int32_t SlotOf(int32_t wheel)
{
    return wheel == kFront ? MotorbikeDynamics::kFrontSlot : MotorbikeDynamics::kRearSlot;
}
} // namespace MotorbikeStepsShared
