// The vehicle AI's navigation against the 8.33 ms world step: 100 road expansions over the demo
// ring's export; the 51 avoidance and 21 following cell expansions of one vehicle's update on the
// demo start region's map, the following ones against 32 obstacles; a row-cache miss (one row
// decoded) beside a 120-byte copy; a swept-volume query and a gather over a full hazard registry.
// Each iteration is one such call: set its time against the 8.33 ms step.
#include "ai/common/HazardRoster.h"
#include "ai/pursuit/navigation/NavGrid.h"
#include "ai/pursuit/navigation/RoadRoutePlan.h"
#include "bench/DemoRingExport.h"
#include "bench/DemoStartRegionMap.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoNavMapData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// The start region's map (region 7) bound in slot 9.
struct DemoStartMap
{
    // An empty entry means the map could not be built: the constructor returns with m_ready still
    // false and no slot bound, so a benchmark has to test m_ready before it uses the slots or the
    // entry's bytes.
    DemoStartMap()
    {
        m_entry = DemoStartRegionEntry();
        if (m_entry.empty())
            return;
        // The numbers are tied to the benchmarks below: CellExpansionsOfOneUpdate hands the same 9
        // to both of its grids and the region number 7 to each Locate. Change them together.
        BindNavMapEntry(m_entry, m_slots[9]);
        m_ready = true;
    }
    std::vector<uint8_t> m_entry;
    GebrChunkManager::Slot m_slots[GebrChunkManager::kSlotCount];
    bool m_ready = false;
};

// Times batches of road expansions by running searches that cannot reach their goal, one after
// another, until an iteration has done its 100.
void RoadExpansions(benchmark::State& state)
{
    DemoRingExport ring;
    if (!ring.IsReady())
    {
        state.SkipWithError("the demo ring's export could not be built");
        return;
    }
    // The current network is global state that now points at a local object, so it is cleared at
    // the end of the function, before the ring is destroyed. The early return above comes before
    // this line and has nothing to undo.
    RoadNetwork::SetCurrent(&ring.Get());
    RoadPlanner planner(&ring.Get(), 1u);
    // The search keeps working with the planner and the pool given to Bind. It is declared after
    // both, so it is destroyed first.
    auto pool = std::make_unique<SearchNodePool<RoadSpan>>();
    auto search = std::make_unique<RoadPlanner::Search>();
    search->Bind(&planner, pool.get());
    const RoadSection* southEast = &ring.Get().GetSection(1);
    const RoadSection* west = &ring.Get().GetSection(4);
    const RoadSpan start = RoadSpan::Between(southEast, nullptr, 0.2f, 0.3f);
    uint32_t expansions = 0;
    for (auto _ : state)
    {
        // Toward a stretch of the west side no span ends on: the five-section ring is searched
        // through in a handful of expansions, so the search starts again until 100 have run.
        const RoadSpan nowhere = RoadSpan::Between(west, nullptr, 0.3f, 0.7f);
        // Counts expansions over all the searches of this iteration. Each search may use only what
        // is left: if the first ends after 6, the next is allowed 94. The loop ends only if
        // searches make progress, so the start must have something to expand.
        uint32_t done = 0;
        while (done < 100)
        {
            search->Start(start, start, nowhere, nowhere);
            search->Run(100 - done);
            // Read before Release, while the search still holds its result. The count is added
            // once per search, so it has to cover the run since the last Start, not a running
            // total.
            done += search->GetExpansions();
            search->Release();
        }
        expansions += done;
    }
    // kAvgIterations divides the sum by the iteration count, so this reads 100 when Run keeps to
    // its limit. It is a check that the timed work was really done.
    state.counters["expansions"] = benchmark::Counter(double(expansions), benchmark::Counter::kAvgIterations);
    RoadNetwork::SetCurrent(nullptr);
}
BENCHMARK(RoadExpansions);

// Times the two cell searches of one vehicle's update together: a long one without obstacles and a
// short one against a full obstacle set. Grids, obstacles and end cells are prepared once, outside
// the timed loop.
void CellExpansionsOfOneUpdate(benchmark::State& state)
{
    DemoStartMap map;
    if (!map.m_ready)
    {
        state.SkipWithError("the demo map could not be built");
        return;
    }
    auto avoid = std::make_unique<NavGrid>(map.m_slots, 9, 0, true, 3u);
    auto follow = std::make_unique<NavGrid>(map.m_slots, 9, 1, true, 4u);
    // Both grids refresh their regions before the first Locate, which needs the map's region to
    // find a cell.
    avoid->RefreshRegions();
    follow->RefreshRegions();
    follow->SetTargetSpeed(12.0f);
    // One pool serves both searches, and both hold their nodes until the end of an iteration, so
    // it must have room for the two at once.
    auto pool = std::make_unique<SearchNodePool<NavCell>>();
    auto avoidSearch = std::make_unique<NavGrid::Search>();
    auto followSearch = std::make_unique<NavGrid::Search>();
    avoidSearch->Bind(avoid.get(), pool.get());
    followSearch->Bind(follow.get(), pool.get());
    ObstacleSet obstacles;
    ObstacleEntry own;
    own.m_x = 0.0f;
    own.m_z = -424.0f;
    own.m_speed = 10.0f;
    own.m_width = 2.0f;
    own.m_length = 4.5f;
    own.m_class = 1;
    obstacles.Add(own);
    // Starts at 1 because the vehicle's own entry already takes one place; the loop then fills the
    // set exactly to its capacity.
    for (uint32_t i = 1; i < ObstacleSet::kCapacity; ++i)
    {
        ObstacleEntry car = own;
        // The cars stand 4 m apart in x, in two rows beside the vehicle's own line at z = -424.
        // Car 1 is at x = -56, z = -436; car 3 is at x = -48, z = -416, since every third one goes
        // to the other side.
        car.m_x = -60.0f + 4.0f * float(i);
        car.m_z = -424.0f + ((i % 3) == 0 ? 8.0f : -12.0f);
        car.m_velocityX = 5.0f;
        car.m_forwardX = 1.0f;
        car.m_forwardZ = 0.0f;
        car.m_class = 4;
        obstacles.Add(car);
    }
    int32_t hint = -1;
    // The start cell comes from the avoidance grid but also begins the following search, so cells
    // must mean the same in both grids. The goals lie 120 m and 30 m further along x, and the
    // heading is a quarter turn in radians.
    const NavCell start = avoid->Locate(Vector4{0.0f, 0.0f, -424.0f, 1.0f}, 7, 1.5707964f, hint);
    const NavCell far = avoid->Locate(Vector4{120.0f, 0.0f, -424.0f, 1.0f}, 7, 1.5707964f, hint);
    const NavCell near = follow->Locate(Vector4{30.0f, 0.0f, -424.0f, 1.0f}, 7, 1.5707964f, hint);
    uint32_t expansions = 0;
    for (auto _ : state)
    {
        avoid->SetObstacles(nullptr);
        avoidSearch->Start(start, far);
        // Run's argument is an upper limit. With both searches using theirs in full, the counter
        // shows 51 + 21 = 72; a lower figure means a search ended early and the time covers less
        // work.
        avoidSearch->Run(51);
        follow->SetObstacles(&obstacles);
        followSearch->Start(start, near);
        followSearch->Run(21);
        expansions += avoidSearch->GetExpansions() + followSearch->GetExpansions();
        // Both are released only after their counts are read, which returns the nodes to the
        // shared pool for the next iteration.
        avoidSearch->Release();
        followSearch->Release();
    }
    state.counters["expansions"] = benchmark::Counter(double(expansions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(CellExpansionsOfOneUpdate);

void RowCacheMiss(benchmark::State& state)
{
    DemoStartMap map;
    if (!map.m_ready)
    {
        state.SkipWithError("the demo map could not be built");
        return;
    }
    const uint8_t* payload = map.m_entry.data() + NavMapFormat::kHeaderBytes;
    // The payload is what follows the header, so its size is the entry's less the header. The
    // m_ready test above rules out an empty entry, for which this subtraction would wrap.
    const auto size = uint32_t(map.m_entry.size() - NavMapFormat::kHeaderBytes);
    uint32_t row[NavMapFormat::kRowWords];
    int32_t r = 0;
    for (auto _ : state)
    {
        NavMapFormat::DecodeRow(payload, size, r, row);
        benchmark::DoNotOptimize(row);
        // Walks rows 0 to 319 and starts again, so the time is an average over the map's rows
        // rather than the cost of one that may be cheap or dear to decode.
        r = r == 319 ? 0 : r + 1;
    }
}
BENCHMARK(RowCacheMiss);

void RowCopy(benchmark::State& state)
{
    uint8_t from[NavMapFormat::kRowBytes] = {1, 2, 3};
    uint8_t to[NavMapFormat::kRowBytes];
    for (auto _ : state)
    {
        // Makes the compiler treat the source bytes as unknown; otherwise it could replace the
        // copy with constants known from the initialiser.
        benchmark::DoNotOptimize(from);
        std::memcpy(to, from, sizeof(to));
        benchmark::DoNotOptimize(to);
    }
}
BENCHMARK(RowCopy);

/// A still car somewhere on a lattice.
class BenchHazard : public PositionedObject
{
public:
    explicit BenchHazard(Vector4 position) : m_position(position) {}
    void GetPosition(Vector4& out) const override { out = m_position; }
    // The velocity is only reported: nothing here moves m_position, so the lattice stays the same
    // through all iterations.
    void GetVelocity(Vector4& out) const override { out = Vector4{3.0f, 0.0f, 1.0f, 0.0f}; }
    float GetRadius() const override { return 1.5f; }
    float GetHeight() const override { return 1.6f; }
    Vector4 m_position;
};

struct FullRoster
{
    FullRoster()
    {
        // Sixteen to a row, 6 m apart, with x running from -45 to 45. Object 17 is in column 1 of
        // row 1, at x = -39, z = -39.
        for (uint32_t i = 0; i < HazardRegistry::kCapacity; ++i)
            m_bodies.push_back(std::make_unique<BenchHazard>(
                Vector4{float(i % 16) * 6.0f - 45.0f, 0.0f, float(i / 16) * 6.0f - 45.0f, 1.0f}));
        // Kinds cycle 0 to 3. As 16 is a multiple of 4, every object in a column has the same
        // kind. The roster gets plain pointers; m_bodies keeps ownership.
        for (uint32_t i = 0; i < HazardRegistry::kCapacity; ++i)
            m_roster.Register(HazardEntry{int32_t(i % 4), m_bodies[i].get()});
    }
    // Declared before the roster so that the objects outlive it: members are destroyed in reverse
    // order.
    std::vector<std::unique_ptr<BenchHazard>> m_bodies;
    HazardRoster m_roster;
};

void QuerySweepOverAFullRoster(benchmark::State& state)
{
    FullRoster roster;
    // A sweep that passes between the objects of every kind: every entry is walked.
    const Vector4 origin{-48.0f, 10.0f, -48.0f, 1.0f};
    // The sweep runs along z at x = -48, 3 m outside the first column, and starts 10 m up, well
    // above the objects' 1.6 m height.
    const Vector4 direction{0.0f, 0.0f, 1.0f, 0.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            roster.m_roster.QuerySweep(origin, direction, 20.0f, 1.0f, 0.5f, 2.0f, HazardKindMask{1, 1, 1, 1}));
}
BENCHMARK(QuerySweepOverAFullRoster);

void GatherNearOverAFullRoster(benchmark::State& state)
{
    FullRoster roster;
    // The array's length and the limit passed to GatherNear must agree, or the call could write
    // past the end.
    PositionedObject* found[64];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            roster.m_roster.GatherNear(0.0f, 0.0f, 0.0f, 1.0f, 900.0f, 8.0f, HazardKindMask{0, 1, 1, 0}, found, 64));
}
BENCHMARK(GatherNearOverAFullRoster);
} // namespace
