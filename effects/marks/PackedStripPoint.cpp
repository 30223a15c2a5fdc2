#include "effects/marks/PackedStripPoint.h"

#include <cmath>

namespace
{
constexpr int32_t kMostAcross = 0x3FFFF;
constexpr int32_t kMostUp = 0xFFF;

/// zero - trunc(value x -scale), or false when it is not finite or falls outside 0..most.
bool FixedPoint(float value, float scale, int32_t zero, int32_t most, int32_t& out)
{
    const float scaled = std::trunc(value * -scale);
    // Checked as a float first: a value beyond the integer range truncates undefined.
    if (!std::isfinite(scaled) || scaled > float(zero) || scaled < float(zero - most))
        return false;
    out = zero - int32_t(scaled);
    return out >= 0 && out <= most;
}
} // namespace

bool PackedStripPoint::Pack(const Vector4& position)
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    if (!FixedPoint(position.x, kStepsPerMetre, kZeroAcross, kMostAcross, x) ||
        !FixedPoint(position.y, kStepsPerMetreUp, kZeroUp, kMostUp, y) ||
        !FixedPoint(position.z, kStepsPerMetre, kZeroAcross, kMostAcross, z))
        return false;
    m_lowX = uint16_t(x & 0xFFFF);
    m_lowZ = uint16_t(z & 0xFFFF);
    m_packed = uint16_t(((z >> 16) & 3) << 14 | ((x >> 16) & 3) << 12 | (y & 0xFFF));
    return true;
}

Vector4 PackedStripPoint::Unpack() const
{
    const int32_t x = int32_t(m_lowX) | int32_t((m_packed >> 12) & 3) << 16;
    const int32_t z = int32_t(m_lowZ) | int32_t((m_packed >> 14) & 3) << 16;
    const int32_t y = int32_t(m_packed & 0xFFF);
    return {float(x - kZeroAcross) * kMetresPerStep, float(y - kZeroUp) * kMetresPerStepUp,
            float(z - kZeroAcross) * kMetresPerStep, 1.0f};
}
