// The HUD of the "Now" demo level with every element busy: the player in a fast car with a drawn
// weapon and the police after it, the mission timer running, all three bars shown, the panels and
// the flashing groups on. One drawn frame's HUD work (one of the four update phases, the HUD items'
// draw and the overlay set's draw of every item), and all four phases with their draws, as a
// fraction of a 16.7 ms drawn frame.
#include "bench/KeepResult.h"
#include "bench/NullRendererSetUp.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "tools/content/DemoHudData.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlaySet.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr double kFrameNanoseconds = 1e9 / 60.0;

/// The demo's "Now" HUD built over its overlay file, every group shown.
class BusyHud
{
public:
    BusyHud()
    {
        std::string error;
        std::vector<uint8_t> bytes;
        m_ready = DemoHudData::BuildOverlayFile(TAMSOL_DATA_SRC_DIR, 1, bytes, error) &&
                  m_set.ReadImage(bytes.data(), bytes.size());
        ServiceTable[EService_GameClock] = &m_clock;
        m_hud.Build(m_set, 1);
        for (int32_t group = 0; group < OverlaySet::kGroupCount; ++group)
            m_hud.ShowGroup(group);
        for (int32_t id = 95; id < 98; ++id)
            m_hud.SetItemValues(id, 60, 0, 0, 0);
        m_hud.SetItemValues(66, 12345, 0, 0, 0);
        m_hud.SetLayout(2);
        m_hud.FlashVehicleGroup();
        m_hud.FlashSecondGroup();
        m_reading.m_inVehicle = true;
        m_reading.m_vehicleVelocity = Vector4{20.0f, 0.0f, 25.0f, 0.0f};
        m_reading.m_hasWeapon = true;
        m_reading.m_weaponDrawn = true;
        m_reading.m_weaponType = 9;
        m_reading.m_ammunition = 240;
        m_reading.m_roundsInClip = 12;
        m_reading.m_felony[0] = 0.4f;
        m_reading.m_felony[1] = 0.7f;
        m_reading.m_felony[2] = 0.9f;
        m_reading.m_health = 0.75f;
        m_reading.m_reserveShown = true;
        m_reading.m_reserve = 30.0f;
    }
    ~BusyHud() { ServiceTable[EService_GameClock] = nullptr; }
    BusyHud(const BusyHud&) = delete;
    BusyHud& operator=(const BusyHud&) = delete;

    /// One drawn frame: a phase of the update (the player's with the busy reading), then the draws.
    void Frame(uint32_t phase)
    {
        ++m_clock.m_worldTickCount;
        switch (phase % 4)
        {
        case 0:
            m_reading.m_felony[1] = m_reading.m_felony[1] > 0.5f ? 0.3f : 0.8f;   // segments light and fade
            m_hud.UpdateFromPlayer(&m_reading);
            break;
        case 1:
            m_hud.RefreshGauges();
            break;
        case 2:
            m_hud.UpdateMissionElements();
            break;
        default:
            m_hud.UpdateTimer(float(m_clock.m_worldTickCount) / 120.0f);
            break;
        }
        m_view.BeginFrame();
        m_hud.Draw(m_view, false);
        m_set.Draw(m_view);
    }

    bool IsReady() const { return m_ready; }
    int32_t ItemCount() const { return m_set.GetCount(); }

private:
    OverlaySet m_set;
    GameClock m_clock{0.0f, 0};
    HudItemSet m_hud;
    HudPlayerReading m_reading;
    RenderView m_view{RenderView::kTypeMain};
    bool m_ready = false;
};

void HudFrame(benchmark::State& state, uint32_t framesPerIteration)
{
    NullRendererSetUp renderer;
    BusyHud hud;
    if (!hud.IsReady())
    {
        state.SkipWithError("the demo HUD file");
        return;
    }
    uint32_t phase = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < framesPerIteration; ++i)
            hud.Frame(phase++);
        KeepResult(phase);
    }
    state.counters["items"] = double(hud.ItemCount());
    // The share of the frame: seconds per iteration over the frames' 16.7 ms each.
    state.counters["frame_share"] = benchmark::Counter(double(framesPerIteration) * kFrameNanoseconds * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_HudOneFrame(benchmark::State& state)
{
    HudFrame(state, 1);
}
void BM_HudFourFrames(benchmark::State& state)
{
    HudFrame(state, 4);
}
} // namespace

BENCHMARK(BM_HudOneFrame);
BENCHMARK(BM_HudFourFrames);
BENCHMARK_MAIN();
