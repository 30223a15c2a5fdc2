// The marks' hot paths as shares of the 8.33 ms world step: four skidding wheels laying their
// strips (each point rebuilds the whole strip's vertices), and 32 tracers with 6 target markers
// updated and their vertices written for one view.

#include "bench/KeepResult.h"
#include "core/maths/Matrix44.h"
#include "effects/marks/BulletTracers.h"
#include "effects/marks/SkidMarkStrip.h"
#include "effects/marks/TargetMarkers.h"
#include "render/services/DynamicVertex.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kMarksStepSeconds = 1.0 / 120.0;

void SetShareOfStep(benchmark::State& state)
{
    state.counters["share_of_step"] = benchmark::Counter(double(state.iterations()) * kMarksStepSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// Four wheels sliding round a bend, every point turning the mark: one new section each and the
/// full ring of 300 rebuilt.
void BM_FourSkiddingWheelsAddPointAndBuildVertices(benchmark::State& state)
{
    std::vector<std::unique_ptr<Marks::SkidMarkStrip>> strips;
    for (uint32_t n = 0; n < 4; ++n)
    {
        strips.push_back(std::make_unique<Marks::SkidMarkStrip>(Marks::SkidMarkStripResource::IdWord(n), nullptr));
        strips.back()->m_intensity = 0.75f;
        strips.back()->RequestStart();
        strips.back()->UpdateFade(1.0f);
    }
    float angle = 0.0f;
    int32_t turn = 0;
    const auto step = [&] {
        angle += (turn++ % 2 == 0) ? 0.02f : 0.04f;
        const Vector4 tangent{std::cos(angle), 0.0f, std::sin(angle), 0.0f};
        for (size_t n = 0; n < strips.size(); ++n)
        {
            const float radius = 50.0f + 1.5f * float(n);
            strips[n]->AddPoint(Vector4{radius * std::sin(angle), 0.0f, radius - radius * std::cos(angle), 1.0f},
                                Vector4{0.0f, 1.0f, 0.0f, 0.0f}, tangent);
        }
    };
    for (int i = 0; i < 400; ++i)
        step();
    for (auto _ : state)
        step();
    KeepResult(strips[0]->GetSectionCount());
    SetShareOfStep(state);
}
BENCHMARK(BM_FourSkiddingWheelsAddPointAndBuildVertices);

/// 32 tracers in flight and 6 markers shown, a tick's update and a view's vertices.
void BM_ThirtyTwoTracersAndSixMarkersDrawn(benchmark::State& state)
{
    BulletTracers tracers;
    tracers.Initialise();
    TargetMarkers markers;
    markers.Initialise();
    TargetRef targets[6];
    for (int32_t i = 0; i < 6; ++i)
    {
        targets[i].SetPoint({float(i) * 3.0f, 1.0f, 30.0f, 1.0f});
        targets[i].m_size = 1.0f;
    }
    for (int32_t i = 0; i < 4; ++i)
        markers.AddMarker(&targets[i]);
    markers.SetLockTargets(&targets[4], &targets[5]);
    Matrix44 camera = Matrix44::Identity();
    std::vector<DynamicVertex> vertices(BulletTracers::kVertexCount + TargetMarkers::kVertexCount);
    int32_t shot = 0;
    for (auto _ : state)
    {
        while (tracers.GetActiveCount() < BulletTracers::kCount)
        {
            const float x = float(shot++ % 17) - 8.0f;
            tracers.Add(Vector4{x, 1.5f, 0.0f, 1.0f}, Vector4{x * 3.0f, 1.0f, 60.0f, 1.0f}, shot % 2 == 0);
        }
        tracers.Update();
        markers.Update();
        const uint32_t written = tracers.WriteVertices(vertices.data());
        KeepResult(markers.WriteVertices(camera, vertices.data() + written));
    }
    SetShareOfStep(state);
}
BENCHMARK(BM_ThirtyTwoTracersAndSixMarkersDrawn);
} // namespace
