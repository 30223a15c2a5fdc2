// Ground queries over the demo city's ground as the builder writes it (nine regions, ring road
// with kerb trees and split corners): queries per second, and the time of the 1,000 queries a
// busy simulation step may make, to set against the 8.33 ms step.

#include "tools/content/DemoGroundData.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundGrid.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kGridSize = 3;
constexpr uint32_t kQueriesPerStep = 1000;
constexpr float kCityHalf = 1152.0f;

struct GroundScene
{
    GroundScene()
    {
        DemoGroundData::Table table;
        std::string error;
        if (!DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, table, error))
            return;
        for (uint32_t region = 0; region < kGridSize * kGridSize; ++region)
        {
            const std::vector<uint8_t> bytes = DemoGroundData::WriteRegionGround(table, region, kGridSize);
            m_storage.emplace_back(new uint64_t[bytes.size() / 8 + 1]);
            std::memcpy(m_storage.back().get(), bytes.data(), bytes.size());
            m_grids.emplace_back(std::make_unique<GroundGrid>());
            m_grids.back()->Attach(DataBounds(m_storage.back().get(), bytes.size()));
            m_gridList.push_back(m_grids.back().get());
        }
        m_ground.SetGrids(m_gridList.data(), uint32_t(m_gridList.size()));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(-kCityHalf, kCityHalf);
        // Half the queries along the ring road, where the trees and splits are.
        std::uniform_real_distribution<float> ring(410.0f, 440.0f);
        for (uint32_t i = 0; i < kQueriesPerStep; ++i)
        {
            const bool onRing = i % 2 == 0;
            const float a = across(random);
            const float b = onRing ? (i % 4 == 0 ? ring(random) : -ring(random)) : across(random);
            m_points.push_back(i % 8 < 4 ? Vector4(a, 2.0f, b, 1.0f) : Vector4(b, 2.0f, a, 1.0f));
        }
    }

    std::vector<std::unique_ptr<uint64_t[]>> m_storage;
    std::vector<std::unique_ptr<GroundGrid>> m_grids;
    std::vector<const GroundGrid*> m_gridList;
    GroundBsp m_ground;
    std::vector<Vector4> m_points;
};

GroundScene& Scene()
{
    static GroundScene s_scene;
    return s_scene;
}

/// One step's worth of queries: compare the time per iteration with the 8.33 ms step.
void BM_GroundQueriesOfOneStep(benchmark::State& state)
{
    GroundScene& scene = Scene();
    if (scene.m_gridList.size() != kGridSize * kGridSize)
    {
        state.SkipWithError("no demo ground table");
        return;
    }
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (const Vector4& point : scene.m_points)
            sum += scene.m_ground.QueryGround(point).m_groundHeight;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueriesPerStep);
}
BENCHMARK(BM_GroundQueriesOfOneStep)->Unit(benchmark::kMicrosecond);
} // namespace

