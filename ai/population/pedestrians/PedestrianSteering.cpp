// Where a pedestrian goes next: its place on the route, the look-ahead goal kept inside the
// walkway, the turn round people coming at it, and the push that keeps it apart from others.
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/pedestrians/PedestrianPlanner.h"
#include "ai/population/onfoot/FootCharacterRecord.h"
#include "core/maths/GroundPlaneGeometry.h"
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "ai/population/roads/RoadRecords.h"
#include "characters/Character.h"
#include "core/maths/FastTrig.h"
#include "core/maths/PositionedObject.h"
#include "vehicle_use/SeatDoors.h"
#include "world/GameWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kCorridor = Pedestrian::kMaxLateralOffset;
constexpr float kStepsPerSecond = 30.0f;
constexpr float kThinkStep = 0.0333f;
// Share of the heading error taken up per think. An error of 80 degrees gives a turn of 10 degrees
// while walking and, with the standing share on top, 2.5 degrees while standing.
constexpr float kTurnShare = 0.125f;
constexpr float kStandingTurnShare = 0.25f;
constexpr float kPedestrianClearance = 0.25f;
constexpr float kPlayerClearance = 0.41f;
constexpr float kObstacleReachSquared = 25.0f;
constexpr float kNoApproach = 0.00001f;
// Compared with a squared length, so it stands for a push of about 0.055.
constexpr float kPushSaid = 0.003f;

float LookAheadOf(int32_t group)
{
    return group == Pedestrian::kFirstGroup ? 0.0666f : (group == Pedestrian::kMiddleGroup ? 0.1332f : 0.2664f);
}

// A shape node has no section and so counts as flat, even when it connects pieces whose heights
// are used.
bool HasHeightMode(const PedestrianRouteNode& node)
{
    const RoadSection* const section = node.GetSection();
    return section != nullptr && section->HasFlag(ERoadSectionFlag_Pedestrians);
}

Vector4 Horizontal(const Vector4& v)
{
    return Vector4{v.x, 0.0f, v.z, 0.0f};
}

float HorizontalLength(const Vector4& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

/// Calls visit(position, velocity, clearance) for each other pedestrian with a character (unless
/// skipped), each character the on-foot AI walks (when asked) and the player on foot.
template <class Visit>
void ForEachObstacle(const Pedestrian& self, bool skipPedestrians, bool withOnFoot, Visit&& visit)
{
    PedestrianManagerService* const manager = PedestrianManagerService::Current();
    if (manager != nullptr && !skipPedestrians)
    {
        for (uint32_t n = 0; n < manager->GetCount(); ++n)
        {
            const Pedestrian* const other = manager->GetPedestrian(n);
            // The pedestrian itself is left out here by address and in the on-foot records by
            // character; otherwise it would dodge its own position.
            if (other == nullptr || other == &self || other->GetCharacter() == nullptr)
                continue;
            Vector4 velocity;
            other->GetCharacter()->GetVelocity(velocity);
            visit(other->GetTargetPosition(), velocity, kPedestrianClearance);
        }
    }
    if (withOnFoot)
    {
        // The officers and others the on-foot AI walks.
        const OnFootOfficerAi& onFoot = OnFootOfficerAi::Global();
        for (uint32_t n = 0; n < onFoot.GetRecordCount(); ++n)
        {
            const FootCharacterRecord* const record = onFoot.GetRecord(n);
            if (record == nullptr || record->m_character == nullptr || record->m_character == self.GetCharacter())
                continue;
            Vector4 velocity;
            record->m_character->GetVelocity(velocity);
            visit(record->m_character->GetPositionValue(), velocity, kPedestrianClearance);
        }
    }
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    // A player inside a vehicle is not an obstacle on foot.
    if (player != nullptr && player->GetCurrentVehicle() == nullptr)
    {
        Vector4 velocity;
        player->GetVelocity(velocity);
        visit(player->GetPositionValue(), velocity, kPlayerClearance);
    }
}
} // namespace

// --- The think --------------------------------------------------------------------------------

void Pedestrian::Think(PedestrianThought& out)
{
    const Vector4 position = m_character != nullptr ? m_character->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const float heading = m_character != nullptr ? m_character->GetHeading() : m_heading;
    // While standing, m_heading is the direction asked for and the character turns toward it.
    // While walking, the goal sets the direction, so the present heading serves as the fallback.
    const float wantedHeading = m_gait == EPedestrianGait_Stand ? m_heading : heading;
    const PedestrianRouteNode* const node = m_route.Current();
    const float speed = GaitSpeed();
    // The results are filled before the route is looked at, so a pedestrian without a node stays
    // in place and keeps its heading.
    out.m_goal = position;
    out.m_heading = heading;
    out.m_headingOffset = 0.0f;
    out.m_facing = Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    if (node == nullptr)
        return;

    // 1-2. Where the character is along its piece, moved on by how far it stands off the piece.
    m_sectionHeight = HasHeightMode(*node) ? 1 : 0;
    out.m_sectionHeight = m_sectionHeight != 0;
    const float sense = node->IsForward() ? 1.0f : -1.0f;
    float squared = 0.0f;
    Vector4 nearest;
    float t = node->FindNearestParameter(position, squared, nearest);
    const float inverseLength = node->GetInverseLength();
    if (m_sectionHeight == 0)
    {
        const float flat = HorizontalLength(node->GetDirectionAt(t));
        const float off = HorizontalLength(position.Subtract(nearest));
        // On a flat piece the distance from the nearest point is added as progress in the walking
        // sense. Standing 0.5 off a level piece of length 20 moves t on by 0.5 / 20 = 0.025. The
        // floor of 0.1 keeps a nearly vertical direction from blowing up the quotient.
        t = std::clamp(t + sense * off / std::max(flat, 0.1f) * inverseLength, 0.0f, 1.0f);
    }
    // Has to run before m_routeParam is overwritten, since it measures the change from the last
    // think, turned into a distance by the length of the piece.
    m_walked += std::fabs(t - m_routeParam) * node->GetLength();
    m_routeParam = t;
    const Vector4 point = node->GetPositionAt(t);

    // 3. Its place across the walkway.
    Vector4 across = position.Subtract(point);
    if (m_sectionHeight == 0)
        across.y = 0.0f;
    // Signed distance from the middle line, positive toward the walking side. The stored offset
    // changes only when j leaves the corridor, while j itself stays unclamped so that step 5 can
    // see how far out the character is.
    const float j = node->GetWalkingSide(t).Dot3(across);
    if (j > kCorridor)
        m_lateralOffset = kCorridor;
    else if (j < -kCorridor)
        m_lateralOffset = -kCorridor;

    // 4. The goal a look-ahead along the piece.
    const float lookAhead = LookAheadOf(m_lodGroup);
    float ahead = t;
    Vector4 goal = position;
    // At zero speed the goal stays at the position. The offset is then zero, and TurnTowardGoal
    // falls back on the wanted heading.
    if (speed > 0.00001f)
    {
        // Speed 1.5 with a look-ahead of 0.0666 is 0.1 along the piece, or 0.01 in t for a length
        // of 10. The clamp keeps the goal on this piece; going on to the next is left to the route
        // request.
        ahead = std::clamp(t + sense * lookAhead * speed * inverseLength, 0.0f, 1.0f);
        // An arc is walked along itself: its radius is already the walker's.
        const float side = node->IsArc() ? 0.0f : j;
        goal = node->GetPositionAt(ahead).Add3(node->GetWalkingSide(ahead).Scale3(side));
        goal.w = 1.0f;
        if (m_sectionHeight == 0)
            goal.y = position.y;
        // Only the first group weighs moving obstacles. The goal is replaced by a point one step
        // away in the turned direction; the heading itself is not needed further.
        if (m_lodGroup == kFirstGroup)
        {
            float turned = ApproxAtan2(goal.x - position.x, goal.z - position.z);
            SteerAroundMoving(position, goal.Subtract(position), goal, turned, speed / kStepsPerSecond);
        }
    }

    // 5. Back into the corridor, unless others stand where that would lead.
    Vector4 offset = goal.Subtract(position);
    if (std::fabs(j) > kCorridor)
    {
        Vector4 pulled = offset;
        if (KeepInCorridor(pulled))
        {
            Vector4 push{0.0f, 0.0f, 0.0f, 0.0f};
            Vector4 step = pulled;
            AvoidNeighbours(step, position.Add3(pulled), push, false, false);
            // Here push holds the summed cuts as a plain length in x, not a direction. If they
            // exceed the pulled step, neighbours fill the way back and the unpulled goal is kept.
            if (HorizontalLength(push) <= HorizontalLength(pulled))
                offset = step;
        }
    }

    // 6. Blocked: the goal lies within one step.
    CheckBlocked(offset, speed);

    // 7. Route progress.
    RequestRoutePlanning(node, t, ahead, sense, inverseLength, lookAhead, speed);

    // 8. The heading turns an eighth of the way toward the goal per think.
    TurnTowardGoal(out, position, offset, heading, wantedHeading, speed, node);
}

void Pedestrian::CheckBlocked(const Vector4& offset, float speed)
{
    if (m_lodGroup == kFirstGroup)
    {
        const float walk = m_character != nullptr ? m_character->GetSpeedThresholdA() : 0.0f;
        // A full step at speed 1.5 is 0.05 and the reach 0.04875, so an unhindered step passes and
        // a shortened one counts as blocked. At zero speed the reach is 0 and the flag is cleared.
        const float reach = std::min(speed, walk) * 0.975f / kStepsPerSecond;
        const uint16_t before = m_events;
        if (HorizontalLength(offset) < reach)
        {
            SetEventWord(uint16_t(m_events | EPedestrianEvent_Blocked));
            SayLine(2);
        }
        else
            SetEventWord(uint16_t(m_events & ~EPedestrianEvent_Blocked));
        // Reacts only when the word has changed, so a pedestrian that stays blocked doesn't start
        // its reaction again on each think.
        if (m_events != before)
            React(0, m_events);
    }
}

void Pedestrian::RequestRoutePlanning(const PedestrianRouteNode* node, float t, float ahead, float sense,
                                      float inverseLength, float lookAhead, float speed)
{
    // Distances of 3 and 40 turned into parameter units. On a piece of length 20 they are 0.15 and
    // 2, so the longer one reaches past both ends.
    const float s3 = 3.0f * inverseLength;
    const float s40 = 40.0f * inverseLength;
    // The tested stretch runs from the present t to 3 beyond the look-ahead goal, so planning
    // starts before the blocked part is reached. This also replaces a decision already made.
    if (m_route.WouldCrossLimit(t, ahead + sense * s3 - t))
    {
        m_routeRequest = EPedestrianRouteRequest_PlanAhead;
        SayLine(2);
    }
    if (node->GetMode() == PedestrianRouteNode::EMode_Path && node->GetPath() != nullptr)
    {
        const RoadLinkRecord* next = nullptr;
        bool forward = true;
        bool upClosed = m_route.WouldCrossLimit(t, s40);
        bool downClosed = m_route.WouldCrossLimit(t, -s40);
        // The planner is asked only if no limit closes this side and the 40 run past the end. Just
        // its dead-end answer is used; the chosen piece is thrown away.
        if (!upClosed && ahead + s40 > 1.0f)
            upClosed = PedestrianPlanner::ChooseNextPiece(*this, next, forward, node->GetPath(), 0) ==
                       EPedestrianDecision_DeadEnd;
        if (!downClosed && ahead - s40 < 0.0f)
            downClosed = PedestrianPlanner::ChooseNextPiece(*this, next, forward, node->GetPath(), 1) ==
                         EPedestrianDecision_DeadEnd;
        // Boxed in means closed within 40 both ways, by a limit or a dead end. As soon as one side
        // opens, the request is withdrawn and React called, so that the pedestrian can move on.
        if (upClosed && downClosed)
            m_routeRequest = EPedestrianRouteRequest_BoxedIn;
        else if (m_routeRequest == EPedestrianRouteRequest_BoxedIn)
        {
            m_routeRequest = EPedestrianRouteRequest_None;
            React(0, 0);
        }
    }
    if (m_routeRequest != EPedestrianRouteRequest_Decided && m_routeRequest != EPedestrianRouteRequest_BoxedIn)
    {
        // No decision yet: one is requested once 3 beyond the goal lies off the piece, in either
        // sense.
        const float beyond = ahead + sense * s3;
        if (beyond > 1.0f || beyond < 0.0f)
            m_routeRequest = EPedestrianRouteRequest_PlanAhead;
    }
    else if (m_routeRequest == EPedestrianRouteRequest_Decided)
    {
        // With a decision made, the end counts as reached one look-ahead early. A margin of 0.04
        // triggers above t = 0.96 walking forward and below 0.04 walking backward.
        const float margin = lookAhead * speed * inverseLength;
        if (node->IsForward() ? t > 1.0f - margin : t < margin)
            m_routeRequest = EPedestrianRouteRequest_EndReached;
    }
}

void Pedestrian::TurnTowardGoal(PedestrianThought& out, const Vector4& position, const Vector4& offset, float heading,
                                float wantedHeading, float speed, const PedestrianRouteNode* node)
{
    // With no goal to walk to, the heading the behaviour asked for (facing a target, say).
    const float gx = offset.x;
    const float gz = offset.z;
    const float difference = HeadingDifference(
        heading, gx * gx + gz * gz > 0.00001f * 0.00001f ? ApproxAtan2(gx, gz) : wantedHeading);
    m_headingOffset = difference * kTurnShare * (m_gait == EPedestrianGait_Stand ? kStandingTurnShare : 1.0f);
    m_heading = heading + m_headingOffset;
    out.m_heading = m_heading;
    out.m_headingOffset = m_headingOffset;
    Vector4 facing{std::sin(m_heading), 0.0f, std::cos(m_heading), 0.0f};
    // The goal handed out is one think step straight along the new heading, not the route goal.
    // The character thus follows a curve as the heading closes in on the route.
    out.m_goal = position.Add3(facing.Scale3(speed * kThinkStep));
    out.m_goal.w = 1.0f;
    m_climb = 0.0f;
    if (m_sectionHeight != 0)
    {
        // Height of the character above the piece. Standing 0.2 below it gives a facing with y =
        // 0.2, which leads upward. The horizontal part has length 1, so the division can't meet a
        // zero. m_routeParam must already be this think's value.
        const float climb = position.y - node->GetPositionAt(m_routeParam).y;
        m_climb = -climb;
        facing.y = -climb;
        facing = facing.Scale3(1.0f / facing.Length3());
    }
    out.m_facing = facing;
}

// --- The moving-obstacle turn -----------------------------------------------------------------

void Pedestrian::SteerAroundMoving(const Vector4& position, const Vector4& goalOffset, Vector4& goal, float& heading,
                                   float stepLength)
{
    const float length = HorizontalLength(goalOffset);
    if (!(length > 0.0f))
        return;
    const Vector4 u{goalOffset.x / length, 0.0f, goalOffset.z / length, 0.0f};
    const Vector4 s{-u.z, 0.0f, u.x, 0.0f};
    Vector4 own{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_character != nullptr)
        m_character->GetVelocity(own);
    const float x = m_lateralOffset;
    // Clamped so that the room left to either edge, used as a weight below, can't become negative.
    const float xc = std::clamp(x, -kCorridor, kCorridor);
    float pushA = 0.0f;
    float pushB = 0.0f;
    auto weigh = [&](const Vector4& at, const Vector4& velocity, float clearance) {
        const Vector4 o = Horizontal(at.Subtract(position));
        if (o.Dot3(o) > kObstacleReachSquared)
            return;
        const Vector4 r = Horizontal(velocity.Subtract(own));
        const float f = u.Dot3(o);
        // Closing speed along the walking line, negative when the obstacle comes nearer. Past the
        // check below, f is at least 0 and g below 0, which makes tau a time that is not negative.
        const float g = u.Dot3(r);
        // Not approaching: moving away, or not closing at all.
        if (std::fabs(g) <= kNoApproach || (f >= 0.0f) == (g >= 0.0f) || f < 0.0f)
            return;
        const float tau = -f / g;
        const float e = -(s.Dot3(o) + s.Dot3(r) * tau);
        // The weight is 1 for an obstacle met head-on and falls with the miss distance and the
        // time left. With f = 3 and g = -1.5, tau is 2; a miss of 0.5 then gives 1 / (0.25 * 2 +
        // 1), about 0.67.
        const float w = 1.0f / (e * e * tau + 1.0f);
        const float c = clearance + 0.25f;
        // pushA collects turns one way and is never positive, pushB the other way and never
        // negative. The side of the corridor the pedestrian walks on, and whether the gap to its
        // edge is wide enough for c, decide which one grows.
        if (x >= 0.0f)
        {
            if (e >= 0.0f || kCorridor - x - e <= c)
                pushA -= w;
            else
                pushB += w * (kCorridor - xc);
        }
        else if (e > 0.0f && x + e + kCorridor > c)
            pushA -= w * (xc + kCorridor);
        else
            pushB += w;
    };
    ForEachObstacle(*this, false, true, weigh);
    // m is the total weight and n the net direction, between -1 and 1. One full weight in pushB
    // gives m = 1, n = 0.5 and a turn of (1 - 1/11) * 3 * 0.5, about 1.36 radians. Equal weights
    // cancel out, and without obstacles the turn is 0.
    const float m = pushB - pushA;
    const float n = (pushA + pushB) / (m + 1.0f);
    const float turn = (1.0f - 1.0f / (10.0f * m + 1.0f)) * 3.0f * n;
    heading = HeadingDifference(0.0f, heading + turn);
    goal = position.Add3(Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f}.Scale3(stepLength));
    goal.w = 1.0f;
}

// --- Separation and the corridor --------------------------------------------------------------

bool Pedestrian::AvoidNeighbours(Vector4& step, const Vector4& nextPosition, Vector4& push, bool skipPedestrians,
                                 bool wholeOverlap)
{
    bool overlapped = false;
    push = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    ForEachObstacle(*this, skipPedestrians, false, [&](const Vector4& at, const Vector4&, float clearance) {
        const Vector4 o = Horizontal(at.Subtract(nextPosition));
        const float squared = o.Dot3(o);
        const float reach = 2.0f * clearance;
        // Nearly coincident positions are skipped, as they give no direction to move in and would
        // divide by almost zero.
        if (squared < 0.00001f || squared >= reach * reach)
            return;
        overlapped = true;
        const float distance = std::sqrt(squared);
        if (wholeOverlap)
        {
            // Moves straight away from the neighbour by the overlap: at distance 0.3 with reach
            // 0.5 the push is 0.2 long. Several neighbours add up.
            push = push.Add3(o.Scale3(-(reach - distance) / distance));
            return;
        }
        const float stepLength = HorizontalLength(step);
        // In this mode the overlap is spread over 30 steps and only shortens the step, down to
        // zero but not into reverse. The length is read anew for each neighbour because earlier
        // ones may have cut it.
        const float cut = (reach - distance) / kStepsPerSecond;
        push = push.Add3(Vector4{cut, 0.0f, 0.0f, 0.0f});
        if (stepLength > 0.0f)
            step = step.Scale3(std::max(stepLength - cut, 0.0f) / stepLength);
    });
    return overlapped;
}

bool Pedestrian::KeepInCorridor(Vector4& goalOffset) const
{
    // Relies on m_routeParam from the current think. It returns false and leaves the offset
    // untouched when the step ends inside the corridor.
    const PedestrianRouteNode* const node = m_route.Current();
    if (node == nullptr)
        return false;
    Vector4 d = Horizontal(node->GetWalkingDirection(m_routeParam));
    const Vector4 s = Horizontal(node->GetWalkingSide(m_routeParam));
    if (d.Dot3(goalOffset) < 0.0f)
        d = d.Negate3();
    const float dl = HorizontalLength(d);
    if (dl > 0.0f)
        d = d.Scale3(1.0f / dl);
    const float lateral = s.Dot3(Horizontal(GetTargetPosition().Subtract(node->GetPositionAt(m_routeParam))));
    // Where the step would end across the walkway: the present lateral position plus the sideways
    // part of the step.
    const float c = lateral + s.Dot3(Horizontal(goalOffset));
    if (c >= -kCorridor && c <= kCorridor)
        return false;
    const float length = HorizontalLength(goalOffset);
    // Signed way to the edge that is overstepped. The step keeps its length: with length 0.5 and i
    // = 0.3, 0.4 is left along the piece. If the edge is farther than the step reaches, the whole
    // step goes sideways.
    const float i = (c > kCorridor ? kCorridor : -kCorridor) - lateral;
    Vector4 moved;
    if (length < std::fabs(i))
        moved = s.Scale3(i > 0.0f ? length : -length);
    else
        moved = s.Scale3(i).Add3(d.Scale3(std::sqrt(length * length - i * i)));
    goalOffset = Vector4{moved.x, goalOffset.y, moved.z, 0.0f};
    return true;
}

// --- The door and avoidance check -------------------------------------------------------------

void Pedestrian::DoorAndAvoidCheck()
{
    if (m_character == nullptr)
        return;
    const bool walking = m_gait != EPedestrianGait_Stand && !m_character->IsBusy();
    VehicleBody* vehicle = nullptr;
    CharacterInterface* player = nullptr;
    if (!walking)
    {
        const GameWorld* const world = GameWorld::Get();
        player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        vehicle = player != nullptr ? player->GetLinkedVehicle() : nullptr;
        // A standing or busy pedestrian makes way only while the player is linked to a vehicle
        // with seat state 0. A vehicle that isn't null also proves that player isn't.
        if (vehicle == nullptr || player->GetSeatState() != 0)
            return;
    }
    const Vector4 position = m_character->GetPositionValue();
    Vector4 step{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 push;
    // While walking, pedestrians and the player on foot count. Otherwise pedestrians are skipped,
    // which leaves the player on foot as the only trigger.
    if (!AvoidNeighbours(step, position, push, !walking, true))
        return;
    uint16_t copy = m_events;
    constexpr uint16_t kQuiet = EPedestrianEvent_Unused1 | EPedestrianEvent_Blocked | EPedestrianEvent_Contact;
    if ((m_events & kQuiet) == 0)
    {
        if (push.Dot3(push) > kPushSaid)
        {
            SayLine(2);
            copy = uint16_t(copy | EPedestrianEvent_Pushed);
        }
        else
            SetEventWord(uint16_t(m_events & ~EPedestrianEvent_Pushed));
    }
    Matrix44 matrix;
    m_character->GetMatrix(matrix);
    if (walking)
    {
        // The whole overlap is resolved at once. Only x and z move; the height is left as it is.
        matrix.m_rows[3].x += push.x;
        matrix.m_rows[3].z += push.z;
        m_character->SetMatrix(matrix);
        if ((copy & EPedestrianEvent_Pushed) != 0 && (m_events & EPedestrianEvent_Pushed) == 0)
            React(0, copy);
        return;
    }
    // Out of the vehicle's side at the player's seat, and toward its rear.
    int32_t doorNode = 0;
    float angle = 0.0f;
    const int32_t seat = player->GetSavedSeat();
    const bool open = IsSeatDoorOpen(seat, vehicle, doorNode, angle, 0.5f);
    // The push from the overlap only decided that the pedestrian has to move. The direction now
    // comes from the vehicle, so that it clears the door area instead of merely stepping back from
    // the player.
    const Vector4 seatPoint = SeatWorldPoint(seat, open ? 0 : 1, vehicle);
    const auto* const body = reinterpret_cast<const PositionedObject*>(vehicle);
    Vector4 out = Horizontal(seatPoint.Subtract(body->GetPositionValue()));
    const float outLength = HorizontalLength(out);
    if (outLength > 0.0f)
        out = out.Scale3(1.0f / outLength);
    Vector4 away = Horizontal(out.Subtract(body->GetForward()));
    const float awayLength = HorizontalLength(away);
    // The difference vanishes when the seat point lies exactly ahead of the vehicle's position.
    // There is then no direction to take, and the division below would fail.
    if (!(awayLength > 0.0f))
        return;
    // Each call moves the pedestrian by 1/30, however deep the overlap, so it steps aside
    // gradually.
    away = away.Scale3(1.0f / (awayLength * kStepsPerSecond));
    matrix.m_rows[3].x += away.x;
    matrix.m_rows[3].z += away.z;
    m_character->SetMatrix(matrix);
}
