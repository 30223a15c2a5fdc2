#pragma once

#include "core/maths/RandomGenerator.h"

#include <cstdint>

// Small helpers of the ambient traffic's per-agent update, kept beside the maths so that every
// caller computes them alike.

/// Rising branch (target above current): change per metre left before the stretch ends.
inline constexpr float kTrafficRisingStepPerMetre = 0.25f;
/// Falling branch (target not above current): change per metre covered.
inline constexpr float kTrafficFallingStepPerMetre = 0.05f;
/// Fraction of a stretch's length taken as its speed limit (m/s per metre).
inline constexpr float kTrafficLimitPerMetre = 0.8f;
inline constexpr float kTrafficSlowestLimit = 3.0f;    ///< m/s
inline constexpr float kTrafficFastestLimit = 27.0f;   ///< m/s

/// One draw of the generator: true when the value read as signed is negative (top bit set).
inline bool CoinFlip(RandomGenerator& generator)
{
    return static_cast<int32_t>(generator.Next()) < 0;
}

/// Blends from a current value towards a target over a stretch of given length of which
/// `covered` has been travelled. Rising (target above current): current + 0.25·(length -
/// covered), never past the target. Otherwise: target + 0.05·covered, never above current.
/// The traffic speed law passes the next stretch's limit as current and this one's as target.
inline float StepTowardsTarget(float current, float target, float length, float covered)
{
    if (target > current)
    {
        const float value = current + kTrafficRisingStepPerMetre * (length - covered);
        return value > target ? target : value;
    }
    const float value = target + kTrafficFallingStepPerMetre * covered;
    return value > current ? current : value;
}

/// 0.8 × a stretch length as a speed limit, clamped to [3, 27] m/s.
inline float ScaleAndClampSpeed(float length)
{
    const float limit = kTrafficLimitPerMetre * length;
    if (limit > kTrafficFastestLimit)
        return kTrafficFastestLimit;
    if (limit < kTrafficSlowestLimit)
        return kTrafficSlowestLimit;
    return limit;
}
