/*
 * Moves a mission character along a path, round a vehicle to one of its doors and in, or out of a
 * seat and away on foot. Each node takes hold of a set of character aspects in OnStart; its
 * updates then re-anchor to the character, choose a goal point and turn that into a turn rate and
 * a step. The outcome stays None while the work goes on, and the update that finishes writes
 * Success or Failure and clears proceed. The way round a vehicle is planned by free functions that
 * keep no state, so it is worked out afresh from the current positions.
 */
#include "missions/nodes/characters/CharacterMoveNodes.h"

#include "ai/population/onfoot/OnFootSteering.h"
#include "core/maths/VehicleClassFunctions.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/entities/ActorQueries.h"
#include "missions/entities/PathInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/characters/CharacterMotion.h"
#include "missions/nodes/characters/CharacterPoseNodes.h"
#include "missions/nodes/characters/CharacterQueries.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kHalfTurn = std::numbers::pi_v<float>;
// Compared with the y of the vehicle's up row. For a unit row that is the cosine of the tilt, so
// 0.3 allows a lean of about 72 degrees.
constexpr float kUprightLimit = 0.3f;
// The limits named Squared are compared with squared distances, which saves the root: 0.16 means
// 0.4, 0.25 means 0.5 and 16 means 4.
constexpr float kArrivedSquared = 0.16f;
// This is pi / 32, about 5.6 degrees: the heading error at which a character at the door may begin
// to get in.
constexpr float kFacedWithin = 0.09817477f;
constexpr float kCornerReach = 0.1f;
constexpr float kMovedTooFarSquared = 16.0f;
constexpr float kWalkArrivedSquared = 0.25f;
constexpr float kSmallest = 0.00001f;
/// How far out from a vehicle's side its doors are approached.
constexpr float kDoorClearance = 0.6f;

constexpr uint32_t kMoveAspects = CharacterControlNode::AspectBit(ECharacterAspect_MoveTarget) |
                                  CharacterControlNode::AspectBit(ECharacterAspect_MoveStep) |
                                  CharacterControlNode::AspectBit(ECharacterAspect_ScriptedMove);
constexpr uint32_t kTurnAspects = CharacterControlNode::AspectBit(ECharacterAspect_Heading) |
                                  CharacterControlNode::AspectBit(ECharacterAspect_TurnRate);

// Corners 0 (+x, +z), 1 (-x, -z), 2 (+x, -z), 3 (-x, +z), and the order a door sector tries them in.
constexpr float kCornerSignX[4] = {1.0f, -1.0f, 1.0f, -1.0f};
constexpr float kCornerSignZ[4] = {1.0f, -1.0f, -1.0f, 1.0f};
// The row is the sector from DoorSector. Its first corner is the nearest to the door, the second
// shares the door's side of the vehicle, and the last lies diagonally across from the first.
// PlanFootprintWalk relies on this order: only positions 0 and 1 lead on directly to the door.
constexpr int32_t kSectorOrder[8][4] = {
    {0, 3, 2, 1}, {0, 2, 3, 1}, {2, 0, 1, 3}, {2, 1, 0, 3}, {1, 2, 3, 0}, {1, 3, 2, 0}, {3, 1, 0, 2}, {3, 0, 1, 2},
};

float GroundDistanceSquared(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool Inside(const Vector4& p, float halfWidth, float halfLength)
{
    return std::fabs(p.x) < halfWidth && std::fabs(p.z) < halfLength;
}

// Numbers the eight wedges cut by the axes and the diagonals, from +z through +x, -z and -x back
// to +z. k is width over length, so x = z * k runs through a corner. With k 0.5 the point (1.6,
// 0.5) gives 1.6 > 0.25 and lands in sector 1, the +x side towards +z.
int32_t DoorSector(const Vector4& p, float k)
{
    if (p.x > 0.0f && p.z > 0.0f)
        return p.x > p.z * k ? 1 : 0;
    if (p.x > 0.0f)
        return p.x > -p.z * k ? 2 : 3;
    if (p.z <= 0.0f)
        return p.x > p.z * k ? 4 : 5;
    return p.x > -p.z * k ? 7 : 6;
}

// 0 is beyond the positive edge, 1 between the edges, 2 at or beyond the negative edge.
int32_t Band(float value, float half)
{
    if (value > half)
        return 0;
    return value > -half ? 1 : 2;
}

// A vehicle without a body or a definition counts as no bike, and so has to be upright to be
// entered.
bool IsVehicleBike(const VehicleInstance& vehicle)
{
    const VehicleBody* const body = vehicle.GetVehicle();
    const VehicleDefinition* const definition = body != nullptr ? body->GetDefinition() : nullptr;
    return definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass());
}

void* WorldObjectOf(const VehicleInstance& vehicle)
{
    MissionVehicle* const object = vehicle.GetWorldObject();
    // The type is lost in void*, and a base can sit at another address than the whole object, so
    // whoever casts this back must name MissionVehicleBase too.
    return object != nullptr ? static_cast<MissionVehicleBase*>(object) : nullptr;
}
} // namespace

float CharacterSpeedOfKind(const CharacterInstance& character, int32_t speedType)
{
    // The instance's movement types: 2 walk, 3 run, 4 sprint.
    if (speedType < 1 || speedType > 3)
        return 0.0f;
    return character.GetSpeedOfType(speedType + 1);
}

// Path move.

void CharacterPathMoveNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* path = nullptr;
    float start = 0.0f;
    float end = 0.0f;
    // The chain stops at the first property that cannot be read, and OnStart hands the result to
    // BeginStart.
    m_configured = ReadCharacter(reader) && reader.BindActor("Path", path) &&
                   reader.BindScalar("Start Path Parameter", start) && reader.BindScalar("End Path Parameter", end);
    if (!m_configured)
        return;
    m_path = path != nullptr && path->GetTypeId() == EEntityTypeId_Path ? static_cast<PathInstance*>(path) : nullptr;
    // The range is kept sorted and the direction apart from it. A start of 0.8 and an end of 0.2
    // give lower 0.2, higher 0.8 and reverse, so StartParameter answers 0.8. Flipping m_reverse is
    // then enough to swap both ends.
    m_lower = std::min(start, end);
    m_higher = std::max(start, end);
    m_reverse = start > end;
    int32_t value = 0;
    m_initialMoveTo = reader.BindEnum("Initially Move To", value) && value == 1;
    if (!reader.BindEnum("Repeat", m_repeat))
        m_repeat = 0;
    if (!reader.BindEnum("Speed Type", m_speedType))
        m_speedType = 0;
    // A plain speed is read only when no speed type applies; if it is missing then, the node is
    // left unconfigured.
    if (m_speedType < 1 || m_speedType > 3)
        m_configured = reader.BindScalar("Speed (mps)", m_speed);
    if (!reader.BindActor("Target Strafe And Draw Weapon", m_strafeTarget))
        m_strafeTarget = nullptr;
    uint32_t flags = 0;
    const bool mode = reader.BindFlags("Flags", flags) && (flags & kModeFlag) != 0;
    m_mode[0] = mode ? 0 : 4;
    m_mode[1] = mode ? 3 : 2;
    m_scripted = true;
    m_strafe = true;
}

void CharacterPathMoveNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome, m_configured && m_character != nullptr && m_path != nullptr))
        return;
    // OnUpdate changes m_moveToStart as it goes, so the property itself is kept in m_initialMoveTo
    // for the next start.
    m_moveToStart = m_initialMoveTo;
    Anchor();
    uint32_t aspects = kMoveAspects | kTurnAspects | AspectBit(ECharacterAspect_MovementMode);
    if (m_strafeTarget != nullptr)
        aspects |= AspectBit(ECharacterAspect_Strafe) | AspectBit(ECharacterAspect_AimTarget);
    Attach(aspects);
    outcome = EMissionNodeOutcome_None;
}

// The goal is one of three points: the path's start while m_moveToStart is set, the nearest path
// point when the character is more than kOnPath away, or else a point a little ahead on the path.
// Only the last takes its heading from the path; the others face the goal.
int32_t CharacterPathMoveNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsMissionCharacterWorldHalted() || m_character == nullptr || m_path == nullptr)
        return 1;
    Anchor();
    if (m_strafeTarget != nullptr)
    {
        GetCharacterAimPoint(*m_strafeTarget, m_aimPoint, m_aimVelocity);
        // Brings the velocity from per second to per tick.
        m_aimVelocity = m_aimVelocity.Scale3(1.0f / kTicksPerSecond);
    }
    if (Health() < kAliveHealth)
    {
        outcome = EMissionNodeOutcome_Failure;
        proceed = 0;
        return 1;
    }
    // Knocked down, it is held where it lies until it is up again.
    if (m_character->IsInFirstStoppingState())
        return 1;
    const float speed =
        m_speedType >= 1 && m_speedType <= 3 ? CharacterSpeedOfKind(*m_character, m_speedType) : m_speed;
    const Vector4 at = m_anchorPoint;
    Vector4 goal;
    bool onPath = false;
    if (m_moveToStart)
    {
        goal = m_path->GetPositionAt(StartParameter());
        // Height counts here, unlike in the door walk. Reaching the start clears the flag before
        // the next test, so the same update already goes on along the path.
        if (GroundDistanceSquared(goal, at) + (goal.y - at.y) * (goal.y - at.y) <= kOnPath * kOnPath)
            m_moveToStart = false;
    }
    float goalParameter = 0.0f;
    if (!m_moveToStart)
    {
        const PathNearest nearest = m_path->FindNearestPoint(at);
        if (nearest.m_distanceSquared > kOnPath * kOnPath)
            goal = nearest.m_point;
        else
        {
            onPath = true;
            // The inverse length turns a distance into a path parameter: speed 3 and an inverse
            // length of 0.01 give 4 * 3 * 0.008333334 * 0.01 = 0.001. The end counts as passed
            // when this look-ahead point crosses it, slightly before the character gets there.
            const float lookAhead = 4.0f * speed * 0.008333334f * m_path->GetInverseLength();
            goalParameter = nearest.m_parameter + (m_reverse ? -lookAhead : lookAhead);
            const bool passed = m_reverse ? goalParameter < EndParameter() : goalParameter > EndParameter();
            if (passed)
            {
                if (m_repeat == 1)
                {
                    // The flip swaps the start and end parameters. The goal is then taken again
                    // from the nearest point, because the old one lies beyond the end just passed.
                    m_reverse = !m_reverse;
                    goalParameter = nearest.m_parameter + (m_reverse ? -lookAhead : lookAhead);
                }
                else if (m_repeat == 2)
                {
                    // The way back is a straight line to the start, not the path in reverse.
                    // Clearing onPath keeps this goal from being overwritten below and makes the
                    // heading come from the offset.
                    m_moveToStart = true;
                    onPath = false;
                    goal = m_path->GetPositionAt(StartParameter());
                }
                else
                {
                    outcome = EMissionNodeOutcome_Success;
                    proceed = 0;
                    return 1;
                }
            }
            if (onPath)
                goal = m_path->GetPositionAt(goalParameter);
        }
    }
    const Vector4 offset{goal.x - at.x, goal.y - at.y, goal.z - at.z, 0.0f};
    float wanted = m_anchorHeading;
    if (onPath)
    {
        const RoadFrame frame = m_path->GetFrameAt(goalParameter);
        wanted = HeadingOf(frame.m_forward) + (m_reverse ? kHalfTurn : 0.0f);
    }
    else if (offset.x != 0.0f || offset.z != 0.0f)
        wanted = HeadingOf(offset);
    m_turnRate = TurnRateTowards(wanted, m_anchorHeading);
    // With a strafe target the character may face away from its direction of travel, so a large
    // heading error must not stop its steps.
    const bool hold = std::fabs(FoldAngle(wanted - m_anchorHeading)) >= kStepHoldError && m_strafeTarget == nullptr;
    m_step = hold ? Vector4{0.0f, 0.0f, 0.0f, 0.0f} : StepTowards(offset, speed);
    return 1;
}

// The door approach.

DoorApproach GetDoorApproach(const VehicleInstance& vehicle, int32_t door, int32_t tick)
{
    const Matrix44 frame = vehicle.GetMatrixAt(tick);
    Vector4 local;
    if (const VehicleBody* const body = vehicle.GetVehicle())
        local = SeatApproachPoint(door, body, &frame, 1);
    else
    {
        // Without a vehicle: level with the seat, far enough out from its side (the even seats'
        // on +x, as the vehicles have them) to stand there.
        local = vehicle.GetSeatPoint(door);
        // A width of 2 gives 1.0 + 0.6 = 1.6, negated for odd doors.
        local.x = (door % 2 == 0 ? 1.0f : -1.0f) * (vehicle.GetWidth() * 0.5f + kDoorClearance);
    }
    local.w = 1.0f;
    DoorApproach approach;
    approach.m_point = frame.TransformPoint(local);
    // Facing across the vehicle from the door's side.
    const float side = local.x < 0.0f ? 1.0f : -1.0f;
    approach.m_heading = HeadingOf(frame.m_rows[0].Scale3(side));
    return approach;
}

// Works in the vehicle's frame, with the vehicle centred on the origin, and returns the goal for
// one update: the approach point itself or a corner of an enlarged rectangle. The character gets
// all the way round because each call plans again from where it now stands.
FootprintWalk PlanFootprintWalk(const Vector4& character, const Vector4& approach, float width, float length,
                                bool lyingBike)
{
    FootprintWalk walk;
    walk.m_lyingBike = lyingBike;
    const float dx = std::max(std::fabs(approach.x) - width * 0.5f, 0.0f);
    const float dz = std::max(std::fabs(approach.z) - length * 0.5f, 0.0f);
    const float d = std::sqrt(dx * dx + dz * dz);
    const float ratio = width > kSmallest ? length / width : 1.0f;
    // The rectangle grows by 0.9 of the approach point's distance d from the vehicle, and by more
    // along the length if that is the longer side. For width 2, length 4 and an approach at (1.6,
    // 0.5), d is 0.6 and the ratio 2, which gives 1 + 0.54 = 1.54 and 2 + 1.08 = 3.08. The
    // approach point at 1.6 then stays just outside.
    walk.m_halfWidth = width * 0.5f + 0.9f * d * std::min(1.0f, ratio);
    walk.m_halfLength = length * 0.5f + 0.9f * d * std::max(1.0f, ratio);
    const float k = length > kSmallest ? width / length : 0.0f;
    walk.m_goal = approach;
    const bool touches = Inside(character, walk.m_halfWidth, walk.m_halfLength) ||
                         Inside(approach, walk.m_halfWidth, walk.m_halfLength) ||
                         SegmentCrossesRectangle(character, approach, walk.m_halfWidth, walk.m_halfLength);
    // The two signs tell which of the four sides between the diagonals a point is on. With k 0.5,
    // (1.6, 0.5) gives 1.35 and 1.85, the +x side; a character at (-3, 0) gives -3 twice, the -x
    // side, and may have to go round.
    const bool sameSide = ((character.x - character.z * k) > 0.0f) == ((approach.x - approach.z * k) > 0.0f) &&
                          ((character.x + character.z * k) > 0.0f) == ((approach.x + approach.z * k) > 0.0f);
    if (!touches || lyingBike || sameSide)
        return walk;
    const int32_t sector = DoorSector(approach, k);
    const int32_t column = Band(character.x, walk.m_halfWidth);
    const int32_t row = Band(character.z, walk.m_halfLength);
    // Holds a position in the sector's row, not a corner number; the test for a reached corner
    // below needs the position.
    int32_t chosen = -1;
    for (int32_t i = 0; i < 4 && chosen < 0; ++i)
        if (IsApproachCornerUsable(column, row, kSectorOrder[sector][i]))
            chosen = i;
    // With no usable corner the goal remains the approach point and m_corner remains -1.
    if (chosen < 0)
        return walk;
    const int32_t corner = kSectorOrder[sector][chosen];
    walk.m_corner = corner;
    walk.m_goal =
        Vector4{kCornerSignX[corner] * walk.m_halfWidth, 0.0f, kCornerSignZ[corner] * walk.m_halfLength, 1.0f};
    // A corner already reached would hold the character there, so the goal moves on: to the door
    // from positions 0 and 1, otherwise to the sector's first corner. In sector 1, standing at
    // corner 3 leads on to corner 0. m_corner still names the corner just reached.
    if (GroundDistanceSquared(walk.m_goal, character) <= kCornerReach * kCornerReach)
    {
        if (chosen <= 1)
            walk.m_goal = approach;
        else
        {
            const int32_t first = kSectorOrder[sector][0];
            walk.m_goal =
                Vector4{kCornerSignX[first] * walk.m_halfWidth, 0.0f, kCornerSignZ[first] * walk.m_halfLength, 1.0f};
        }
    }
    return walk;
}

// Get into a vehicle.

void CharacterGetIntoVehicleNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_configured = ReadCharacter(reader);
    if (!m_configured)
        return;
    if (!reader.BindEnum("Door", m_door))
        m_door = 0;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
    const bool mode = (m_flags & kModeFlag) != 0;
    m_mode[0] = mode ? 0 : 4;
    m_mode[1] = mode ? 3 : 2;
    // With kFailFlag set the vehicle is not read at all. A missing actor or one of another type
    // leaves the target null, and OnStart fails in each of these cases.
    if ((m_flags & kFailFlag) == 0)
    {
        EntityInstance* vehicle = nullptr;
        if (reader.BindActor("Vehicle", vehicle) && vehicle != nullptr && vehicle->GetTypeId() == EEntityTypeId_Vehicle)
            m_target = static_cast<VehicleInstance*>(vehicle);
    }
    if (!reader.BindEnum("Speed Type", m_speedType))
        m_speedType = 0;
    m_scripted = true;
}

void CharacterGetIntoVehicleNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome, m_configured))
        return;
    // Without a vehicle there is no door to walk to.
    if ((m_flags & kFailFlag) != 0 || m_target == nullptr || m_character == nullptr)
    {
        outcome = EMissionNodeOutcome_Failure;
        proceed = 0;
        return;
    }
    Anchor();
    // The updates measure from here whether the vehicle has been moved during the approach.
    m_startPosition = m_target->GetPositionAt(m_anchorTick);
    m_entering = false;
    m_entryCount = 0;
    // Stays null until the character stands at the door and faces it.
    m_vehicle = nullptr;
    m_seat = m_door;
    Attach(kMoveAspects | kTurnAspects | AspectBit(ECharacterAspect_TargetVehicle) | AspectBit(ECharacterAspect_Seat) |
           AspectBit(ECharacterAspect_MovementMode));
    outcome = EMissionNodeOutcome_None;
}

// Runs in three phases: walk round the vehicle, turn on the spot at the door, then wait with
// m_entering set. Success comes from the check near the top of a later update, which must stay
// ahead of the failure tests, or a character already seated could fail because its vehicle has
// moved.
int32_t CharacterGetIntoVehicleNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsMissionCharacterWorldHalted())
        return 1;
    const int32_t state = CharacterStateCode(*m_character);
    if (m_character->IsInOrAtVehicle() && state != 1 && state != 3)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return 1;
    }
    Anchor();
    const int32_t tick = m_anchorTick;
    const Matrix44 frame = m_target->GetMatrixAt(tick);
    const bool bike = IsVehicleBike(*m_target);
    const bool upright = frame.m_rows[1].y > kUprightLimit;
    // More than 4 units from the starting place, height included, is a failure even during entry.
    // Lying on its side rules a vehicle out only before entry, and a bike not at all.
    if (GroundDistanceSquared(frame.m_rows[3], m_startPosition) +
                (frame.m_rows[3].y - m_startPosition.y) * (frame.m_rows[3].y - m_startPosition.y) >
            kMovedTooFarSquared ||
        (!m_entering && !bike && !upright))
    {
        outcome = EMissionNodeOutcome_Failure;
        proceed = 0;
        return 1;
    }
    if (m_entering)
    {
        // Counts updates, not time: the 300th without success gives up. A halted world returns
        // earlier and uses up none of them.
        if (++m_entryCount >= kEntryUpdates)
        {
            m_vehicle = nullptr;
            outcome = EMissionNodeOutcome_Failure;
            proceed = 0;
        }
        return 1;
    }
    const DoorApproach door = GetDoorApproach(*m_target, m_door, tick);
    const Vector4 at = m_anchorPoint;
    const float headingError = FoldAngle(door.m_heading - m_anchorHeading);
    if (GroundDistanceSquared(door.m_point, at) < kArrivedSquared)
    {
        if (std::fabs(headingError) <= kFacedWithin)
        {
            m_entering = true;
            // Gives the target vehicle aspect its object, which is null if the vehicle has no
            // world object.
            m_vehicle = WorldObjectOf(*m_target);
            m_seat = m_door;
            return 1;
        }
        m_turnRate = TurnRateTowards(door.m_heading, m_anchorHeading);
        return 1;
    }
    // In the vehicle's frame the footprint is a rectangle along the axes, whichever way the
    // vehicle points. The goal is brought back to the world at the character's own height.
    m_walk = PlanFootprintWalk(ToVehicleFrame(frame, at), ToVehicleFrame(frame, door.m_point), m_target->GetWidth(),
                               m_target->GetLength(), bike && !upright);
    const Vector4 goal = FromVehicleFrame(frame, m_walk.m_goal, at.y);
    const Vector4 offset{goal.x - at.x, 0.0f, goal.z - at.z, 0.0f};
    const float wanted = offset.x != 0.0f || offset.z != 0.0f ? HeadingOf(offset) : m_anchorHeading;
    m_turnRate = TurnRateTowards(wanted, m_anchorHeading);
    // Anything but walk or run becomes sprint, including the 0 of a missing property.
    const float speed = CharacterSpeedOfKind(*m_character, m_speedType == 1 || m_speedType == 2 ? m_speedType : 3);
    m_step = std::fabs(FoldAngle(wanted - m_anchorHeading)) > kStepHoldError ? Vector4{0.0f, 0.0f, 0.0f, 0.0f}
                                                                             : StepTowards(offset, speed);
    return 1;
}

// Get out of a vehicle.

void CharacterGetOutOfVehicleNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_configured = ReadCharacter(reader);
    if (!m_configured)
        return;
    EntityInstance* target = nullptr;
    // The point is optional: without one the node finishes as soon as the character is out.
    m_point = reader.BindActor("Target", target) && target != nullptr && target->GetTypeId() == EEntityTypeId_Point
                  ? target
                  : nullptr;
}

void CharacterGetOutOfVehicleNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome, m_configured) || FailWhenDead(proceed, outcome))
        return;
    Anchor();
    m_walking = false;
    m_vehicle = nullptr;
    m_seat = 0;
    // The move aspects are left out until the character is outside.
    Attach(kTurnAspects | AspectBit(ECharacterAspect_TargetVehicle) | AspectBit(ECharacterAspect_Seat));
    outcome = EMissionNodeOutcome_None;
}

int32_t CharacterGetOutOfVehicleNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    int32_t seat = -1;
    // This wait has no time limit.
    if (CharacterSeatVehicle(*m_character, seat) != nullptr)
        return 1;
    if (m_point == nullptr)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return 1;
    }
    // Happens on the first update outside; the flag keeps Attach from being repeated on later
    // ones.
    if (!m_walking)
    {
        m_walking = true;
        m_scripted = true;
        Attach(kMoveAspects);
    }
    if (IsMissionCharacterWorldHalted())
        return 1;
    Anchor();
    const Vector4 point = GetInstancePosition(m_point);
    const Vector4 offset{point.x - m_anchorPoint.x, 0.0f, point.z - m_anchorPoint.z, 0.0f};
    // Past this test the offset cannot be zero, so HeadingOf has a direction to work with.
    if (offset.x * offset.x + offset.z * offset.z <= kWalkArrivedSquared)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return 1;
    }
    const float wanted = HeadingOf(offset);
    m_turnRate = TurnRateTowards(wanted, m_anchorHeading);
    m_step = std::fabs(FoldAngle(wanted - m_anchorHeading)) > kStepHoldError
                 ? Vector4{0.0f, 0.0f, 0.0f, 0.0f}
                 : StepTowards(offset, CharacterSpeedOfKind(*m_character, 3));
    return 1;
}

// A static object, so the three node classes are registered at start-up without a call from
// elsewhere.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CharacterPathMoveNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CharacterGetIntoVehicleNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CharacterGetOutOfVehicleNode, EObjectPool_MissionNodesB>();
}};
