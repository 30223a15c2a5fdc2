// The flying kind: a police unit carried 20 m above its road path, over sections of the first kind
// only, toward its order's target; it tracks and fires at a target character on the way.
#include "ai/pursuit/driving/VehicleAi.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/driving/VehicleAiAngles.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/VectorDistances.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kStepsPerSecond = 120.0f;
constexpr float kFlightHeight = 20.0f;
constexpr float kSpeedScale = 0.0010235414f;
constexpr float kSlowRangeSq = 2500.0f;
constexpr float kSlowOffset = 225.0f;
constexpr float kCorneringSpeed = 45.0f;
constexpr float kCorneringRange = 25.0f;
constexpr float kSpeedChangeDivisor = 240.0f;
constexpr float kTurnPerUpdate = 0.0031415927f;
constexpr float kArrivedSq = 2.0f;
constexpr float kPassedEnd = 0.01f;

Vector4 Raised(const Vector4& point)
{
    return Vector4{point.x, point.y + kFlightHeight, point.z, 1.0f};
}

/// Whether the parameter has gone past the span's end in its direction of travel.
bool PassedEnd(const RoadSpan& span, float t)
{
    if (span.m_reversed != 0)
        return span.m_t1 <= 0.0f ? t <= kPassedEnd : t < span.m_t1 - kPassedEnd;
    return span.m_t1 >= 1.0f ? t >= 1.0f - kPassedEnd : t > span.m_t1 + kPassedEnd;
}

/// The limit of the speed near a section's end: when the target's road does not go on the way the
/// unit flies, it slows to 45 m/s before turning.
float CorneringSpeed(float speed, const Vector4& travel, const Vector4& targetPoint)
{
    const RoadQueryResult nearest = RoadNetwork::Current().FindNearestSection(targetPoint, true, true);
    if (nearest.m_section == nullptr)
        return speed;
    const RoadFrame frame = nearest.m_section->GetFrameAt(nearest.m_parameter);
    Vector4 direction{frame.m_forward.x, 0.0f, frame.m_forward.z, 0.0f};
    const float length = std::sqrt(direction.Dot3(direction));
    if (!(length > 0.0f))
        return speed;
    float c = travel.Dot3(direction) / length;
    if (nearest.m_parameter > 0.5f)
        c = -c;
    return kCorneringSpeed + (speed - kCorneringSpeed) * std::max(0.0f, c);
}
} // namespace

void VehicleAi::UpdateFlyingKind(PoliceUnit& unit, const VehicleAiPose& pose, bool plan)
{
    // The unit's gun follows a target character.
    CharacterInterface* const character =
        m_target != nullptr && m_target->m_kind == EAiTargetKind_Entity ? dynamic_cast<CharacterInterface*>(m_target->m_entity)
                                                                        : nullptr;
    if (character != nullptr)
    {
        unit.Tick();
        unit.Engage(character);
    }
    if (!m_flightStarted)
    {
        // The guide starts at the point the unit was placed to rise to.
        m_flightGuide = unit.GetHome();
        m_flightHeading = pose.m_heading;
        m_flightStarted = true;
    }

    // Planning over first-kind sections from below the unit.
    RoadReplanRequest request;
    request.m_start = Vector4{pose.m_position.x, pose.m_position.y - kFlightHeight, pose.m_position.z, 1.0f};
    request.m_forward = pose.m_forward;
    request.m_speed = pose.m_speed;
    request.m_target = m_order.m_targetPoint;
    request.m_hasTarget = m_target != nullptr;
    request.m_firstKindOnly = true;
    if (plan)
        m_road.Replan(request);
    TellRoadPlanner(false, true);
    m_road.UpdateRoute(request);

    Vector4 position = pose.m_position;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_road.GetCount() != 0)
        FlyAlongRoad(pose, position, velocity);
    else
        m_flightSpeed = 0.0f;
    unit.SetGoal(position.x, position.y, position.z);
    unit.SetWantedVelocity(velocity);
    unit.SetCommandedHeading(m_flightHeading);
    unit.Update();
}

void VehicleAi::FlyAlongRoad(const VehicleAiPose& pose, Vector4& position, Vector4& velocity)
{
    const RoadSection& last = *m_road.GetSpan(m_road.GetCount() - 1).m_section;
    const Vector4 targetRoadPoint = Raised(last.FindNearestPoint(m_order.m_targetPoint).m_point);

    // The unit's own place on its span, the cursor moved on past span ends.
    const Vector4 below{pose.m_position.x, pose.m_position.y - kFlightHeight, pose.m_position.z, 1.0f};
    uint32_t cursor = m_road.GetCursor();
    PathNearest own = m_road.GetSpan(cursor).m_section->FindNearestPoint(below);
    while (PassedEnd(m_road.GetSpan(cursor), own.m_parameter) && cursor + 1 < m_road.GetCount())
    {
        m_road.SetCursor(++cursor);
        own = m_road.GetSpan(cursor).m_section->FindNearestPoint(below);
    }
    const RoadSpan& span = m_road.GetSpan(cursor);
    const RoadSection& section = *span.m_section;
    const Vector4 ownRoadPoint = Raised(own.m_point);
    const Vector4 travel = span.DirectionAt(own.m_parameter);

    // Speed: the record's, slower as the target comes near, slower before a turn the target's road
    // does not take, and changing by little at a time.
    float speed = m_record->m_speed;
    if (m_target != nullptr)
    {
        const float d2 = DistanceSquared3(pose.m_position, targetRoadPoint);
        speed = std::clamp(speed * kSpeedScale * (std::max(0.0f, d2 - kSlowRangeSq) - kSlowOffset), 0.0f, speed);
    }
    const float endParameter = span.m_reversed != 0 ? 0.0f : 1.0f;
    const float toEnd = std::fabs(endParameter - own.m_parameter) * section.m_length;
    if (toEnd < kCorneringRange && speed > kCorneringSpeed)
        speed = CorneringSpeed(speed, travel, m_order.m_targetPoint);
    const float limit = (m_flightSpeed + 1.0f) / kSpeedChangeDivisor;
    m_flightSpeed = std::clamp(speed, m_flightSpeed - limit, m_flightSpeed + limit);
    speed = m_flightSpeed;

    // Motion: along the line from the guide point to the road, or along the section.
    float desiredHeading = m_flightHeading;
    const Vector4 toRoad = ownRoadPoint.Subtract(m_flightGuide);
    const float toRoadSq = toRoad.Dot3(toRoad);
    const float reach = (limit + speed + 1.0f) / kStepsPerSecond;
    if (toRoadSq > 1.0f && toRoadSq > reach * reach)
    {
        const Vector4 u = toRoad.Scale3(1.0f / std::sqrt(toRoadSq));
        m_flightGuide = m_flightGuide.Add(u.Scale3(u.Dot3(pose.m_position.Subtract(m_flightGuide))));
        position = m_flightGuide.Add(u.Scale3(speed / kStepsPerSecond));
        velocity = u.Scale3(speed);
        desiredHeading = HeadingOf(u.x, u.z);
    }
    else
    {
        m_flightGuide = ownRoadPoint;
        const float sign = span.m_reversed != 0 ? -1.0f : 1.0f;
        const float step = section.m_length > 0.0f ? speed / kStepsPerSecond / section.m_length : 0.0f;
        const float t = std::clamp(own.m_parameter + sign * step, 0.0f, 1.0f);
        position = Raised(section.GetPositionAt(t));
        velocity = travel.Scale3(speed);
        desiredHeading = HeadingOf(travel.x, travel.z);
    }
    // It does not fly backwards at a target: it stops and turns to it first.
    if (m_target != nullptr && pose.m_forward.Dot3(velocity) < 0.0f)
    {
        velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        const Vector4 toTarget = m_target->GetPosition().Subtract(pose.m_position);
        desiredHeading = HeadingOf(toTarget.x, toTarget.z);
    }
    const float turn = WrapAngle(desiredHeading - m_flightHeading);
    m_flightHeading = WrapAngle(m_flightHeading + std::clamp(turn, -kTurnPerUpdate, kTurnPerUpdate));
    const Vector4 newOwn = Raised(section.FindNearestPoint(Vector4{position.x, position.y - kFlightHeight, position.z, 1.0f}).m_point);
    if (m_target != nullptr && DistanceSquared3(targetRoadPoint, newOwn) < kArrivedSq)
    {
        velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        ClearRoute();
    }
}
