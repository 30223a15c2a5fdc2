/*
 * Tracks a traffic agent along a piecewise route by a single parameter from 0 to 1, the fraction
 * of the route's length already covered. Starting a follower sets the route first and then
 * projects the agent onto it, and later projections correct the parameter as the agent moves.
 * Because the parameter is relative, any change of route length must rescale it together with the
 * copies in the agent's snapshot, or the agent would jump along the road. Indicator and horn logic
 * read the same route and parameter and keep their own timers between calls.
 */
#include "ai/population/traffic/TrafficRouteFollower.h"

#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficAgent.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kIndicatorLamps[4] = {70, 71, 12, 13};
constexpr int32_t kGroup1Lamps[2] = {70, 12};
constexpr int32_t kGroup2Lamps[2] = {71, 13};

// Without nearby sections to ask, terminal lanes alone are excluded.
bool IsExcluded(const RoadLane& lane, const NearbyRoadSections* sections)
{
    return lane.IsTerminal() || (sections != nullptr && sections->IsLaneReferenced(lane));
}

/// One of `count` choices: uniformly among those not excluded when some but not all are, else
/// among all.
uint32_t ChooseAmong(const bool* excluded, uint32_t count, RandomGenerator& random)
{
    uint32_t open = 0;
    for (uint32_t i = 0; i < count; ++i)
        open += excluded[i] ? 0u : 1u;
    // With nothing open, an excluded choice is still made, so a route can continue. The count must
    // not be zero, because of the remainder; callers check for that first.
    if (open == 0 || open == count)
        return random.Next() % count;
    // The pick counts open entries, not array places: with the middle of three excluded, a pick of
    // 1 passes entry 0, skips entry 1 and returns 2.
    uint32_t pick = random.Next() % open;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (excluded[i])
            continue;
        if (pick == 0)
            return i;
        --pick;
    }
    return count - 1;
}
} // namespace

// Expects m_route to be filled already, since the projection near the end reads it.
void TrafficRouteFollower::Begin(TrafficAgent& agent, bool onRoute, bool hornEnabled, bool laneChangesAllowed)
{
    m_agent = &agent;
    m_onRoute = onRoute ? 1 : 0;
    m_hornEnabled = hornEnabled ? 1 : 0;
    m_hornOn = 0;
    m_laneChangesAllowed = laneChangesAllowed ? 1 : 0;
    m_laneReference = nullptr;
    m_hornTimer = 0.0f;
    m_hornStuckTime = 0.0f;
    m_blinkTime = 0.0f;
    m_blinkOn = 0;
    m_indicatorTimer = 0.0f;
    m_indicatorSide = 0;
    m_routeRebuilt = 0;
    m_laneChangeRequest = 0;
    m_advanceCountdown = kAdvanceSteps;
    RandomGenerator& random = agent.GetRandom();
    m_laneChangeCooldown = 30.0f * random.NextUnitFloat();
    // Gives a personal pace between 0.65 and 1.10 of the limit. The scheduler also derives the
    // headlamp threshold from this range, so the two must change together.
    m_speedFactor = 0.65f + 0.45f * random.NextUnitFloat();
    const float r = random.NextUnitFloat();
    // Keeps the agent 0.25 to 0.75 to one side of the lane's line, never on it: a draw of 0.2
    // gives -0.55 and a draw of 0.8 gives 0.55.
    m_lateralOffset = r - 0.5f <= 0.0f ? r - 0.75f : r - 0.25f;
    Project();
    m_groundNormal = m_frame.m_up;
    // Starting above 1 makes the first look in Advance project at once.
    m_reprojectCount = 2;
}

void TrafficRouteFollower::InitOnLane(TrafficAgent& agent, const RoadLane& lane, bool forward, bool onRoute,
                                      bool hornEnabled, bool laneChangesAllowed)
{
    m_route.Init();
    m_route.AppendLane(lane, !forward);
    Begin(agent, onRoute, hornEnabled, laneChangesAllowed);
}

void TrafficRouteFollower::InitOnRoute(TrafficAgent& agent, const RoadRoute& route, bool onRoute, bool hornEnabled,
                                       bool laneChangesAllowed)
{
    m_route = route;
    Begin(agent, onRoute, hornEnabled, laneChangesAllowed);
}

void TrafficRouteFollower::Project()
{
    // Without an agent or a route the last parameter, distance and frame stay as they were.
    if (m_agent == nullptr || m_route.GetPieceCount() == 0)
        return;
    float distanceSquared = 0.0f;
    m_t = std::clamp(m_route.FindNearestParameter(m_agent->GetPosition(), distanceSquared, m_closestPoint), 0.0f, 1.0f);
    m_distanceToRoute = std::sqrt(std::max(distanceSquared, 0.0f));
    m_frame = m_route.GetFrameAt(m_t);
}

void TrafficRouteFollower::StoreParameterInSnapshot()
{
    if (m_agent == nullptr)
        return;
    // All stored parameters are overwritten, because the scheduler moves a virtual agent's
    // follower up to the first one when it is larger; a stale value would pull it forward.
    for (float& parameter : m_agent->GetSnapshot().m_routeParameters)
        parameter = m_t;
}

void TrafficRouteFollower::SetParameter(float t)
{
    m_t = t;
    StoreParameterInSnapshot();
}

void TrafficRouteFollower::SyncToAgentPosition()
{
    Project();
    StoreParameterInSnapshot();
}

void TrafficRouteFollower::RebuildRoute(const RoadLane& lane, bool reversed)
{
    // Keeps Advance from marking the agent off route while it is still crossing to the new lane;
    // the mark becomes possible again once it has been near and aligned.
    m_routeRebuilt = 1;
    m_route.Init();
    m_route.AppendLane(lane, reversed);
    SyncToAgentPosition();
}

void TrafficRouteFollower::DropFirstPiece()
{
    if (m_route.GetPieceCount() == 0)
        return;
    const float total = m_route.GetLength();
    const float first = m_route.GetPiece(0).GetLength();
    const float remaining = total - first;
    // Turns a fraction of the old route into one of the shortened route. With 100 m in all and a
    // first piece of 40 m, 0.5 becomes (50 - 40) / 60, about 0.17. Both lengths must be read
    // before the piece is dropped.
    auto rebase = [&](float value) { return remaining > 0.00001f ? (value * total - first) / remaining : 0.0f; };
    // A place still inside the dropped piece would come out negative, so it moves to the new
    // start.
    m_t = std::max(0.0f, rebase(m_t));
    if (m_agent != nullptr)
    {
        for (float& parameter : m_agent->GetSnapshot().m_routeParameters)
            parameter = std::max(0.0f, rebase(parameter));
    }
    m_route.DropFirst();
}

void TrafficRouteFollower::Advance()
{
    if (m_agent == nullptr)
        return;
    // A live agent gets past the next test whatever the countdown says, and the countdown is then
    // refilled.
    --m_advanceCountdown;
    // A live vehicle moves on its own: it is looked at every step (every other one re-projects);
    // a virtual one every 5 steps.
    const bool live = m_agent->GetLiveVehicle() != nullptr;
    if (!live && m_advanceCountdown > 0)
        return;
    // The count returns to 0 after a projection, so every second look projects: every 2 steps for
    // a live vehicle, every 10 for a virtual one.
    ++m_reprojectCount;
    m_advanceCountdown = kAdvanceSteps;
    if (m_reprojectCount > 1)
    {
        Project();
        // The off-route mark is decided afresh at each projection, so an agent that returns to its
        // route loses it here.
        m_agent->ClearOffRoute();
        const Vector4 forward = m_agent->GetForward();
        // Slopes are left out: the headings are compared on the ground plane, and a direction with
        // no ground part counts as aligned.
        const float ground =
            std::sqrt(forward.x * forward.x + forward.z * forward.z) *
            std::sqrt(m_frame.m_forward.x * m_frame.m_forward.x + m_frame.m_forward.z * m_frame.m_forward.z);
        const float cosine =
            ground > 0.00001f ? (forward.x * m_frame.m_forward.x + forward.z * m_frame.m_forward.z) / ground : 1.0f;
        if (m_distanceToRoute <= kOffRouteDistance && cosine >= kOnRouteCosine)
            m_routeRebuilt = 0;
        else if (m_routeRebuilt == 0)
            m_agent->SetOffRoute();
        m_reprojectCount = 0;
    }
    if (!live)
    {
        m_groundNormal = m_frame.m_up;
        return;
    }
    // A live vehicle's ground normal turns towards the road's up direction a little every step.
    const Vector4 difference = m_groundNormal.Subtract(m_frame.m_up);
    // The settled square is the step squared (0.0025 * 0.0025 = 6.25e-6), so turning stops once a
    // single step could overshoot.
    const float squared = difference.Dot3(difference);
    if (squared <= kNormalSettled)
        return;
    Vector4 turned = m_groundNormal.Subtract(difference.Scale3(kNormalStep / std::sqrt(squared)));
    const float length = turned.Dot3(turned);
    // Two nearly opposite normals can cancel out, which leaves nothing to normalise.
    if (length <= 1e-5f)
        turned = m_frame.m_up;
    else
        turned = turned.Scale3(1.0f / std::sqrt(length));
    turned.w = 0.0f;
    m_groundNormal = turned;
}

// The outputs may be written even when the result is false, so callers must test the result first.
bool TrafficRouteFollower::GetEndLane(const RoadLane*& lane, bool& reversed) const
{
    const uint32_t count = m_route.GetPieceCount();
    if (count == 0 || m_route.GetPieceKind(count - 1) != RoadRoute::EPieceKind_Lane)
        return false;
    const LaneRoutePiece& piece = m_route.GetLanePiece(count - 1);
    lane = piece.m_lane;
    reversed = piece.m_reversed;
    return lane != nullptr;
}

const RoadLane* TrafficRouteFollower::GetCurrentLane() const
{
    const LaneConnection* firstTurn = nullptr;
    // A lane piece wins even behind a turn; the turn's target serves when the route holds no lane
    // piece.
    for (uint32_t i = 0; i < m_route.GetPieceCount(); ++i)
    {
        if (m_route.GetPieceKind(i) == RoadRoute::EPieceKind_Lane)
            return m_route.GetLanePiece(i).m_lane;
        if (firstTurn == nullptr)
            firstTurn = m_route.GetConnectionPiece(i).m_connection;
    }
    return firstTurn != nullptr ? &firstTurn->GetTargetLane() : nullptr;
}

// Keeps the metres covered constant: at 0.5 of 40 m the agent is 20 m along, and after growth to
// 100 m the scale 0.4 gives 0.2, again 20 m.
void TrafficRouteFollower::Rescale(float before)
{
    const float after = m_route.GetLength();
    if (after <= 0.00001f)
        return;
    const float scale = before / after;
    m_t *= scale;
    if (m_agent != nullptr)
    {
        for (float& parameter : m_agent->GetSnapshot().m_routeParameters)
            parameter *= scale;
    }
}

void TrafficRouteFollower::ExtendRoute(const NearbyRoadSections* sections)
{
    if (m_agent == nullptr)
        return;
    RandomGenerator& random = m_agent->GetRandom();
    // Room for both kinds is required up front, because one pass may append a turn and its target
    // lane, and a turn must not be left without its lane.
    while ((1.0f - m_t) * m_route.GetLength() < kRouteAhead && m_route.HasRoomForLane() &&
           m_route.HasRoomForConnection())
    {
        const RoadLane* end = nullptr;
        bool reversed = false;
        if (!GetEndLane(end, reversed))
            break;
        // Choices beyond the size of the exclusion array are not considered.
        const uint32_t connections = std::min(end->GetConnectionCount(), kMaxChoices);
        const uint32_t linked = std::min(end->GetLinkedCount(), kMaxChoices);
        if ((connections == 0 && linked == 0) || end->IsTerminal())
            break;
        bool excluded[kMaxChoices] = {};
        const float before = m_route.GetLength();
        if (connections > 0)
        {
            for (uint32_t i = 0; i < connections; ++i)
                excluded[i] = IsExcluded(end->GetConnection(i).GetTargetLane(), sections);
            const LaneConnection& connection = end->GetConnection(ChooseAmong(excluded, connections, random));
            m_route.AppendConnection(connection);
            Rescale(before);
            // The second append needs its own starting length, as the parameter has already been
            // rescaled for the turn.
            const float middle = m_route.GetLength();
            m_route.AppendLane(connection.GetTargetLane(), connection.GetTargetEnd() != 0);
            Rescale(middle);
            continue;
        }
        // A lane without turns continues straight into a linked lane. The packed reference holds
        // the lane index and a bit for the end it is entered by, which makes the piece reversed.
        const RoadNetwork& network = RoadNetwork::Current();
        for (uint32_t i = 0; i < linked; ++i)
            excluded[i] = IsExcluded(network.GetLane(end->GetLinkedRef(i) & kPackedIndexMask), sections);
        const uint16_t reference = end->GetLinkedRef(ChooseAmong(excluded, linked, random));
        m_route.AppendLane(network.GetLane(reference & kPackedIndexMask), (reference & kPackedEndBit) != 0);
        Rescale(before);
    }
    // A piece goes once the agent is wholly past it, and the last one is kept. With pieces of 20 m
    // and 50 m and t at 0.4, 28 m are covered, so the first goes and t becomes 8 / 50 = 0.16.
    while (m_route.GetPieceCount() > 1 && m_route.GetPiece(0).GetLength() < m_t * m_route.GetLength())
        DropFirstPiece();
}

void TrafficRouteFollower::UpdateIndicators(float timeStep)
{
    if (m_agent == nullptr)
        return;
    // Clearing all four first puts out the other side's lamps when the side changes or the blink
    // is in its dark half.
    for (const int32_t lamp : kIndicatorLamps)
        m_agent->SetLamp(lamp, false, false);
    int32_t side = 0;
    // A running lane-change timer takes precedence over turns ahead, even when its side is 0 and
    // no lamp is lit.
    if (m_indicatorTimer > 0.0f)
    {
        side = m_indicatorSide;
    }
    else
    {
        // Starts at minus the metres covered, so adding piece lengths yields the distance to the
        // first turn: 30 m into a 50 m lane gives 20. On the turn itself it is not positive, so
        // nothing flashes.
        float distance = -m_t * m_route.GetLength();
        for (uint32_t i = 0; i < m_route.GetPieceCount(); ++i)
        {
            if (m_route.GetPieceKind(i) == RoadRoute::EPieceKind_Connection)
            {
                if (distance > 0.0f && distance < kIndicatorReach)
                {
                    const uint32_t turn = m_route.GetConnectionPiece(i).m_connection->GetIndicatorSide();
                    side = turn == 0 ? 1 : (turn == 1 ? 2 : 0);
                }
                break;
            }
            distance += m_route.GetPiece(i).GetLength();
        }
    }
    if (side == 0)
        return;
    m_blinkTime += timeStep;
    // The blink flips at most once per call, so calls 0.25 s apart flip it on every second one.
    if (m_blinkTime > kBlinkPeriod)
    {
        m_blinkTime = 0.0f;
        m_blinkOn = m_blinkOn != 0 ? 0 : 1;
    }
    if (m_blinkOn == 0)
        return;
    for (const int32_t lamp : side == 1 ? kGroup1Lamps : kGroup2Lamps)
        m_agent->SetLamp(lamp, true, false);
}

void TrafficRouteFollower::UpdateHorn(float timeStep, bool obstacle, bool near)
{
    if (m_hornEnabled == 0 || m_agent == nullptr)
        return;
    if (m_hornTimer > 0.0f)
        m_hornTimer -= timeStep;
    RandomGenerator& random = m_agent->GetRandom();
    if (std::fabs(m_agent->GetSpeed()) < 0.1f)
    {
        // Standing time builds up with or without an obstacle, and any real movement resets it.
        m_hornStuckTime += timeStep;
        if (obstacle && near && m_hornStuckTime > 8.0f && m_hornTimer <= 0.0f)
        {
            const bool wasOn = m_hornOn != 0;
            m_hornOn = wasOn ? 0 : 1;
            // The horn sounds for 1 to 2 seconds, then rests for 1 to 7, with random lengths so
            // that waiting agents do not sound in step.
            m_hornTimer = wasOn ? 1.0f + 6.0f * random.NextUnitFloat() : 1.0f + random.NextUnitFloat();
            return;
        }
    }
    else
    {
        m_hornStuckTime = 0.0f;
    }
    // Once the way is clear a running burst still plays out; the short new delay then holds back
    // the next one.
    if (!(obstacle && near) && m_hornTimer <= 0.0f)
    {
        m_hornOn = 0;
        m_hornTimer = 1.5f * random.NextUnitFloat();
    }
}
