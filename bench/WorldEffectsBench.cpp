// The time of day, light gathering and water hot paths: one world step's mood update with one
// view's render parameters (against the 8.33 ms step), 200 night-time light look-ups against 200
// copies of the ambient colour, and the water grid of one view (against the 16.7 ms frame).
#include "bench/KeepResult.h"
#include "world/static/PackedEntityRecord.h"
#include "core/files/MemoryConfigFiles.h"
#include "effects/world/MoodTimeOfDay.h"
#include "effects/world/StreetLightGatherer.h"
#include "effects/world/WaveWaterSurface.h"
#include "render/core/RenderView.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Times three effects by doing the set-up before each loop and leaving just the calls of interest
// inside it. The street lights come from an in-memory source that the gatherer reads through its
// visitor, and the moods come from config text held in memory, so no level data is needed. The
// results go to KeepResult so that the timed work stays in use.
constexpr int kLookups = 200;

/// Street lights on a 12 m lattice around the origin.
class LatticeLights final : public PlacedLightSource
{
public:
    // Builds 11 by 11 records, 121 lights, spanning -60 to 60 m on x and z at a height of 6.
    LatticeLights()
    {
        for (int i = -5; i <= 5; ++i)
            for (int j = -5; j <= 5; ++j)
            {
                std::vector<uint8_t> bytes(18, 0);
                auto* record = reinterpret_cast<PackedEntityRecord*>(bytes.data());
                record->SetEntityClass(StreetLightGatherer::kStreetLightClass);
                record->SetTypeId(401);
                record->SetPosition({float(i) * 12.0f, 6.0f, float(j) * 12.0f, 1.0f}, false);
                const uint16_t colour = PackedEntityPayload::PackRgb565(1.0f, 0.85f, 0.6f);
                // Copied as bytes because the colour's offset need not be aligned for a uint16_t.
                std::memcpy(bytes.data() + StreetLightGatherer::kStreetLightColourOffset, &colour, sizeof(colour));
                m_records.push_back(bytes);
            }
    }
    // Filters by entity class alone: the query's circle is not tested and the second argument is a
    // constant 0, so a matching query receives the whole lattice wherever it is centred.
    void Visit(const EntityCircleQuery& query, EntityRecordVisitor& visitor) override
    {
        for (const std::vector<uint8_t>& bytes : m_records)
            if (reinterpret_cast<const PackedEntityRecord*>(bytes.data())->GetEntityClass() == query.m_entityClass)
                visitor.Visit(bytes.data(), 0.0f);
    }

private:
    std::vector<std::vector<uint8_t>> m_records;
};

void BM_TimeOfDayStepAndView(benchmark::State& state)
{
    // Declared before the scope that points to it, so it is destroyed after the scope has ended.
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    files.Add("moods.txt", "TIME 12\nRATE 1\nMOOD \"a.txt\"\nSTART 5\nENDMOOD\nMOOD \"b.txt\"\nSTART 17\nENDMOOD\n"
                           "MOOD \"a.txt\"\nSTART 5\nENDMOOD\n");
    files.Add("a.txt", "LIGHT_AMBIENT_COLOUR 0.3 0.3 0.4 1\nFOG_COLOUR_2 0.5 0.5 0.6 1\n");
    files.Add("b.txt", "LIGHT_AMBIENT_COLOUR 0.5 0.4 0.3 1\nDIRECTIONAL_FADE_COLOUR 1 1 1 1\n");
    MoodTimeOfDay time;
    time.Initialise("moods.txt");
    RenderView view(RenderView::kTypeMain);
    for (auto _ : state)
    {
        time.Update();
        time.PushRenderParameters(view);
        KeepResult(time.GetCurrent().m_lightAmbientColour);
    }
}
BENCHMARK(BM_TimeOfDayStepAndView);

/// Arg 0: 200 copies of the ambient colour (the baseline); arg 1: 200 night look-ups.
void BM_NightLightLookups(benchmark::State& state)
{
    LatticeLights source;
    StreetLightGatherer gatherer;
    gatherer.SetSource(&source);
    gatherer.SetAmbient({0.1f, 0.1f, 0.2f, 1.0f}, true);
    // Runs once, after the source and the ambient colour are set, so the loop times look-ups and
    // not the update around this point.
    gatherer.UpdateAt({0.0f, 2.0f, 0.0f, 1.0f});
    const bool gather = state.range(0) != 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            // Spreads the look-ups over 20 columns and 10 rows; the integer division picks the
            // row. For i = 47 the column is 7 and the row 2, giving x = -7.5 and z = -15.
            const Vector4 at{float(i % 20) * 2.5f - 25.0f, 1.0f, float(i / 20) * 5.0f - 25.0f, 1.0f};
            if (gather)
            {
                DrawLightInstance light;
                gatherer.FillInstanceLighting(at, light);
                KeepResult(light.m_colour);
            }
            else
            {
                Vector4 ambient = gatherer.GetAmbientColour();
                // Makes each copy depend on i, so that the baseline still does work per look-up.
                ambient.w = at.x;
                KeepResult(ambient);
            }
        }
    }
}
BENCHMARK(BM_NightLightLookups)->Arg(0)->Arg(1);

void BM_WaterGridPerView(benchmark::State& state)
{
    WaveWaterSurface water;
    water.Initialise();
    WaveWaterSurface::WavePoint grid[WaveWaterSurface::kGridSize][WaveWaterSurface::kGridSize];
    float t = 0.0f;
    for (auto _ : state)
    {
        water.BuildGrid(-487, 12, t, grid);
        // Only the time changes between passes, by one 60 Hz frame, while the grid's place stays
        // fixed.
        t += 1.0f / 60.0f;
        KeepResult(grid[7][7].m_height);
    }
}
BENCHMARK(BM_WaterGridPerView);
} // namespace
