// The per-step and per-frame costs of what missions keep in the world: the collectables manager's
// update and drawing with 96 pickups around the player (one within reach that refuses to be taken),
// and the blip manager's radar elements and world markers with 32 blips and 32 markers.
// "step_fraction" is one call's time over the 8.33 ms of a world step, "frame_fraction" over the
// 16.7 ms of a drawn frame, in the thread's processor time; the drawing goes to a view without a
// device, so it is the managers' own share.
#include "bench/ThreadClock.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/PickupInstance.h"
#include "missions/world/BlipManager.h"
#include "missions/world/CollectablesManager.h"
#include "render/core/RenderView.h"
#include "tests/support/characters/IdleCharacter.h"
#include "ui/hud/HudScreen.h"
#include "world/GameWorld.h"
#include "world/PickupKinds.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/ActiveEntitySet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kStepSeconds = kWorldStepSeconds;
constexpr double kFrameSeconds = 1.0 / 60.0;

class BenchPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    IdleCharacter m_character;
};

/// 96 pickups (health packs the player at full health refuses, so none goes) in rings round the
/// player at the origin, the camera behind the player looking at them.
struct CollectablesBench
{
    CollectablesBench()
    {
        m_spatial->Initialise();
        ServiceTable[EWorldService_ActiveEntitySet] = m_spatial.get();
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_world.SetPlayer(&m_player);
        // The least camera: above the origin looking west along the street.
        (void)CreateCamera();
        m_manager.Reset();
        for (int32_t i = 0; i < CollectablesManager::kCapacity; ++i)
        {
            const float angle = float(i) * 0.37f;
            const float radius = 1.0f + float(i % 12) * 6.0f;
            Matrix44 at = Matrix44::Identity();
            at.m_rows[3] = Vector4{radius * std::sin(angle), 0.0f, radius * std::cos(angle), 1.0f};
            const int32_t kind = i % 3 == 0 ? int32_t(EPickupKind_Collectable) : int32_t(EPickupKind_Health);
            m_manager.Spawn(at, kind, 0.25f, 0.0f, false, &m_owners[size_t(i)]);
        }
    }
    ~CollectablesBench()
    {
        DestroyCamera();
        ServiceTable[EWorldService_ActiveEntitySet] = nullptr;
        ServiceTable[EWorldService_GameWorld] = nullptr;
    }

    std::unique_ptr<ActiveEntitySet> m_spatial = std::make_unique<ActiveEntitySet>();
    GameWorld m_world;
    BenchPlayer m_player;
    std::vector<PickupInstance> m_owners = std::vector<PickupInstance>(CollectablesManager::kCapacity);
    CollectablesManager m_manager;
};

void BM_CollectablesUpdate96(benchmark::State& state)
{
    CollectablesBench bench;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        bench.m_manager.Update();
        seconds += ThreadSeconds() - start;
    }
    if (bench.m_manager.GetCount() != CollectablesManager::kCapacity)
        state.SkipWithError("a pickup went");
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_CollectablesUpdate96);

void BM_CollectablesDraw96(benchmark::State& state)
{
    CollectablesBench bench;
    if (GetCurrentCamera() == nullptr)
        state.SkipWithError("no camera");
    RenderView view(RenderView::kTypeMain);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        bench.m_manager.Draw(view);
        seconds += ThreadSeconds() - start;
    }
    state.counters["frame_fraction"] = seconds / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_CollectablesDraw96);

/// A point actor.
class BenchPoint final : public PlacedPointSource
{
public:
    explicit BenchPoint(const Vector4& at) : m_at(at) {}
    Vector4 GetPoint() const override { return m_at; }
    using EntityInstance::QueryInterface;

private:
    Vector4 m_at;
};

class BenchMarker final : public WorldMarkerObject
{
public:
    explicit BenchMarker(const Vector4& at) : m_at(at) {}
    Vector4 GetMarkerPosition() const override { return m_at; }

private:
    Vector4 m_at;
};

/// 32 spinning point blips and 32 icon markers.
struct BlipsBench
{
    BlipsBench()
    {
        m_blips.Initialise();
        for (int32_t i = 0; i < BlipManager::kMostBlips; ++i)
        {
            const Vector4 at{float(i) * 10.0f, 0.5f, float(i % 5) * 20.0f, 1.0f};
            m_points.push_back(std::make_unique<BenchPoint>(at));
            m_markers.push_back(std::make_unique<BenchMarker>(at));
            Blip blip;
            blip.m_actor = m_points.back().get();
            blip.m_displayType = 2 + i % 4;
            blip.m_icon = 40;
            blip.m_spin = 1;
            blip.m_markerHeight = 1.5f;
            m_blips.AddBlip(blip, false);
            m_blips.AddMarker(m_markers.back().get(), 0, 7);
        }
    }
    std::vector<std::unique_ptr<BenchPoint>> m_points;
    std::vector<std::unique_ptr<BenchMarker>> m_markers;
    BlipManager m_blips;
};

void BM_EmitBlips32And32Markers(benchmark::State& state)
{
    BlipsBench bench;
    HudScreen screen;
    double seconds = 0.0;
    for (auto _ : state)
    {
        screen.ClearElements();
        const double start = ThreadSeconds();
        bench.m_blips.EmitBlips(screen);
        seconds += ThreadSeconds() - start;
    }
    state.counters["frame_fraction"] = seconds / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_EmitBlips32And32Markers);

void BM_DrawWorldMarkers32And32(benchmark::State& state)
{
    BlipsBench bench;
    RenderView view(RenderView::kTypeMain);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        bench.m_blips.DrawWorldMarkers(view);
        seconds += ThreadSeconds() - start;
    }
    state.counters["frame_fraction"] = seconds / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_DrawWorldMarkers32And32);
} // namespace
