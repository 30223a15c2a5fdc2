/*
 * Builds road spans and answers geometric questions about them. Parameters run 0 to 1 along the
 * element, and the lane, when there is one, supplies the shape in place of the section's centre
 * line. The reversed flag set at building later flips the directions and headings.
 */
#include "ai/pursuit/navigation/RoadSpan.h"

#include "ai/population/roads/RoadNetwork.h"

#include <cmath>

RoadSpan RoadSpan::Whole(const RoadSection* section, const RoadLane* lane, bool reversed)
{
    RoadSpan span;
    span.m_section = section;
    span.m_lane = lane;
    span.m_reversed = reversed ? 1 : 0;
    span.m_t0 = reversed ? 1.0f : 0.0f;
    span.m_t1 = reversed ? 0.0f : 1.0f;
    return span;
}

RoadSpan RoadSpan::Between(const RoadSection* section, const RoadLane* lane, float a, float b)
{
    RoadSpan span;
    span.m_section = section;
    span.m_lane = lane;
    // Equal ends count as reversed; callers that need forward must set the flag afterwards.
    span.m_reversed = a < b ? 0 : 1;
    span.m_t0 = a;
    span.m_t1 = b;
    return span;
}

bool RoadSpan::operator==(const RoadSpan& other) const
{
    // A missing lane matches any lane, so equality is not transitive: two different lanes both
    // equal a span without one. Parameters are compared exactly, and the reversed flag is not.
    return m_section == other.m_section && (m_lane == other.m_lane || m_lane == nullptr || other.m_lane == nullptr) &&
           m_t0 == other.m_t0 && m_t1 == other.m_t1;
}

float RoadSpan::Length() const
{
    // Measured with the section's length even on a lane: 0.75 to 0.5 on 200 m gives 50 m.
    return m_section != nullptr ? std::fabs(m_t0 - m_t1) * m_section->m_length : 0.0f;
}

Vector4 RoadSpan::PositionAt(float t) const
{
    if (m_lane != nullptr)
        return m_lane->GetPositionAt(t);
    return m_section != nullptr ? m_section->GetPositionAt(t) : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

Vector4 RoadSpan::DirectionAt(float t) const
{
    if (m_section == nullptr)
        return Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    const RoadFrame frame = m_lane != nullptr ? m_lane->m_shape.GetFrameAt(t) : m_section->GetFrameAt(t);
    Vector4 ground{frame.m_forward.x, 0.0f, frame.m_forward.z, 0.0f};
    const float length = std::sqrt(ground.x * ground.x + ground.z * ground.z);
    // A vertical or zero forward has no ground part, so +z replaces it instead of a division by
    // zero.
    ground = length > 0.0f ? ground.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    return m_reversed != 0 ? ground.Negate3() : ground;
}

float RoadSpan::HeadingAt(float t) const
{
    const Vector4 direction = DirectionAt(t);
    return std::atan2(direction.x, direction.z);
}

uint32_t LaneDirectionOf(const RoadSection& section, const RoadLane& lane)
{
    const uint32_t index = RoadNetwork::Current().IndexOf(lane);
    // Each direction's lanes are one run of network indices: first 40 and count 2 cover 40 and 41.
    for (uint32_t direction = 0; direction < 2; ++direction)
        if (index >= section.m_firstLane[direction] &&
            index < section.m_firstLane[direction] + section.m_laneCount[direction])
            return direction;
    return 2;
}
