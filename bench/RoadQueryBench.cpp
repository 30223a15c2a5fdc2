// Road-network look-ups against the 8.33 ms world step: the nearest section and lane at the
// centre, at an edge and outside a grid of 2000 sections; a refresh of the nearby road sections in
// disc and in ring mode; the nearest parameter on a route of 32 pieces round the demo ring. Each
// iteration is one call (two queries for the look-ups): set its time against the 8.33 ms step.
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadGrid.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadRoute.h"
#include "tools/content/DemoRoadData.h"
#include "tools/content/RoadNetworkWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// 40 columns by 50 rows give the 2000 sections. With 100 m blocks, centred on the origin, they
// cover x from -2000 to 2000 and have rows at z from -2500 to 2400.
constexpr uint32_t kColumns = 40;
constexpr uint32_t kRows = 50;
constexpr float kBlock = 100.0f;

/// A block held on a 32-byte boundary, relocated into a network.
struct HeldNetwork
{
    explicit HeldNetwork(const RoadNetworkTables& tables)
    {
        const std::vector<uint8_t> bytes = RoadNetworkWriter::Write(tables);
        // The division can drop up to 7 bytes and the alignment below can skip up to 31, so 5
        // spare words (40 bytes) cover both. For 100 bytes: 12 + 5 words are 136 bytes, and at
        // most 131 are needed.
        m_storage.reset(new uint64_t[bytes.size() / 8 + 5]);
        auto* block = reinterpret_cast<uint8_t*>(m_storage.get());
        // The outer remainder turns a full step of 32 into 0 when the address is already aligned.
        // An address 8 past a boundary moves on by 24.
        block += (32 - reinterpret_cast<uintptr_t>(block) % 32) % 32;
        std::memcpy(block, bytes.data(), bytes.size());
        std::string fault;
        m_ready = m_network.Relocate(block, bytes.size(), fault);
    }

    // Declared before the network so that it is destroyed after it: the network was relocated over
    // this memory.
    std::unique_ptr<uint64_t[]> m_storage;
    RoadNetwork m_network;
    bool m_ready = false;
};

/// 2000 eastward sections of 100 m, 40 a row and 50 rows 100 m apart, one lane a direction.
RoadNetworkTables StreetGrid()
{
    RoadNetworkTables tables;
    const float west = -0.5f * kColumns * kBlock;
    const float south = -0.5f * kRows * kBlock;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c)
        {
            RoadSection section{};
            section.m_length = kBlock;
            // Indices are taken from the table sizes before anything is appended, so they name the
            // segment and the two lanes this pass is about to add. The pushes below must keep that
            // order and number.
            section.m_firstSegment = uint16_t(tables.m_segments.size());
            section.m_segmentBits = 1;
            section.m_flags = 0xBC;
            section.m_vehicleSignal[0] = section.m_vehicleSignal[1] = kNoSignal;
            section.m_pedestrianSignal[0] = section.m_pedestrianSignal[1] = kNoSignal;
            section.m_firstLane[0] = uint16_t(tables.m_lanes.size());
            section.m_firstLane[1] = uint16_t(tables.m_lanes.size() + 1);
            section.m_laneCount[0] = section.m_laneCount[1] = 1;
            // The section itself is pushed last, so the current size is already its index, and
            // both lanes can point back to it.
            const auto index = uint16_t(tables.m_sections.size());
            for (const int16_t offset : {int16_t(200), int16_t(-200)})
            {
                RoadLane lane{};
                lane.m_shape.m_startSideways = offset;
                lane.m_shape.m_section = index;
                tables.m_lanes.push_back(lane);
            }
            RoadSegment segment{};
            RoadNetworkWriter::PackPosition({west + c * kBlock, 0.0f, south + r * kBlock, 1.0f}, segment.m_packed);
            segment.m_length = kBlock;
            segment.m_firstStep = uint16_t(tables.m_steps.size());
            segment.m_stepCount = 1;
            tables.m_segments.push_back(segment);
            tables.m_steps.push_back(RoadNetworkWriter::FlatStep(1.0f, 0.0f, kBlock));
            tables.m_sections.push_back(section);
        }
    RoadNetworkTables::Graph& graph = tables.m_graphs[0];
    graph.m_sectionCount = uint32_t(tables.m_sections.size());
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    // The cell range comes from two opposite corners and includes both end cells, hence the + 1 in
    // the width and height.
    RoadCellOf({west, 0.0f, south, 1.0f}, x0, z0);
    RoadCellOf({-west, 0.0f, -south, 1.0f}, x1, z1);
    graph.m_minCellX = x0;
    graph.m_minCellZ = z0;
    graph.m_width = x1 - x0 + 1;
    graph.m_height = z1 - z0 + 1;
    // Cells are appended row by row, x fastest, so the cell (cx, cz) sits at (cz - z0) * width +
    // (cx - x0).
    for (int32_t cz = z0; cz <= z1; ++cz)
        for (int32_t cx = x0; cx <= x1; ++cx)
        {
            // The cell records where its run in m_cellSections starts. The run stays contiguous
            // because one cell is finished before the next begins.
            RoadGridCell cell{0, uint16_t(tables.m_cellSections.size())};
            for (uint32_t s = 0; s < tables.m_sections.size(); ++s)
            {
                // Undoes the row-by-row numbering: section 1234 is column 34, row 30, so it starts
                // at x = 1400, z = 500.
                const float sx = west + float(s % kColumns) * kBlock;
                const float sz = south + float(s / kColumns) * kBlock;
                // In x the whole 100 m span is tested, so a section crossing or ending on a cell
                // border is listed in both cells. In z a section is a line, and the half-open test
                // puts it in one row of cells.
                if (sx + kBlock >= cx * kRoadCellSize && sx < (cx + 1) * kRoadCellSize && sz >= cz * kRoadCellSize &&
                    sz < (cz + 1) * kRoadCellSize)
                {
                    tables.m_cellSections.push_back(uint16_t(s));
                    ++cell.m_count;
                }
            }
            graph.m_cells.push_back(cell);
        }
    return tables;
}

HeldNetwork& Streets()
{
    // Built on first use and shared by the benchmarks, so the test of every section against every
    // cell is paid once, outside the timed loops.
    static HeldNetwork s_streets(StreetGrid());
    return s_streets;
}

void BM_NearestLane(benchmark::State& state, Vector4 point)
{
    HeldNetwork& streets = Streets();
    if (!streets.m_ready)
    {
        state.SkipWithError("the street grid was refused");
        return;
    }
    // The current network is a global pointer; it is set for the loop and cleared afterwards so
    // that no later benchmark inherits it.
    RoadNetwork::SetCurrent(&streets.m_network);
    for (auto _ : state)
    {
        const RoadQueryResult section = streets.m_network.FindNearestSection(point, true, true);
        const RoadQueryResult lane = streets.m_network.FindNearestLane(point);
        benchmark::DoNotOptimize(section.m_section);
        benchmark::DoNotOptimize(lane.m_lane);
    }
    RoadNetwork::SetCurrent(nullptr);
}
// 30 m from the row at z = 0, with streets on all sides.
BENCHMARK_CAPTURE(BM_NearestLane, centre, Vector4{10.0f, 0.0f, 30.0f, 1.0f});
// In the last column, 20 m from the southernmost row at z = -2500.
BENCHMARK_CAPTURE(BM_NearestLane, edge, Vector4{1990.0f, 0.0f, -2480.0f, 1.0f});
// 7000 m past the grid's east end and 6600 m past its last row.
BENCHMARK_CAPTURE(BM_NearestLane, outside, Vector4{9000.0f, 0.0f, 9000.0f, 1.0f});

void BM_NearbyRefresh(benchmark::State& state)
{
    HeldNetwork& streets = Streets();
    RoadNetwork::SetCurrent(&streets.m_network);
    NearbyRoadSections nearby;
    nearby.Init(200.0f, 58.0f, &streets.m_network);
    nearby.SetRingMode(state.range(0) != 0);
    float x = 0.0f;
    for (auto _ : state)
    {
        // The viewer drives east at 30 m/s between refreshes of 4 s.
        x = x > 1500.0f ? -1500.0f : x + 120.0f;
        // x goes back to -1500 once it has passed 1500 and peaks at 1620, so the viewer stays
        // inside the grid, 25 m from the row at z = 0.
        nearby.RefreshAround({x, 0.0f, 25.0f, 1.0f}, 0.0f);
        benchmark::DoNotOptimize(nearby.GetTotalLength(0));
    }
    RoadNetwork::SetCurrent(nullptr);
}
BENCHMARK(BM_NearbyRefresh)->ArgName("ring")->Arg(0)->Arg(1);

void BM_RouteNearestParameter(benchmark::State& state)
{
    DemoRoadData::Table table;
    RoadNetworkTables tables;
    std::string error;
    if (!DemoRoadData::ReadTable(TAMSOL_DATA_SRC_DIR, table, error) ||
        !DemoRoadData::BuildTables(table, -0.15f, tables, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // This network is local, unlike the street grid, so the current pointer must be cleared before
    // it goes out of scope.
    HeldNetwork ring(tables);
    RoadNetwork::SetCurrent(&ring.m_network);
    // Round the ring on the inner eastbound lanes and their first turns: 16 lanes, 16 turns.
    RoadRoute route;
    const RoadLane* lane = &ring.m_network.GetSection(0).GetLane(0, 0);
    // Each pass adds two pieces, a lane and the connection out of it, then moves to the lane that
    // connection leads to; 16 passes make 32 pieces. Every lane on the way needs a connection 0.
    while (route.HasRoomForLane())
    {
        route.AppendLane(*lane, false);
        route.AppendConnection(lane->GetConnection(0));
        lane = &lane->GetConnection(0).GetTargetLane();
    }
    // A shorter route would give a flattering figure. The error stops the loop from running but
    // lets control reach the reset of the current network.
    if (route.GetPieceCount() != RoadRoute::kMaxPieces)
        state.SkipWithError("the route is not 32 pieces long");
    const Vector4 point{424.0f, 0.0f, 300.0f, 1.0f};
    for (auto _ : state)
    {
        float distance = 0.0f;
        Vector4 nearest;
        benchmark::DoNotOptimize(route.FindNearestParameter(point, distance, nearest));
    }
    RoadNetwork::SetCurrent(nullptr);
}
BENCHMARK(BM_RouteNearestParameter);
} // namespace
