#pragma once

#include "ai/population/roads/RoadRecords.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// A stretch of one road element the vehicle AI travels: a lane, or a section's centre line when it
/// has no lane, between parameters t0 and t1 (0..1 along the element), with the turn or reference
/// that led into it. Reversed when travelled from t0 down to t1.
struct RoadSpan
{
    static constexpr uint16_t kNoLaneRef = 0xFFFF;

    const RoadSection* m_section = nullptr;
    const RoadLane* m_lane = nullptr;
    const LaneConnection* m_connection = nullptr;
    uint16_t m_laneRef = kNoLaneRef;
    uint32_t m_reversed = 0;
    float m_t0 = 0.0f;
    float m_t1 = 1.0f;

    /// The whole element, (0, 1) or (1, 0) when reversed.
    static RoadSpan Whole(const RoadSection* section, const RoadLane* lane, bool reversed);
    /// From a to b; reversed unless a < b.
    static RoadSpan Between(const RoadSection* section, const RoadLane* lane, float a, float b);

    /// Same section, lanes alike (or either none) and the same parameters.
    bool operator==(const RoadSpan& other) const;

    /// The section end the span leaves by (1 forward, 0 reversed).
    uint32_t ExitEnd() const { return m_reversed != 0 ? 0u : 1u; }
    /// Whether the span runs to an end of its element.
    bool ReachesEnd() const { return m_t1 == 0.0f || m_t1 == 1.0f; }
    float Length() const;

    /// The point at parameter t: on the lane, else on the centre line.
    Vector4 PositionAt(float t) const;
    /// The ground direction of travel at parameter t (unit, y 0).
    Vector4 DirectionAt(float t) const;
    Vector4 StartPosition() const { return PositionAt(m_t0); }
    Vector4 EndPosition() const { return PositionAt(m_t1); }
    Vector4 StartDirection() const { return DirectionAt(m_t0); }
    Vector4 EndDirection() const { return DirectionAt(m_t1); }
    /// The heading (radians, 0 along +z toward +x) of travel at parameter t.
    float HeadingAt(float t) const;
};

/// The direction (0 or 1) of one of the section's lanes; 2 when the lane is not the section's.
uint32_t LaneDirectionOf(const RoadSection& section, const RoadLane& lane);
