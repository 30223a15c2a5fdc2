#include "vehicles/bodies/LightTrailHistory.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Placements are blended keeping their forward axis and rebuilding the side from the up axis.
constexpr int kKeptAxis = 2;
constexpr int kSecondAxis = 1;
} // namespace

void LightTrailHistory::Reset()
{
    m_width = kDefaultWidth;
    m_unit = kDefaultUnit;
    m_count = 0;
    m_subdivisionCount = 0;
}

void LightTrailHistory::Record(const Matrix44& a, const Matrix44& b)
{
    if (m_count == kCapacity)
    {
        --m_count;
        --m_subdivisionCount;
    }
    m_head = (m_head - 1) & (kCapacity - 1);
    ++m_count;
    m_subdivisionHead = (m_subdivisionHead - 1) & (kCapacity - 1);
    ++m_subdivisionCount;
    m_subdivisions[m_subdivisionHead] = 0;
    m_placements[m_head] = Matrix44::Multiply(a, b);
    if (m_count < 2)
        return;

    const Vector4 side{m_width, 0.0f, 0.0f, 1.0f};
    const Vector4 newest = GetPlacement(0).TransformPoint(side);
    const Vector4 previous = GetPlacement(1).TransformPoint(side);
    float d = newest.Subtract(previous).Length3();
    if (!std::isfinite(d))
        d = 0.0f;
    const float steps = d / (m_unit * kSpacing);
    // A step across the world (or a unit of 0) is held to the bound before it becomes an integer.
    const int32_t n = steps >= float(kMaxSubdivisions) || !(steps == steps) ? kMaxSubdivisions : int32_t(steps);
    m_subdivisions[m_subdivisionHead] = n > 0 ? n - 1 : 0;
}

int32_t LightTrailHistory::Build(LightTrailEntry (&out)[kCapacity], int32_t stride) const
{
    if (m_count < 2)
        return 0;
    int32_t j = 0;
    int32_t n = GetSubdivision(0) + 1;
    // Sub-step s of n in the segment: t = s / n.
    int32_t s = 1;
    int32_t written = 0;
    while (j + 1 < m_count && written < kCapacity)
    {
        LightTrailEntry& entry = out[written++];
        entry.m_segmentEnd = 0;
        entry.m_matrix = s < n ? Matrix44::Blend(GetPlacement(j), GetPlacement(j + 1), float(s) / float(n), kKeptAxis,
                                                 kSecondAxis)
                               : GetPlacement(j + 1);
        for (int32_t k = 0; k <= stride && j + 1 < m_count; ++k)
        {
            if (s < n)
            {
                ++s;
                continue;
            }
            entry.m_segmentEnd = 1;
            ++j;
            n = GetSubdivision(j) + 1;
            s = 1;
        }
    }
    return written;
}

int32_t LightTrailHistory::GetSpreadingStride() const
{
    // The entries fall on sub-steps 1, 1 + k, ..., 1 + 7k of the path's `steps` sub-steps.
    int32_t steps = 0;
    for (int32_t j = 0; j + 1 < m_count; ++j)
        steps += GetSubdivision(j) + 1;
    const int32_t k = (steps - 1) / (kCapacity - 1);
    return std::clamp(k - 1, 0, kMaxSpreadStride);
}
