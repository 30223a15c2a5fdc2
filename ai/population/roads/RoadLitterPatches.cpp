/*
 * Turns the road sections around a point into flat quads on which litter can be placed. The point
 * picks one grid cell, and the flagged sections listed there pass through StripOf, which settles
 * type and width once per section. SweepSegment then cuts the section's segments into strips and
 * writes those near enough to the caller's array. One running count is shared by the whole gather,
 * and a full array ends it early.
 */
#include "ai/population/roads/RoadLitterPatches.h"

#include "ai/population/roads/RoadGrid.h"
#include "ai/population/roads/RoadNetwork.h"
#include "world/static/Litter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPatchRangeSquared = 100.0f * 100.0f;
/// A sweep of one segment makes at most this many strips (a very long segment stays bounded).
constexpr uint32_t kMaxStripsPerSegment = 4096;

/// The strip type and width of a section; false when it carries no strips.
bool StripOf(const RoadSection& section, uint32_t& type, float& width)
{
    const uint32_t paths = section.m_pedestrianPathCount;
    const uint32_t lanes = section.m_laneCount[0] + section.m_laneCount[1];
    const uint32_t extras = section.m_extraShapeCount;
    if (paths == 0)
    {
        // Integer division lets a lone lane through here too: 1 / 2 + 0 is 0, so it gets the fixed
        // 7-unit strip, while two lanes are measured.
        if (lanes / 2 + extras == 0)
        {
            type = 0;
            width = 7.0f;
            return true;
        }
        float low = 0.0f;
        float high = 0.0f;
        bool first = true;
        auto take = [&](const LaneShape& shape) {
            const float d = shape.GetStartSideways();
            low = first ? d : std::min(low, d);
            high = first ? d : std::max(high, d);
            first = false;
        };
        for (uint32_t direction = 0; direction < 2; ++direction)
            for (uint32_t n = 0; n < section.m_laneCount[direction]; ++n)
                take(section.GetLane(direction, n).m_shape);
        for (uint32_t n = 0; n < extras; ++n)
            take(section.GetExtraShape(n));
        // Two units are added beyond the outermost start offsets on both sides: offsets of -3 and
        // 3 give 3 - (-3) + 4 = 10.
        type = 3;
        width = high - low + 4.0f;
        return width >= 2.0f;
    }
    if (lanes == 0 && extras == 0)
        return false;
    if (paths == 1)
    {
        const float d = section.GetPedestrianPath(0).m_shape.GetStartSideways();
        type = d >= 0.0f ? 2 : 1;
        width = d >= 0.0f ? 2.0f * (d - 2.0f) : -2.0f * (d - 2.0f);
        return width > 0.0f;
    }
    float low = section.GetPedestrianPath(0).m_shape.GetStartSideways();
    float high = low;
    for (uint32_t n = 1; n < paths; ++n)
    {
        const float d = section.GetPedestrianPath(n).m_shape.GetStartSideways();
        low = std::min(low, d);
        high = std::max(high, d);
    }
    type = 3;
    // Here the strip stays 2 units inside the outermost paths: offsets of -6 and 6 give a width of
    // 8, and a spread below 6 yields no strip.
    width = high - low - 4.0f;
    return width >= 2.0f;
}

/// Sweeps one segment into strips; false once `out` is full.
bool SweepSegment(const RoadSegment& segment, uint32_t type, float width, const Vector4& point, LitterPatch* out,
                  uint32_t capacity, uint32_t& count)
{
    const float length = segment.m_length;
    // Written as a negated comparison so that NaN is skipped as well; it also guards the division
    // by length below.
    if (!(length > 0.00001f))
        return true;
    // A step in segment parameter that makes a strip about as long as it is wide. With width 8 and
    // length 80 the step is 0.1, so strips start at 0.01, 0.11 and so on, and the last is cut at
    // 0.99. The piece count is trunc(8 * 80 * 0.003) = 1, taken from the whole segment and given
    // to all its strips.
    const float step = width / length;
    const float pieces = std::trunc(width * length * 0.003f);
    float t0 = 0.01f;
    for (uint32_t strip = 0; strip < kMaxStripsPerSegment && t0 < 0.99f; ++strip, t0 += step)
    {
        const float t1 = std::min(t0 + step, 0.99f);
        const Vector4 p = segment.GetPositionAt(t0);
        const Vector4 q = segment.GetPositionAt(t1);
        const Vector4 along = p.Subtract(q);
        if (along.Dot3(along) <= 1e-10f)
            continue;
        const Vector4 r = segment.GetFrameAt(t0).m_side.Scale3(width * 0.5f);
        const Vector4 s = segment.GetFrameAt(t1).m_side.Scale3(width * 0.5f);
        const float dx = p.x - point.x;
        const float dz = p.z - point.z;
        if (dx * dx + dz * dz > kPatchRangeSquared || pieces < 1.0f)
            continue;
        // Tested just before writing, so an array that is exactly filled reports false only if a
        // further strip qualifies.
        if (count == capacity)
            return false;
        LitterPatch& patch = out[count++];
        patch = LitterPatch{};
        // With r and s as half-widths at the two ends, the corners are p - r (origin), p + r
        // (origin plus m_edge), q - s (origin plus m_startSide) and q + s (p + r plus m_endSide).
        patch.m_origin = p.Subtract(r);
        patch.m_origin.w = 1.0f;
        patch.m_startSide = q.Subtract(s).Subtract(p.Subtract(r));
        patch.m_endSide = q.Add3(s).Subtract(p.Add3(r));
        patch.m_startSide.w = 0.0f;
        patch.m_endSide.w = 0.0f;
        patch.m_edge = r.Scale3(2.0f);
        patch.m_type = type;
        patch.m_count = pieces < float(Litter::kMaxPieces) ? uint32_t(pieces) : Litter::kMaxPieces;
    }
    return true;
}
} // namespace

uint32_t GatherRoadLitterPatches(const Vector4& point, LitterPatch* out, uint32_t capacity)
{
    const RoadNetwork& network = RoadNetwork::Current();
    uint32_t count = 0;
    if (network.IsEmpty() || capacity == 0)
        return 0;
    // Only this one cell is looked up, so a section listed solely in a neighbouring cell adds
    // nothing, even within range.
    const RoadGridCell* cell = FindRoadGridCell(network, 0, point);
    if (cell == nullptr)
        return 0;
    for (uint32_t i = 0; i < cell->m_count; ++i)
    {
        const RoadSection& section = network.GetSection(network.GetCellSection(cell->m_first + i));
        uint32_t type = 0;
        float width = 0.0f;
        if (!section.HasFlag(RoadSection::kLitterFlags) || !StripOf(section, type, width))
            continue;
        for (uint32_t s = 0; s < section.GetSegmentCount(); ++s)
        {
            if (!SweepSegment(section.GetSegment(s), type, width, point, out, capacity, count))
                return count;
        }
    }
    return count;
}
