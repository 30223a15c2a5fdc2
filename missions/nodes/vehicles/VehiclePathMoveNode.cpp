/*
 * Runs a path drive for a character's vehicle, one control step per poll. OnTrigger prepares the
 * run with a new PathDriver and, if the flags ask, wakes or launches the vehicle. Poll then
 * measures the vehicle against the path in ReadState, lets the driver turn that into controls, and
 * applies them through RecordOf. The driver carries state from step to step, so it has to be fed
 * once per poll and replaced for a new run.
 */
#include "missions/nodes/vehicles/VehiclePathMoveNode.h"

#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/PathInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/EntityInstance.h"

#include <cmath>
#include <numbers>

namespace
{
/// Below this speed the brake holds the vehicle with the handbrake instead of the reverse drive.
constexpr float kHoldSpeed = 1.0f;
} // namespace

VehicleControlRecord VehiclePathMoveNode::RecordOf(const PathDrivingControls& controls, float speed)
{
    VehicleControlRecord record;
    record.m_steer = controls.m_steering;
    record.m_drive = controls.m_throttle;
    // Braking is full reverse drive while the vehicle still rolls forward; slower, the handbrake
    // holds it, so that a stop at the end never turns into reversing.
    if (controls.m_brake)
    {
        // The brake overrides the throttle but leaves the steering: at 5 m/s the record gets drive
        // -1 and no handbrake, at 0.5 m/s drive 0 and the handbrake.
        record.m_drive = speed >= kHoldSpeed ? -1.0f : 0.0f;
        record.m_handbrake = speed >= kHoldSpeed ? 0 : 1;
    }
    return record;
}

PathDrivingState VehiclePathMoveNode::ReadState(const PathInstance& path, const Vector4& position, float heading,
                                                float speed)
{
    PathDrivingState state;
    state.m_pathLength = path.GetTotalLength();
    state.m_speed = speed;
    // A path without length keeps the parameter and heading error at 0; the driver ends the drive
    // on such a state.
    if (state.m_pathLength > 0.0f)
    {
        state.m_u = path.FindNearestPoint(position).m_parameter;
        // The inverse length turns metres into path parameter: on a 200 m path, 10 m ahead adds
        // 0.05. Near the end the sum passes 1 and is handed on unclamped.
        const Vector4 ahead = path.GetPositionAt(state.m_u + PathDriver::kLookAhead * path.GetInverseLength());
        // With x as the first argument the angle is 0 along +z and pi/2 along +x, so the vehicle's
        // heading must use the same convention. Height is ignored.
        const float toAhead = std::atan2(ahead.x - position.x, ahead.z - position.z);
        // Without the wrap, a target at -3.0 and a heading of 3.0 would give -6.0, nearly a full
        // turn; wrapped it is 0.283, the short way round.
        state.m_headingError = WrapAngle(toAhead - heading);
    }
    return state;
}

void VehiclePathMoveNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_character = nullptr;
    if (!reader.BindActor("Character", m_character))
        m_character = nullptr;
    EntityInstance* path = nullptr;
    // The type id is checked before the static cast; an actor of another type counts as no path.
    m_path = reader.BindActor("Path", path) && path != nullptr && path->GetTypeId() == EEntityTypeId_Path
                 ? static_cast<PathInstance*>(path)
                 : nullptr;
    if (!reader.BindScalar("Speed", m_speed))
        m_speed = 0.0f;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
    m_driving = false;
}

// Looked up at each call instead of being stored, so the drive follows whatever vehicle the
// character has now. The type check guards the cast.
VehicleBody* VehiclePathMoveNode::Vehicle() const
{
    if (m_character == nullptr || m_character->GetTypeId() != EEntityTypeId_Character)
        return nullptr;
    return static_cast<CharacterInstance*>(m_character)->GetVehicle();
}

void VehiclePathMoveNode::OnTrigger()
{
    // A new driver also drops the braking latch that an earlier run may have left set.
    m_driver = PathDriver(m_speed, m_flags);
    m_last = PathDrivingControls{};
    VehicleBody* const vehicle = Vehicle();
    if (vehicle == nullptr)
        return;
    // Woken: the body and its dynamics, which would otherwise stay asleep under the first controls.
    if ((m_flags & kWakeFlag) != 0)
    {
        if (VehicleDynamics* const dynamics = vehicle->GetDynamics())
            dynamics->Wake();
        else if (PhysicsBody* const sleeping = vehicle->GetPhysicsBody())
            sleeping->Wake();
    }
    PhysicsBody* const body = vehicle->GetPhysicsBody();
    if (body == nullptr)
        return;
    if ((m_flags & kLaunchFlag) != 0)
    {
        const Vector4 forward = vehicle->GetForward();
        // Replaces the body's whole linear velocity, including sideways or vertical motion it had
        // before.
        body->SetLinearVelocity(Vector4{forward.x * m_speed, forward.y * m_speed, forward.z * m_speed, 0.0f});
    }
}

int32_t VehiclePathMoveNode::Poll()
{
    VehicleBody* const vehicle = Vehicle();
    // Without a vehicle or path the node fires nothing and stays active, looking again on the next
    // tick.
    if (vehicle == nullptr || m_path == nullptr)
    {
        m_driving = false;
        return 1;
    }
    m_driving = true;
    const PathDrivingState state =
        ReadState(*m_path, vehicle->GetPositionValue(), vehicle->GetHeading(), vehicle->GetSpeed());
    m_last = m_driver.Step(state);
    vehicle->ApplyControls(RecordOf(m_last, state.m_speed));
    if (m_last.m_finished)
    {
        // The last step's controls have been applied by now, and the node is stopped before its
        // wires run, so they find it no longer active.
        Stop();
        FireOutputs(EMissionNodeOutcome_Success);
    }
    return 1;
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<VehiclePathMoveNode, VehiclePathMoveNode::kPool>(); }};
