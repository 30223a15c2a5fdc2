/*
 * Moves a helicopter along a path by advancing a guide point and placing the unit on it every
 * tick. Each poll eases the speed toward the wanted one, finds the path point nearest the guide,
 * then either heads back to the path or steps along it, and last turns the heading toward the
 * motion. The guide and the speed live in the unit's PathFlight, not in the node, so they carry
 * over from one poll to the next with the unit.
 */
#include "missions/nodes/vehicles/HelicopterPathMoveNode.h"

#include "ai/pursuit/police/PoliceHelicopter.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/PathInstance.h"
#include "missions/entities/SpawnPointInstances.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
float Distance(const Vector4& a, const Vector4& b)
{
    return b.Subtract(a).Length3();
}
} // namespace

void HelicopterPathMoveNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* spawn = nullptr;
    // The type id is checked before the static_cast; an actor of another kind counts as no spawn
    // point, and the poll then fails for want of a unit.
    m_spawnPoint =
        reader.BindActor("Helicopter", spawn) && spawn != nullptr && spawn->GetTypeId() == EEntityTypeId_AiSpawnPoint
            ? static_cast<AiSpawnPointInstance*>(spawn)
            : nullptr;
    EntityInstance* path = nullptr;
    m_path = reader.BindActor("Path", path) && path != nullptr && path->GetTypeId() == EEntityTypeId_Path
                 ? static_cast<PathInstance*>(path)
                 : nullptr;
    if (!reader.BindScalar("Speed", m_speed))
        m_speed = 0.0f;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = kSlowToEndFlag;
}

PoliceHelicopter* HelicopterPathMoveNode::Unit() const
{
    return m_spawnPoint != nullptr ? dynamic_cast<PoliceHelicopter*>(m_spawnPoint->GetUnit()) : nullptr;
}

float HelicopterPathMoveNode::NextSpeed(float current, float wanted)
{
    // The limit grows with the speed, and the added 1 lets a standing unit start: from 0 it gains
    // at most 1/240 in a tick, from 59 at most 60/240 = 0.25.
    const float most = (current + 1.0f) / (2.0f * kStepsPerSecond);
    return current + std::clamp(wanted - current, -most, most);
}

float HelicopterPathMoveNode::TurnToward(float heading, float wanted)
{
    // Wrapping the difference picks the shorter way round: from 3.1 to -3.1 the raw difference is
    // -6.2, but the turn becomes about +0.08.
    const float turn = WrapAngle(wanted - heading);
    if (std::fabs(turn) <= kTurnPerTick)
        return WrapAngle(wanted);
    return WrapAngle(heading + (turn > 0.0f ? kTurnPerTick : -kTurnPerTick));
}

int32_t HelicopterPathMoveNode::Poll()
{
    PoliceHelicopter* const unit = Unit();
    if (unit == nullptr)
    {
        Stop();
        FireOutputs(EMissionNodeOutcome_Failure);
        return 1;
    }
    // The flight level and the engagement are renewed before the path is tested, so a unit without
    // a path still gets both.
    unit->SetFlightLevel(kFlightLevel);
    if (unit->IsAggressive())
    {
        GameWorld* const world = GameWorld::Get();
        if (CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr)
            unit->Engage(player);
    }
    if (m_path == nullptr)
        return 1;

    const bool slowToEnd = (m_flags & kSlowToEndFlag) != 0;
    Vector4 position;
    unit->GetPosition(position);
    const Vector4 end = m_path->GetEndPosition();
    PoliceHelicopter::PathFlight& flight = unit->GetPathFlight();
    // The slowing speed is the squared straight distance to the end, capped at "Speed". With a
    // speed of 25 the slowing begins 5 units out, and 2 units out the wanted speed is 4.
    const float wanted = slowToEnd ? std::min(end.Subtract(position).Dot3(end.Subtract(position)), m_speed) : m_speed;
    const float previous = flight.m_speed;
    flight.m_speed = NextSpeed(previous, wanted);
    const float speed = flight.m_speed;
    // The first update starts the guide at the unit's own position, so the unit does not jump to
    // the path but is led there.
    if (!flight.m_guided)
    {
        flight.m_guide = position;
        flight.m_guided = true;
    }

    const PathNearest nearest = m_path->FindNearestPoint(flight.m_guide);
    const float offPath = Distance(flight.m_guide, nearest.m_point);
    const float stepLength = speed / kStepsPerSecond;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    // The tolerance is a little more than one step, so a guide that has just advanced still counts
    // as on the path: at a steady 30 it is 31/120, about 0.26, against a step of 0.25. For a speed
    // that is not negative the added 1 also keeps offPath above zero where it is divided by.
    if (offPath > (std::fabs(flight.m_speed - previous) + speed + 1.0f) / kStepsPerSecond)
    {
        // Off the path: the guide heads straight for its nearest point.
        const Vector4 direction = nearest.m_point.Subtract(flight.m_guide).Scale3(1.0f / offPath);
        const float move = std::min(stepLength, offPath);
        flight.m_guide = flight.m_guide.Add(direction.Scale3(move));
        velocity = direction.Scale3(speed);
    }
    else
    {
        // The inverse length turns a distance into a path parameter: at speed 60 the step is 0.5,
        // which on a path 200 long adds 0.0025.
        const float u = nearest.m_parameter + stepLength * m_path->GetInverseLength();
        flight.m_guide = m_path->GetPositionAt(u);
        velocity = m_path->GetFrameAt(u).m_forward.Scale3(speed);
    }
    flight.m_guide.w = 1.0f;
    velocity.w = 0.0f;

    float heading = unit->GetCommandedHeading();
    // Without level motion there is no direction to face, so the heading is kept. The argument
    // order makes heading 0 point along +z.
    if (velocity.x != 0.0f || velocity.z != 0.0f)
        heading = TurnToward(heading, std::atan2(velocity.x, velocity.z));

    // Searched again because the guide has moved since the first search. Arrival is judged by the
    // guide's place on the path, not by the unit's measured position.
    const PathNearest arrival = m_path->FindNearestPoint(flight.m_guide);
    const bool arrived = Distance(arrival.m_point, end) <= kArrivalDistance;
    // Zeroed only after the heading was worked out, so a unit halting at the end can still finish
    // its turn.
    if (arrived && slowToEnd)
        velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    unit->PlaceOnPath(flight.m_guide, velocity, heading);
    if (arrived)
        FireOutputs(EMissionNodeOutcome_Success);
    return 1;
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<HelicopterPathMoveNode, HelicopterPathMoveNode::kPool>(); }};
