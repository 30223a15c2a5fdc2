// The city streamer's scheduling slice: Update with 256 pinned request records and 20 replaceable
// ones outstanding, a 15 x 15 city of a builder-made layout, and 20 viewers moving across it, as a
// fraction of the 0.0084 s slice it runs inside (the "fraction" counter). And the viewer
// tracker's evaluation of 256 areas of interest against 20 viewers that move every step.
#include "bench/BenchMemoryFiles.h"
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceRegistry.h"
#include "tools/content/CityLayoutWriter.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolPackage.h"
#include "world/Spooling/StreamViewer.h"
#include "world/Spooling/StreamViewerTracker.h"
#include "world/chunks/CityServiceCache.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Divides the mean time of one call to give the "fraction" counter: a mean of 0.00042 s reads as
// 0.05.
constexpr double kStreamerSlice = 0.0084;
constexpr uint32_t kPinnedRecords = 256;
constexpr uint32_t kReplaceableRecords = 20;
constexpr uint32_t kViewers = 20;
constexpr uint32_t kAreas = 256;

/// A package with no free loader: its requests stay outstanding, asking for memory every slice.
class BusyBenchPackage final : public SpoolPackage
{
public:
    // The interface asks for a mutable owner from a const method, hence the cast. The one package
    // fills every kind's slot, so all kinds share this owner.
    SpoolKindOwner* GetOwner() const override { return const_cast<SpoolKindOwner*>(&m_owner); }
    bool IsResident(uint16_t) const override { return false; }
    bool IsShared(uint16_t) const override { return false; }
    ChunkLoader* TakeFreeLoader(uint16_t, uint32_t) override { return nullptr; }
    ChunkLoader* ShareTakeover(uint16_t) override { return nullptr; }
    SpoolKindOwner m_owner;
};

// Answers with constants and keeps no state, so the host's own work adds next to nothing to the
// timed update.
class BenchRecordHost final : public StreamRecordHost
{
public:
    uint32_t GetRequestCount(int, uint16_t) const override { return 1; }
    void MarkSwapDue(int) override {}
    int32_t EvictFor(int, uint16_t, float) override { return -1; }
    void ForgetEvicted(int, int32_t) override {}
    void ReleaseEvicted(int, int32_t) override {}
};

// A fixed point that is both the area and its own listener, which is why it is passed twice to
// AddAreaOfInterest. Crossings only bump a counter, keeping the cost of a notice small.
class BenchArea final : public TrackedArea, public AreaListener
{
public:
    BenchArea(float x, float z) : m_x(x), m_z(z) {}
    void GetPosition(float& x, float& z) const override
    {
        x = m_x;
        z = m_z;
    }
    float GetMargin() const override { return 0.0f; }
    void OnAreaLeft(TrackedArea*) override { ++m_notices; }
    void OnAreaEntered(TrackedArea*) override { ++m_notices; }
    float m_x;
    float m_z;
    int m_notices = 0;
};

// Drops every report, so that writing messages does not end up in the timings.
void QuietBenchReport(const char*, const char*, const char*, int)
{
}

/// A 15 x 15 city, its streamer, the records and the moving viewers.
class StreamerBenchWorld
{
public:
    StreamerBenchWorld()
    {
        CityLayoutSpec spec;
        spec.m_regionCount = 225;
        spec.m_superRegionCount = 19;
        // Cells take super-regions 0 to 18 in turn, staying below the count of 19. As a row has 15
        // cells, the pattern shifts from row to row: cell 19, in the second row, is back at
        // super-region 0.
        for (uint32_t i = 0; i < 225; ++i)
            spec.m_cells.push_back(uint8_t(i % 19));
        for (int i = 0; i < 16; ++i)
            spec.m_interiors.push_back({float(i * 600 - 4800), float(i * 300 - 2400), 30.0f, i % 2 ? 1.0f : 0.0f});
        std::vector<uint8_t> bytes;
        std::string error;
        m_ready = CityLayoutWriter::WriteFile(spec, bytes, error);
        // The layout has to be in the memory files before Setup asks for it by this name.
        m_files.Put("city.lay", bytes);
        StoreCreatedService<CityServiceCache>(EService_CityServiceCache);
        for (int kind = 0; kind < EResourceKind_Count; ++kind)
            m_packages[kind] = &m_package;
        m_streamer = std::make_unique<CityStreamer>();
        m_streamer->Setup("city.lay", &m_host, m_packages);
        // Ready only when the layout was written, the memory files work and the streamer has taken
        // the layout in; a failure in any one of them leaves it false.
        m_ready = m_ready && m_files.m_ready && m_streamer->HasLayout();
        // Sized once, before any record's address is handed to the streamer: growing the vector
        // later would move the records and leave those addresses dangling.
        m_records.resize(kPinnedRecords + kReplaceableRecords);
        for (uint32_t i = 0; i < m_records.size(); ++i)
        {
            StreamEntityRecord& record = m_records[i];
            record.Reinitialise();
            record.m_active = true;
            record.m_package = &m_package;
            record.m_kind = int(i % EResourceKind_Count);
            record.m_mode = i < kPinnedRecords ? ERequestMode_Pinned : ERequestMode_Replaceable;
            record.m_hasPosition = true;
            // 37 and 53 share no factor with 200, so 200 successive records get distinct x and
            // distinct z values, from -5000 to 4950 in steps of 50. Record 1 lands at (-3150,
            // -2350). The cast to int comes before the subtraction because unsigned arithmetic
            // would wrap below zero.
            record.m_x = float(int(i * 37 % 200) * 50 - 5000);
            record.m_z = float(int(i * 53 % 200) * 50 - 5000);
            record.m_loadTime = 0.6f;
            // Ids run from 1 to 276, so no record has id 0.
            record.SetId(uint16_t(i + 1));
            m_streamer->AddRequest(&record);
        }
        m_viewers.resize(kViewers);
        for (uint32_t i = 0; i < kViewers; ++i)
            m_viewers[i].AttachTo(m_streamer.get(), Place(i, 0).first, Place(i, 0).second, 40.0f, i == 0);
    }
    ~StreamerBenchWorld()
    {
        // The viewers go before the streamer they are attached to, and the streamer before the
        // service and the records. Left to member order, the records would be destroyed first,
        // being declared after m_streamer.
        m_viewers.clear();
        m_streamer.reset();
        DestroyServiceInSlot<CityServiceCache>(EService_CityServiceCache);
    }
    /// Viewer i's place at step t: circles of different radii around the city.
    static std::pair<float, float> Place(uint32_t i, uint64_t t)
    {
        // The place depends only on i and t, so every run follows the same paths. Radii run from
        // 500 to 4300, and a step turns each viewer 0.002 rad: about 1 unit for viewer 0 and 8.6
        // for viewer 19.
        const float angle = float(t) * 0.002f + float(i);
        const float radius = 500.0f + 200.0f * float(i);
        return {radius * std::cos(angle), radius * std::sin(angle)};
    }
    void MoveViewers()
    {
        // The constructor placed the viewers at step 0, so the first call already moves them, to
        // step 1.
        ++m_step;
        for (uint32_t i = 0; i < kViewers; ++i)
            m_viewers[i].SetPosition(Place(i, m_step).first, Place(i, m_step).second);
    }

    BenchMemoryFiles m_files;
    bool m_ready = false;
    BusyBenchPackage m_package;
    SpoolPackage* m_packages[EResourceKind_Count] = {};
    BenchRecordHost m_host;
    std::unique_ptr<CityStreamer> m_streamer;
    std::vector<StreamEntityRecord> m_records;
    std::vector<StreamViewer> m_viewers;
    uint64_t m_step = 0;
};

void BM_CityStreamerUpdateWith256PinnedRecordsAnd20MovingViewers(benchmark::State& state)
{
    const DevReportHook previous = SetDevReportHook(&QuietBenchReport);
    {
        StreamerBenchWorld world;
        if (!world.m_ready)
        {
            state.SkipWithError("the layout did not load");
            SetDevReportHook(previous);
            return;
        }
        // 200 untimed steps take the streamer past its start-up work; the timed loop carries on
        // from the same state at step 201.
        for (int step = 0; step < 200; ++step)
        {
            world.MoveViewers();
            world.m_streamer->Update(float(kStreamerSlice), true);
        }
        double seconds = 0.0;
        for (auto _ : state)
        {
            // Moving the viewers stays outside the clock, so "fraction" covers Update alone, while
            // the time the benchmark library reports for an iteration includes the moves.
            world.MoveViewers();
            const auto start = std::chrono::steady_clock::now();
            world.m_streamer->Update(float(kStreamerSlice), true);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["fraction"] = seconds / double(state.iterations()) / kStreamerSlice;
        // A snapshot after the last step, not an average over the run.
        state.counters["needed"] = double(world.m_streamer->GetNeededCount());
    }
    // Restored only after the inner block has closed, so the teardown of the world still reports
    // to the quiet hook.
    SetDevReportHook(previous);
}
BENCHMARK(BM_CityStreamerUpdateWith256PinnedRecordsAnd20MovingViewers);

void BM_ViewerTrackerEvaluationOf256AreasAnd20Viewers(benchmark::State& state)
{
    const DevReportHook previous = SetDevReportHook(&QuietBenchReport);
    {
        StreamerBenchWorld world;
        StreamViewerTracker* const tracker = world.m_streamer->GetTracker();
        // Held by pointer so that each area keeps its address while the vector grows; the tracker
        // is given those addresses.
        std::vector<std::unique_ptr<BenchArea>> areas;
        for (uint32_t i = 0; i < kAreas; ++i)
        {
            // Places lie on a grid of 60 from -4800 to 4740; area 1 is at (-2940, -3780). The
            // sequence repeats after 160, so areas 160 to 255 share the spots of areas 0 to 95.
            areas.push_back(std::make_unique<BenchArea>(float(int(i * 31 % 160) * 60 - 4800),
                                                        float(int(i * 17 % 160) * 60 - 4800)));
            tracker->AddAreaOfInterest(areas.back().get(), areas.back().get(), 210.0f, 200.0f, false);
        }
        double seconds = 0.0;
        for (auto _ : state)
        {
            // Far enough each step for a noticeable move: every call re-evaluates every area.
            for (int move = 0; move < 5; ++move)
                world.MoveViewers();
            // Runs before the clock starts, so only the direct tracker call below is measured. The
            // five moves before it add up to 0.01 rad, about 5 units for viewer 0 and 43 for
            // viewer 19.
            world.m_streamer->Update(0.0f, true);
            const auto start = std::chrono::steady_clock::now();
            tracker->Update(true);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Uses the same slice as the streamer's benchmark, so the two fractions can be compared
        // directly.
        state.counters["fraction"] = seconds / double(state.iterations()) / kStreamerSlice;
        state.counters["areas"] = double(tracker->AreaCount());
    }
    SetDevReportHook(previous);
}
BENCHMARK(BM_ViewerTrackerEvaluationOf256AreasAnd20Viewers);
} // namespace
