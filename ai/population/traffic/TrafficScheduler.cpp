/*
 * Drives all traffic followers from a ring of time slots, so that a world step updates just those
 * that are due. An updated follower is put into a later slot, nearer for agents close to a zone,
 * and the gap becomes the time its decisions must cover. An update settles the route first, then
 * the speed limit, then the nearest stop from junctions and obstacles, and turns these into
 * throttle and steering. A live vehicle receives them as controls, while a virtual agent is sent
 * to a pose further along its route. Between updates, AdvanceFollowers must run at every step to
 * keep poses and projections current.
 */
#include "ai/population/traffic/TrafficScheduler.h"

#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficHazards.h"
#include "core/app/timing/GameClock.h"
#include "core/app/seams/VehicleProvider.h"
#include "core/maths/FastTrig.h"
#include "physics/world/PhysicsBody.h"
#include "core/maths/TrafficFunctions.h"
#include "core/registry/ServiceTable.h"
#include "render/services/VisualEffectSeams.h"
#include "world/seams/PresentationSeams.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleControlRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kStepsPerSecond = 120.0f;
constexpr float kHeavyImpact = 2.5e7f;
constexpr float kSlowSectionLimit = 18.0f;
constexpr float kObstacleLookAhead = 30.0f;
constexpr int32_t kHeadlampIds[4] = {50, 51, 78, 79};
constexpr int32_t kBrakeLampIds[2] = {46, 47};

// An agent without a definition is placed at road height.
float RestHeightOf(const TrafficAgent& agent)
{
    const VehicleDefinition* const definition = agent.GetDefinition();
    return definition != nullptr ? definition->GetRestHeight(false) : 0.0f;
}

/// The lane's index among the lanes of its direction, and the direction; false when not found.
bool LocateLane(const RoadLane& lane, uint32_t& direction, uint32_t& index)
{
    const RoadSection& section = lane.GetSection();
    for (uint32_t d = 0; d < 2; ++d)
    {
        for (uint32_t n = 0; n < section.m_laneCount[d]; ++n)
        {
            // Lanes are matched by address, so the argument must be the section's own object and
            // not a copy.
            if (&section.GetLane(d, n) == &lane)
            {
                direction = d;
                index = n;
                return true;
            }
        }
    }
    return false;
}

/// The limit of a path step by its length.
float StepLimit(const PathStep& step)
{
    return ScaleAndClampSpeed(step.m_length);
}

/// The limit of the first path step a route piece is entered by.
float EntryLimit(const RoadRoute& route, uint32_t piece)
{
    if (route.GetPieceKind(piece) == RoadRoute::EPieceKind_Connection)
        return TrafficSpeedLaw::TurnClassLimit(route.GetConnectionPiece(piece).m_connection->GetRoadClass());
    const LaneRoutePiece& lane = route.GetLanePiece(piece);
    const RoadSection& section = lane.m_lane->GetSection();
    const uint32_t segments = section.GetSegmentCount();
    if (segments == 0)
        return kTrafficFastestLimit;
    // A reversed piece is entered from the far end, so its last segment and that segment's last
    // step come first.
    const RoadSegment& segment = section.GetSegment(lane.m_reversed ? segments - 1 : 0);
    if (segment.GetStepCount() == 0)
        return ScaleAndClampSpeed(segment.m_length);
    return StepLimit(segment.GetSteps()[lane.m_reversed ? segment.GetStepCount() - 1 : 0]);
}
} // namespace

namespace TrafficSpeedLaw
{
// Takes a squared distance: 100 away gives 30 + 14 = 44 steps, and from 250 on the result stays at
// 120. Live vehicles are held to 35 steps, since they need steering more often.
uint32_t IntervalForZone(float nearestZoneSquared, bool live)
{
    const float steps = 30.0f + std::trunc(0.00144f * std::max(nearestZoneSquared, 0.0f));
    uint32_t interval = steps >= 120.0f ? 120u : uint32_t(steps);
    if (live)
        interval = std::min(interval, 35u);
    return interval;
}

uint32_t WrapSlot(uint32_t slot)
{
    return slot % TrafficScheduler::kSlotCount;
}

float TurnClassLimit(uint32_t roadClass)
{
    switch (roadClass)
    {
    case 1:
        return 20.0f;
    case 2:
        return 5.0f;
    default:
        return 27.0f;
    }
}

// The factor 30 * rate is 1 at a rate of 1/30, which leaves the capped limit unchanged. Yielding
// to someone behind halves the result.
float ScaleLimit(float limit, bool slowSection, float rate, bool yieldBehind)
{
    limit = std::min(limit, slowSection ? kSlowSectionLimit : kTrafficFastestLimit);
    limit *= 30.0f * rate;
    return yieldBehind ? 0.5f * limit : limit;
}

// The gap to leave grows with the square of the obstacle's speed: 2.5 behind a standing one, 2.5 +
// 2.5 = 5 behind one moving at 20. The result can be negative, which callers take as no room left.
float ObstacleStopDistance(float distance, float stopSpeed)
{
    return distance - (2.5f + 0.00625f * stopSpeed * stopSpeed);
}

// The cruising part never falls below 5, but the room left can still push the target lower: with
// 40 to go to a standing obstacle the target is at most 10.
float TargetSpeed(float limit, float speedFactor, float stopSpeed, float d)
{
    return std::min(std::max(5.0f, speedFactor * limit), stopSpeed + 0.25f * d);
}

float ThrottleForTarget(float target, float speed)
{
    float throttle = target * (1.0f / 37.5f);
    const float gap = 0.9f * target - speed;
    if (gap > 0.0f)
        throttle *= gap <= 5.0f ? 1.0f + 0.2f * gap : 2.0f;
    if (speed > 1.1f * target)
        throttle -= 0.2f * (speed - 1.1f * target);
    return std::clamp(throttle, -1.0f, 1.0f);
}

// An amber light farther away than this stops the agent, a nearer one is driven through; at speed
// 20 the border is 10.
float AmberStopReach(float speed)
{
    return std::clamp(0.5f * speed, 2.0f, 18.0f);
}

namespace
{
// Yields the throttle that holds the present speed (k0) and the speed change per unit of throttle
// above it over the interval (k). At 30 steps k is 0.75, or 6 when braking and 7.5 with the
// handbrake.
void SpeedModel(float speed, float throttle, bool handbrake, float intervalSteps, float& k0, float& k)
{
    k0 = speed < 0.0f ? speed / 10.0f : speed / 37.5f;
    k = intervalSteps * 0.75f / 30.0f;
    if (handbrake)
        k *= 10.0f;
    else if (throttle < 0.0f)
        k *= 8.0f;
}
} // namespace

// At speed 15 with throttle 0.8 over 30 steps, the result is 15 + (0.8 - 0.4) * 0.75 = 15.3. The
// handbrake ignores the throttle and ends at exactly 0 once under 1. Otherwise braking may give a
// negative speed, which callers must deal with.
float PredictSpeed(float speed, float throttle, bool handbrake, float intervalSteps)
{
    float k0 = 0.0f;
    float k = 0.0f;
    SpeedModel(speed, throttle, handbrake, intervalSteps, k0, k);
    const float predicted = speed + ((handbrake ? 0.0f : throttle) - k0) * k;
    return handbrake && std::fabs(predicted) < 1.0f ? 0.0f : predicted;
}
} // namespace TrafficSpeedLaw

/// What one update decides.
struct TrafficScheduler::Plan
{
    VehicleControlRecord m_record;
    float m_throttle = 0.0f;
    float m_limit = 0.0f;
    // Distance ahead to the nearest reason to stop. It starts as the rest of the route, and the
    // scans can only shorten it.
    float m_d = 0.0f;
    // Speed to have on arrival at that point: 0 for a junction or the route's end, the obstacle's
    // own forward speed otherwise.
    float m_stopSpeed = 0.0f;
    float m_interval = 30.0f;
    bool m_junctionStop = false;
    bool m_obstacle = false;
    // Set apart from m_obstacle, because other traffic that is merely driving ahead is no reason
    // to sound the horn.
    bool m_hornObstacle = false;
    bool m_near = false;
    bool m_playerNear = false;
    bool m_brakeLamps = false;
};

TrafficScheduler::TrafficScheduler()
{
    // Zero is a valid follower index, so free slots need their own marker.
    std::fill(std::begin(m_wheel), std::end(m_wheel), kEmptySlot);
}

TrafficScheduler::~TrafficScheduler() = default;

TrafficRouteFollower* TrafficScheduler::AddFollower(TrafficAgent& agent, const RoadLane& lane, bool forward,
                                                    bool onRoute, bool hornEnabled)
{
    RoadRoute route;
    route.AppendLane(lane, !forward);
    return AddFollowerOnRoute(agent, route, onRoute, hornEnabled, true);
}

TrafficRouteFollower* TrafficScheduler::AddFollowerOnRoute(TrafficAgent& agent, const RoadRoute& route, bool onRoute,
                                                           bool hornEnabled, bool laneChangesAllowed)
{
    // Null tells the caller that no follower was made; nothing has been changed by then.
    if (m_count >= kMaxFollowers)
        return nullptr;
    const uint8_t* const slot = std::find(std::begin(m_wheel), std::end(m_wheel), kEmptySlot);
    if (slot == std::end(m_wheel))
        return nullptr;
    // The search ends because m_count, below the maximum here, equals the number of occupied
    // places.
    uint32_t index = 0;
    while (m_followers[index].has_value())
        ++index;
    TrafficRouteFollower& follower = m_followers[index].emplace();
    follower.InitOnRoute(agent, route, onRoute, hornEnabled, laneChangesAllowed);
    // Must follow the initialisation, which clears the timer. The side is still 0, so the lamps
    // stay dark for this time, while the steering looks farther ahead.
    follower.m_indicatorTimer = kIndicatorTime;
    // Looks like a no-op, but it copies the parameter into the agent's snapshot, which the initial
    // projection does not do.
    follower.SetParameter(follower.GetParameter());
    // Places in m_order follow the order of joining, and junctions use them to settle ties.
    m_order[m_count++] = uint8_t(index);
    m_wheel[slot - std::begin(m_wheel)] = uint8_t(index);
    return &follower;
}

void TrafficScheduler::CancelFollower(const TrafficAgent& agent, NearbyRoadSections* sections)
{
    TrafficRouteFollower* const follower = FindFollowerOfAgent(&agent);
    if (follower == nullptr)
        return;
    // The reference must be given back before the follower is destroyed, or the lane would stay
    // closed to others.
    if (follower->m_laneReference != nullptr && sections != nullptr)
        sections->ReleaseLaneReference(*follower->m_laneReference);
    follower->m_laneReference = nullptr;
    const uint32_t index = FindIndexOf(follower);
    for (uint8_t& slot : m_wheel)
    {
        if (slot == index)
            slot = kEmptySlot;
    }
    // Closing the gap keeps the others in their relative order, which the junction tie rule
    // depends on. Storage indexes do not move, so the wheel entries of the others stay valid.
    const auto at = std::find(m_order, m_order + m_count, uint8_t(index));
    std::copy(at + 1, m_order + m_count, at);
    --m_count;
    m_followers[index].reset();
}

void TrafficScheduler::AdvanceFollowers()
{
    const GameClock* const clock = GameClock::Get();
    for (uint32_t i = 0; i < m_count; ++i)
    {
        TrafficRouteFollower& follower = *m_followers[m_order[i]];
        // A virtual agent's place is the blend of its poses at this step.
        TrafficAgent* const agent = follower.GetAgent();
        // Comes before the follower's own advance, so that its projection works from this step's
        // pose.
        if (agent != nullptr && agent->GetLiveVehicle() == nullptr && clock != nullptr)
            agent->GetSnapshot().m_current = agent->GetBlendedPose(clock->m_worldTickCount, 0.0f);
        follower.Advance();
    }
}

void TrafficScheduler::Update(NearbyRoadSections* sections)
{
    for (uint32_t n = 0; n < kSlotsPerStep; ++n)
        UpdateSlot(m_currentSlot + n, sections);
    // Moved after all slots of the step are served, since rescheduling measures from it. Slots are
    // indexed without wrapping, so kSlotCount has to be a multiple of kSlotsPerStep.
    m_currentSlot += kSlotsPerStep;
    if (m_currentSlot >= kSlotCount)
        m_currentSlot = 0;
}

void TrafficScheduler::UpdateSlot(uint32_t slot, NearbyRoadSections* sections)
{
    const uint8_t index = m_wheel[slot];
    if (index == kEmptySlot || !m_followers[index].has_value())
        return;
    TrafficAgent& agent = *m_followers[index]->GetAgent();
    const uint32_t interval =
        TrafficSpeedLaw::IntervalForZone(agent.GetNearestZone(), agent.GetLiveVehicle() != nullptr);
    uint32_t target = TrafficSpeedLaw::WrapSlot(m_currentSlot + kSlotsPerStep * interval);
    // Freeing the old slot first guarantees that the search below ends, at worst back in this
    // slot.
    m_wheel[slot] = kEmptySlot;
    while (m_wheel[target] != kEmptySlot)
        target = TrafficSpeedLaw::WrapSlot(target + 1);
    m_wheel[target] = index;
    // Slots ahead around the ring; a target behind the current slot is reached after the wrap.
    uint32_t between = target >= m_currentSlot ? target - m_currentSlot : target + kSlotCount - m_currentSlot;
    // A target inside the group being served counts as a full turn away. This keeps the interval
    // at 1 or more, and the update divides by it.
    if (between < kSlotsPerStep)
        between += kSlotCount;
    // Records the gap really obtained, which can exceed the one asked for when slots were taken;
    // the update then predicts over the right time.
    agent.SetInterval(float(between / kSlotsPerStep));
    UpdateFollower(index, sections);
}

// A follower holds at most one reference, on the lane at its route's front. Others then avoid that
// lane when extending routes or changing lanes, where they have another choice.
void TrafficScheduler::HoldLaneReference(TrafficRouteFollower& follower, NearbyRoadSections* sections)
{
    const RoadLane* const lane = follower.GetCurrentLane();
    if (lane == nullptr || sections == nullptr || follower.m_laneReference != nullptr || !sections->CanAddReference())
        return;
    sections->AddLaneReference(*lane);
    follower.m_laneReference = lane;
}

// The order of steps matters: old claims are released, the route is settled, the scans fill the
// plan, and the throttle is then corrected before anything is applied.
void TrafficScheduler::UpdateFollower(uint32_t index, NearbyRoadSections* sections)
{
    TrafficRouteFollower& follower = *m_followers[index];
    TrafficAgent& agent = *follower.GetAgent();
    Plan plan;
    plan.m_interval = agent.GetInterval();
    // At 120 steps per second, an interval of 30 gives 0.25 s.
    const float timeStep = plan.m_interval / kStepsPerSecond;
    const bool live = agent.GetLiveVehicle() != nullptr;
    // A virtual agent reached the pose it was sent to.
    if (!live && agent.GetSnapshot().m_routeParameters[0] > follower.GetParameter())
        follower.SetParameter(agent.GetSnapshot().m_routeParameters[0]);

    // Refreshes the approach times that the junction scan compares between agents.
    follower.GetRoute().UpdateConnectionTimers(timeStep, follower.GetParameter());
    follower.m_onRoute = agent.IsOffRoute() ? 0 : 1;
    // Released before any lane is chosen, so that the agent's own earlier claim does not count
    // against it. It is taken again below if the agent still blocks the lane.
    if (follower.m_laneReference != nullptr && sections != nullptr)
        sections->ReleaseLaneReference(*follower.m_laneReference);
    follower.m_laneReference = nullptr;

    const bool parked = agent.IsOccupantDisabled() || agent.GetMark() != 0 || !agent.HasCharacterAtWheel();
    // Stranded agents get the handbrake at once, whereas parked ones are slowed by the throttle
    // first.
    const bool stranded = agent.IsOffRoute() || agent.GetImpact() > kHeavyImpact;
    if (parked || stranded)
    {
        plan.m_record.m_handbrake = stranded ? 1 : 0;
        HoldLaneReference(follower, sections);
        // No room ahead, so the stop correction further down also brings the agent to rest.
        plan.m_d = 0.0f;
        plan.m_throttle = -1.0f;
    }
    else
    {
        if (follower.m_laneChangeCooldown > 0.0f)
            follower.m_laneChangeCooldown -= timeStep;
        if (follower.m_indicatorTimer > 0.0f)
            follower.m_indicatorTimer -= timeStep;
        // A lane change reduces the route to a single lane, so it comes before the extension,
        // which restores the length that the limit and the scans need.
        if (follower.m_laneChangesAllowed != 0)
            ConsiderLaneChange(follower, sections);
        follower.ExtendRoute(sections);
        // The slow-section flag is false because SpeedLimit has already applied that cap.
        plan.m_limit =
            TrafficSpeedLaw::ScaleLimit(SpeedLimit(follower), false, agent.GetRate(), agent.IsYieldingBehind());
        // A virtual agent is placed directly on its route and needs no steering.
        if (live)
            plan.m_record.m_steer = SteerTowardsRoute(follower);
        // Junctions come first: they set the distance that an obstacle has to beat, and the
        // junction stop that can excuse a waiting player from the horn.
        ScanJunctions(index, plan);
        ScanObstacles(index, plan, sections);

        // The speed law.
        const float speed = agent.GetSpeed();
        // Applied once after the scan, so that obstacles are compared by plain distance there.
        if (plan.m_obstacle)
            plan.m_d = TrafficSpeedLaw::ObstacleStopDistance(plan.m_d, plan.m_stopSpeed);
        plan.m_near = plan.m_d < 45.0f;
        if (plan.m_d > 0.0f)
        {
            const float target =
                TrafficSpeedLaw::TargetSpeed(plan.m_limit, follower.m_speedFactor, plan.m_stopSpeed, plan.m_d);
            plan.m_throttle = TrafficSpeedLaw::ThrottleForTarget(target, speed);
            if (agent.IsMotorbike() && plan.m_throttle < 0.0f)
                plan.m_record.m_reversing = 1;
        }
        else
        {
            // No room left: brake with straight wheels. Motorbikes use the reversing flag where
            // other vehicles use the handbrake.
            plan.m_throttle = -1.0f;
            plan.m_record.m_steer = 0.0f;
            if (agent.IsMotorbike())
                plan.m_record.m_reversing = 1;
            else
                plan.m_record.m_handbrake = 1;
        }
    }
    const float speed = agent.GetSpeed();
    // A nearly standing agent is not braked further, since negative throttle would start to drive
    // it backwards.
    if (std::fabs(speed) < 0.5f && plan.m_throttle < 0.0f)
        plan.m_throttle = 0.0f;
    plan.m_brakeLamps = std::fabs(speed) < 0.5f || plan.m_throttle < 0.0f;

    // Indicators and horn.
    follower.UpdateIndicators(timeStep);
    follower.UpdateHorn(timeStep, plan.m_hornObstacle, plan.m_near);
    plan.m_record.m_horn = agent.IsOccupantDisabled() ? 0.0f : follower.GetHornValue();
    plan.m_throttle = std::clamp(plan.m_throttle, -1.0f, 1.0f);

    // The speed model: arrive at the stop point by the next update, never roll back.
    const bool handbrake = plan.m_record.m_handbrake != 0;
    const float predicted = TrafficSpeedLaw::PredictSpeed(speed, plan.m_throttle, handbrake, plan.m_interval);
    // These two repeat the speed model's terms so that it can be inverted below; a change in one
    // place needs the same change in the other.
    float k0 = speed < 0.0f ? speed / 10.0f : speed / 37.5f;
    float k = plan.m_interval * 0.75f / 30.0f * (handbrake ? 10.0f : (plan.m_throttle < 0.0f ? 8.0f : 1.0f));
    // Picks the throttle whose predicted speed just covers the room left. With 2 to go in 30 steps
    // the wanted speed is 8; from speed 15 at zero throttle that is (8 - 15) / 0.75 + 0.4, about
    // -8.9, which the clamp turns into full braking.
    if (predicted * plan.m_interval / kStepsPerSecond > plan.m_d)
        plan.m_throttle = (plan.m_d * kStepsPerSecond / plan.m_interval - speed) / k + k0;
    // Put into the speed model, this throttle gives a predicted speed of exactly 0.
    if (predicted < 0.0f)
        plan.m_throttle = k0 - speed / k;
    plan.m_throttle = std::clamp(plan.m_throttle, -1.0f, 1.0f);
    // Holds a standing or backward-rolling agent that would still brake, and a slow one with a
    // player in reach unless it is swerving or has a route request.
    if ((speed < 0.05f && plan.m_throttle < 0.0f) ||
        (plan.m_playerNear && speed < 1.0f && !agent.IsSwerving() && !agent.IsRouteRequested()))
    {
        plan.m_record.m_handbrake = 1;
        plan.m_throttle = 0.0f;
        plan.m_record.m_burnOut = 0.0f;
    }
    plan.m_record.m_drive = plan.m_throttle;
    // The steering law has no bound of its own.
    plan.m_record.m_steer = std::clamp(plan.m_record.m_steer, -1.0f, 1.0f);

    if (live)
        agent.ApplyControls(plan.m_record);
    else
        MoveVirtualAgent(follower, plan);

    // Lamps: the brake lamps, and the headlamps at each agent's own light level.
    for (const int32_t lamp : kBrakeLampIds)
        agent.SetLamp(lamp, plan.m_brakeLamps, false);
    float night = 0.0f;
    if (const auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        night = time->GetNightTimeLighting();
    // Maps the personal pace 0.65 to 1.10 onto a threshold of 0 to 1, so lamps come on one after
    // another as it darkens: a pace of 0.875 switches at 0.5. Without a time-of-day service they
    // stay off.
    const bool headlamps = night > (follower.m_speedFactor - 0.65f) * 2.2222223f;
    for (const int32_t lamp : kHeadlampIds)
        agent.SetLamp(lamp, headlamps, false);
}

float TrafficScheduler::SteerTowardsRoute(const TrafficRouteFollower& follower) const
{
    // r is the heading less the direction to the aim point; a car's positive steering turns its
    // heading up, so its value is turned round.

    const TrafficAgent& agent = *follower.GetAgent();
    const RoadRoute& route = follower.GetRoute();
    const float length = route.GetLength();
    if (length <= 0.00001f)
        return 0.0f;
    const float speed = agent.GetSpeed();
    const float t = follower.GetParameter();
    // Aims are measured from the vehicle's front, turned into a route fraction by dividing by the
    // length.
    const float front = t + agent.GetRadius() / length;
    const Vector4 position = agent.GetPosition();
    const float heading = agent.GetHeading();
    if (agent.IsMotorbike())
    {
        const float reach = std::clamp(0.5f * speed, 2.0f, 50.0f);
        const Vector4 aim = route.GetPositionAt(std::min(1.0f, front + reach / length));
        const float r = AngleDifference(aim.x - position.x, aim.z - position.z, heading);
        // A motorbike's positive steering turns its heading down, against a car's: the bike steers
        // towards the aim point, and its yaw rate damps the turn.
        const PhysicsBody* const body = agent.GetPhysicsBody();
        const float yawRate = body != nullptr ? body->GetAngularVelocity().y : 0.0f;
        return 1.3f * (yawRate + 3.0f * r);
    }
    // During the indicator time the aim lies 40 ahead, so the vehicle drifts into the new lane
    // instead of cutting across.
    const float reach = follower.m_indicatorTimer > 0.0f ? 40.0f : std::clamp(0.5f * speed, 5.0f, 50.0f);
    const float ahead = std::min(1.0f, front + reach / length);
    const Vector4 aim = route.GetPositionAt(ahead).Add3(route.GetFrameAt(ahead).m_side.Scale3(follower.m_lateralOffset));
    const float r = AngleDifference(aim.x - position.x, aim.z - position.z, heading);
    float back = 0.0f;
    if (speed < 0.0f)
    {
        const RoadFrame frame = route.GetFrameAt(t);
        // In reverse, the sideways error from the offset line is corrected as well, as aiming
        // ahead alone does not bring the vehicle back.
        const Vector4 e = position.Subtract(route.GetPositionAt(t).Add3(frame.m_side.Scale3(follower.m_lateralOffset)));
        const float sum = e.x * e.x + e.z * e.z;
        // Errors under 0.2 (0.04 squared) are ignored; beyond that the correction grows with the
        // square, and its sign comes from the side the vehicle is on.
        back = sum >= 0.04f ? 0.65f * sum : 0.0f;
        if (e.x * frame.m_side.x + e.z * frame.m_side.z < 0.0f)
            back = -back;
    }
    // The factor is 4 / pi, so a heading error of 45 degrees already gives full lock.
    return -(1.2732395f * r + back);
}

void TrafficScheduler::ConsiderLaneChange(TrafficRouteFollower& follower, NearbyRoadSections* sections)
{
    TrafficAgent& agent = *follower.GetAgent();
    const float speed = agent.GetSpeed();
    const bool requested = follower.m_laneChangeRequest != 0;
    // A request made to get round an obstacle accepts a wider speed range and ignores the cooldown
    // that spontaneous changes wait for. A refused request stays set and is tried again at the
    // next update.
    if (requested ? !(speed > 6.0f && speed < 50.0f)
                  : !(follower.m_laneChangeCooldown <= 0.0f && speed > 12.0f && speed < 25.0f))
        return;
    const RoadRoute& route = follower.GetRoute();
    if (route.GetPieceCount() == 0)
        return;
    const float t = follower.GetParameter();
    const uint32_t piece = route.GetPieceIndexAt(t);
    if (piece >= route.GetPieceCount() || route.GetPieceKind(piece) != RoadRoute::EPieceKind_Lane)
        return;
    const LaneRoutePiece& lanePiece = route.GetLanePiece(piece);
    const RoadLane& lane = *lanePiece.m_lane;
    const RoadSection& section = lane.GetSection();
    if (section.GetRoadClass() != 0 || section.GetByte34Bit6())
        return;
    const float local = route.GetPieceParameterAt(t);
    // Enough of the section must remain to finish the move before its end.
    if ((1.0f - local) * section.m_length <= (requested ? 50.0f : 100.0f))
        return;
    uint32_t direction = 0;
    uint32_t index = 0;
    if (!LocateLane(lane, direction, index))
        return;
    const uint32_t lanes = section.m_laneCount[direction];
    if (lanes < 2)
        return;
    // A single lane with offset steps rules out changes for the whole direction.
    for (uint32_t n = 0; n < lanes; ++n)
    {
        if (section.GetLane(direction, n).m_shape.m_offsetStepCount != 0)
            return;
    }
    // Side 2 means the next higher lane index and 1 the next lower. Outer lanes have just one
    // neighbour, so there the request's own side is overruled, which also keeps the index below in
    // range.
    int32_t side = 0;
    if (index == 0)
        side = 2;
    else if (index + 1 == lanes)
        side = 1;
    else
        side = requested ? follower.m_laneChangeRequest : (agent.CoinFlip() ? 2 : 1);
    const RoadLane& target = section.GetLane(direction, side == 2 ? index + 1 : index - 1);
    if (target.IsTerminal() || (sections != nullptr && sections->IsLaneReferenced(target)))
        return;
    const float clearance = requested ? 10.0f : 30.0f;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        const TrafficRouteFollower& other = *m_followers[m_order[i]];
        // Another follower counts when its route begins with the target lane.
        if (&other == &follower || other.GetRoute().GetPieceCount() == 0 ||
            other.GetRoute().GetPieceKind(0) != RoadRoute::EPieceKind_Lane ||
            other.GetRoute().GetLanePiece(0).m_lane != &target)
            continue;
        // One that has already driven past its first piece is taken to be at the lane's end.
        const float otherLocal = other.GetRoute().GetPieceIndexAt(other.GetParameter()) == 0
                                     ? other.GetRoute().GetPieceParameterAt(other.GetParameter())
                                     : 1.0f;
        // On a 200 m section, places 0.50 and 0.40 lie 20 m apart: enough for a requested change
        // (10), too close for a spontaneous one (30).
        if (std::fabs(otherLocal - local) * section.m_length < clearance)
            return;
    }
    follower.m_laneChangeRequest = 0;
    // This replaces the route that lanePiece points into, so lanePiece must not be read
    // afterwards.
    follower.RebuildRoute(target, lanePiece.m_reversed);
    follower.m_indicatorTimer = kIndicatorTime;
    // Waits 6 to 36 seconds before the next spontaneous change.
    follower.m_laneChangeCooldown = 6.0f + 30.0f * agent.GetRandom().NextUnitFloat();
    follower.m_indicatorSide = side;
}

float TrafficScheduler::SpeedLimit(const TrafficRouteFollower& follower) const
{
    const RoadRoute& route = follower.GetRoute();
    if (route.GetPieceCount() == 0)
        return 0.0f;
    const float t = follower.GetParameter();
    const uint32_t piece = std::min(route.GetPieceIndexAt(t), route.GetPieceCount() - 1);
    const float local = route.GetPieceParameterAt(t);
    const bool hasNext = piece + 1 < route.GetPieceCount();
    // m is the limit here, n the one that follows, c the length of the current stretch and s the
    // distance covered on it. If no segment is found, both limits stay at the fastest.
    float m = kTrafficFastestLimit;
    float n = m;
    float c = 0.0f;
    float s = 0.0f;
    const RoadSection* capSection = nullptr;
    if (route.GetPieceKind(piece) == RoadRoute::EPieceKind_Connection)
    {
        const LaneConnection& turn = *route.GetConnectionPiece(piece).m_connection;
        m = TrafficSpeedLaw::TurnClassLimit(turn.GetRoadClass());
        n = hasNext ? EntryLimit(route, piece + 1) : m;
        c = turn.GetLength();
        s = c * local;
    }
    else
    {
        const LaneRoutePiece& lane = route.GetLanePiece(piece);
        const RoadSection& section = lane.m_lane->GetSection();
        // Sections are measured in their own direction, so a reversed piece counts from the other
        // end.
        const float sectionT = lane.m_reversed ? 1.0f - local : local;
        uint32_t segmentIndex = 0;
        float segmentLocal = 0.0f;
        if (section.LocateSegment(sectionT, segmentIndex, segmentLocal))
        {
            const RoadSegment& segment = section.GetSegment(segmentIndex);
            m = ScaleAndClampSpeed(segment.m_length);
            const PathLocation at = PathSegments::Locate(segment.GetOrigin(), segment.GetSteps(),
                                                         segment.GetStepCount(), segmentLocal * segment.m_length);
            const uint32_t steps = segment.GetStepCount();
            const uint32_t step = at.m_step == PathLocation::kNoStep ? 0 : at.m_step;
            n = m;
            // The following limit comes from the nearest next element in driving direction: a step
            // in this segment, then the neighbouring segment, then the next route piece. With none
            // of these the present limit carries on.
            if (!lane.m_reversed && step + 1 < steps)
                n = StepLimit(segment.GetSteps()[step + 1]);
            else if (lane.m_reversed && step > 0 && steps > 0)
                n = StepLimit(segment.GetSteps()[step - 1]);
            else if (!lane.m_reversed && segmentIndex + 1 < section.GetSegmentCount())
            {
                const RoadSegment& following = section.GetSegment(segmentIndex + 1);
                n = following.GetStepCount() > 0 ? StepLimit(following.GetSteps()[0])
                                                 : ScaleAndClampSpeed(following.m_length);
            }
            else if (lane.m_reversed && segmentIndex > 0)
            {
                const RoadSegment& preceding = section.GetSegment(segmentIndex - 1);
                n = preceding.GetStepCount() > 0 ? StepLimit(preceding.GetSteps()[preceding.GetStepCount() - 1])
                                                 : ScaleAndClampSpeed(preceding.m_length);
            }
            else if (hasNext)
                n = EntryLimit(route, piece + 1);
            c = segment.m_length;
            // Distance covered in driving direction, hence the turned fraction on a reversed lane.
            s = segment.m_length * (lane.m_reversed ? 1.0f - at.m_fraction : at.m_fraction);
        }
    }
    // The cap follows the section of the first piece (a turn: the lane it leads to).
    if (route.GetPieceKind(0) == RoadRoute::EPieceKind_Lane)
        capSection = &route.GetLanePiece(0).m_lane->GetSection();
    else
        capSection = &route.GetConnectionPiece(0).m_connection->GetTargetLane().GetSection();
    const float limit = StepTowardsTarget(n, m, c, s);
    const bool slow = capSection != nullptr && capSection->HasFlag(ERoadSectionFlag_Scheduler);
    return std::min(limit, slow ? kSlowSectionLimit : kTrafficFastestLimit);
}

void TrafficScheduler::ScanJunctions(uint32_t index, Plan& plan) const
{
    const TrafficRouteFollower& follower = *m_followers[index];
    const TrafficAgent& agent = *follower.GetAgent();
    const RoadRoute& route = follower.GetRoute();
    const float length = route.GetLength();
    const float here = follower.GetParameter() * length;
    // Without any junction to stop for, the route's end is the stop point, so an agent whose route
    // could not be extended halts there.
    plan.m_d = std::max(0.0f, length - here);
    plan.m_stopSpeed = 0.0f;
    const RoadNetwork& network = RoadNetwork::Current();
    const uint32_t* remembered = nullptr;
    float before = 0.0f;
    for (uint32_t i = 0; i < route.GetPieceCount(); ++i)
    {
        const float pieceLength = route.GetPiece(i).GetLength();
        if (route.GetPieceKind(i) == RoadRoute::EPieceKind_Lane)
        {
            const LaneRoutePiece& lane = route.GetLanePiece(i);
            // The signal of the last lane passed governs the turn after it. The driving direction
            // selects which end's signal applies.
            remembered = lane.m_lane->GetSection().GetVehicleSignal(lane.m_reversed ? 0 : 1);
            before += pieceLength;
            continue;
        }
        const float distance = before - here;
        before += pieceLength;
        // A turn already entered is no longer a reason to stop, so the agent clears the junction.
        if (i == 0 || distance < 0.0f)
            continue;
        bool stop = false;
        if (remembered != nullptr)
        {
            const uint32_t state = *remembered;
            stop = state == ESignalState_Red ||
                   (state == ESignalState_Amber && distance > TrafficSpeedLaw::AmberStopReach(agent.GetSpeed()));
        }
        else
        {
            const ConnectionRoutePiece& mine = route.GetConnectionPiece(i);
            const LaneConnection& turn = *mine.m_connection;
            const uint32_t ownClass = turn.GetPriority();
            // The place in the joining order, used when all else is equal.
            const uint32_t ownOrder = uint32_t(std::find(m_order, m_order + m_count, uint8_t(index)) - m_order);
            for (uint32_t o = 0; o < m_count && !stop; ++o)
            {
                const TrafficRouteFollower& other = *m_followers[m_order[o]];
                if (&other == &follower)
                    continue;
                const RoadRoute& otherRoute = other.GetRoute();
                const uint32_t* otherSignal = nullptr;
                for (uint32_t p = 0; p < otherRoute.GetPieceCount() && !stop; ++p)
                {
                    if (otherRoute.GetPieceKind(p) == RoadRoute::EPieceKind_Lane)
                    {
                        const LaneRoutePiece& otherLane = otherRoute.GetLanePiece(p);
                        otherSignal = otherLane.m_lane->GetSection().GetVehicleSignal(otherLane.m_reversed ? 0 : 1);
                        continue;
                    }
                    const ConnectionRoutePiece& theirs = otherRoute.GetConnectionPiece(p);
                    bool related = false;
                    // Only followers with a turn related to ours on their route can make us wait.
                    for (uint32_t r = 0; r < turn.GetRelatedCount() && !related; ++r)
                        related = &network.GetConnection(network.GetRelatedConnection(turn.GetFirstRelated() + r)) ==
                                  theirs.m_connection;
                    // Someone held at a red light does not compete for the junction.
                    if (!related || (otherSignal != nullptr && *otherSignal == ESignalState_Red))
                        continue;
                    // A turn at the very front of the other's route means that it is already in
                    // the junction, so it goes first whatever its priority.
                    if (p == 0)
                    {
                        stop = true;
                        break;
                    }
                    const uint32_t theirClass = theirs.m_connection->GetPriority();
                    // The lower priority value waits, then the one with the shorter approach time,
                    // then the one earlier in the order. For a full tie between places 2 and 5,
                    // place 2 stops and 5 drives, so the two cannot block each other.
                    if (theirClass != ownClass)
                        stop = ownClass < theirClass;
                    else if (theirs.m_approachTimer != mine.m_approachTimer)
                        stop = theirs.m_approachTimer > mine.m_approachTimer;
                    else
                        stop = o > ownOrder;
                }
            }
        }
        if (stop)
        {
            // The first stop found is the nearest one, so later turns need no check.
            plan.m_d = distance;
            plan.m_stopSpeed = 0.0f;
            plan.m_junctionStop = true;
            return;
        }
    }
}

void TrafficScheduler::ScanObstacles(uint32_t index, Plan& plan, NearbyRoadSections* sections)
{
    TrafficRouteFollower& follower = *m_followers[index];
    TrafficAgent& agent = *follower.GetAgent();
    const RoadRoute& route = follower.GetRoute();
    const float length = route.GetLength();
    if (length <= 0.00001f)
    {
        // A route without length: the agent stands where it is.
        plan.m_d = 0.0f;
        return;
    }
    const float inverse = route.GetInverseLength();
    const float t = follower.GetParameter();
    const float radius = agent.GetRadius();
    const float front = t + radius * inverse;
    const float rear = t - radius * inverse;
    const Vector4 position = agent.GetPosition();
    const Vector4 forward = agent.GetForward();
    const float heading = agent.GetHeading();
    const float speed = agent.GetSpeed();
    const float playerReach = DefaultEntryReach();

    // Nothing farther than the look-ahead past both radii matters; the largest radius is allowed for.
    constexpr float kLargestHazardRadius = 20.0f;
    TrafficHazardEntry entries[TrafficHazards::kCapacity];
    const uint32_t count = TrafficHazards::GatherNear(position, radius + kObstacleLookAhead + kLargestHazardRadius,
                                                      entries, TrafficHazards::kCapacity);
    TrafficAgent* disturbed = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TrafficHazardEntry& entry = entries[i];
        if (agent.IsOwnPositioned(entry.m_object) || entry.m_kind == EHazardKind_Character)
            continue;
        const PositionedObject& object = TrafficHazards::ObstacleOf(entry);
        const Vector4 at = object.GetPositionValue();
        const Vector4 offset = at.Subtract(position);
        const float e = TrafficHazards::RadiusOf(object);
        const float reach = e + radius + kObstacleLookAhead;
        // Things behind are skipped, except for a player, whose closeness matters from any side.
        if ((entry.m_kind != EHazardKind_Player && offset.Dot3(forward) < 0.0f) || offset.Dot3(offset) >= reach * reach)
            continue;
        // Decided by plain distance, before the tests of whether the player is on the route.
        if (entry.m_kind == EHazardKind_Player && offset.Length3() < playerReach)
            plan.m_playerNear = true;
        float distanceSquared = 0.0f;
        Vector4 nearest;
        const float u = route.FindNearestParameter(at, distanceSquared, nearest);
        const Vector4 apart = at.Subtract(nearest);
        const float objectHeading = object.GetHeading();
        // Splits the object's distance from the route along its own length and width axes, so that
        // a long vehicle parked beside the road is not judged by its radius alone.
        const float along = std::fabs(apart.x * std::sin(objectHeading) + apart.z * std::cos(objectHeading));
        const float across = std::fabs(-apart.x * std::cos(objectHeading) + apart.z * std::sin(objectHeading));
        // Free road between the agent's front and the near edge of the object, taking the latter
        // as a circle.
        const float distance = (u - front) * length - e;
        // Passes over objects too far from the route line, above or below the agent, wholly behind
        // its rear, clear of the path, or no nearer than the present stop. The last test leaves
        // the nearest one standing, whatever the order of entries.
        if (apart.x * apart.x + apart.z * apart.z >= (e + 4.5f) * (e + 4.5f) ||
            std::fabs(apart.y) >= agent.GetHeight() + TrafficHazards::BoxHeightOf(object) ||
            (u - rear) * length + e <= 0.0f || along >= object.GetLength() + 0.75f ||
            across >= 0.8f * object.GetWidth() + 0.75f || distance >= plan.m_d)
            continue;
        plan.m_d = distance;
        Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
        object.GetVelocity(velocity);
        // Speed along our own heading: a vehicle ahead doing 10 gives 10, an oncoming one a
        // negative value.
        plan.m_stopSpeed = velocity.Dot3(forward);
        plan.m_obstacle = true;

        TrafficAgent* const other = m_directory != nullptr ? m_directory->FindAgentOfPositioned(&object) : nullptr;
        const TrafficRouteFollower* const otherFollower = other != nullptr ? FindFollowerOfAgent(other) : nullptr;
        // Traffic that is driving normally is simply followed, with no horn, lane change or lane
        // claim.
        if (otherFollower != nullptr && !other->IsOccupantDisabled() && !other->IsOffRoute())
            continue;
        if (otherFollower == nullptr)
        {
            const bool facesOurWay = object.GetForward().Dot3(forward) >= 0.0f;
            // A player waiting ahead at the same junction stop and facing our way is treated as
            // queueing.
            if (!(entry.m_kind == EHazardKind_Player && plan.m_junctionStop && plan.m_d <= 30.0f && facesOurWay))
                plan.m_hornObstacle = true;
        }
        // Asks for a lane change while there is still distance to make it: at speed 8, beyond 32.
        // The request is acted on at the next update, as lane changes were considered earlier in
        // this one.
        if (distance > 4.0f * speed)
        {
            const float side = offset.x * -std::cos(heading) + offset.z * std::sin(heading);
            follower.m_laneChangeRequest = side > 0.0f ? 2 : 1;
        }
        HoldLaneReference(follower, sections);
        if (entry.m_kind == EHazardKind_Vehicle && other != nullptr)
            disturbed = other;
    }
    // Told after the scan, so one agent at most is disturbed: the last accepted, and so the
    // nearest, of those that qualify.
    if (disturbed != nullptr)
        disturbed->SetDisturbed();
}

void TrafficScheduler::MoveVirtualAgent(TrafficRouteFollower& follower, const Plan& plan)
{
    TrafficAgent& agent = *follower.GetAgent();
    EntitySnapshot& snapshot = agent.GetSnapshot();
    const GameClock* const clock = GameClock::Get();
    // Without a clock the snapshot's own stamp serves, so the pose stays consistent with it.
    const int32_t tick = clock != nullptr ? clock->m_worldTickCount : snapshot.m_stamp;
    const Matrix44 now = agent.GetBlendedPose(tick, 0.0f);
    const RoadRoute& route = follower.GetRoute();
    const float length = route.GetLength();
    const bool handbrake = plan.m_record.m_handbrake != 0;
    // Uses the snapshot's speed and the final throttle, and never lets a virtual agent roll
    // backwards.
    float speed = std::max(
        0.0f, TrafficSpeedLaw::PredictSpeed(snapshot.GetSpeed(), plan.m_record.m_drive, handbrake, plan.m_interval));
    float parameter = snapshot.m_routeParameters[0];
    if (length > 0.00001f)
    {
        float distanceSquared = 0.0f;
        Vector4 nearest;
        // The larger of the two places is taken, so the agent cannot slip back along its route.
        parameter = std::max(route.FindNearestParameter(now.m_rows[3], distanceSquared, nearest), parameter);
        // At speed 12 over 60 steps the agent covers 6 m, or 0.06 of a 100 m route. The route's
        // end is the limit.
        parameter = std::min(1.0f, parameter + speed * plan.m_interval / kStepsPerSecond / length);
    }
    else
    {
        speed = 0.0f;
    }
    Matrix44 next = now;
    if (route.GetPieceCount() > 0 && length > 0.00001f)
    {
        const RoadFrame frame = route.GetFrameAt(parameter);
        Vector4 position = route.GetPositionAt(parameter)
                               .Add3(frame.m_side.Scale3(follower.m_lateralOffset))
                               .Add3(frame.m_up.Scale3(RestHeightOf(agent)));
        position.w = 1.0f;
        next.m_rows[0] = frame.m_side;
        next.m_rows[1] = frame.m_up;
        next.m_rows[2] = frame.m_forward;
        next.m_rows[3] = position;
        if (speed <= 0.0f)
        {
            // Standing: the pose stays exactly where it was.
            next = now;
        }
    }
    // Movement until the next update is the blend from the present pose to the target, starting at
    // this tick.
    snapshot.m_previous = now;
    snapshot.m_next = next;
    snapshot.m_current = now;
    snapshot.m_stamp = tick;
    snapshot.m_velocity = next.m_rows[2].Scale3(speed);
    for (float& stored : snapshot.m_routeParameters)
        stored = parameter;
    // The follower already holds the place of arrival. Projections on the way may lower it again,
    // and the next update raises it back from the snapshot.
    follower.SetParameter(parameter);
}

bool TrafficScheduler::IsClearOfFollowers(const RoadLane& lane, float t, float distance) const
{
    const Vector4 point = lane.GetPositionAt(t);
    for (uint32_t i = 0; i < m_count; ++i)
    {
        // Straight-line distance is used, so agents on neighbouring lanes count as well.
        const Vector4 offset = m_followers[m_order[i]]->GetAgent()->GetPosition().Subtract(point);
        if (offset.Dot3(offset) < distance * distance)
            return false;
    }
    return true;
}

TrafficRouteFollower* TrafficScheduler::GetFollower(uint32_t index)
{
    // The index is a place in the joining order, not a storage index, so it can shift when a
    // follower is cancelled.
    return index < m_count ? &*m_followers[m_order[index]] : nullptr;
}

TrafficRouteFollower* TrafficScheduler::FindFollowerOfAgent(const TrafficAgent* agent)
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (m_followers[m_order[i]]->GetAgent() == agent)
            return &*m_followers[m_order[i]];
    }
    return nullptr;
}

int32_t TrafficScheduler::FindSlotOf(const TrafficRouteFollower* follower) const
{
    const uint32_t index = FindIndexOf(follower);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_wheel[slot] == index)
            return int32_t(slot);
    }
    return -1;
}

// Gives the storage index used by the wheel and m_order, found by address; kEmptySlot stands for a
// follower that is not held here.
uint32_t TrafficScheduler::FindIndexOf(const TrafficRouteFollower* follower) const
{
    for (uint32_t i = 0; i < kMaxFollowers; ++i)
    {
        if (m_followers[i].has_value() && &*m_followers[i] == follower)
            return i;
    }
    return kEmptySlot;
}
