// The minimap's element list at its capacity: 32 markers appended one by one, the whole list put in
// priority order after each (as the list does), against one std::sort of the same 32; and one frame
// of the HUD screen's map with 32 markers (clear, submit, update, both drawing passes), as a
// fraction of the 16.7 ms frame.
#include "ui/hud/HudScreen.h"
#include "ui/hud/MapElementList.h"
#include "ui/hud/MinimapCanvas.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

namespace
{
constexpr double kFrameNanoseconds = 1e9 / 60.0;

/// Counts the draws the map asks for.
class CountingCanvas final : public MinimapCanvas
{
public:
    void DrawModel(const DrawRequest& request) override { m_sum += request.m_world.m_rows[3].x; }
    void DrawSprite(uint32_t, const SpriteCorner (&corners)[4]) override { m_sum += corners[0].m_x; }
    float m_sum = 0.0f;
};

MinimapSprite Sprite()
{
    MinimapSprite sprite;
    sprite.m_present = true;
    sprite.m_width = 0.2f;
    sprite.m_height = 0.3f;
    sprite.m_pixelWidth = 24.0f;
    sprite.m_pixelHeight = 24.0f;
    return sprite;
}

/// 32 markers of the kinds drawn, spread over the city, in no order.
std::array<HudElementRecord, MapElementList::kCapacity> Markers()
{
    static constexpr int32_t kKinds[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 14};
    std::array<HudElementRecord, MapElementList::kCapacity> records;
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        const float x = float((i * 7919u) % 1000u) - 500.0f;
        const float z = float((i * 104729u) % 1000u) - 500.0f;
        records[i] = HudElementRecord::Make(kKinds[i % std::size(kKinds)], {x, 0.0f, z, 1.0f}, 0.1f * float(i));
    }
    return records;
}

void BM_AppendsWithResort(benchmark::State& state)
{
    const auto markers = Markers();
    MapElementList list;
    (void)list.InitFromSprites(Sprite(), Sprite());
    for (auto _ : state)
    {
        list.Clear();
        for (const HudElementRecord& record : markers)
            list.Add(record);
        KeepResult(list.GetElement(0).m_position.x);
    }
}
BENCHMARK(BM_AppendsWithResort);

void BM_StdSortOnce(benchmark::State& state)
{
    const auto markers = Markers();
    std::array<HudElementRecord, MapElementList::kCapacity> sorted;
    for (auto _ : state)
    {
        sorted = markers;
        std::sort(sorted.begin(), sorted.end(), [](const HudElementRecord& a, const HudElementRecord& b) {
            return MapElementList::PriorityKey(a) > MapElementList::PriorityKey(b);
        });
        KeepResult(sorted[0].m_position.x);
    }
}
BENCHMARK(BM_StdSortOnce);

void BM_MapFrameWith32Markers(benchmark::State& state)
{
    const auto markers = Markers();
    HudScreen screen;
    (void)screen.InitFromSprites(Sprite(), Sprite(), Sprite());
    screen.ChangeVisibility(true);
    screen.SetAlert(true);
    CountingCanvas canvas;
    for (auto _ : state)
    {
        screen.ClearElements();
        screen.SetMapZoom(1.5f);
        screen.SubmitElement(HudElementRecord::Make(EHudElementKind_MapCentre, {10.0f, 0.0f, 20.0f, 1.0f}, 0.3f));
        screen.SubmitElement(HudElementRecord::Make(EHudElementKind_Player, {10.0f, 0.0f, 20.0f, 1.0f}, 0.3f));
        for (const HudElementRecord& record : markers)
            screen.SubmitElement(record);
        screen.Update();
        screen.GetElementList().Draw(canvas, false, EMapDrawPass_Icons);
        screen.GetElementList().Draw(canvas, false, EMapDrawPass_Areas);
        KeepResult(canvas.m_sum);
    }
    state.counters["frame_fraction"] = benchmark::Counter(
        double(state.iterations()) / kFrameNanoseconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapFrameWith32Markers);
} // namespace
