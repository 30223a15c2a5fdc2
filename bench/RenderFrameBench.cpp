// One empty renderer frame on the null graphics backend (no view, one, every slot filled), and the
// per-frame parameter stores, both through the renderer service as the game reaches them.

#include "render/core/RenderParameters.h"
#include "render/core/Renderer.h"
#include "render/services/RendererServiceFacade.h"

#include "bench/KeepResult.h"
#include "bench/NullRendererSetUp.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

/// One frame with the given number of back-buffer views, none of which draws anything: the walk
/// over the view slots, the scene and clear of the one target, and the present.
void BM_EmptyRendererFrame(benchmark::State& state)
{
    NullRendererSetUp setUp;
    if (!setUp.DeviceMade())
    {
        state.SkipWithError("the null backend refused the device");
        return;
    }
    std::vector<RenderView*> views(size_t(state.range(0)), nullptr);
    for (RenderView*& view : views)
    {
        setUp.Facade().CreateBackBufferView(view, nullptr);
    }
    for (auto _ : state)
    {
        setUp.Facade().RenderFrame();
        // Emptied (keeping its memory) so that the frames measure the renderer and the device
        // rather than the growth of the test backend's record.
        setUp.CallLog().Clear();
    }
    for (RenderView*& view : views)
    {
        setUp.Facade().DestroyView(view);
    }
}
BENCHMARK(BM_EmptyRendererFrame)->Arg(0)->Arg(1)->Arg(int64_t(Renderer::kViewSlotCount));

void BM_TimeOfDayParameterStores(benchmark::State& state)
{
    NullRendererSetUp setUp;
    const float vector[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    const uint8_t flag = 1;
    for (auto _ : state)
    {
        // The time of day's sequence for one view: floats, flags and vectors, with the ignored 0s.
        for (const int32_t id : {2, 3, 0, 4, 5, 0, 6, 0, 7, 8, 9, 10, 11, 12, 17, 13, 18, 14})
        {
            const ERenderParameterKind kind = GetRenderParameterKind(id);
            setUp.Facade().SetRenderParameter(id, kind == ERenderParameterKind_Byte ? static_cast<const void*>(&flag)
                                                                                     : static_cast<const void*>(vector));
        }
        KeepResult(GetRenderParameterBlock());
    }
}
BENCHMARK(BM_TimeOfDayParameterStores);

} // namespace
