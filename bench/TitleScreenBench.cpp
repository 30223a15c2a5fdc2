// The title screen with its background film playing: one update of the main menu state (the film
// stepped and decoded, the menu updated) and one frame drawn on the null device, as a share of the
// 16.7 ms frame of a 60 Hz display. The game boots over the demo data with the films decoded by
// FFmpeg until the title shows; the frames are measured inside that game tick, then the game quits.
#include "bench/DemoGameBenchRun.h"
#include "core/app/views/RendererService.h"
#include "game/flow/MainFrontendState.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "ui/MenuManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
constexpr double kFrameSeconds = 1.0 / 60.0;
/// Ticks on the title before measuring: the film is under way.
constexpr int kSettleTicks = 60;

bool s_titleMeasured = false;
benchmark::State* s_titleState = nullptr;

class TitleMeasure final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
        const bool onTitle =
            menus != nullptr && menus->IsOpen(0) && std::strcmp(menus->GetScreenName(0), "TitleSc") == 0;
        if (s_titleMeasured || !onTitle || ++m_ticks < kSettleTicks)
            return;
        auto* const frontEnd = dynamic_cast<MainFrontendState*>(GetService<GameState>(EService_MainFrontendState));
        RendererService* const renderer = GetService<RendererService>(EService_RendererService);
        if (frontEnd == nullptr || renderer == nullptr)
            return;
        for (auto _ : *s_titleState)
        {
            frontEnd->Update();
            renderer->RenderFrame();
        }
        s_titleMeasured = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

private:
    int m_ticks = 0;
};

void BM_TitleScreenWithFilm(benchmark::State& state)
{
    s_titleMeasured = false;
    s_titleState = &state;
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    parts.m_video = std::make_unique<FfmpegVideoSystem>();
    if (!RunDemoGameForBench(state, 1.0 / 120.0, &CreateOnHeap<TitleMeasure, CountdownTimer>, -1, &parts))
        return;
    if (!s_titleMeasured)
    {
        state.SkipWithError("the title was not reached");
        return;
    }
    state.counters["share_of_60hz_frame"] = benchmark::Counter(
        double(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TitleScreenWithFilm)->Iterations(600);
} // namespace
