#include "vehicles/dynamics/WheelModel.h"

#include "core/maths/QuickRandom.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/dynamics/SurfaceTable.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kSlipSpeedValue = 6;
constexpr int32_t kSlowFalloffValue = 7;
constexpr int32_t kFastFalloffValue = 8;
constexpr int32_t kLateralGainValue = 10;

constexpr float kSlowSlipBase = 0.90234375f;
constexpr float kFastSlipBase = 0.34765625f;
constexpr float kSlipCeiling = 0.80566406f;

/// The bump grid's cell edge and the seed's row stride.
constexpr float kBumpCellEdge = 3.0f;
constexpr int32_t kBumpSeedStride = 11200;

constexpr float kProbeSpeedScale = 0.011175482f;

/// The noise value at a grid corner.
float BumpCorner(int32_t i, int32_t j)
{
    const uint32_t seed = uint32_t(j) + uint32_t(kBumpSeedStride) * uint32_t(i);
    return QuickRandomFloatOf(StepQuickRandom(seed));
}

/// A coordinate's cell (its whole part toward zero), the neighbour cell in the coordinate's
/// direction and the fraction toward it, so that the noise runs on without a seam through 0.
struct BumpAxis
{
    int32_t m_cell;
    int32_t m_next;
    float m_fraction;
};

BumpAxis MakeBumpAxis(float coordinate)
{
    const float cells = coordinate / kBumpCellEdge;
    const float whole = std::trunc(cells);
    const int32_t cell = int32_t(whole);
    return BumpAxis{cell, cells < 0.0f ? cell - 1 : cell + 1, std::fabs(cells - whole)};
}
} // namespace

float SlipCurve(const Vector4& velocity, float& q, float& gain, const HandlingBlock& handling, float x)
{
    const float speed = velocity.Length3();
    const bool slow = speed < handling.GetFloat(kSlipSpeedValue);
    const float base = slow ? kSlowSlipBase : kFastSlipBase;
    const float falloff = handling.GetFloat(slow ? kSlowFalloffValue : kFastFalloffValue);
    // A falloff of 0 means the curve does not fall with speed.
    float fall = falloff != 0.0f ? speed / falloff : 0.0f;
    if (!std::isfinite(fall))
        fall = 0.0f;
    q = std::min(base - fall, kSlipCeiling);
    gain = (x * 0.5f + 1.0f) * handling.GetFloat(kLateralGainValue) * q;
    return speed;
}

float BumpNoise(int32_t surface, const Vector4& point, float speedFactor)
{
    const float amplitude = SurfaceTable::GetBump(surface);
    if (surface == -1 || amplitude == 0.0f)
        return 0.0f;
    if (!std::isfinite(point.x) || !std::isfinite(point.z))
        return 0.0f;
    const BumpAxis u = MakeBumpAxis(point.x);
    const BumpAxis v = MakeBumpAxis(point.z);
    const float near = BumpCorner(u.m_cell, v.m_cell) * (1.0f - v.m_fraction) +
                       BumpCorner(u.m_cell, v.m_next) * v.m_fraction;
    const float far = BumpCorner(u.m_next, v.m_cell) * (1.0f - v.m_fraction) +
                      BumpCorner(u.m_next, v.m_next) * v.m_fraction;
    const float value = std::clamp(near * (1.0f - u.m_fraction) + far * u.m_fraction, 0.0f, 1.0f);
    return (value - 0.5f) * amplitude * speedFactor;
}

float ProbeSpeedFactor(float bodySpeed)
{
    return std::clamp(bodySpeed * kProbeSpeedScale + 0.5f, 0.5f, 1.0f);
}

float SurfaceGripFactor(int32_t surface)
{
    return 0.98876953f * SurfaceTable::GetGrip(surface) + 0.12207031f;
}
