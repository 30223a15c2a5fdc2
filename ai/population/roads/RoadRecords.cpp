/*
 * Gives the packed road records their geometry and resolves their indices into other records. A
 * record holds only indices, so each lookup goes through RoadNetwork::Current(), and the record
 * must belong to the network that is current. Positions build up in layers: a segment evaluates
 * its path steps, a section maps its 0 to 1 parameter onto a segment, and a lane shape adds
 * sideways and vertical offsets to the section's centre line. The nearest-point searches use the
 * same layers and return the section's parameter.
 */
#include "ai/population/roads/RoadRecords.h"

#include "ai/population/roads/RoadNetwork.h"

#include <algorithm>

namespace
{
const RoadNetwork& Network()
{
    return RoadNetwork::Current();
}
} // namespace

// Without steps the first index is never looked up, so it need not name a valid record; callers
// get null together with a count of 0.
const PathStep* RoadSegment::GetSteps() const
{
    return m_stepCount != 0 ? &Network().GetPathStep(m_firstStep) : nullptr;
}

Vector4 RoadSegment::GetPositionAt(float u) const
{
    return PathSegments::GetPositionAt(GetOrigin(), GetSteps(), m_stepCount, m_length, u);
}

RoadFrame RoadSegment::GetFrameAt(float u) const
{
    return PathSegments::GetFrameAt(GetSteps(), m_stepCount, m_length, u);
}

PathNearest RoadSegment::FindNearestPoint(const Vector4& position) const
{
    return PathSegments::FindNearestPoint(GetOrigin(), GetSteps(), m_stepCount, m_length, position);
}

// The highest class among the segments stands for the whole section; it is 0 when there are none.
uint32_t RoadSection::GetRoadClass() const
{
    uint32_t roadClass = 0;
    for (uint32_t s = 0; s < GetSegmentCount(); ++s)
        roadClass = std::max<uint32_t>(roadClass, GetSegment(s).m_roadClass);
    return roadClass;
}

const RoadSegment& RoadSection::GetSegment(uint32_t n) const
{
    return Network().GetSegment(m_firstSegment + n);
}

// Any nonzero direction selects the second run of lanes, as any nonzero `end` selects the second
// end in the methods below.
const RoadLane& RoadSection::GetLane(uint32_t direction, uint32_t n) const
{
    return Network().GetLane(m_firstLane[direction != 0 ? 1 : 0] + n);
}

const RoadLinkRecord& RoadSection::GetPedestrianPath(uint32_t n) const
{
    return Network().GetPedestrianPath(m_firstPedestrianPath + n);
}

const ExtraLaneShape& RoadSection::GetExtraShape(uint32_t n) const
{
    return Network().GetExtraShape(m_firstExtraShape + n);
}

uint16_t RoadSection::GetAdjacencyA(uint32_t end, uint32_t n) const
{
    return Network().GetAdjacencyA(m_firstAdjacencyA[end != 0 ? 1 : 0] + n);
}

uint16_t RoadSection::GetAdjacencyB(uint32_t end, uint32_t n) const
{
    return Network().GetAdjacencyB(m_firstAdjacencyB[end != 0 ? 1 : 0] + n);
}

// Null means that this end has no signal. The index is a byte with 255 reserved, so only words 0
// to 254 can be named.
const uint32_t* RoadSection::GetVehicleSignal(uint32_t end) const
{
    const uint8_t index = m_vehicleSignal[end != 0 ? 1 : 0];
    return index != kNoSignal ? Network().GetSignalState(index) : nullptr;
}

const uint32_t* RoadSection::GetPedestrianSignal(uint32_t end) const
{
    const uint8_t index = m_pedestrianSignal[end != 0 ? 1 : 0];
    return index != kNoSignal ? Network().GetSignalState(index) : nullptr;
}

// Maps the section parameter t to a segment and a 0 to 1 position on it. With segments of 10, 30
// and 20 metres and t = 0.5, the distance is 30, which lies in segment 1 (10 to 40), so local is
// 20 / 30 = 0.67. False only when the section has no segments.
bool RoadSection::LocateSegment(float t, uint32_t& segment, float& local) const
{
    const uint32_t count = GetSegmentCount();
    if (count == 0)
        return false;
    if (t <= 0.0f)
    {
        segment = 0;
        local = 0.0f;
        return true;
    }
    // The end of the last segment is the answer for t at or above 1, and also when the loop finds
    // no match because the summed lengths fall slightly short of m_length.
    segment = count - 1;
    local = 1.0f;
    if (t >= 1.0f)
        return true;
    const float distance = t * m_length;
    float start = 0.0f;
    for (uint32_t s = 0; s < count; ++s)
    {
        const float length = GetSegment(s).m_length;
        // Both bounds are inclusive, so a distance exactly on a joint belongs to the earlier
        // segment, with local 1.
        if (start <= distance && distance <= start + length)
        {
            segment = s;
            // A segment of almost no length would make the division blow up, so its start is used.
            local = length > 0.00001f ? (distance - start) / length : 0.0f;
            return true;
        }
        start += length;
    }
    return true;
}

Vector4 RoadSection::GetPositionAt(float t) const
{
    uint32_t segment = 0;
    float local = 0.0f;
    // Only a section without segments gets here; it yields the origin.
    if (!LocateSegment(t, segment, local))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    return GetSegment(segment).GetPositionAt(local);
}

Vector4 RoadSection::GetEndPosition(uint32_t end) const
{
    return GetPositionAt(end != 0 ? 1.0f : 0.0f);
}

RoadFrame RoadSection::GetFrameAt(float t) const
{
    uint32_t segment = 0;
    float local = 0.0f;
    if (!LocateSegment(t, segment, local))
        return RoadFrame{};
    return GetSegment(segment).GetFrameAt(local);
}

RoadFrame RoadSection::GetFrameAtEnd(uint32_t end) const
{
    return GetFrameAt(end != 0 ? 1.0f : 0.0f);
}

// Takes the nearest point of each segment and keeps the closest. The segment's own parameter is
// turned into the section's: with lengths 10, 30 and 20, halfway along segment 1 is (10 + 30 *
// 0.5) / 60 = 0.42. Without segments the default PathNearest is returned.
PathNearest RoadSection::FindNearestPoint(const Vector4& position) const
{
    PathNearest best;
    const uint32_t count = GetSegmentCount();
    float start = 0.0f;
    for (uint32_t s = 0; s < count; ++s)
    {
        const RoadSegment& segment = GetSegment(s);
        PathNearest nearest = segment.FindNearestPoint(position);
        // The first segment is taken unconditionally, so the default distance in `best` is never
        // compared.
        if (s == 0 || nearest.m_distanceSquared < best.m_distanceSquared)
        {
            best = nearest;
            best.m_parameter = (start + segment.m_length * nearest.m_parameter) * GetInverseLength();
        }
        start += segment.m_length;
    }
    return best;
}

const RoadSection& LaneShape::GetSection() const
{
    return Network().GetSection(m_section);
}

// Offsets start from stored hundredths and grow by one step per segment: in full for the segments
// already passed, in proportion for the current one. A start of 350 with sideways steps of 1 and
// 2, at local 0.25 of segment 1, gives 3.5 + 1 + 0.5 = 5.
void LaneShape::GetOffsetsAt(float t, float& sideways, float& vertical) const
{
    sideways = float(m_startSideways) * 0.01f;
    vertical = float(m_startVertical) * 0.01f;
    uint32_t segment = 0;
    float local = 0.0f;
    if (m_offsetStepCount == 0 || !GetSection().LocateSegment(t, segment, local))
        return;
    // There may be fewer steps than segments; past the last step the offset stays constant.
    const uint32_t full = std::min<uint32_t>(segment, m_offsetStepCount);
    for (uint32_t i = 0; i < full; ++i)
    {
        const LaneOffsetStep& step = Network().GetOffsetStep(m_firstOffsetStep + i);
        sideways += step.m_sideways;
        vertical += step.m_vertical;
    }
    if (segment < m_offsetStepCount)
    {
        const LaneOffsetStep& step = Network().GetOffsetStep(m_firstOffsetStep + segment);
        sideways += step.m_sideways * local;
        vertical += step.m_vertical * local;
    }
}

// The sideways offset moves the point in x and z only, and height changes only through the
// vertical offset, so a banked side vector doesn't lift the lane.
Vector4 LaneShape::GetPositionAt(float t) const
{
    const RoadSection& section = GetSection();
    float sideways = 0.0f;
    float vertical = 0.0f;
    GetOffsetsAt(t, sideways, vertical);
    const Vector4 side = section.GetFrameAt(t).m_side;
    Vector4 position = section.GetPositionAt(t);
    position.x += side.x * sideways;
    position.z += side.z * sideways;
    position.y += vertical;
    return position;
}

Vector4 LaneShape::GetEndPoint(uint32_t end) const
{
    return GetPositionAt(end != 0 ? 1.0f : 0.0f);
}

RoadFrame LaneShape::GetFrameAt(float t) const
{
    const RoadSection& section = GetSection();
    if (m_offsetStepCount == 0)
        return section.GetFrameAt(t);
    // A changing offset turns the path against the centre line: its forward is the direction
    // between two close points on it.
    constexpr float kProbe = 0.001f;
    // The probes are held within 0 to 1, so at either end the direction is taken over half the
    // usual span.
    const Vector4 ahead = GetPositionAt(std::min(t + kProbe, 1.0f));
    const Vector4 behind = GetPositionAt(std::max(t - kProbe, 0.0f));
    Vector4 forward = ahead.Subtract(behind);
    forward.w = 0.0f;
    const float length = forward.Length3();
    // Written as a negated test so that a NaN length also falls back to the section's frame.
    if (!(length > 0.00001f))
        return section.GetFrameAt(t);
    RoadFrame frame;
    frame.m_forward = forward.Divide3(length);
    // The side is the forward turned a quarter in the ground plane, so it is always level: forward
    // (0, 0, 1) gives side (1, 0, 0) and up (0, 1, 0). A vertical forward has no such side and
    // takes the x axis.
    Vector4 side{frame.m_forward.z, 0.0f, -frame.m_forward.x, 0.0f};
    const float sideLength = side.Length3();
    frame.m_side = sideLength > 0.00001f ? side.Divide3(sideLength) : Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    frame.m_up = frame.m_forward.Cross(frame.m_side);
    return frame;
}

uint16_t RoadLane::GetLinkedRef(uint32_t n) const
{
    return Network().GetLaneRef(m_firstLinked + n);
}

const LaneConnection& RoadLane::GetConnection(uint32_t n) const
{
    return Network().GetConnection(m_firstConnection + n);
}

// x and z are stored relative to the first control point, but y is absolute; all three are in
// hundredths.
Vector4 LaneConnection::GetSecondControlPoint() const
{
    const Vector4 first = GetFirstControlPoint();
    return {first.x + float(m_secondDx) * 0.01f, float(m_secondY) * 0.01f, first.z + float(m_secondDz) * 0.01f, 1.0f};
}

const RoadLane& LaneConnection::GetSourceLane() const
{
    return Network().GetLane(m_sourceLane);
}

const RoadLane& LaneConnection::GetTargetLane() const
{
    return Network().GetLane(m_targetLane);
}

// The parameter comes from the centre line, and the point and distance are then taken on the shape
// at that parameter. Where the offset changes along the way, the result is close to the true
// nearest point rather than exact.
PathNearest LaneShape::FindNearestParameter(const Vector4& position) const
{
    PathNearest nearest = GetSection().FindNearestPoint(position);
    nearest.m_point = GetPositionAt(nearest.m_parameter);
    const Vector4 d = nearest.m_point.Subtract(position);
    nearest.m_distanceSquared = d.Dot3(d);
    return nearest;
}

namespace
{
/// Keeps the candidate when it is the first or strictly nearer.
bool TakeNearer(const PathNearest& candidate, bool found, PathNearest& best)
{
    // Ties keep the earlier candidate, and the negated comparison also rejects a NaN distance once
    // something has been found.
    if (found && !(candidate.m_distanceSquared < best.m_distanceSquared))
        return false;
    best = candidate;
    return true;
}
} // namespace

// Null when the section has no lanes; `nearest` is then left untouched and `direction` is 2, which
// stands for no direction.
const RoadLane* RoadSection::FindNearestLane(const Vector4& position, PathNearest& nearest, uint32_t& direction) const
{
    const RoadLane* best = nullptr;
    direction = 2;
    for (uint32_t d = 0; d < 2; ++d)
        for (uint32_t n = 0; n < m_laneCount[d]; ++n)
        {
            const RoadLane& lane = GetLane(d, n);
            if (TakeNearer(lane.m_shape.FindNearestParameter(position), best != nullptr, nearest))
            {
                best = &lane;
                direction = d;
            }
        }
    return best;
}

const RoadLinkRecord* RoadSection::FindNearestPedestrianPath(const Vector4& position, PathNearest& nearest) const
{
    const RoadLinkRecord* best = nullptr;
    for (uint32_t n = 0; n < m_pedestrianPathCount; ++n)
    {
        const RoadLinkRecord& path = GetPedestrianPath(n);
        if (TakeNearer(path.m_shape.FindNearestParameter(position), best != nullptr, nearest))
            best = &path;
    }
    return best;
}

const ExtraLaneShape* RoadSection::FindNearestExtraShape(const Vector4& position, PathNearest& nearest) const
{
    const ExtraLaneShape* best = nullptr;
    for (uint32_t n = 0; n < m_extraShapeCount; ++n)
    {
        const ExtraLaneShape& shape = GetExtraShape(n);
        if (TakeNearer(shape.FindNearestParameter(position), best != nullptr, nearest))
            best = &shape;
    }
    return best;
}

// Lanes come first, then pedestrian paths, then extra shapes, and a later kind has to be strictly
// nearer to win. `direction` is 0 or 1 only when a lane wins.
const LaneShape* RoadSection::FindNearestAnyPath(const Vector4& position, PathNearest& nearest,
                                                 uint32_t& direction) const
{
    const LaneShape* best = nullptr;
    if (const RoadLane* lane = FindNearestLane(position, nearest, direction))
        best = &lane->m_shape;
    // The later searches write to a separate candidate, since they would otherwise overwrite the
    // best result before it is compared.
    PathNearest candidate;
    if (const RoadLinkRecord* path = FindNearestPedestrianPath(position, candidate))
        if (TakeNearer(candidate, best != nullptr, nearest))
        {
            best = &path->m_shape;
            direction = 2;
        }
    if (const ExtraLaneShape* shape = FindNearestExtraShape(position, candidate))
        if (TakeNearer(candidate, best != nullptr, nearest))
        {
            best = shape;
            direction = 2;
        }
    return best;
}
