/*
 * Fills the streets round the viewer with moving and parked traffic. Each SpawnAgents run gathers
 * spawn points and obstacles, then tops up the moving and parked categories by drawing a model and
 * a road point and rejecting unsuitable places. PrePopulate and FillAroundViewer run widening
 * rings over the nearby sections, the first with traffic and the second with pedestrians alone.
 * The sections start as a disc and switch to ring mode after a run whose model table was long
 * enough, which also changes start speeds and clearance tests. Vehicles that already exist join
 * through the adoption functions, which give them an agent and a route follower.
 */
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficHazards.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/CharacterManager.h"
#include "core/registry/ServiceTable.h"
#include "core/maths/VehicleClassFunctions.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rejected places use up attempts too, so a run may end below its target.
constexpr uint32_t kRoadAttempts = 20;
/// The share of drivers that take no notice of the player.
constexpr float kPlainDriverShare = 0.35f;
/// The rings that fill the street round the viewer: from 5 m growing by half while below 20 m (the
/// pavements close by), then from 20 m by a ninth to the spawn reach.
constexpr float kFirstFillRing = 5.0f;
// Gives radii 5, 7.5, 11.25 and 16.875; the next, about 25.3, ends the inner loop.
constexpr float kInnerFillGrowth = 1.5f;
constexpr float kOuterFillStart = 20.0f;
// Gives 22 radii from 20 to about 183; the next would pass the reach of 200.
constexpr float kOuterFillGrowth = 1.1111112f;
constexpr float kFillReach = 200.0f;
constexpr uint32_t kMaxAiVehicles = 16;
constexpr uint32_t kMaxSpawnObstacles = 64;
} // namespace

// The speed a new vehicle is given at parameter t of its section. Ring mode starts it at rest;
// otherwise it depends on the distance left in the driving direction and on the road class.
float TrafficStartSpeed(bool ringMode, bool forward, float t, float sectionLength, uint32_t roadClass)
{
    if (ringMode)
        return 0.0f;
    // Driving forward at t = 0.9 on a 200 m section leaves 20 m and gives about 3.3 m/s; driving
    // backward from there leaves 180 m and gives the class speed.
    const float left = (forward ? 1.0f - t : t) * sectionLength;
    if (left < 30.0f)
        return left / 6.0f;
    // Classes 0 and 3 start at 18.9, classes 1 and 2 at 14, and higher ones at rest.
    return roadClass == 0 || roadClass == 3 ? 18.9f : (roadClass <= 2 ? 14.0f : 0.0f);
}

// Returns an index into the table, or -1 when it has fewer than two entries. Entries with a weight
// of zero or less are forced models: they are chosen ahead of the weighted draw, but only while no
// forced agent is on record.
int32_t TrafficPopulation::ChooseVehicleType(const TrafficModelList& table, bool& forced)
{
    forced = false;
    if (table.m_count < 2)
        return -1;
    if (m_forcedModelAgent == nullptr)
    {
        int32_t forcedCount = 0;
        for (int32_t i = 0; i < table.m_count; ++i)
            forcedCount += table.m_entries[i].m_weight <= 0.0f ? 1 : 0;
        if (forcedCount > 0)
        {
            // Counts forced entries from the table's end: of three, pick 0 is the last and pick 2
            // the first.
            uint32_t pick = m_random.Next() % uint32_t(forcedCount);
            for (int32_t i = table.m_count; i-- > 0;)
            {
                if (table.m_entries[i].m_weight > 0.0f)
                    continue;
                if (pick-- == 0)
                {
                    forced = true;
                    return i;
                }
            }
        }
    }
    // A weighted draw from the end. With weights 0.5, 0.3 and 0.2, a draw of 0.4 leaves 0.2 after
    // entry 2 and -0.1 after entry 1, so entry 1 is returned.
    float value = m_random.NextUnitFloat();
    for (int32_t i = table.m_count; i-- > 0;)
    {
        value -= table.m_entries[i].m_weight;
        if (value <= 0.0f)
            return i;
    }
    // Reached when the weights add up to less than the draw, for instance through rounding.
    return 0;
}

// One run of the spawner. The gather comes first because both the spawn points and the obstacle
// test for parked road vehicles read what it stores.
void TrafficPopulation::SpawnAgents(const TrafficModelList& moving, const TrafficModelList& parked)
{
    ++m_spawnerRuns;
    GatherSpawnPoints(moving.m_count == 0);
    if (m_enabled[kParkedCategory] != 0)
        SpawnAtSpawnPoints(moving);
    bool tooShort = false;
    for (uint32_t category = 0; category < kCategoryCount; ++category)
    {
        const uint32_t target = GetCategoryTarget(category);
        // Also guards the spawn functions, which are called only with room below the target.
        if (m_categories[category].Count() >= target)
            continue;
        if (category == kParkedCategory && m_enabled[kParkedCategory] != 0)
            SpawnParkedRoadVehicles(parked, target);
        else if (category == kMovingCategory && m_enabled[kMovingCategory] != 0)
            SpawnRoadTraffic(moving, target, tooShort);
    }
    // A moving table too short to choose from keeps the disc, so a later run can still fill all of
    // it. Otherwise the disc has had its run, and from here on refreshes work in ring mode.
    if (m_sections != nullptr && !m_sections->IsRingMode() && !tooShort)
    {
        m_sections->SetRingMode(true);
        m_sections->Refresh();
    }
}

// Clears the traffic and pedestrians and fills the area afresh. The result tells whether
// pedestrians were placed, not vehicles; without sections it is false, though the old traffic is
// already gone.
bool TrafficPopulation::PrePopulate(const TrafficModelList& moving, const TrafficModelList& parked)
{
    ResetSpawnPoints();
    // Without this the spawner's gather would return early and find no spawn points.
    m_viewerMoved = true;
    RemoveAll(false, false);
    if (m_sections == nullptr)
        return false;
    m_sections->SetRingMode(false);
    PedestrianManager* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager);
    if (pedestrians != nullptr)
        pedestrians->ReleaseAll();
    // Once the first run has switched the sections to ring mode, each refresh holds the band the
    // circle grew by: the bands tile the disc.
    return FillRings(pedestrians, [&] { SpawnAgents(moving, parked); });
}

// Adds pedestrians round the viewer and keeps the traffic there is. The flag makes the spawner's
// next run gather spawn points again.
bool TrafficPopulation::FillAroundViewer()
{
    m_viewerMoved = true;
    if (m_sections == nullptr)
        return false;
    m_sections->SetRingMode(false);
    // The sections stay in disc mode: the spawner's next run fills the whole disc.
    return FillRings(GetService<PedestrianManager>(EWorldService_PedestrianManager), [] {});
}

// Runs the rings from the inside out. Traffic is spawned only from 20 m outwards and before the
// pedestrians of the same ring. The sections must not be null; both callers check this.
template <class SpawnTraffic>
bool TrafficPopulation::FillRings(PedestrianManager* pedestrians, SpawnTraffic spawnTraffic)
{
    bool placed = false;
    for (float radius = kFirstFillRing; radius < kOuterFillStart; radius *= kInnerFillGrowth)
    {
        m_sections->RefreshWithRadius(radius);
        // BurstSpawn stands left of the "or" so that it runs for each ring; the other way round,
        // the first success would skip the rest.
        placed = (pedestrians != nullptr && pedestrians->BurstSpawn(radius)) || placed;
    }
    for (float radius = kOuterFillStart; radius < kFillReach; radius *= kOuterFillGrowth)
    {
        m_sections->RefreshWithRadius(radius);
        spawnTraffic();
        placed = (pedestrians != nullptr && pedestrians->BurstSpawn(radius)) || placed;
    }
    // Back to the sets' own radii.
    m_sections->Refresh();
    return placed;
}

// Compares squared distances, so no root is needed; a point exactly at the clearance passes. Ring
// mode skips the test.
bool TrafficIsClearOfAiVehicles(bool ringMode, const Vector4& point, const Vector4* aiVehicles, uint32_t count)
{
    if (ringMode)
        return true;
    for (uint32_t n = 0; n < count; ++n)
    {
        const Vector4 apart = aiVehicles[n].Subtract(point);
        if (apart.Dot3(apart) < kAiVehicleClearance * kAiVehicleClearance)
            return false;
    }
    return true;
}

bool TrafficIsClearOfObstacles(const Vector4& point, float boundingRadius, const Vector4* obstacles, uint32_t count)
{
    // The vehicle's own radius widens the clearance, so a larger model needs more room at the same
    // point.
    const float reach = boundingRadius + kObstacleClearance;
    for (uint32_t n = 0; n < count; ++n)
    {
        const Vector4 apart = obstacles[n].Subtract(point);
        if (apart.Dot3(apart) < reach * reach)
            return false;
    }
    return true;
}

// Fills out from the front and returns how many were written.
uint32_t TrafficPopulation::GatherAiVehicles(Vector4* out, uint32_t max) const
{
    const auto* const ai = GetService<VehicleAiManager>(EWorldService_VehicleAiManager);
    uint32_t count = 0;
    Vector4 velocity;
    // The count doubles as the index asked for and stops at the first refusal. The bound is tested
    // before out[count] is touched, so a full array isn't overrun.
    while (ai != nullptr && count < max && ai->GetDrivenVehicle(count, out[count], velocity))
        ++count;
    return count;
}

// Tries random lane points until the target or the attempts run out. Cheap tests on the pick come
// before the clearance tests, and the seed, colour and driver are drawn only for a place that
// passed them all.
void TrafficPopulation::SpawnRoadTraffic(const TrafficModelList& moving, uint32_t target, bool& tooShort)
{
    if (m_sections == nullptr || m_scheduler == nullptr)
        return;
    CategoryList& list = m_categories[kMovingCategory];
    Vector4 aiVehicles[kMaxAiVehicles];
    const uint32_t aiVehicleCount = GatherAiVehicles(aiVehicles, kMaxAiVehicles);
    for (uint32_t attempt = 0; attempt < kRoadAttempts && list.Count() < target; ++attempt)
    {
        bool forced = false;
        const int32_t type = ChooseVehicleType(moving, forced);
        if (type < 0)
        {
            // Tells SpawnAgents to leave the sections in disc mode.
            tooShort = true;
            return;
        }
        const VehicleDefinition* const definition = moving.m_entries[type].m_definition;
        RoadPathPick pick;
        if (definition == nullptr || !m_sections->PickPoint(0, ERoadPathKind_Lane, m_random, pick) ||
            pick.m_path == nullptr)
            continue;
        // A lane pick's path is the lane's own shape, its first member.
        const RoadLane& lane = *reinterpret_cast<const RoadLane*>(pick.m_path);
        const RoadSection& section = *pick.m_section;
        // A section under 100 m takes no new vehicle on a lane already referenced; on longer ones
        // the follower distance test below decides. Terminal lanes are refused at any length.
        if ((section.m_length < 100.0f && m_sections->IsLaneReferenced(lane)) || lane.IsTerminal())
            continue;
        const bool forward = pick.m_direction == 0;
        const float t = std::clamp(pick.m_parameter, 0.0f, 1.0f);
        RoadFrame frame = lane.m_shape.GetFrameAt(t);
        if (!forward)
        {
            // Turning forward and side together is a half turn about up, so the frame keeps its
            // handedness.
            frame.m_forward = frame.m_forward.Negate3();
            frame.m_side = frame.m_side.Negate3();
        }
        Vector4 point = lane.GetPositionAt(t);
        const float startSpeed =
            TrafficStartSpeed(m_sections->IsRingMode(), forward, t, section.m_length, section.GetRoadClass());
        if (!m_scheduler->IsClearOfFollowers(lane, t, 5.0f * m_spacing[kMovingCategory]))
            continue;
        if (TrafficHazards::QuerySweep(point, frame.m_forward, startSpeed, definition->GetBoundingRadius() * 0.8f, 1.0f,
                                       5.0f, TrafficHazards::kAllKinds))
            continue;
        if (!TrafficIsClearOfAiVehicles(m_sections->IsRingMode(), point, aiVehicles, aiVehicleCount))
            continue;
        // Raised only now, so the tests above measured from the lane's surface and not from the
        // vehicle's resting height.
        point = point.Add3(frame.m_up.Scale3(definition->GetRestHeight(false)));
        point.w = 1.0f;
        const uint32_t seed = m_random.Next();
        const uint32_t colour = m_random.Next();
        const uint8_t kind = m_random.NextUnitFloat() < kPlainDriverShare ? 0 : 1;
        // Between 0.8 and 4; a draw of 0.5 gives 2.4.
        const float countdown = 0.8f + 3.2f * m_random.NextUnitFloat();
        CharacterManager* const characters = CharacterManager::Get();
        const int32_t driverType =
            characters != nullptr ? characters->PickSpawnCharacterType(
                                        m_random.Next(), DriverGroupOfModel(definition->GetModelId()), 0, false, false)
                                  : 0;
        // A failure ends the run instead of moving on to another place.
        if (!CreateVirtualRoadAgent(definition, point, frame.m_side, frame.m_up, frame.m_forward,
                                    frame.m_forward.Scale3(startSpeed), seed, colour, lane, forward, kind, countdown,
                                    driverType))
            return;
        // The agent just made was pushed to the front of the list. Recording it stops
        // ChooseVehicleType from forcing another model.
        if (forced)
            m_forcedModelAgent = &list.At(0);
    }
}

// Places parked vehicles along the extra shapes of nearby sections, clear of obstacles, of other
// parked agents and of hazards.
void TrafficPopulation::SpawnParkedRoadVehicles(const TrafficModelList& parked, uint32_t target)
{
    if (m_sections == nullptr)
        return;
    CategoryList& list = m_categories[kParkedCategory];
    Vector4 obstacles[kMaxSpawnObstacles];
    const uint32_t obstacleCount = GatherObstacles(obstacles, kMaxSpawnObstacles);
    const float radius = m_radii[0];
    // Attempts grow with the area: a radius of 160 gives 80 and a radius of 200 gives 125.
    const uint32_t attempts = uint32_t(radius * radius / 320.0f);
    for (uint32_t attempt = 0; attempt < attempts && list.Count() < target; ++attempt)
    {
        bool forced = false;
        const int32_t type = ChooseVehicleType(parked, forced);
        if (type < 0)
            return;
        const VehicleDefinition* const definition = parked.m_entries[type].m_definition;
        RoadPathPick pick;
        if (definition == nullptr || !m_sections->PickPoint(0, ERoadPathKind_ExtraShape, m_random, pick) ||
            pick.m_path == nullptr)
            continue;
        const RoadSection& section = *pick.m_section;
        const float t = std::clamp(pick.m_parameter, 0.0f, 1.0f);
        // Keeps 10 m free at both ends. On a 50 m section t must lie between 0.2 and 0.8, and a
        // section of 20 m or less takes none.
        if (!(section.m_length * t > 10.0f && section.m_length * (1.0f - t) > 10.0f))
            continue;
        RoadFrame frame = pick.m_path->GetFrameAt(t);
        Vector4 point = pick.m_path->GetPositionAt(t);
        const float offset = pick.m_path->GetStartSideways();
        // Motorbikes shift 1.1 further to the side the shape is already offset to. This has to
        // come before the frame may be turned below, which would reverse the side vector.
        if (IsMotorbikeClass(definition->GetVehicleClass()))
            point = point.Add3(frame.m_side.Scale3(offset > 0.0f ? 1.1f : -1.1f));
        const bool onlyDirection1 = section.m_laneCount[0] == 0 && section.m_laneCount[1] > 0;
        const bool onlyDirection0 = section.m_laneCount[1] == 0 && section.m_laneCount[0] > 0;
        // Vehicles face the way their side of the road runs. With lanes in direction 1 only they
        // are turned, with direction 0 only they are not, and otherwise a positive offset turns
        // them.
        if (onlyDirection1 || (!onlyDirection0 && offset > 0.0f))
        {
            frame.m_forward = frame.m_forward.Negate3();
            frame.m_side = frame.m_side.Negate3();
        }
        if (!TrafficIsClearOfObstacles(point, definition->GetBoundingRadius(), obstacles, obstacleCount))
            continue;
        bool crowded = false;
        // Measured between positions and only against this category; other vehicles are left to
        // the sweep below.
        const float spacing = 5.0f * m_spacing[kParkedCategory];
        for (uint32_t n = 0; n < list.Count() && !crowded; ++n)
        {
            const Vector4 apart = list.At(n).GetPosition().Subtract(point);
            crowded = apart.Dot3(apart) < spacing * spacing;
        }
        if (crowded || TrafficHazards::QuerySweep(point, frame.m_forward, 0.0f, definition->GetBoundingRadius() * 1.5f,
                                                  1.0f, 2.0f, TrafficHazards::kAllKinds))
            continue;
        point = point.Add3(frame.m_up.Scale3(definition->GetRestHeight(false)));
        point.w = 1.0f;
        const uint32_t seed = m_random.Next();
        const uint32_t colour = m_random.Next();
        if (CreateVirtualParkedAgent(kParkedCategory, definition, point, frame.m_side, frame.m_up, frame.m_forward,
                                     seed, colour) == nullptr)
            return;
        if (forced)
            m_forcedModelAgent = &list.At(0);
    }
}

// Creates the agent, its occupant and its follower as one unit: either all three exist afterwards
// or none does, and the result is false.
bool TrafficPopulation::CreateVirtualRoadAgent(const VehicleDefinition* definition, const Vector4& position,
                                               const Vector4& side, const Vector4& up, const Vector4& forward,
                                               const Vector4& velocity, uint32_t seed, uint32_t colour,
                                               const RoadLane& lane, bool forwardOnLane, uint8_t occupantKind,
                                               float occupantCountdown, int32_t characterType)
{
    CategoryList& list = m_categories[kMovingCategory];
    if (m_scheduler == nullptr || list.IsFull())
        return false;
    TrafficAgent* const agent = list.PushFront(seed, colour);
    agent->Initialise(nullptr, definition, position, side, up, forward, velocity, colour, false, false, true);
    TrafficOccupant* const occupant = m_occupants.PushBack();
    // The order matters: the follower is added last, so when any step fails there is no follower
    // to take back.
    if (occupant == nullptr ||
        !occupant->Initialise(agent, definition, occupantKind, occupantCountdown, characterType) ||
        m_scheduler->AddFollower(*agent, lane, forwardOnLane, true, true) == nullptr)
    {
        // The occupant was set up with the agent, so it goes first, and cached references are
        // dropped before the agent leaves the list.
        if (occupant != nullptr)
            m_occupants.Remove(occupant);
        ForgetCached(agent);
        list.Remove(agent);
        return false;
    }
    // Registered only once nothing can fail any more, so the undo path above needs no
    // unregistering.
    RegisterAgent(*agent);
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        tracker->AddAreaOfInterest(occupant, this, m_radii[1], m_radii[0], true);
    return true;
}

// A parked agent without a vehicle body, occupant or follower. Null when the category is unknown
// or full.
TrafficAgent* TrafficPopulation::CreateVirtualParkedAgent(uint32_t category, const VehicleDefinition* definition,
                                                          const Vector4& position, const Vector4& side,
                                                          const Vector4& up, const Vector4& forward, uint32_t seed,
                                                          uint32_t colour)
{
    if (category >= kCategoryCount || m_categories[category].IsFull())
        return nullptr;
    TrafficAgent* const agent = m_categories[category].PushFront(seed, colour);
    agent->Initialise(nullptr, definition, position, side, up, forward, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, colour, false,
                      false, true);
    RegisterAgent(*agent);
    return agent;
}

// Wraps the lane in a route of one entry. AppendLane takes a reversed flag, hence the negation.
// Lane changes are allowed on such a route.
TrafficRouteFollower* TrafficPopulation::CreateAdoptedAgentOnLane(VehicleBody* vehicle, const RoadLane& lane,
                                                                  bool forward, uint32_t seed, bool onRoute,
                                                                  bool hornEnabled)
{
    RoadRoute route;
    route.AppendLane(lane, !forward);
    return CreateAdoptedAgentOnRoute(vehicle, route, seed, onRoute, hornEnabled, true);
}

// Gives an existing vehicle an agent in the adopted list and a follower on the route. Null when
// either is at capacity or the vehicle is missing.
TrafficRouteFollower* TrafficPopulation::CreateAdoptedAgentOnRoute(VehicleBody* vehicle, const RoadRoute& route,
                                                                   uint32_t seed, bool onRoute, bool hornEnabled,
                                                                   bool laneChangesAllowed)
{
    if (m_scheduler == nullptr || vehicle == nullptr || m_adopted.Count() > kAdoptedCapacity - 1 ||
        m_scheduler->GetFollowerCount() >= TrafficScheduler::kMaxFollowers)
        return nullptr;
    TrafficAgent* const agent = m_adopted.PushFront(seed, 0);
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    vehicle->GetVelocity(velocity);
    // The matrix rows are side, up, forward and position in that order, while Initialise takes the
    // position first.
    agent->Initialise(vehicle, vehicle->GetDefinition(), matrix.m_rows[3], matrix.m_rows[0], matrix.m_rows[1],
                      matrix.m_rows[2], velocity, 0, false, false, false);
    TrafficRouteFollower* const follower =
        m_scheduler->AddFollowerOnRoute(*agent, route, onRoute, hornEnabled, laneChangesAllowed);
    if (follower == nullptr)
    {
        // The follower can still be refused, for instance by a full wheel. The agent lets go of
        // the caller's vehicle before it is removed.
        agent->AttachVehicle(nullptr);
        m_adopted.Remove(agent);
    }
    return follower;
}

// Puts the vehicle on the lane nearest to it, driving in that lane's own direction whichever way
// it faces now. Null when no lane is found.
TrafficRouteFollower* TrafficPopulation::AdoptVehicle(VehicleBody* vehicle, uint32_t seed, bool hornEnabled)
{
    if (vehicle == nullptr)
        return nullptr;
    const RoadQueryResult lane = RoadNetwork::Current().FindNearestLane(vehicle->GetPositionValue());
    if (lane.m_lane == nullptr)
        return nullptr;
    return CreateAdoptedAgentOnLane(vehicle, *lane.m_lane, lane.m_direction == 0, seed, false, hornEnabled);
}
