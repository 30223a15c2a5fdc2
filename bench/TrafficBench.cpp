// Ambient traffic against the 8.33 ms world step and the 16.7 ms frame: the scheduler's step in its
// worst case (16 agent updates, 32 followers, a full roster of 256 hazards round them), the step
// every follower advances in, and the drawing of 128 virtual cars into a view of the null device.
// Each iteration is one such step or frame.
#include "ai/common/HazardRoster.h"
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "bench/DemoRingExport.h"
#include "bench/KeepResult.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/VehicleDefinition.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"
#include "world/seams/PresentationSeams.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kTrafficBenchFollowers = 32;
constexpr uint32_t kTrafficBenchHazards = 256;
constexpr uint32_t kTrafficBenchDrawn = 128;

/// Something standing beside the road.
class StandingHazard final : public PositionedObject
{
public:
    explicit StandingHazard(const Vector4& position) : m_position(position) {}
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetRadius() const override { return 0.5f; }
    float GetWidth() const override { return 1.0f; }
    float GetLength() const override { return 1.0f; }
    float GetHeight() const override { return 1.8f; }

private:
    Vector4 m_position;
};

/// The demo ring's network, a game clock, the hazard roster and a configured population.
class TrafficBenchScene
{
public:
    TrafficBenchScene()
    {
        if (!m_ring.IsReady())
            return;
        RoadNetwork::SetCurrent(&m_network);
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EWorldService_HazardRegistry] = &m_roster;
        m_population = std::make_unique<TrafficPopulation>();
        m_population->Configure(77, &m_network, TrafficPopulation::kDefaultLimits, 200.0f, 210.0f, 58.0f, 78.0f);
        m_ready = true;
    }
    ~TrafficBenchScene()
    {
        m_population.reset();
        ServiceTable[EWorldService_HazardRegistry] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
        RoadNetwork::SetCurrent(nullptr);
    }

    /// 32 road cars along the south side, both ways and both lanes, close together.
    void AddRoadCars(const VehicleDefinition* definition)
    {
        for (uint32_t i = 0; i < kTrafficBenchFollowers; ++i)
        {
            const uint32_t direction = i % 2;
            const RoadLane& lane = m_network.GetSection(1).GetLane(direction, (i / 2) % 2);
            const float t = 0.2f + 0.6f * float(i) / float(kTrafficBenchFollowers);
            RoadFrame frame = lane.m_shape.GetFrameAt(t);
            if (direction != 0)
            {
                frame.m_forward = frame.m_forward.Negate3();
                frame.m_side = frame.m_side.Negate3();
            }
            m_population->CreateVirtualRoadAgent(definition, lane.GetPositionAt(t), frame.m_side, frame.m_up,
                                                 frame.m_forward, frame.m_forward.Scale3(12.0f), i + 1, i, lane,
                                                 direction == 0);
        }
    }

    /// Fills the roster up to 256 with things standing along the cars' road.
    void FillRoster()
    {
        m_hazards.clear();
        const uint32_t room = kTrafficBenchHazards - m_population->GetCategoryCount(0);
        for (uint32_t i = 0; i < room; ++i)
        {
            const Vector4 at = m_network.GetSection(1).GetPositionAt(float(i) / float(room));
            m_hazards.push_back(std::make_unique<StandingHazard>(Vector4{at.x, at.y, at.z + 7.0f, 1.0f}));
            m_roster.Register(HazardEntry{EHazardKind_MissionObject, m_hazards.back().get()});
        }
    }

    DemoRingExport m_ring;
    RoadNetwork& m_network = m_ring.Get();
    GameClock m_clock{0.0f, 0};
    HazardRoster m_roster;
    std::vector<std::unique_ptr<StandingHazard>> m_hazards;
    std::unique_ptr<TrafficPopulation> m_population;
    bool m_ready = false;
};
} // namespace

/// The scheduler's worst step: the 32 new followers sit in the wheel's first 32 slots, so the step
/// from slot 0 updates 16 of them, each scanning the 256 hazards.
static void BM_TrafficSchedulerWorstStep(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<TrafficBenchScene>();
        if (!scene->m_ready)
        {
            state.SkipWithError("no demo network");
            break;
        }
        scene->AddRoadCars(nullptr);
        scene->FillRoster();
        TrafficScheduler& scheduler = *scene->m_population->GetScheduler();
        for (uint32_t n = 0; n < scene->m_population->GetCategoryCount(0); ++n)
            scene->m_population->GetAgentInCategory(0, n)->SetNearestZone(2500.0f);
        state.ResumeTiming();
        scheduler.Update(scene->m_population->GetNearbySections());
        KeepResult(scheduler.GetCurrentSlot());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrafficSchedulerWorstStep)->Unit(benchmark::kMicrosecond);

/// Every follower's step: 32 followers advance, a fifth of them re-projecting onto their routes.
static void BM_TrafficAdvanceFollowers(benchmark::State& state)
{
    TrafficBenchScene scene;
    if (!scene.m_ready)
    {
        state.SkipWithError("no demo network");
        return;
    }
    scene.AddRoadCars(nullptr);
    TrafficScheduler& scheduler = *scene.m_population->GetScheduler();
    for (auto _ : state)
    {
        ++scene.m_clock.m_worldTickCount;
        scheduler.AdvanceFollowers();
    }
    KeepResult(scheduler.GetFollowerCount());
}
BENCHMARK(BM_TrafficAdvanceFollowers)->Unit(benchmark::kMicrosecond);

/// One frame's drawing of 128 virtual cars of the demo car, spread along the south side before the
/// least camera, into a main view of the null device.
static void BM_TrafficDrawVirtualAgents(benchmark::State& state)
{
    TrafficBenchScene scene;
    if (!scene.m_ready)
    {
        state.SkipWithError("no demo network");
        return;
    }
    VehicleDataTestScope data;
    data.SetRows({DemoVehicleData::kVehicles[0]});
    const VehicleDefinition& definition = data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
    VehicleDrawServices::Set({nullptr, nullptr, nullptr, nullptr});
    CreateCamera();
    TrafficPopulation& population = *scene.m_population;
    for (uint32_t i = 0; population.GetAgentCount() < kTrafficBenchDrawn && i < 2 * kTrafficBenchDrawn; ++i)
    {
        const uint32_t category = 1 + i % 8;
        const Vector4 at{-2.0f * float(i), 0.5f, -420.0f + float(i % 3), 1.0f};
        population.CreateVirtualParkedAgent(category, &definition, at, {0.0f, 0.0f, 1.0f, 0.0f},
                                            {0.0f, 1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, i + 1, i);
    }
    RenderView view{RenderView::kTypeMain};
    for (auto _ : state)
    {
        population.DrawVirtualAgents(view);
        KeepResult(population.GetAgentCount());
    }
    uint32_t drawn = 0;
    for (uint32_t n = 0; n < population.GetAgentCount(); ++n)
        drawn += population.GetAgent(n)->GetSnapshot().m_drawMode != 0 ? 1u : 0u;
    state.counters["agents"] = double(population.GetAgentCount());
    state.counters["drawn"] = double(drawn);
    DestroyCamera();
    VehicleDrawServices::Reset();
}
BENCHMARK(BM_TrafficDrawVirtualAgents)->Unit(benchmark::kMicrosecond);

/// The zones' judgement of every agent the population can hold (9 categories of 32 and the 8
/// adopted) against a full list of 64 zones: the near zones stand among the agents, so every zone is
/// looked at for every agent.
static void BM_TrafficJudgeZones(benchmark::State& state)
{
    constexpr uint32_t kAgents = 296;
    constexpr uint32_t kZones = TrafficPopulation::kMaxZones;
    TrafficZone zones[kZones];
    for (uint32_t z = 0; z < kZones; ++z)
        zones[z] = TrafficZone{{float(z) * 3.0f, 0.0f, 5.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, 0.5f, z >= 2,
                               false};
    Vector4 places[kAgents];
    for (uint32_t n = 0; n < kAgents; ++n)
        places[n] = Vector4{float(n % 40) * 4.0f, 0.0f, 60.0f + float(n / 40) * 4.0f, 1.0f};
    for (auto _ : state)
    {
        uint32_t live = 0;
        for (const Vector4& place : places)
            live += JudgeZones(zones, kZones, 2, place, {0.0f, 0.0f, 1.0f, 0.0f}).m_shouldLive ? 1u : 0u;
        KeepResult(live);
    }
    state.counters["agents"] = double(kAgents);
    state.counters["zones"] = double(kZones);
}
BENCHMARK(BM_TrafficJudgeZones)->Unit(benchmark::kMicrosecond);

/// The activation pass over 288 virtual agents (every category full) before the least camera, none
/// of them near enough to go live.
static void BM_TrafficActivationPass(benchmark::State& state)
{
    TrafficBenchScene scene;
    if (!scene.m_ready)
    {
        state.SkipWithError("no demo network");
        return;
    }
    CreateCamera();
    TrafficPopulation& population = *scene.m_population;
    for (uint32_t i = 0; population.GetAgentCount() < 9 * TrafficPopulation::kCategoryCapacity && i < 400; ++i)
    {
        const Vector4 at{-150.0f - 2.0f * float(i), 0.5f, -420.0f + float(i % 3), 1.0f};
        population.CreateVirtualParkedAgent(i % 9, nullptr, at, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
                                            {-1.0f, 0.0f, 0.0f, 0.0f}, i + 1, i);
    }
    for (auto _ : state)
    {
        population.UpdateLiveZones();
        KeepResult(population.GetZoneCount());
    }
    state.counters["agents"] = double(population.GetAgentCount());
    DestroyCamera();
}
BENCHMARK(BM_TrafficActivationPass)->Unit(benchmark::kMicrosecond);

/// The refill after a respawn or teleport as a load spike: every agent goes and the road round the
/// viewer fills again, ring by ring to 200 m (about 22 spawner runs).
static void BM_TrafficPrePopulate(benchmark::State& state)
{
    TrafficBenchScene scene;
    if (!scene.m_ready)
    {
        state.SkipWithError("no demo network");
        return;
    }
    // A streamer without a layout, its main viewer on the south side.
    CityStreamer streamer;
    streamer.Setup("", nullptr, nullptr);
    ServiceTable[EWorldService_CityStreamer] = &streamer;
    StreamViewer viewer;
    viewer.AttachTo(&streamer, 0.0f, -424.0f, 40.0f, true);
    streamer.Update(0.0084f, true);
    VehicleDefinition saloon;
    VehicleDefinition van;
    TrafficModelList moving;
    moving.m_entries[0] = {0, &saloon, 0.5f};
    moving.m_entries[1] = {0, &van, 0.5f};
    moving.m_count = 2;
    moving.m_total = 1.0f;
    uint32_t spawned = 0;
    for (auto _ : state)
    {
        scene.m_population->PrePopulate(moving, moving);
        spawned = scene.m_population->GetAgentCount();
        KeepResult(spawned);
    }
    state.counters["agents"] = double(spawned);
    ServiceTable[EWorldService_CityStreamer] = nullptr;
}
BENCHMARK(BM_TrafficPrePopulate)->Unit(benchmark::kMicrosecond);
