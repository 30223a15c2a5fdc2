#pragma once

#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficOccupant.h"
#include "ai/population/traffic/TrafficScheduler.h"
#include "core/app/seams/VehicleProvider.h"
#include "core/maths/RandomGenerator.h"
#include "core/time/EventListener.h"
#include "world/seams/SimulationSeams.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

class NearbyRoadSections;
class RenderView;
class RoadLane;
class RoadNetwork;
class RoadRoute;

/// A fixed list of records built in place (records never move while they exist); new agents go to
/// the front, new occupants to the back.
template <class Record, uint32_t Capacity>
class TrafficRecordList
{
public:
    uint32_t Count() const { return m_count; }
    bool IsFull() const { return m_count >= Capacity; }
    Record& At(uint32_t n) { return *m_slots[m_order[n]]; }
    const Record& At(uint32_t n) const { return *m_slots[m_order[n]]; }
    template <class... Args>
    Record* PushFront(Args&&... args)
    {
        return Push(0, std::forward<Args>(args)...);
    }
    template <class... Args>
    Record* PushBack(Args&&... args)
    {
        return Push(m_count, std::forward<Args>(args)...);
    }
    /// Takes the record out (destroying it); false when it is not in the list.
    bool Remove(const Record* record)
    {
        for (uint32_t n = 0; n < m_count; ++n)
        {
            if (&*m_slots[m_order[n]] != record)
                continue;
            m_slots[m_order[n]].reset();
            std::copy(m_order + n + 1, m_order + m_count, m_order + n);
            --m_count;
            return true;
        }
        return false;
    }
    bool Holds(const Record* record) const
    {
        for (uint32_t n = 0; n < m_count; ++n)
        {
            if (&*m_slots[m_order[n]] == record)
                return true;
        }
        return false;
    }

private:
    template <class... Args>
    Record* Push(uint32_t at, Args&&... args)
    {
        if (IsFull())
            return nullptr;
        uint32_t slot = 0;
        while (m_slots[slot].has_value())
            ++slot;
        m_slots[slot].emplace(std::forward<Args>(args)...);
        std::copy_backward(m_order + at, m_order + m_count, m_order + m_count + 1);
        m_order[at] = uint8_t(slot);
        ++m_count;
        return &*m_slots[slot];
    }

    std::optional<Record> m_slots[Capacity];
    uint8_t m_order[Capacity] = {};
    uint32_t m_count = 0;
};

template <uint32_t Capacity>
using TrafficAgentList = TrafficRecordList<TrafficAgent, Capacity>;

/// One place that makes traffic live round it: where it is and how it moves, the squared radii
/// within which it holds agents live and makes them live, and whether it is a vehicle the traffic
/// yields to.
struct TrafficZone
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_holdSquared = 625.0f;
    float m_activateSquared = 400.0f;
    bool m_yield = false;
    /// A train's zone acts in every direction.
    bool m_train = false;
};

/// What the zones ask of one agent.
struct TrafficZoneVerdict
{
    bool m_shouldLive = false;
    bool m_mayDemote = true;
    bool m_yieldOncoming = false;
    bool m_yieldBehind = false;
    float m_nearestSquared = 1e6f;
    /// The zone loop stopped at this zone (the count when it ran through).
    uint32_t m_stoppedAt = 0;
};

/// The zones (the first `nearCount` the near ones) against an agent at the position facing along
/// `forward`: zones after the near ones count only when a near zone lies within 150 m.
TrafficZoneVerdict JudgeZones(const TrafficZone* zones, uint32_t count, uint32_t nearCount, const Vector4& position,
                              const Vector4& forward);

/// The speed a new road car starts at: at rest in ring mode (it appears at the populated area's
/// edge); in disc mode, with r metres of its lane left ahead, r / 6 below 30 m, else the speed of
/// the road's class.
float TrafficStartSpeed(bool ringMode, bool forward, float t, float sectionLength, uint32_t roadClass);

/// While the road fills as a disc, a new road car keeps this far from every car the vehicle AI
/// drives; a kerbside car keeps its bounding radius and this much more from every obstacle.
inline constexpr float kAiVehicleClearance = 15.0f;
inline constexpr float kObstacleClearance = 4.0f;

/// Whether a road car may appear at the point: in ring mode (new road at the populated area's edge)
/// always, in disc mode only when no AI-driven car lies within `kAiVehicleClearance`.
bool TrafficIsClearOfAiVehicles(bool ringMode, const Vector4& point, const Vector4* aiVehicles, uint32_t count);
/// Whether a kerbside car of the bounding radius may park at the point: no obstacle lies within the
/// radius + `kObstacleClearance`.
bool TrafficIsClearOfObstacles(const Vector4& point, float boundingRadius, const Vector4* obstacles, uint32_t count);

/// The spawn point type (101-107) at which vehicles of a definition kind number park; 0 for none.
uint32_t TrafficSpawnPointTypeOfKind(uint32_t kind);

/// Service 42: the ambient traffic round the player. Moving road traffic (category 0), cars parked
/// along the kerb (1) and at the city's spawn points (2-8) are agents; far from anything that
/// matters they are virtual, driven by the scheduler and drawn here. Vehicles the vehicle AI or the
/// police hand over are adopted agents.
class TrafficPopulation final : public TrafficPopulationService,
                                public AreaListener,
                                public ViewerSetListener,
                                public VehicleProvider,
                                public EventListener,
                                public TrafficAgentDirectory
{
public:
    static constexpr uint32_t kCategoryCount = 9;
    static constexpr uint32_t kCategoryCapacity = 32;
    static constexpr uint32_t kAdoptedCapacity = 8;
    static constexpr uint32_t kMaxDrawn = 128;
    static constexpr uint32_t kDefaultLimits[kCategoryCount] = {32, 32, 4, 2, 5, 4, 4, 4, 5};
    static constexpr float kDefaultSpacing = 2.0f;
    static constexpr uint32_t kMovingCategory = 0;
    static constexpr uint32_t kParkedCategory = 1;
    static constexpr uint32_t kOccupantCapacity = 32;
    static constexpr uint32_t kMaxZones = 64;

    TrafficPopulation();
    ~TrafficPopulation() override;

    /// Traffic runs: whether service 42 exists and is configured.
    static bool IsActive();
    static TrafficPopulation* Get();

    // The world frame's names.
    void Setup(uint32_t seed, RoadNetwork* network, const int32_t* limits9, const float* radii4) override;
    void SpawnAgents(const TrafficModelList& moving, const TrafficModelList& parked) override;
    void Update(const TrafficModelList& moving, const TrafficModelList& parked, RoadNetwork* network) override;
    void Draw(RenderView& view) override { DrawVirtualAgents(view); }
    void SetChannelEnabled(int channel, bool enabled) override;
    /// The world passes 2 / density: the category's spacing factor.
    void SetSpawnInterval(int channel, float spacing) override;
    int32_t CountAgentsWithModel(uint32_t model) const override;
    bool HasNoAgentsWithModel(uint32_t model) const override { return CountAgentsWithModel(model) == 0; }
    void RemoveAgentsWithModel(uint32_t model) override;
    uint32_t ChooseNextModel() override { return GetLeastWantedModel(); }
    void RemoveAgentOfVehicle(VehicleBody* vehicle) override;

    void Configure(uint32_t seed, RoadNetwork* network, const uint32_t* limits, float spawnRadius, float removalRadius,
                   float pedestrianRadius, float fourthRadius);
    void DrawVirtualAgents(RenderView& view);
    /// After a respawn or a teleport: every agent but the taken ones goes and the road round the
    /// viewer fills again, ring by ring from 20 m out to the spawn radius. Answers whether the
    /// pedestrians' bursts placed anyone.
    bool PrePopulate(const TrafficModelList& moving, const TrafficModelList& parked);
    /// While the pedestrians wait for the street to fill: the road round the viewer goes back to a
    /// disc (the spawner's next run fills all of it) and the pedestrians burst onto the pavements
    /// ring by ring out to 200 m. Answers whether the bursts placed anyone.
    bool FillAroundViewer();

    // Category controls.
    void SetCategoryLimit(uint32_t category, uint32_t limit);
    uint32_t GetCategoryLimit(uint32_t category) const;
    void SetAllCategoryLimits(uint32_t limit);
    void ResetCategoryLimits();
    /// A density of 0 or less clears the category's flag and keeps its factor.
    void SetCategoryDensity(uint32_t category, float density);
    float GetCategoryDensity(uint32_t category) const;
    float GetSpacingFactor(uint32_t category) const { return category < kCategoryCount ? m_spacing[category] : 0.0f; }
    void SetCategoryEnabled(uint32_t category, bool enabled);
    bool IsCategoryEnabled(uint32_t category) const;
    void SetSpawnRadius(float radius);
    void SetRemovalRadius(float radius);
    void SetPedestrianSectionRadius(float radius);
    void SetFourthRadius(float radius);
    float GetSpawnRadius() const { return m_radii[0]; }
    float GetRemovalRadius() const { return m_radii[1]; }
    float GetPedestrianSectionRadius() const { return m_radii[2]; }
    float GetFourthRadius() const { return m_radii[3]; }

    // Queries.
    uint32_t GetAgentCount() const override;
    uint32_t GetCategoryCount(uint32_t category) const;
    TrafficAgent* GetAgent(uint32_t n) override;
    TrafficAgent* GetAgentInCategory(uint32_t category, uint32_t n);
    TrafficAgent* FindAgentOfVehicle(const VehicleBody* vehicle, int32_t* category = nullptr);
    TrafficAgent* FindAgentOfPositioned(const PositionedObject* object) override;
    uint32_t FindAgentsInCylinder(TrafficAgent** out, uint32_t max, float x, float y, float z, float radiusSquared,
                                  float halfHeight);
    /// The virtual road agents within the radius (0: any distance), nearest first, at most `max`:
    /// when the list is full a nearer agent takes the farthest's place.
    uint32_t CollectNearestVirtualAgents(const Vector4& position, TrafficAgent** out, uint32_t max, float radius);
    /// Whether the pointer is one of the moving agents now, without a live vehicle (a virtual one).
    bool IsVirtualAgent(const TrafficAgent* agent) const;
    TrafficScheduler* GetScheduler() const { return m_scheduler; }
    NearbyRoadSections* GetNearbySections() const { return m_sections; }
    uint32_t GetAdoptedCount() const { return m_adopted.Count(); }

    // Agent control.
    void TakeVehicle(VehicleBody* vehicle) override;
    void ReleaseVehicle(VehicleBody*& vehicle) override;
    void MarkAgentOfBody(const PhysicsBody* body, uint32_t value);
    void ClearAgentMarks();
    void ReactToThreat(const Vector4& origin, const Vector4& direction);
    void DetachVehicle(VehicleBody* vehicle);

    // Creation.
    bool CreateVirtualRoadAgent(const VehicleDefinition* definition, const Vector4& position, const Vector4& side,
                                const Vector4& up, const Vector4& forward, const Vector4& velocity, uint32_t seed,
                                uint32_t colour, const RoadLane& lane, bool forwardOnLane, uint8_t occupantKind = 0,
                                float occupantCountdown = 1.0f, int32_t characterType = 0);
    TrafficAgent* CreateVirtualParkedAgent(uint32_t category, const VehicleDefinition* definition,
                                           const Vector4& position, const Vector4& side, const Vector4& up,
                                           const Vector4& forward, uint32_t seed, uint32_t colour);
    /// A vehicle parked at a spawn point: spawned first (null when none could be had).
    TrafficAgent* CreateLiveParkedAgent(uint32_t category, const VehicleDefinition* definition, const Vector4& position,
                                        const Vector4& side, const Vector4& up, const Vector4& forward, uint32_t seed,
                                        uint32_t colour);
    /// The city's spawn points that came within 160 m of the viewer at the last spawner run.
    uint32_t GetNewSpawnPointCount() const;
    TrafficRouteFollower* CreateAdoptedAgentOnLane(VehicleBody* vehicle, const RoadLane& lane, bool forward,
                                                   uint32_t seed, bool onRoute, bool hornEnabled);
    TrafficRouteFollower* CreateAdoptedAgentOnRoute(VehicleBody* vehicle, const RoadRoute& route, uint32_t seed,
                                                    bool onRoute, bool hornEnabled, bool laneChangesAllowed);
    TrafficRouteFollower* AdoptVehicle(VehicleBody* vehicle, uint32_t seed, bool hornEnabled);

    // Removal.
    void RemoveAgent(TrafficAgent* agent);
    bool RemoveAgentInCategory(TrafficAgent* agent, uint32_t category);
    void RemoveAgentOfVehicleReference(VehicleBody*& vehicle);
    void RemoveAll(bool removeTaken, bool removeWasTaken);
    bool RemoveFarthestAgent(bool onlyLive);
    /// The disturbed agents behind the camera that are done for.
    void RunRemovalPass();
    /// The activation pass: the zones round the player, the camera, the vehicle AI's vehicles,
    /// trains, hit traffic and world pieces make agents near them live; those no zone holds and
    /// nothing ties go virtual.
    void UpdateLiveZones();
    /// The vehicle of a virtual agent at its pose now, its lamps and its driver; false when no
    /// vehicle could be had even after the farthest live agent made room.
    bool MakeAgentLive(TrafficAgent& agent);
    /// The last virtual agent the shot's line passes through goes live.
    void MakeHitAgentLive(const Vector4& origin, const Vector4& direction);
    /// The occupant pass (every 40th step): impacts hurt the drivers, the dead disable their cars,
    /// and a driver with reason to leave gets out.
    void RunOccupantPass();
    void RemoveOccupant(TrafficOccupant* occupant);
    void RemoveOccupantOfCharacter(const CharacterInterface* character);
    bool RemoveFarthestOccupant();
    /// The occupant whose agent this is or whose character sits in its vehicle, or null.
    TrafficOccupant* FindOccupantOfAgent(const TrafficAgent& agent);
    uint32_t GetOccupantCount() const override { return m_occupants.Count(); }
    TrafficOccupant* GetOccupant(uint32_t n) override { return n < m_occupants.Count() ? &m_occupants.At(n) : nullptr; }
    /// The zones of the last activation pass.
    uint32_t GetZoneCount() const { return m_zoneCount; }
    const TrafficZone& GetZone(uint32_t n) const { return m_zones[n]; }
    /// The share of each category's limit spawned for: the profile's traffic amount.
    void SetTrafficAmount(float amount) { m_trafficAmount = amount; }
    uint32_t GetCategoryTarget(uint32_t category) const;

    // Vehicle-model streaming.
    uint32_t GetLeastWantedModel() const;
    /// Every agent of the category with the model takes the closest loaded model in its place
    /// (made virtual first when live); false when no loaded model can stand in.
    bool ReplaceModelInCategory(uint32_t model, uint32_t category);
    /// The same for categories 0-8; false at the first that fails.
    bool ReplaceModel(uint32_t model);
    /// Back to virtual: the vehicle goes and the snapshot continues along the agent's route.
    void MakeAgentVirtual(TrafficAgent& agent);

    // AreaListener, ViewerSetListener.
    void OnAreaLeft(TrackedArea* area) override;
    void OnAreaEntered(TrackedArea*) override {}
    void OnViewersChanged() override;
    // EventListener: subscribed while the population exists; no event concerns it.
    void OnEvent(const char*, const char*) override {}

    // VehicleProvider.
    float GetMaxHeightDifference() const override { return kEntryHeightTolerance; }
    float GetEntryReach() const override { return DefaultEntryReach(); }
    uint32_t GetCount() const override;
    VehicleBody* GetVehicle(uint32_t index) const override;
    VehicleBody* FindNearestEnterable(const CharacterInterface* character, float radius, float maxSpeed) override;

    /// The counters' values, for the order of the periodic passes.
    uint32_t GetSpawnerRuns() const { return m_spawnerRuns; }
    uint32_t GetRemovalRuns() const { return m_removalRuns; }
    uint32_t GetActivationRuns() const { return m_activationRuns; }

private:
    using CategoryList = TrafficAgentList<kCategoryCapacity>;

    /// Stores radius `index` and its reciprocal; the nearby sections' set takes it too (-1: none).
    void StoreRadius(uint32_t index, float radius, int32_t sectionSet);

    /// Spawner steps 1-2: the obstacles and spawn points round the viewer after it moved, those
    /// new within 160 m becoming candidates of their type.
    void GatherSpawnPoints(bool movingTableEmpty);
    /// Spawner step 3: vehicles at the candidates, made and turned virtual at once.
    void SpawnAtSpawnPoints(const TrafficModelList& moving);
    static void ResetSpawnPoints();
    /// The sections refreshed ring by ring round the viewer, each ring's pedestrians burst in; from
    /// 20 m out the traffic spawns at each ring too. Answers whether anyone was placed.
    template <class SpawnTraffic>
    bool FillRings(PedestrianManager* pedestrians, SpawnTraffic spawnTraffic);
    /// Where the cars the vehicle AI drives are.
    uint32_t GatherAiVehicles(Vector4* out, uint32_t max) const;
    /// Where the obstacles the spawner last gathered round the viewer stand.
    static uint32_t GatherObstacles(Vector4* out, uint32_t max);
    void SpawnRoadTraffic(const TrafficModelList& moving, uint32_t target, bool& tooShort);
    void SpawnParkedRoadVehicles(const TrafficModelList& parked, uint32_t target);
    /// An entry of the table (forced entries first while no forced agent exists); -1 when the
    /// table is too short. `forced` tells whether the pick was forced.
    int32_t ChooseVehicleType(const TrafficModelList& table, bool& forced);
    void BuildZones();
    /// At the player's zone, a virtual agent of a reserved model takes a loaded stand-in; false
    /// when there is none (the agent must go).
    bool SwapReservedModel(TrafficAgent& agent);
    /// Whether a character of the agent's vehicle (at the wheel or in seat 1) is tied to another.
    bool IsTiedByCharacters(const TrafficAgent& agent) const;
    /// Takes the occupant out: its area of interest and its character go.
    void DropOccupant(TrafficOccupant& occupant);
    /// Update step 1: occupants whose characters left every vehicle let go of their agents.
    void ForgetLeftOccupants();
    /// Both mode channels: stranded (8) when hit or its driver is disabled, else 9.
    static void SetModeFromState(TrafficAgent& agent);
    /// Looks for the player's character (the first with a controller) and keeps its place.
    void ScanForViewerCharacter();
    void RegisterAgent(TrafficAgent& agent);
    void UnregisterAgent(TrafficAgent& agent);
    void ForgetCached(const TrafficAgent* agent);
    bool IsNearViewer(const TrafficAgent& agent) const;
    Vector4 ViewerPosition(bool& found) const;

    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
    NearbyRoadSections* m_sections = nullptr;
    TrafficScheduler* m_scheduler = nullptr;
    RoadNetwork* m_network = nullptr;
    uint32_t m_spawnerCounter = 30;
    uint32_t m_activationCounter = 30;
    uint32_t m_occupantCounter = 40;
    uint32_t m_viewerScanCounter = 40;
    uint32_t m_removalCounter = 120;
    float m_radii[4] = {200.0f, 210.0f, 130.0f, 135.0f};
    float m_inverseRadii[4] = {1.0f / 200.0f, 1.0f / 210.0f, 1.0f / 130.0f, 1.0f / 135.0f};
    uint32_t m_limits[kCategoryCount] = {};
    float m_spacing[kCategoryCount] = {};
    uint8_t m_enabled[kCategoryCount] = {};
    CategoryList m_categories[kCategoryCount];
    bool m_viewerMoved = true;
    TrafficAgentList<kAdoptedCapacity> m_adopted;
    TrafficRecordList<TrafficOccupant, kOccupantCapacity> m_occupants;
    TrafficZone m_zones[kMaxZones];
    uint32_t m_zoneCount = 0;
    uint32_t m_nearZoneCount = 0;
    bool m_viewerCharacterNear = false;
    /// The player's character is out of every vehicle: only then do drivers get out before it.
    bool m_viewerCharacterOnFoot = false;
    Vector4 m_viewerCharacterPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_playerZone = false;
    float m_trafficAmount = 1.0f;
    TrafficAgent* m_markedAgent = nullptr;
    TrafficAgent* m_pendingRouteAgent = nullptr;
    TrafficAgent* m_forcedModelAgent = nullptr;
    bool m_listening = false;
    bool m_subscribed = false;
    uint32_t m_spawnerRuns = 0;
    uint32_t m_removalRuns = 0;
    uint32_t m_activationRuns = 0;
};

// The global entry points: they forward to service 42 while traffic runs and answer 0, false, null
// or the default entry speed otherwise.
uint32_t TrafficCountProvidedVehicles();
VehicleBody* TrafficGetProvidedVehicle(uint32_t index);
float TrafficGetEntryReach();
void TrafficTakeVehicle(VehicleBody* vehicle);
void TrafficReleaseTakenVehicle(VehicleBody*& vehicle);
void TrafficReactToThreat(const Vector4& origin, const Vector4& direction);
void TrafficClearAgentMarks();
bool TrafficRemoveAllAgents();
bool TrafficRemoveFarthestAgent();
void TrafficDetachVehicle(VehicleBody* vehicle);
TrafficRouteFollower* TrafficAdoptVehicle(VehicleBody* vehicle, uint32_t seed, bool hornEnabled);
