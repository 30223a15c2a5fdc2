// The proxy kind: a vehicle that is not in the world, stood in for by a waypoint the AI moves along
// its road path without physics.
#include "ai/pursuit/driving/VehicleAi.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/DrivingTuning.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "ai/pursuit/driving/VehicleAiAngles.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kStepsPerSecond = 120.0f;
constexpr float kTrafficFollowSpeed = 27.0f;
constexpr float kRecordSpeedShare = 0.9f;
constexpr float kArrivalRange = 8.0f;
constexpr float kStopPointRange = 8.0f;
constexpr float kStopPointRangeAtEnd = 20.0f;
constexpr float kEndShare = 0.01f;
constexpr float kPassedEnd = 0.01f;
// Squared distances in three dimensions, compared with m_distanceSq without a square root: 4 m
// here, and 0.42 m in the limit used near a section's end.
constexpr float kOffRoadSq = 16.0f;
constexpr float kOffRoadNearEndSq = 0.1764f;
// Multiplied by the speed, this gives the largest turn in radians for one update, not for a metre:
// at 27 m/s it is about 0.0177 rad, or one degree.
constexpr float kTurnPerMetre = 0.00065449846f;
constexpr float kAlignedAngle = 0.1714533f;
constexpr float kAheadShare = 0.75f;
constexpr float kFastSpeed = 5.0f;
constexpr float kClearBeforeEnd = 10.0f;
constexpr uint32_t kMaxAdvanceTries = 16;

float PlanarDistanceSq(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

/// The heading turned toward the wanted one by at most `limit`; a heading of none (4.0 or more)
/// takes the wanted one at once.
float TurnToward(float heading, float wanted, float limit)
{
    if (heading >= PursuitOrder::kNoHeading)
        return wanted;
    // Wrapping the difference makes the turn go the short way round: from 3.0 to -3.0 the raw
    // difference is -6.0, wrapped about 0.28.
    const float difference = WrapAngle(wanted - heading);
    return WrapAngle(heading + std::clamp(difference, -limit, limit));
}

/// Where the proxy lies on a span: on its lane; without one on the section's last lane of the
/// travel direction, else of the other; on the centre line of a section without lanes.
struct SpanProjection
{
    const RoadLane* m_lane = nullptr;
    float m_t = 0.0f;
    float m_distanceSq = 0.0f;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};

    // Evaluates the same curve that m_t was measured on, lane or centre line, so the section
    // passed in must be the one that was projected onto.
    Vector4 PointAt(const RoadSection& section, float t) const
    {
        return m_lane != nullptr ? m_lane->GetPositionAt(t) : section.GetPositionAt(t);
    }
};

// The parameter, point and distance all come from one curve, so a caller can step m_t and feed it
// back to PointAt. The span must have a section.
SpanProjection Project(const RoadSpan& span, const Vector4& position)
{
    SpanProjection projection;
    const RoadSection& section = *span.m_section;
    projection.m_lane = span.m_lane;
    if (projection.m_lane == nullptr)
    {
        // Lanes are indexed by direction, 1 for a reversed span and 0 otherwise, so 1 - travel is
        // the opposite side.
        const uint32_t travel = span.m_reversed != 0 ? 1u : 0u;
        if (section.m_laneCount[travel] > 0)
            projection.m_lane = &section.GetLane(travel, section.m_laneCount[travel] - 1u);
        else if (section.m_laneCount[1u - travel] > 0)
            projection.m_lane = &section.GetLane(1u - travel, section.m_laneCount[1u - travel] - 1u);
    }
    const PathNearest nearest = projection.m_lane != nullptr ? projection.m_lane->m_shape.FindNearestParameter(position)
                                                              : section.FindNearestPoint(position);
    projection.m_t = nearest.m_parameter;
    projection.m_point = nearest.m_point;
    const Vector4 d = nearest.m_point.Subtract(position);
    projection.m_distanceSq = d.Dot3(d);
    return projection;
}

/// Whether the parameter has gone past the span's end. A projection stays within its element, so
/// a span that runs to the element's end counts as passed within 0.01 of it.
bool HasPassedEnd(const RoadSpan& span, float t)
{
    // Mid-element ends have a margin beyond them: a reversed span ending at 0.3 is passed below
    // 0.29, while one ending at 0 is passed from 0.01 down.
    if (span.m_reversed != 0)
        return span.m_t1 <= 0.0f ? t <= kPassedEnd : t < span.m_t1 - kPassedEnd;
    return span.m_t1 >= 1.0f ? t >= 1.0f - kPassedEnd : t > span.m_t1 + kPassedEnd;
}
} // namespace

// One call is one step of 1/120 s. After planning, the proxy is either placed at its stop point
// beside a target, halted at the end of the route, or moved one step. Each of these finishes with
// SetCarrotFromProxy, which reads the proxy back and so must come last.
void VehicleAi::UpdateProxyKind(PoliceWaypoint& proxy, const VehicleAiPose& pose, bool plan, bool pulse)
{
    // Planning.
    if (pulse)
        proxy.SetFlag(1, true);
    RoadReplanRequest request = ReplanRequest(pose);
    request.m_start = pose.m_position;
    request.m_freshStart = false;
    request.m_noSharpTurns = false;
    if (plan)
    {
        // This still reads the arrival result of an earlier update, because m_arrived is cleared
        // further down. A proxy that has arrived therefore keeps flag 1 through a replan.
        if (m_record->m_arrived == 0)
            proxy.SetFlag(1, false);
        m_road.Replan(request);
    }
    TellRoadPlanner(false, false);
    m_road.UpdateRoute(request);
    // Without a route the proxy's motion, m_arrived and the carrot all keep their previous values.
    if (m_road.GetCount() == 0)
        return;

    // Where it stops: the destination, or the nearest point of the last section when the
    // destination lies off it.
    const RoadSection& last = *m_road.GetSpan(m_road.GetCount() - 1).m_section;
    const Vector4 destination = m_order.m_destination;
    const PathNearest nearestToDestination = last.FindNearestPoint(destination);
    const bool nearAnEnd =
        nearestToDestination.m_parameter <= kEndShare || nearestToDestination.m_parameter >= 1.0f - kEndShare;
    // A destination 15 m off the last section is still used as the stop when its nearest point is
    // at a section end, but in mid-section the nearest road point replaces it.
    const float range = nearAnEnd ? kStopPointRangeAtEnd : kStopPointRange;
    const Vector4 stop =
        nearestToDestination.m_distanceSquared > range * range ? nearestToDestination.m_point : destination;

    // Arrival has to be earned again on each update that has a route, and without a target it
    // stays 0.
    m_record->m_arrived = 0;
    if (m_target != nullptr)
    {
        // Height is ignored here. When both points are within 8 m the destination wins over the
        // stop point.
        const bool atDestination = PlanarDistanceSq(pose.m_position, destination) <= kArrivalRange * kArrivalRange;
        if (atDestination || PlanarDistanceSq(pose.m_position, stop) <= kArrivalRange * kArrivalRange)
        {
            proxy.SetPosition(atDestination ? destination : stop);
            // Taking over the target's velocity and heading also makes the carrot lead in the
            // target's direction of motion.
            proxy.SetVelocity(m_target->GetVelocity());
            proxy.SetHeading(m_target->GetHeading());
            m_record->m_arrived = 1;
            for (uint32_t flag = 1; flag < PoliceWaypoint::kFlagCount; ++flag)
                proxy.SetFlag(flag, true);
            SetCarrotFromProxy(proxy);
            return;
        }
    }

    uint32_t cursor = m_road.GetCursor();
    SpanProjection projection = Project(m_road.GetSpan(cursor), pose.m_position);
    // The cursor only moves forward, and several short spans can be passed in one update. Each
    // step projects the position afresh, since a parameter means nothing on another span.
    while (HasPassedEnd(m_road.GetSpan(cursor), projection.m_t))
    {
        if (cursor + 1 >= m_road.GetCount())
        {
            // The end of the road path: it stops there, ready, and plans afresh.
            proxy.SetVelocity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
            // With no heading stored, the next TurnToward takes its wanted heading at once instead
            // of turning by the limit.
            proxy.SetHeading(PursuitOrder::kNoHeading);
            for (uint32_t flag = 1; flag < PoliceWaypoint::kFlagCount; ++flag)
                proxy.SetFlag(flag, true);
            ClearRoute();
            SetCarrotFromProxy(proxy);
            return;
        }
        m_road.SetCursor(++cursor);
        projection = Project(m_road.GetSpan(cursor), pose.m_position);
    }

    const RoadSpan& span = m_road.GetSpan(cursor);
    const RoadSection& section = *span.m_section;
    const float speed = m_record->m_trafficFollow != 0 ? kTrafficFollowSpeed : kRecordSpeedShare * m_record->m_speed;
    // Metres covered in one update: 27 m/s gives 0.225 m.
    const float step = speed / kStepsPerSecond;
    const float turnLimit = speed * kTurnPerMetre;
    const bool nearSectionEnd = projection.m_t <= kEndShare || projection.m_t >= 1.0f - kEndShare;
    const float heading = proxy.GetHeading();
    Vector4 position = pose.m_position;
    float newHeading = heading;
    // Near a section's end 0.42 m off is enough to steer back, elsewhere it takes more than 4 m.
    if (projection.m_distanceSq > kOffRoadSq || (nearSectionEnd && projection.m_distanceSq > kOffRoadNearEndSq))
    {
        // Back to the road the straight way.
        const Vector4 toRoad = projection.m_point.Subtract(position);
        const float distance = std::sqrt(toRoad.Dot3(toRoad));
        if (distance > 0.0f)
        {
            // The smaller of the two keeps it from overshooting: with a step of 0.6 m and the road
            // 0.5 m away it moves 0.5 m.
            position = position.Add(toRoad.Scale3(std::min(step, distance) / distance));
            newHeading = TurnToward(heading, HeadingOf(toRoad.x, toRoad.z), turnLimit);
        }
        proxy.SetFlag(2, false);
        proxy.SetFlag(3, false);
    }
    else
    {
        // Along the span, at least three quarters of a step ahead.
        const Vector4 along = span.DirectionAt(projection.m_t);
        const float sign = span.m_reversed != 0 ? -1.0f : 1.0f;
        // Turns metres into a share of the section: 0.225 m on 100 m is 0.00225. A section without
        // length gives 1, which reaches the end in one try.
        const float dt = section.m_length > 0.0f ? step / section.m_length : 1.0f;
        float t = projection.m_t;
        Vector4 next = position;
        // A lane's length can differ from its section's, and the start may lie beside the lane, so
        // one parameter step may gain too little ground. More are added until the progress along
        // the span suffices, an end is reached or 16 tries are used.
        for (uint32_t i = 0; i < kMaxAdvanceTries; ++i)
        {
            t = std::clamp(t + sign * dt, 0.0f, 1.0f);
            next = projection.PointAt(section, t);
            const Vector4 moved = next.Subtract(position);
            if (moved.x * along.x + moved.z * along.z >= kAheadShare * step || t <= 0.0f || t >= 1.0f)
                break;
        }
        const Vector4 moved = next.Subtract(position);
        const float laneHeading = HeadingOf(along.x, along.z);
        // If the point did not move in the plane there is no direction to take, so the lane's is
        // used.
        const float wanted = moved.x * moved.x + moved.z * moved.z > 0.0f ? HeadingOf(moved.x, moved.z) : laneHeading;
        newHeading = TurnToward(heading, wanted, turnLimit);
        position = next;
        // Set while the heading is within about 9.8 degrees of the lane's direction.
        proxy.SetFlag(2, std::fabs(WrapAngle(newHeading - laneHeading)) < kAlignedAngle);
        // Metres left to the section's own end, not to m_t1. At t = 0.95 on a 100 m section going
        // forward 5 m remain, so flag 3 is off above 5 m/s.
        const float left = (span.m_reversed != 0 ? t : 1.0f - t) * section.m_length;
        proxy.SetFlag(3, speed <= kFastSpeed || left > kClearBeforeEnd);
    }
    proxy.SetPosition(Vector4{position.x, position.y, position.z, 1.0f});
    // Heading 0 points along +z. The velocity follows the limited heading, so during a turn it can
    // differ from the direction the position just moved in.
    proxy.SetVelocity(Vector4{std::sin(newHeading) * speed, 0.0f, std::cos(newHeading) * speed, 0.0f});
    proxy.SetHeading(newHeading);
    SetCarrotFromProxy(proxy);
}

void VehicleAi::SetCarrotFromProxy(const PoliceWaypoint& proxy)
{
    Vector4 position;
    Vector4 velocity;
    proxy.GetPosition(position);
    proxy.GetVelocity(velocity);
    const float look = kDrivingTuning.m_lookAheadTime;
    // The carrot lies where the proxy would be after the look-ahead time at its present velocity;
    // a halted proxy has it at its own position.
    m_carrot.m_x = position.x + velocity.x * look;
    m_carrot.m_z = position.z + velocity.z * look;
    m_carrot.m_velocityX = velocity.x;
    m_carrot.m_velocityZ = velocity.z;
    m_carrot.m_speed = proxy.GetSpeed();
    m_carrot.m_heading = proxy.GetHeading();
}
