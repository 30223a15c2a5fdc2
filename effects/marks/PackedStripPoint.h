#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// A world position in six bytes: 18 bits of x and z in steps of about 4.4 cm (about ±5760 m around
/// the city's centre) and 12 bits of y in steps of about 3.7 cm (about -50 m to +100 m).
struct PackedStripPoint
{
    /// Fixed-point steps per metre across and up, and the fixed-point value of 0.
    static constexpr float kStepsPerMetre = 22.7554f;
    static constexpr float kStepsPerMetreUp = 27.3f;
    static constexpr int32_t kZeroAcross = 0x1FFFF;
    static constexpr int32_t kZeroUp = 1365;
    static constexpr float kMetresPerStep = 0.043945614f;
    static constexpr float kMetresPerStepUp = 0.03663004f;

    /// Low 16 bits of x.
    uint16_t m_lowX = 0;
    /// Bits 14-15: bits 16-17 of z; bits 12-13: bits 16-17 of x; bits 0-11: y.
    uint16_t m_packed = 0;
    /// Low 16 bits of z.
    uint16_t m_lowZ = 0;

    /// Packs the position; false, and the point left as it was, when it is not finite or lies
    /// outside the range the form holds.
    [[nodiscard]] bool Pack(const Vector4& position);
    /// The position (w 1).
    Vector4 Unpack() const;
};
static_assert(sizeof(PackedStripPoint) == 6, "a packed strip point is 6 bytes");
