// One draw of the static city by portal visibility: the demo city as the builder writes it with
// every set loaded (nine regions and the underpass), drawn into a render view from the start
// position along the ring road, from above the ring road's south-west corner looking across the
// middle, and from inside the underpass looking out. The view has no renderer behind it, so the
// figures are those of the walks and the hand-over. Set the time per iteration against the 8.33 ms step.

#include "bench/KeepResult.h"
#include "core/app/application/DevReport.h"
#include "render/core/RenderView.h"
#include "tests/support/world/DemoCitySets.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoRing.h"
#include "world/static/PortalVisibility.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
constexpr uint32_t kCitySets = 10;
constexpr float kBenchFieldOfView = 1.2f;
constexpr float kBenchAspect = 4.0f / 3.0f;

struct PortalDrawScene
{
    PortalDrawScene()
    {
        // No physics world: each set says it is kept without its collision.
        const DevReportHook previous = SetDevReportHook([](const char*, const char*, const char*, int) {});
        m_portals.SetPhysicsWorld(nullptr);
        std::string error;
        m_loaded = m_sets.Load(TAMSOL_DATA_SRC_DIR, m_portals, true, error) && m_portals.GetSetCount() == kCitySets;
        SetDevReportHook(previous);
        m_view.SetFieldOfView(kBenchFieldOfView);
        m_view.SetAspect(kBenchAspect);
    }

    DemoCitySets m_sets;
    PortalVisibility m_portals;
    RenderView m_view{RenderView::kTypeMain};
    bool m_loaded = false;
};

PortalDrawScene& Scene()
{
    static PortalDrawScene s_scene;
    return s_scene;
}

Matrix44 BenchCamera(const Vector4& eye, const Vector4& target)
{
    Matrix44 camera;
    camera.MakeLookAt(eye, target, {0.0f, 1.0f, 0.0f, 0.0f});
    return camera;
}

void RunPortalDraw(benchmark::State& state, const Matrix44& camera)
{
    PortalDrawScene& scene = Scene();
    if (!scene.m_loaded)
    {
        state.SkipWithError("the demo city's sets did not load");
        return;
    }
    for (auto _ : state)
    {
        scene.m_portals.Draw(camera, scene.m_view);
        KeepResult(scene.m_portals.GetSetCount());
    }
}

void BM_PortalDrawFromTheStart(benchmark::State& state)
{
    const float* start = DemoRing::kStartPosition;
    const Vector4 eye{start[0], start[1] + 6.0f, start[2], 1.0f};
    RunPortalDraw(state, BenchCamera(eye, {eye.x - 1.0f, eye.y - 0.08f, eye.z, 1.0f}));
}
BENCHMARK(BM_PortalDrawFromTheStart)->Unit(benchmark::kMicrosecond);

void BM_PortalDrawAcrossTheCity(benchmark::State& state)
{
    RunPortalDraw(state, BenchCamera({-424.0f, 30.0f, -424.0f, 1.0f}, {200.0f, 0.0f, 200.0f, 1.0f}));
}
BENCHMARK(BM_PortalDrawAcrossTheCity)->Unit(benchmark::kMicrosecond);

void BM_PortalDrawFromTheUnderpass(benchmark::State& state)
{
    // From the passage's middle, north along it towards the city's middle.
    const float eyeY = DemoRing::kUnderpassFloorY + 1.7f;
    RunPortalDraw(state, BenchCamera({DemoRing::kUnderpassX, eyeY, DemoRing::kUnderpassZ, 1.0f},
                                     {DemoRing::kUnderpassX, eyeY, 0.0f, 1.0f}));
}
BENCHMARK(BM_PortalDrawFromTheUnderpass)->Unit(benchmark::kMicrosecond);
} // namespace
