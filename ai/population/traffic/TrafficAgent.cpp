/*
 * Keeps one traffic vehicle in either of two forms behind the same queries: a snapshot whose poses
 * are blended over time, or an attached vehicle body. Initialise fills the snapshot and may attach
 * a body. AttachVehicle puts the agent's contact owner on the physics body, and Detach copies the
 * body's pose and velocity back into the snapshot and picks a next pose along a route. Queries
 * branch on m_vehicle, which decides the form that answers. The body's former owner has to be
 * restored while m_vehicle is still set, because the body is reached through it.
 */
#include "ai/population/traffic/TrafficAgent.h"

#include "ai/population/roads/RoadRoute.h"
#include "core/app/timing/GameClock.h"
#include "core/maths/FastTrig.h"
#include "core/maths/Matrix33.h"
#include "core/maths/Quaternion.h"
#include "core/maths/VehicleClassFunctions.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleSetupRecord.h"
#include "vehicles/bodies/VehicleBodyInterfaces.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
/// The kind by which target references name a traffic agent.
constexpr int32_t kTrafficAgentTargetKind = 2;
/// The owner kinds of a vehicle's body: its own (1) and while a traffic agent listens to it (3).
constexpr intptr_t kPlainOwnerKind = 1;
constexpr intptr_t kTrafficOwnerKind = 3;

Matrix44 PoseOf(const Vector4& side, const Vector4& up, const Vector4& forward, const Vector4& position)
{
    Matrix44 pose = Matrix44::Identity();
    pose.m_rows[0] = side;
    pose.m_rows[1] = up;
    pose.m_rows[2] = forward;
    pose.m_rows[3] = position;
    // The callers' vectors may carry anything in w, so the column is forced to 0, 0, 0, 1 to keep
    // the matrix a plain rotation and translation.
    pose.m_rows[0].w = pose.m_rows[1].w = pose.m_rows[2].w = 0.0f;
    pose.m_rows[3].w = 1.0f;
    return pose;
}
} // namespace

float EntitySnapshot::GetHeading() const
{
    // The heading is measured from +z towards +x: a forward of (0, 0, 1) gives 0 and (1, 0, 0)
    // gives about pi/2. Detach and GetFrontPoint rebuild the direction as (sin, 0, cos) to match.
    return ApproxAtan2(m_current.m_rows[2].x, m_current.m_rows[2].z);
}

float EntitySnapshot::GetRadius() const
{
    // Without a definition the radius is half the default length, 0.5 * 5.5 = 2.75.
    return m_definition != nullptr ? m_definition->GetBoundingRadius() : 0.5f * kDefaultLength;
}

void EntitySnapshot::SetBoxFrom(const VehicleDefinition* definition)
{
    // A definition without a collision shape is treated like no definition, so its box size is not
    // read and the default box is used.
    if (definition != nullptr && definition->GetCollisionShape() != nullptr)
    {
        const Vector4& box = definition->GetBoxSize();
        m_width = box.x;
        m_height = box.y;
        m_length = box.z;
        return;
    }
    m_width = kDefaultWidth;
    m_height = kDefaultHeight;
    m_length = kDefaultLength;
}

Matrix44 EntitySnapshot::BlendPoses(float factor) const
{
    // The forward axis keeps its direction, the up axis is squared to it.
    constexpr int kForwardRow = 2;
    constexpr int kUpRow = 1;
    // At or past the end the next pose is returned exactly, with no blending error. A negative
    // factor, from a tick before the stamp, is raised to 0 below.
    if (factor >= 1.0f)
        return m_next;
    return Matrix44::Blend(m_previous, m_next, std::max(factor, 0.0f), kForwardRow, kUpRow);
}

TrafficAgent::TrafficAgent(uint32_t seed, uint32_t colour) : m_colour(colour), m_random(RandomGenerator::kDefaultSeed)
{
    // The same seed repeats the same sequence of CoinFlip results.
    m_random.Seed(seed);
    m_snapshot.m_colour = colour;
}

void TrafficContactOwner::OnContact(PhysicsBody* self, PhysicsBody* other, ContactReport& report,
                                    const Vector4& impulse)
{
    // Both pointers are null once RestoreOwner has reset this object, so each is tested before the
    // contact is passed on.
    if (m_agent != nullptr)
        m_agent->OnContact(impulse);
    if (m_previous != nullptr)
    {
        if (ContactListener* listener = m_previous->GetContactListener())
            listener->OnContact(self, other, report, impulse);
    }
}

void TrafficAgent::RestoreOwner()
{
    // Works through m_vehicle, so it has to run before that pointer is replaced or cleared.
    // Without a vehicle or body, only the contact owner is reset.
    if (PhysicsBody* body = GetPhysicsBody())
    {
        // The owner is put back only if the body still points at this agent's contact owner; an
        // owner set by someone else since then is left alone.
        if (body->GetOwner() == &m_contactOwner)
        {
            body->SetOwner(m_contactOwner.m_previous);
            body->SetOwnerKind(kPlainOwnerKind);
        }
    }
    m_contactOwner = TrafficContactOwner{};
}

TrafficAgent::~TrafficAgent()
{
    // The contact owner is a member of this agent, so a body that outlives the agent would
    // otherwise keep a pointer into freed memory.
    RestoreOwner();
    // Nothing may go on aiming at an agent that is gone.
    ClearTargetReferencesTo(static_cast<const TargetableObject*>(this), kTrafficAgentTargetKind);
    // A vehicle the agent does not own stays alive and only loses its link to the agent.
    if (m_vehicle != nullptr && m_ownsVehicle != 0)
    {
        if (VehicleSystem* vehicles = VehicleSystem::Get())
            vehicles->Release(m_vehicle);
    }
    m_vehicle = nullptr;
}

CharacterInterface* TrafficAgent::GetTargetCharacter() const
{
    return m_vehicle != nullptr ? m_vehicle->GetOccupantAtWheel() : nullptr;
}

// Resets the per-life flags before attaching, then makes all three snapshot poses equal. With
// equal poses the blend gives the same pose at any factor, so a stamp of 0 causes no movement.
void TrafficAgent::Initialise(VehicleBody* vehicle, const VehicleDefinition* definition, const Vector4& position,
                              const Vector4& side, const Vector4& up, const Vector4& forward, const Vector4& velocity,
                              uint32_t colour, bool taken, bool occupantDisabled, bool ownsVehicle)
{
    m_taken = taken ? 1 : 0;
    m_wasTaken = m_taken;
    m_occupantDisabled = occupantDisabled ? 1 : 0;
    m_ownsVehicle = ownsVehicle ? 1 : 0;
    m_colour = colour;
    m_hit = 0;
    m_impact = 0.0f;
    m_mark = 0;
    m_swerve = 0;
    m_swerveSide = 0;
    m_routeRequested = 0;
    m_offRoute = 0;
    // Goes through SetInterval so that m_rate is set along with m_interval.
    SetInterval(kStartInterval);
    m_yieldOncoming = 0;
    m_yieldBehind = 0;
    m_nearestZone = kNoZone;
    m_disturbed = 0;
    if (vehicle != nullptr)
        AttachVehicle(vehicle);

    m_snapshot.m_definition = definition;
    m_snapshot.m_colour = colour;
    m_snapshot.SetBoxFrom(definition);
    m_snapshot.m_initialPosition = position;
    m_snapshot.m_initialSide = side;
    m_snapshot.m_initialUp = up;
    m_snapshot.m_previous = PoseOf(side, up, forward, position);
    m_snapshot.m_next = m_snapshot.m_previous;
    m_snapshot.m_current = m_snapshot.m_previous;
    m_snapshot.m_velocity = velocity;
    m_snapshot.m_velocity.w = 0.0f;
    m_snapshot.m_stamp = 0;
    std::fill(std::begin(m_snapshot.m_routeParameters), std::end(m_snapshot.m_routeParameters), 0.0f);
    m_snapshot.m_headlamps = 0;
    m_snapshot.m_brakeLamps = 0;
    m_snapshot.m_indicator1 = 0;
    m_snapshot.m_indicator2 = 0;
}

void TrafficAgent::AttachVehicle(VehicleBody* vehicle)
{
    // Has to come first, while m_vehicle is still the old vehicle. If the same vehicle were
    // attached twice without it, the contact owner would be saved as its own predecessor and
    // OnContact would call itself without end.
    RestoreOwner();
    m_vehicle = vehicle;
    m_hit = 0;
    PhysicsBody* const body = GetPhysicsBody();
    // A vehicle without a physics body is still attached and answers queries, but no contacts are
    // heard from it.
    if (body == nullptr)
        return;
    m_contactOwner.m_agent = this;
    m_contactOwner.m_vehicle = vehicle;
    // The former owner is read before it is replaced, since OnContact forwards to it and
    // RestoreOwner puts it back.
    m_contactOwner.m_previous = body->GetOwner();
    body->SetOwner(&m_contactOwner);
    body->SetOwnerKind(kTrafficOwnerKind);
}

void TrafficAgent::Detach(const RoadRoute* route, float lateralOffset)
{
    if (m_vehicle == nullptr)
        return;
    const GameClock* const clock = GameClock::Get();
    // The blend towards the next pose starts counting from this tick.
    m_snapshot.m_stamp = clock != nullptr ? clock->m_worldTickCount : 0;
    Matrix44 matrix;
    m_vehicle->GetMatrix(matrix);
    // All three poses start at the vehicle's own. If the route is null or has almost no length
    // they stay equal and the snapshot stands still.
    m_snapshot.m_previous = matrix;
    m_snapshot.m_current = matrix;
    m_snapshot.m_next = matrix;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    m_vehicle->GetVelocity(velocity);
    const float speed = velocity.Length3();
    if (route != nullptr && route->GetLength() > 0.00001f)
    {
        float distanceSquared = 0.0f;
        Vector4 point;
        const float t = route->FindNearestParameter(matrix.m_rows[3], distanceSquared, point);
        m_snapshot.m_routeParameters[2] = t;
        // Moves the route parameter on by the distance expected over one interval. With speed 12,
        // interval 30 and a route 100 long, 12 * 30 * 0.01 / 120 = 0.03, which is 3 units further;
        // the result stops at 1, the route's end.
        const float ahead = std::min(1.0f, t + speed * m_interval * route->GetInverseLength() / 120.0f);
        const RoadFrame frame = route->GetFrameAt(ahead);
        // The definition's rest height lifts the pose off the road surface along the road's up
        // axis; without a definition the lift is 0.
        const float rest = GetDefinition() != nullptr ? GetDefinition()->GetRestHeight(false) : 0.0f;
        Vector4 position =
            route->GetPositionAt(ahead).Add3(frame.m_side.Scale3(lateralOffset)).Add3(frame.m_up.Scale3(rest));
        position.w = 1.0f;
        // The direction is pulled towards the vehicle's own by half the angle between them.
        const float own = ApproxAtan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
        const float along = ApproxAtan2(frame.m_forward.x, frame.m_forward.z);
        // Both headings lie within half a turn of zero, so one correction is enough to take the
        // short way round. Own 3.0 and along -3.0 differ by 6.0, which becomes about -0.28.
        float difference = own - along;
        if (difference > kPi)
            difference -= kTwoPi;
        else if (difference < -kPi)
            difference += kTwoPi;
        // A difference of 0.2 gives a turn of 0.5 * (0.2 + 0.05) = 0.125. Zero is handled apart
        // because copysign would still add 0.05 and turn a vehicle that is already aligned.
        const float turn = difference == 0.0f ? 0.0f : 0.5f * (difference + std::copysign(0.05f, difference));
        const float heading = along + turn;
        const Vector4 forward{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
        // This is the forward axis turned a quarter circle about the vertical, so the three axes
        // stay square. The next pose stands level whatever the slope of the road.
        const Vector4 side{std::cos(heading), 0.0f, -std::sin(heading), 0.0f};
        m_snapshot.m_next = PoseOf(side, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, forward, position);
    }
    m_snapshot.m_velocity = velocity;
    m_snapshot.m_velocity.w = 0.0f;
    // Runs before the release, while the body can still be reached through m_vehicle.
    RestoreOwner();
    if (m_ownsVehicle != 0)
    {
        if (VehicleSystem* vehicles = VehicleSystem::Get())
            vehicles->Release(m_vehicle);
    }
    m_vehicle = nullptr;
}

VehicleBody* TrafficAgent::SpawnTrafficVehicle(bool bare, const VehicleDefinition& definition, const Vector4& position,
                                               const Vector4& side, const Vector4& up, const Vector4& forward,
                                               const Vector4& velocity, uint32_t colour)
{
    VehicleSystem* const vehicles = VehicleSystem::Get();
    if (vehicles == nullptr)
        return nullptr;
    uint32_t model = definition.GetModelId();
    VehicleBody* const vehicle =
        vehicles->SpawnVehicle(model, position, ApproxAtan2(forward.x, forward.z), false, false, false);
    // A bare vehicle is returned as spawned, with only position and heading; the full orientation,
    // velocity and paint below are skipped.
    if (vehicle == nullptr || bare)
        return vehicle;
    Matrix33 rows;
    rows.m_rows[0] = side;
    rows.m_rows[1] = up;
    rows.m_rows[2] = forward;
    VehicleSetupRecord setup;
    setup.SetOrientation(Quaternion::FromMatrix33(rows));
    setup.SetPosition(position);
    Vector4 linear = velocity;
    linear.w = 0.0f;
    setup.SetLinearVelocity(linear);
    vehicle->AsMotionSetup().ApplySetup(setup);
    // Only the low three bits choose the paint: a colour of 13 gives 13 & 7 = 5.
    vehicle->SetPaint(int32_t(colour & 7u));
    return vehicle;
}

void TrafficAgent::GetPosition(float& x, float& z) const
{
    const Vector4 position = GetPosition();
    x = position.x;
    z = position.z;
}

void TrafficAgent::OnContact(const Vector4& impulse)
{
    m_hit = 1;
    // Keeps the largest squared impulse, so compare it with squared thresholds: (3, 0, 4) gives
    // 25. AttachVehicle clears m_hit but not this value; Initialise clears both.
    m_impact = std::max(m_impact, impulse.Dot3(impulse));
}

const PositionedObject& TrafficAgent::GetPositioned() const
{
    // The returned reference is good only until the agent changes form, so it should not be kept
    // across AttachVehicle or Detach.
    if (m_vehicle != nullptr)
        return *m_vehicle;
    return m_snapshot;
}

PositionedObject& TrafficAgent::GetPositioned()
{
    if (m_vehicle != nullptr)
        return *m_vehicle;
    return m_snapshot;
}

float TrafficAgent::GetRadius() const
{
    const float radius = GetPositioned().GetRadius();
    // A radius of zero or less falls back to the object's auxiliary value.
    return radius > 0.0f ? radius : GetPositioned().GetAuxValue();
}

Vector4 TrafficAgent::GetVelocity() const
{
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    GetPositioned().GetVelocity(velocity);
    return velocity;
}

Matrix44 TrafficAgent::GetMatrix() const
{
    Matrix44 matrix;
    GetPositioned().GetMatrix(matrix);
    return matrix;
}

Vector4 TrafficAgent::GetFrontPoint() const
{
    const float heading = GetHeading();
    // The point lies 35 percent of the length ahead of the position, 1.925 for the default length
    // of 5.5. It is built from the heading alone, so pitch does not change its height.
    const float reach = 0.35f * GetLength();
    Vector4 point = GetPosition().Add3(Vector4{std::sin(heading) * reach, 0.0f, std::cos(heading) * reach, 0.0f});
    point.w = 1.0f;
    return point;
}

const VehicleDefinition* TrafficAgent::GetDefinition() const
{
    return m_vehicle != nullptr ? m_vehicle->GetDefinition() : m_snapshot.m_definition;
}

bool TrafficAgent::IsMotorbike() const
{
    const VehicleDefinition* const definition = GetDefinition();
    return definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass());
}

bool TrafficAgent::HasCharacterAtWheel() const
{
    if (m_vehicle != nullptr)
        return m_vehicle->GetOccupantAtWheel() != nullptr;
    return m_snapshot.m_characterAtWheel != 0;
}

void TrafficAgent::SetLamp(int32_t id, bool on, bool force)
{
    if (m_vehicle != nullptr)
    {
        m_vehicle->SetLightsById(id, on, force);
        return;
    }
    const uint8_t value = on ? 1 : 0;
    // While virtual, one id stands for its whole lamp group, force has no effect and any other id
    // is ignored.
    switch (id)
    {
    case kHeadlampId:
        m_snapshot.m_headlamps = value;
        break;
    case kBrakeLampId:
        m_snapshot.m_brakeLamps = value;
        break;
    case kIndicator1Id:
        m_snapshot.m_indicator1 = value;
        break;
    case kIndicator2Id:
        m_snapshot.m_indicator2 = value;
        break;
    default:
        break;
    }
}

int32_t TrafficAgent::GetModeA() const
{
    return m_vehicle != nullptr ? m_vehicle->GetAiMode() : kVirtualMode;
}

void TrafficAgent::SetModeA(int32_t mode)
{
    // A mode set while the agent is virtual is dropped, not stored; GetModeA goes on returning
    // kVirtualMode.
    if (m_vehicle != nullptr)
        m_vehicle->SetAiMode(mode);
}

void TrafficAgent::SetControlsSuppressed(bool suppressed)
{
    if (m_vehicle != nullptr)
        m_vehicle->SetControlsSuppressed(suppressed);
}

void TrafficAgent::ApplyControls(const VehicleControlRecord& record)
{
    if (m_vehicle != nullptr)
        m_vehicle->ApplyControls(record);
}

PhysicsBody* TrafficAgent::GetPhysicsBody() const
{
    // The dynamics' body: the one the vehicle's contacts are reported on.
    const VehicleDynamics* const dynamics = m_vehicle != nullptr ? m_vehicle->GetDynamics() : nullptr;
    return dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
}

Matrix44 TrafficAgent::GetBlendedPose(int32_t tick, float fraction) const
{
    // With a rate of 1/30, 15 ticks after the stamp give 0.5, halfway between the poses. After a
    // full interval the factor holds at 1, so the agent waits at the next pose until it is given a
    // new one.
    const float factor = std::min(1.0f, m_rate * (float(tick - m_snapshot.m_stamp) + fraction));
    return m_snapshot.BlendPoses(factor);
}

void TrafficAgent::RefreshCurrentPose()
{
    const GameClock* const clock = GameClock::Get();
    // Without a clock the elapsed time is 0, which gives the previous pose.
    m_snapshot.m_current = clock != nullptr ? GetBlendedPose(clock->m_worldTickCount, clock->m_interpolationFraction)
                                            : GetBlendedPose(m_snapshot.m_stamp, 0.0f);
}

void TrafficAgent::SetTaken(bool taken)
{
    m_taken = taken ? 1 : 0;
    // This flag stays set when m_taken is cleared; only Initialise sets it afresh.
    if (taken)
        m_wasTaken = 1;
}

void TrafficAgent::Swerve(uint8_t side)
{
    m_swerve = 1;
    m_swerveSide = side;
}

bool TrafficAgent::CoinFlip()
{
    // Tests the top bit of the random number, which is the sign once it is read as signed. Each
    // call moves the agent's generator on by one.
    return static_cast<int32_t>(m_random.Next()) < 0;
}

void TrafficAgent::SetInterval(float steps)
{
    m_interval = steps;
    // The rate is kept as the reciprocal of the interval, so 30 steps give about 0.033 per tick.
    // An interval of zero or less gives 1, which completes the blend after one tick and avoids a
    // division by zero.
    m_rate = steps > 0.0f ? 1.0f / steps : 1.0f;
}

void TrafficAgent::SetYieldFlags(bool oncoming, bool behind)
{
    m_yieldOncoming = oncoming ? 1 : 0;
    m_yieldBehind = behind ? 1 : 0;
}
