/*
 * Owns the traffic cars of a level: agents stand in category lists, while adopted agents, whose
 * vehicles belong to others, have a list of their own. Configure sets limits, radii, road sections
 * and the scheduler; Update then refreshes modes each step and runs the slower passes on separate
 * counters. RemoveAgentInCategory undoes an agent's ties to occupant, hazards, scheduler, tracker
 * and cached pointers before it leaves its list. The free functions at the end reach the
 * registered population and do nothing, or give a neutral answer, while none is active.
 */
#include "ai/population/traffic/TrafficPopulation.h"

#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficHazards.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewerTracker.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{
// Set by the constructor and Configure and cleared at the end of the destructor; IsActive also
// requires the service to be registered.
bool s_active = false;
constexpr float kHeavyImpact = 2.5e7f;
/// The mode both channels of a hit or stranded traffic vehicle read.
constexpr int32_t kStrandedMode = 8;

// A radius of zero, a tiny one or a negative one gives 0 instead of a huge or infinite inverse.
float InverseOf(float radius)
{
    return radius > 0.00001f ? 1.0f / radius : 0.0f;
}
} // namespace

TrafficPopulation::TrafficPopulation()
{
    s_active = true;
    // The spawner's bookkeeping outlives a level: records an earlier level's population saw are
    // gone, and a new level's may lie at their addresses and would pass for already seen.
    ResetSpawnPoints();
    std::copy(std::begin(kDefaultLimits), std::end(kDefaultLimits), m_limits);
    // The result is kept so that the destructor unsubscribes only what was subscribed.
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
}

TrafficPopulation::~TrafficPopulation()
{
    // Comes first because removing an agent cancels its follower, which needs both the scheduler
    // and the sections alive.
    RemoveAll(true, true);
    if (m_scheduler != nullptr)
    {
        // The table entry is cleared before the delete so that no lookup can return a scheduler
        // that is gone.
        ServiceTable[EWorldService_TrafficScheduler] = nullptr;
        delete m_scheduler;
        m_scheduler = nullptr;
    }
    // The tracker holds the sections as a listener, so they must be taken off it before they are
    // destroyed below.
    if (m_listening)
    {
        if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        {
            tracker->RemoveListener(this);
            tracker->RemoveListener(m_sections);
        }
    }
    DestroyNearbySections(m_sections);
    if (m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    s_active = false;
}

bool TrafficPopulation::IsActive()
{
    return s_active && Get() != nullptr;
}

TrafficPopulation* TrafficPopulation::Get()
{
    // The cast gives null when the registered service is of another type, which IsActive then
    // reports as inactive.
    return dynamic_cast<TrafficPopulation*>(GetService<TrafficPopulationService>(EWorldService_TrafficPopulation));
}

// Either array may be null, which selects the defaults. A negative limit counts as 0, since a
// plain conversion to unsigned would turn it into a huge one.
void TrafficPopulation::Setup(uint32_t seed, RoadNetwork* network, const int32_t* limits9, const float* radii4)
{
    uint32_t limits[kCategoryCount];
    for (uint32_t i = 0; i < kCategoryCount; ++i)
        limits[i] = limits9 != nullptr ? uint32_t(std::max(limits9[i], 0)) : kDefaultLimits[i];
    const float radii[4] = {radii4 != nullptr ? radii4[0] : 200.0f, radii4 != nullptr ? radii4[1] : 210.0f,
                            radii4 != nullptr ? radii4[2] : 58.0f, radii4 != nullptr ? radii4[3] : 78.0f};
    Configure(seed, network, limits, radii[0], radii[1], radii[2], radii[3]);
}

// May be called again: settings are overwritten each time, while the sections, the listening and
// the scheduler are set up only if they do not exist yet.
void TrafficPopulation::Configure(uint32_t seed, RoadNetwork* network, const uint32_t* limits, float spawnRadius,
                                  float removalRadius, float pedestrianRadius, float fourthRadius)
{
    s_active = true;
    m_network = network;
    // The lowest bit is forced on, so the seed is never zero; 6 and 7 therefore give the same
    // sequence.
    m_random.Seed(seed | 1u);
    std::fill(std::begin(m_spacing), std::end(m_spacing), 0.0f);
    std::fill(std::begin(m_enabled), std::end(m_enabled), uint8_t(0));
    m_spacing[kMovingCategory] = kDefaultSpacing;
    m_spacing[kParkedCategory] = kDefaultSpacing;
    m_enabled[kMovingCategory] = 1;
    m_enabled[kParkedCategory] = 1;
    for (uint32_t i = 0; i < kCategoryCount; ++i)
        SetCategoryLimit(i, limits[i]);
    // Must exist before the radii are set below, as StoreRadius passes two of them on to the
    // sections.
    if (m_sections == nullptr)
        m_sections = CreateNearbyRoadSections(spawnRadius, pedestrianRadius);
    SetSpawnRadius(spawnRadius);
    SetRemovalRadius(removalRadius);
    SetPedestrianSectionRadius(pedestrianRadius);
    SetFourthRadius(fourthRadius);
    if (!m_listening)
    {
        if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        {
            if (m_sections != nullptr)
                tracker->AddListener(m_sections);
            tracker->AddListener(this);
            // Stays false when there is no tracker, so a later call to Configure tries again.
            m_listening = true;
        }
    }
    if (m_scheduler == nullptr)
    {
        m_scheduler = new TrafficScheduler();
        m_scheduler->SetDirectory(this);
        ServiceTable[EWorldService_TrafficScheduler] = m_scheduler;
    }
}

// One world step of traffic. A null network keeps the one already stored.
void TrafficPopulation::Update(const TrafficModelList& moving, const TrafficModelList& parked, RoadNetwork* network)
{
    if (network != nullptr)
        m_network = network;
    // Runs before the passes below so that none of them works with an agent link whose driver has
    // left the car.
    ForgetLeftOccupants();
    const GameClock* const clock = GameClock::Get();
    // Refreshes the sections every 120 world ticks, by the clock and not by a counter of its own.
    if (m_sections != nullptr && clock != nullptr && clock->m_worldTickCount % 120 == 0)
        m_sections->Refresh();

    // The mode channels: 8 for a hit or stranded agent, 9 otherwise; adopted agents always follow.
    for (CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
        {
            TrafficAgent& agent = list.At(n);
            // A virtual agent stands at its pose of this step, whatever phase drawing last blended
            // it at: the world step never reads where a frame happened to draw it.
            if (agent.GetLiveVehicle() == nullptr && clock != nullptr)
                agent.GetSnapshot().m_current = agent.GetBlendedPose(clock->m_worldTickCount, 0.0f);
            // An agent already in another mode is passed over, so once this has set mode 8 it does
            // not turn it back.
            if (!agent.IsTaken() && !agent.WasTaken() && agent.GetModeA() == TrafficAgent::kVirtualMode)
                SetModeFromState(agent);
            if (VehicleBody* vehicle = agent.GetLiveVehicle())
                agent.GetSnapshot().m_characterAtWheel = vehicle->GetOccupantAtWheel() != nullptr ? 1 : 0;
        }
    }
    for (uint32_t n = 0; n < m_adopted.Count(); ++n)
        SetModeFromState(m_adopted.At(n));

    // Tested before counting, unlike the counters below, so this pass comes round every 121 steps,
    // whereas a limit of 29 tested after counting gives every 30.
    if (m_removalCounter == 120)
    {
        m_removalCounter = 0;
        RunRemovalPass();
    }
    else
    {
        ++m_removalCounter;
    }
    if (++m_spawnerCounter > 29)
    {
        m_spawnerCounter = 0;
        SpawnAgents(moving, parked);
    }
    if (++m_activationCounter > 29)
    {
        m_activationCounter = 0;
        UpdateLiveZones();
    }
    if (m_scheduler != nullptr)
    {
        m_scheduler->AdvanceFollowers();
        m_scheduler->Update(m_sections);
    }
    if (++m_occupantCounter > 39)
    {
        m_occupantCounter = 0;
        RunOccupantPass();
    }
    if (++m_viewerScanCounter > 39)
    {
        m_viewerScanCounter = 0;
        ScanForViewerCharacter();
    }
}

// Both channels get the same mode. Either a hit or a disabled driver is enough to strand the car.
void TrafficPopulation::SetModeFromState(TrafficAgent& agent)
{
    const int32_t mode = agent.WasHit() || agent.IsOccupantDisabled() ? kStrandedMode : TrafficAgent::kVirtualMode;
    agent.SetModeA(mode);
    agent.SetModeB(mode);
}

void TrafficPopulation::ScanForViewerCharacter()
{
    // The player's character is the one the player's controller drives; every list is searched, as
    // a mission may move it out of the player list.
    m_viewerCharacterNear = false;
    const CharacterManager* const characters = CharacterManager::Get();
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const controlled = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    if (characters == nullptr || controlled == nullptr)
        return;
    for (int32_t l = 0; l < CharacterManager::kLists; ++l)
    {
        const CharacterManager::List& list = characters->GetList(l);
        for (int32_t n = 0; n < list.m_count; ++n)
        {
            const Character* const character = list.m_characters[n];
            if (character == nullptr || character != controlled)
                continue;
            m_viewerCharacterNear = true;
            // Being on foot matters because drivers flee only from a player outside a vehicle.
            m_viewerCharacterOnFoot = character->GetCurrentVehicle() == nullptr;
            m_viewerCharacterPosition = character->GetPositionValue();
            return;
        }
    }
}

// The product is cut down to a whole number: a limit of 25 at an amount of 0.5 gives 12.
uint32_t TrafficPopulation::GetCategoryTarget(uint32_t category) const
{
    return category < kCategoryCount ? uint32_t(float(m_limits[category]) * m_trafficAmount) : 0;
}

void TrafficPopulation::SetChannelEnabled(int channel, bool enabled)
{
    if (channel == int(kMovingCategory) || channel == int(kParkedCategory))
        SetCategoryEnabled(uint32_t(channel), enabled);
}

// Spacings of zero or less are ignored, and so are channels other than moving and parked.
void TrafficPopulation::SetSpawnInterval(int channel, float spacing)
{
    if ((channel == int(kMovingCategory) || channel == int(kParkedCategory)) && spacing > 0.0f)
        m_spacing[channel] = spacing;
}

// Limits above the fixed list capacity are cut to it, and an unknown category is ignored.
void TrafficPopulation::SetCategoryLimit(uint32_t category, uint32_t limit)
{
    if (category < kCategoryCount)
        m_limits[category] = std::min(limit, kCategoryCapacity);
}

uint32_t TrafficPopulation::GetCategoryLimit(uint32_t category) const
{
    return category < kCategoryCount ? m_limits[category] : 0;
}

void TrafficPopulation::SetAllCategoryLimits(uint32_t limit)
{
    for (uint32_t i = 0; i < kCategoryCount; ++i)
        SetCategoryLimit(i, limit);
}

void TrafficPopulation::ResetCategoryLimits()
{
    std::copy(std::begin(kDefaultLimits), std::end(kDefaultLimits), m_limits);
}

// Density is the inverse of spacing: 0.05 gives a spacing of 20. A positive density does not
// switch a disabled category back on.
void TrafficPopulation::SetCategoryDensity(uint32_t category, float density)
{
    if (category >= kCategoryCount)
        return;
    // Written as a negation so that a NaN also disables the category and does not reach the
    // division.
    if (!(density > 0.0f))
    {
        m_enabled[category] = 0;
        return;
    }
    m_spacing[category] = 1.0f / density;
}

// A category without spacing answers 0 and avoids a division by zero. A disabled one still reports
// the density of its stored spacing.
float TrafficPopulation::GetCategoryDensity(uint32_t category) const
{
    return category < kCategoryCount && m_spacing[category] > 0.0f ? 1.0f / m_spacing[category] : 0.0f;
}

void TrafficPopulation::SetCategoryEnabled(uint32_t category, bool enabled)
{
    if (category < kCategoryCount)
        m_enabled[category] = enabled ? 1 : 0;
}

bool TrafficPopulation::IsCategoryEnabled(uint32_t category) const
{
    return category < kCategoryCount && m_enabled[category] != 0;
}

// Keeps the radius and its inverse in step, so radii should be changed only through here. A
// section set of -1 means that the road sections do not use this radius.
void TrafficPopulation::StoreRadius(uint32_t index, float radius, int32_t sectionSet)
{
    m_radii[index] = radius;
    m_inverseRadii[index] = InverseOf(radius);
    if (m_sections != nullptr && sectionSet >= 0)
        m_sections->SetRadius(uint32_t(sectionSet), radius);
}

void TrafficPopulation::SetSpawnRadius(float radius)
{
    StoreRadius(0, radius, 0);
}

void TrafficPopulation::SetRemovalRadius(float radius)
{
    StoreRadius(1, radius, -1);
}

void TrafficPopulation::SetPedestrianSectionRadius(float radius)
{
    // Slot 2 of the radii feeds section set 1; the two numberings differ.
    StoreRadius(2, radius, 1);
}

void TrafficPopulation::SetFourthRadius(float radius)
{
    StoreRadius(3, radius, -1);
}

uint32_t TrafficPopulation::GetAgentCount() const
{
    uint32_t count = 0;
    for (const CategoryList& list : m_categories)
        count += list.Count();
    return count;
}

uint32_t TrafficPopulation::GetCategoryCount(uint32_t category) const
{
    return category < kCategoryCount ? m_categories[category].Count() : 0;
}

// Treats the categories as one long list: with 5 and 3 agents in the first two, n = 6 is entry 1
// of the second. Adding or removing agents shifts the numbers.
TrafficAgent* TrafficPopulation::GetAgent(uint32_t n)
{
    for (CategoryList& list : m_categories)
    {
        if (n < list.Count())
            return &list.At(n);
        n -= list.Count();
    }
    return nullptr;
}

TrafficAgent* TrafficPopulation::GetAgentInCategory(uint32_t category, uint32_t n)
{
    return category < kCategoryCount && n < m_categories[category].Count() ? &m_categories[category].At(n) : nullptr;
}

// Searches the category lists but not the adopted agents. The category is written only on success,
// so callers set it to -1 beforehand.
TrafficAgent* TrafficPopulation::FindAgentOfVehicle(const VehicleBody* vehicle, int32_t* category)
{
    if (vehicle == nullptr)
        return nullptr;
    for (uint32_t c = 0; c < kCategoryCount; ++c)
    {
        for (uint32_t n = 0; n < m_categories[c].Count(); ++n)
        {
            if (m_categories[c].At(n).IsVehicle(vehicle))
            {
                if (category != nullptr)
                    *category = int32_t(c);
                return &m_categories[c].At(n);
            }
        }
    }
    return nullptr;
}

// Unlike FindAgentOfVehicle this also covers adopted agents, after the categories.
TrafficAgent* TrafficPopulation::FindAgentOfPositioned(const PositionedObject* object)
{
    for (CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
        {
            if (list.At(n).IsOwnPositioned(object))
                return &list.At(n);
        }
    }
    for (uint32_t n = 0; n < m_adopted.Count(); ++n)
    {
        if (m_adopted.At(n).IsOwnPositioned(object))
            return &m_adopted.At(n);
    }
    return nullptr;
}

// The agents come in list order, not by distance, and those beyond max are left out. The height is
// tested separately from the flat distance, and an agent exactly on the edge is outside.
uint32_t TrafficPopulation::FindAgentsInCylinder(TrafficAgent** out, uint32_t max, float x, float y, float z,
                                                 float radiusSquared, float halfHeight)
{
    uint32_t count = 0;
    for (CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count() && count < max; ++n)
        {
            const Vector4 position = list.At(n).GetPosition();
            const float dx = position.x - x;
            const float dz = position.z - z;
            if (position.y > y - halfHeight && position.y < y + halfHeight && dx * dx + dz * dz < radiusSquared)
                out[count++] = &list.At(n);
        }
    }
    return count;
}

// An agent that is not in the moving category answers false, even if it has no live vehicle.
bool TrafficPopulation::IsVirtualAgent(const TrafficAgent* agent) const
{
    const CategoryList& list = m_categories[kMovingCategory];
    for (uint32_t n = 0; n < list.Count(); ++n)
        if (&list.At(n) == agent)
            return list.At(n).GetLiveVehicle() == nullptr;
    return false;
}

// Fills out with virtual moving agents, nearest first, by inserting each into a sorted list. The
// caller's array must hold max entries; at most the category capacity is used.
uint32_t TrafficPopulation::CollectNearestVirtualAgents(const Vector4& position, TrafficAgent** out, uint32_t max,
                                                        float radius)
{
    float distances[kCategoryCapacity];
    // The local distances have room for one category only, so max is cut to that.
    max = std::min(max, kCategoryCapacity);
    uint32_t count = 0;
    CategoryList& list = m_categories[kMovingCategory];
    for (uint32_t n = 0; n < list.Count() && max > 0; ++n)
    {
        TrafficAgent& agent = list.At(n);
        if (agent.GetLiveVehicle() != nullptr)
            continue;
        const Vector4 offset = agent.GetPosition().Subtract(position);
        const float distanceSquared = offset.Dot3(offset);
        // A radius of zero or less means no limit. The second test reads the last distance only
        // when the list is full, and max is above 0 here, so the index is valid.
        if ((radius > 0.0f && distanceSquared >= radius * radius) ||
            (count == max && distanceSquared >= distances[count - 1]))
            continue;
        // Its place by bisection; a full list drops its farthest.
        const uint32_t at = uint32_t(std::upper_bound(distances, distances + count, distanceSquared) - distances);
        // With max 3 and distances 10, 20, 30, a new 15 gets place 1 and two entries are kept: 20
        // moves over 30 and the list becomes 10, 15, 20.
        const uint32_t kept = std::min(count, max - 1);
        std::copy_backward(distances + at, distances + kept, distances + kept + 1);
        // Moved in the same way as the distances, since both arrays must stay matched index by
        // index.
        std::copy_backward(out + at, out + kept, out + kept + 1);
        distances[at] = distanceSquared;
        out[at] = &agent;
        count = kept + 1;
    }
    return count;
}

int32_t TrafficPopulation::CountAgentsWithModel(uint32_t model) const
{
    int32_t count = 0;
    for (const CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
        {
            const VehicleDefinition* const definition = list.At(n).GetDefinition();
            count += definition != nullptr && definition->GetModelId() == model ? 1 : 0;
        }
    }
    return count;
}

// Hands a traffic car to a new driver. From here on the agent counts as taken, which keeps it out
// of GetCount, GetVehicle and RemoveFarthestAgent.
void TrafficPopulation::TakeVehicle(VehicleBody* vehicle)
{
    TrafficAgent* const agent = FindAgentOfVehicle(vehicle);
    if (agent == nullptr)
        return;
    // The follower goes first so that the scheduler no longer steers a car someone else drives.
    if (m_scheduler != nullptr)
        m_scheduler->CancelFollower(*agent, m_sections);
    agent->SetTaken(true);
    // The new driver finds the brake lamps and both indicator groups off.
    for (const auto& lamps :
         {std::span<const int32_t>(TrafficLamps::kBrakeLamps), std::span<const int32_t>(TrafficLamps::kIndicators1),
          std::span<const int32_t>(TrafficLamps::kIndicators2)})
    {
        for (const int32_t lamp : lamps)
            agent->SetLamp(lamp, false, false);
    }
    agent->SetControlsSuppressed(false);
}

// The opposite of TakeVehicle. A car that is not a taken traffic car is left alone, and so is the
// caller's pointer.
void TrafficPopulation::ReleaseVehicle(VehicleBody*& vehicle)
{
    int32_t category = -1;
    TrafficAgent* const agent = FindAgentOfVehicle(vehicle, &category);
    if (agent == nullptr || !agent->IsTaken())
        return;
    // Remembered for RunOccupantPass, which looks for a lane near the car. There is room for one
    // agent, so a second release before that pass replaces the first.
    if (category == int32_t(kMovingCategory))
        m_pendingRouteAgent = agent;
    agent->SetTaken(false);
    // Left at rest: no drive, steering, horn or handbrake; only the gear the car is in stays.
    VehicleControlRecord atRest;
    const VehicleDynamics* const dynamics = vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
    atRest.m_reversing = dynamics != nullptr && dynamics->IsReversing() ? 1 : 0;
    agent->ApplyControls(atRest);
    if (IsNearViewer(*agent))
        return;
    // The agent is about to be removed with its car, so the caller's pointer is nulled to keep it
    // from being used again.
    vehicle = nullptr;
    RemoveAgent(agent);
}

bool TrafficPopulation::IsNearViewer(const TrafficAgent& agent) const
{
    const StreamViewerTracker* const tracker = GetStreamViewerTracker();
    // Without a tracker nobody counts as near, so ReleaseVehicle removes the car it gives back.
    if (tracker == nullptr)
        return false;
    const Vector4 position = agent.GetPosition();
    return tracker->IsNearAnyViewer(position.x, position.z, agent.GetInterestRadius(), m_radii[0]);
}

void TrafficPopulation::MarkAgentOfBody(const PhysicsBody* body, uint32_t value)
{
    CategoryList& list = m_categories[kMovingCategory];
    for (uint32_t n = 0; n < list.Count(); ++n)
    {
        // A null body matches nothing; without this test agents that have no body would all be
        // marked.
        if (body != nullptr && list.At(n).GetPhysicsBody() == body)
        {
            // A mark other than 0 lets the driver leave the stopped car once its patience has run
            // out, as DecideOccupantExit reads it.
            list.At(n).SetMark(value);
            m_markedAgent = &list.At(n);
        }
    }
}

void TrafficPopulation::ClearAgentMarks()
{
    for (CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
            list.At(n).SetMark(0);
    }
    for (uint32_t n = 0; n < m_adopted.Count(); ++n)
        m_adopted.At(n).SetMark(0);
}

// Makes moving cars within 80 m and inside a cone around the direction swerve. The direction must
// have unit length, since its product with the unit offset is read as a cosine.
void TrafficPopulation::ReactToThreat(const Vector4& origin, const Vector4& direction)
{
    CategoryList& list = m_categories[kMovingCategory];
    for (uint32_t n = 0; n < list.Count(); ++n)
    {
        TrafficAgent& agent = list.At(n);
        const Vector4 offset = agent.GetPosition().Subtract(origin);
        const float distanceSquared = offset.Dot3(offset);
        // An agent exactly at the origin of the threat is skipped, which also keeps the division
        // below from dividing by zero.
        if (distanceSquared >= 6400.0f || distanceSquared <= 0.0f)
            continue;
        const Vector4 unit = offset.Scale3(1.0f / std::sqrt(distanceSquared));
        // The limit is the cosine of 45 degrees. A car 30 m ahead and 10 m aside gives about 0.95
        // and reacts; one 20 m ahead and 30 m aside gives about 0.55 and does not.
        if (unit.Dot3(direction) <= 0.70710677f)
            continue;
        const float heading = agent.GetHeading();
        const Vector4 left{-std::cos(heading), 0.0f, std::sin(heading), 0.0f};
        // The offset points from the threat to the car, so a positive product with left means the
        // threat lies to the right and the car swerves left, away from it.
        agent.Swerve(unit.Dot3(left) > 0.0f ? 1 : 0);
    }
}

// Works on adopted vehicles only; a vehicle from the category lists is not found here and nothing
// happens.
void TrafficPopulation::DetachVehicle(VehicleBody* vehicle)
{
    for (uint32_t n = 0; n < m_adopted.Count(); ++n)
    {
        TrafficAgent& agent = m_adopted.At(n);
        if (!agent.IsVehicle(vehicle))
            continue;
        if (m_scheduler != nullptr)
            m_scheduler->CancelFollower(agent, m_sections);
        // Adopted agents do not own their vehicles: the vehicle stays.
        agent.AttachVehicle(nullptr);
        // The cached pointers must be dropped while the agent is still in its list, as it is gone
        // after the next step.
        ForgetCached(&agent);
        m_adopted.Remove(&agent);
        return;
    }
}

// UnregisterAgent takes back both entries made here, so a change to one needs the matching change
// in the other.
void TrafficPopulation::RegisterAgent(TrafficAgent& agent)
{
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        tracker->AddAreaOfInterest(&agent, this, m_radii[1], m_radii[0], true);
    TrafficHazards::Register(EHazardKind_Vehicle, &agent.GetPositioned());
}

void TrafficPopulation::UnregisterAgent(TrafficAgent& agent)
{
    TrafficHazards::Unregister(EHazardKind_Vehicle, &agent.GetPositioned());
    if (m_scheduler != nullptr)
        m_scheduler->CancelFollower(agent, m_sections);
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        tracker->RemoveAreaOfInterest(&agent, this);
}

// Without this, a new agent at the same address could pass for the old one, for example as the
// agent waiting for a route.
void TrafficPopulation::ForgetCached(const TrafficAgent* agent)
{
    if (m_markedAgent == agent)
        m_markedAgent = nullptr;
    if (m_pendingRouteAgent == agent)
        m_pendingRouteAgent = nullptr;
    if (m_forcedModelAgent == agent)
        m_forcedModelAgent = nullptr;
}

// Answers false when the agent is not in this category, which lets RemoveAgent simply try them in
// turn.
bool TrafficPopulation::RemoveAgentInCategory(TrafficAgent* agent, uint32_t category)
{
    if (agent == nullptr || category >= kCategoryCount || !m_categories[category].Holds(agent))
        return false;
    // The driver goes first, while the agent and its vehicle still exist to find it by.
    if (TrafficOccupant* occupant = FindOccupantOfAgent(*agent))
        DropOccupant(*occupant);
    UnregisterAgent(*agent);
    ForgetCached(agent);
    m_categories[category].Remove(agent);
    return true;
}

// A null agent is in no category, so this then does nothing.
void TrafficPopulation::RemoveAgent(TrafficAgent* agent)
{
    for (uint32_t c = 0; c < kCategoryCount; ++c)
    {
        if (RemoveAgentInCategory(agent, c))
            return;
    }
}

void TrafficPopulation::RemoveAgentOfVehicle(VehicleBody* vehicle)
{
    RemoveAgent(FindAgentOfVehicle(vehicle));
}

void TrafficPopulation::RemoveAgentOfVehicleReference(VehicleBody*& vehicle)
{
    RemoveAgentOfVehicle(vehicle);
    // Nulled even when the vehicle was not a traffic car and nothing was removed.
    vehicle = nullptr;
}

void TrafficPopulation::RemoveAgentsWithModel(uint32_t model)
{
    for (CategoryList& list : m_categories)
    {
        // Counted from the back because RemoveAgent shortens the list during the walk; going
        // forward would skip the entry after each one removed.
        for (uint32_t n = list.Count(); n-- > 0;)
        {
            const VehicleDefinition* const definition = list.At(n).GetDefinition();
            if (definition != nullptr && definition->GetModelId() == model)
                RemoveAgent(&list.At(n));
        }
    }
}

void TrafficPopulation::RemoveAll(bool removeTaken, bool removeWasTaken)
{
    for (CategoryList& list : m_categories)
    {
        for (uint32_t n = list.Count(); n-- > 0;)
        {
            TrafficAgent& agent = list.At(n);
            // A car in use and a car once used are spared separately, and a car that is both needs
            // both flags to be removed.
            if ((agent.IsTaken() && !removeTaken) || (agent.WasTaken() && !removeWasTaken))
                continue;
            RemoveAgent(&agent);
        }
    }
    // Drivers left over without a removed agent go as well, including those of cars that were
    // spared. The loop ends because each drop shortens the list.
    while (m_occupants.Count() > 0)
        DropOccupant(m_occupants.At(m_occupants.Count() - 1));
}

// When found is false the returned origin is only a filler, so callers must look at the flag
// before using the distance.
Vector4 TrafficPopulation::ViewerPosition(bool& found) const
{
    const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    found = streamer != nullptr && streamer->GetMainViewer() != nullptr;
    return found ? streamer->GetMainViewerPosition() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Frees one car that is not taken, live ones only if asked, and answers whether one was removed.
bool TrafficPopulation::RemoveFarthestAgent(bool onlyLive)
{
    bool hasViewer = false;
    const Vector4 viewer = ViewerPosition(hasViewer);
    TrafficAgent* farthest = nullptr;
    float farthestDistance = -1.0f;
    for (uint32_t c = 0; c < kCategoryCount; ++c)
    {
        // Without a viewer only the even categories are searched, and the first agent that
        // qualifies is removed at once, since no distance can be compared.
        if (!hasViewer && c % 2 != 0)
            continue;
        for (uint32_t n = 0; n < m_categories[c].Count(); ++n)
        {
            TrafficAgent& agent = m_categories[c].At(n);
            if (agent.IsTaken() || (onlyLive && agent.GetLiveVehicle() == nullptr))
                continue;
            if (!hasViewer)
            {
                RemoveAgent(&agent);
                return true;
            }
            const Vector4 offset = agent.GetPosition().Subtract(viewer);
            // The distance starts at -1, so even an agent exactly at the viewer can be chosen.
            if (offset.Dot3(offset) > farthestDistance)
            {
                farthestDistance = offset.Dot3(offset);
                farthest = &agent;
            }
        }
    }
    if (farthest == nullptr)
        return false;
    RemoveAgent(farthest);
    return true;
}

void TrafficPopulation::OnViewersChanged()
{
    m_viewerMoved = true;
}

// Counts with the same conditions as GetVehicle, so indices from 0 to one below the count are
// valid there. The two must be changed together.
uint32_t TrafficPopulation::GetCount() const
{
    uint32_t count = 0;
    for (const CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
            count += list.At(n).GetLiveVehicle() != nullptr && !list.At(n).IsTaken() ? 1 : 0;
    }
    return count;
}

VehicleBody* TrafficPopulation::GetVehicle(uint32_t index) const
{
    for (const CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
        {
            const TrafficAgent& agent = list.At(n);
            if (agent.GetLiveVehicle() == nullptr || agent.IsTaken())
                continue;
            // The index counts only the live cars that are not taken, so it is no index into a
            // category list, and it shifts when a car is taken or removed.
            if (index == 0)
                return agent.GetLiveVehicle();
            --index;
        }
    }
    return nullptr;
}

VehicleBody* TrafficPopulation::FindNearestEnterable(const CharacterInterface* character, float radius, float maxSpeed)
{
    return character != nullptr ? FindEnterableVehicle(*this, *character, radius, maxSpeed, GetMaxHeightDifference())
                                : nullptr;
}

// This and the functions below let callers use traffic without holding the population; IsActive
// guards each call, as Get may give null.
uint32_t TrafficCountProvidedVehicles()
{
    return TrafficPopulation::IsActive() ? TrafficPopulation::Get()->GetCount() : 0;
}

VehicleBody* TrafficGetProvidedVehicle(uint32_t index)
{
    return TrafficPopulation::IsActive() ? TrafficPopulation::Get()->GetVehicle(index) : nullptr;
}

float TrafficGetEntryReach()
{
    // Without a population there is still a usable reach, the default one.
    return TrafficPopulation::IsActive() ? TrafficPopulation::Get()->GetEntryReach() : DefaultEntryReach();
}

void TrafficTakeVehicle(VehicleBody* vehicle)
{
    if (TrafficPopulation::IsActive())
        TrafficPopulation::Get()->TakeVehicle(vehicle);
}

// The pointer passes through by reference because ReleaseVehicle may null it; without a population
// it stays as it is.
void TrafficReleaseTakenVehicle(VehicleBody*& vehicle)
{
    if (TrafficPopulation::IsActive())
        TrafficPopulation::Get()->ReleaseVehicle(vehicle);
}

void TrafficReactToThreat(const Vector4& origin, const Vector4& direction)
{
    if (TrafficPopulation::IsActive())
        TrafficPopulation::Get()->ReactToThreat(origin, direction);
}

void TrafficClearAgentMarks()
{
    if (TrafficPopulation::IsActive())
        TrafficPopulation::Get()->ClearAgentMarks();
}

// Cars that are or were taken stay. The answer tells whether a population was there, not whether
// anything was removed.
bool TrafficRemoveAllAgents()
{
    if (!TrafficPopulation::IsActive())
        return false;
    TrafficPopulation::Get()->RemoveAll(false, false);
    return true;
}

bool TrafficRemoveFarthestAgent()
{
    // Asks for live cars only, so virtual agents are not given up here.
    return TrafficPopulation::IsActive() && TrafficPopulation::Get()->RemoveFarthestAgent(true);
}

void TrafficDetachVehicle(VehicleBody* vehicle)
{
    if (TrafficPopulation::IsActive())
        TrafficPopulation::Get()->DetachVehicle(vehicle);
}

TrafficRouteFollower* TrafficAdoptVehicle(VehicleBody* vehicle, uint32_t seed, bool hornEnabled)
{
    return TrafficPopulation::IsActive() ? TrafficPopulation::Get()->AdoptVehicle(vehicle, seed, hornEnabled) : nullptr;
}

// Runs during static initialisation and registers a function that creates the population, under
// the interface type that Get casts back from.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<TrafficPopulation, TrafficPopulationService>, EWorldService_TrafficPopulation);
}};
