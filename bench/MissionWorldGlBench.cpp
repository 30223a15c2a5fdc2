// The cost on OpenGL of what missions draw in the world: 32 world markers (the objectives' arrows
// and rings over 32 points, half of them spinning) and the pickups' store filled to its 96
// (collectables and health packs added to those free roam lays in the street) in front of the
// player at the start of the demo, drawn in whole frames of the running game on the SDL window. Once play has settled, each iteration renders one frame without them and one with
// them (the renderer's whole frame: the views' draws, the queued work executed and the present);
// "frame_fraction" is the difference over the 16.7 ms of a frame, "frame_ms_without" and
// "frame_ms_with" the mean frames, in wall time (the GL driver's own threads work in it).
// Needs a display: run under xvfb-run.
#include "bench/DemoGameBenchRun.h"
#include "core/app/views/RendererService.h"
#include "missions/entities/PickupInstance.h"
#include "missions/world/BlipManager.h"
#include "missions/world/CollectablesManager.h"
#include "platform/choice/PlatformChoice.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"
#include "world/PickupKinds.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LookupTables.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kFrameSeconds = 1.0 / 60.0;
/// World steps of play before measuring: the city round the start is streamed in.
constexpr int32_t kSettleSteps = 600;
/// The icon codes of the objectives' markers: a still arrow and a spinning ring.
constexpr int32_t kArrowIconCode = 79;
constexpr int32_t kRingIconCode = 82;
constexpr int32_t kPickupCount = CollectablesManager::kCapacity;
constexpr int32_t kMarkerCount = BlipManager::kMostBlips;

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

/// The markers and pickups, laid out west of the player along the street the camera looks down.
struct MissionWorldLoad
{
    explicit MissionWorldLoad(const Vector4& player)
    {
        for (int32_t i = 0; i < kMarkerCount; ++i)
        {
            const Vector4 at{player.x - 8.0f - float(i / 4) * 5.0f, player.y, player.z - 6.0f + float(i % 4) * 4.0f,
                             1.0f};
            m_points.push_back(std::make_unique<BenchPoint>(at));
        }
        for (int32_t i = 0; i < kPickupCount; ++i)
        {
            Matrix44 at = Matrix44::Identity();
            at.m_rows[3] = Vector4{player.x - 8.0f - float(i / 8) * 4.0f, player.y - 0.5f,
                                   player.z - 7.0f + float(i % 8) * 2.0f, 1.0f};
            m_pickupPlaces.push_back(at);
        }
    }

    /// Puts them in the world, the pickups up to the store's 96 with those already lying in the
    /// street: false when one did not go in.
    bool Add(BlipManager& blips, CollectablesManager& pickups)
    {
        for (int32_t i = 0; i < kMarkerCount; ++i)
        {
            Blip blip;
            blip.m_actor = m_points[size_t(i)].get();
            blip.m_displayType = i % 2 == 0 ? 1 : 5;
            blip.m_icon = FindInLevelLookupTable(i % 2 == 0 ? kArrowIconCode : kRingIconCode);
            blip.m_spin = i % 2 == 0 ? 0 : 1;
            blip.m_markerHeight = i % 2 == 0 ? 0.0f : 1.5f;
            blip.m_markerState = 1;
            blips.AddBlip(blip, false);
        }
        m_added = kPickupCount - pickups.GetCount();
        for (int32_t i = 0; i < m_added; ++i)
        {
            const int32_t kind = i % 3 == 0 ? int32_t(EPickupKind_Collectable) : int32_t(EPickupKind_Health);
            (void)pickups.Spawn(m_pickupPlaces[size_t(i)], kind, 0.25f, 0.0f, false, &m_owners[size_t(i)]);
        }
        return pickups.GetCount() == kPickupCount && blips.GetBlipCount() == kMarkerCount;
    }

    void Remove(BlipManager& blips, CollectablesManager& pickups)
    {
        for (const std::unique_ptr<BenchPoint>& point : m_points)
            blips.RemoveBlip(point.get());
        for (const PickupInstance& owner : m_owners)
            pickups.RemoveForOwner(&owner);
    }

    std::vector<std::unique_ptr<BenchPoint>> m_points;
    std::vector<Matrix44> m_pickupPlaces;
    std::vector<PickupInstance> m_owners = std::vector<PickupInstance>(size_t(kPickupCount));
    int32_t m_added = 0;
};

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_GlFrameWith32MarkersAnd96Pickups(benchmark::State& state)
{
    double without = 0.0;
    double with = 0.0;
    int32_t markersDrawn = -1;
    int32_t pickupsAdded = 0;
    bool measured = false;
    PlatformParts parts = FrameClockedParts(MakeChosenParts(GlWindowChoice()), kFrameSeconds);
    const auto measure = [&](benchmark::State& s, SessionController& session) {
        if (session.GetWorldSteps() < kSettleSteps)
            return false;
        auto* const renderer = GetService<RendererService>(EService_RendererService);
        auto* const blips = static_cast<BlipManager*>(GetService<BlipManagerService>(EWorldService_BlipManager));
        auto* const pickups =
            static_cast<CollectablesManager*>(GetService<CollectablesManagerService>(EWorldService_CollectablesManager));
        GameWorld* const world = GameWorld::Get();
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        if (renderer == nullptr || blips == nullptr || pickups == nullptr || player == nullptr)
        {
            s.SkipWithError("a service of play is missing");
            return true;
        }
        Vector4 at;
        player->GetPosition(at);
        MissionWorldLoad load(at);
        const int32_t pickupsBefore = pickups->GetCount();
        for (auto _ : s)
        {
            double start = Seconds();
            renderer->RenderFrame();
            without += Seconds() - start;
            s.PauseTiming();
            const bool added = load.Add(*blips, *pickups);
            DrawRequest requests[BlipManager::kMostBlips];
            markersDrawn = blips->BuildMarkerRequests(requests);
            pickupsAdded = load.m_added;
            s.ResumeTiming();
            start = Seconds();
            renderer->RenderFrame();
            with += Seconds() - start;
            s.PauseTiming();
            load.Remove(*blips, *pickups);
            s.ResumeTiming();
            if (!added)
            {
                s.SkipWithError("a pickup or marker did not go in");
                break;
            }
        }
        if (pickups->GetCount() != pickupsBefore)
            s.SkipWithError("the pickups did not all go again");
        measured = true;
        return true;
    };
    DemoGameBench::Measuring& run = DemoGameBench::Current();
    run = DemoGameBench::Measuring{&state, measure, false};
    if (!RunDemoGameForBench(state, kFrameSeconds,
                             &CreateOnHeap<DemoGameBench::MeasuringCountdown, CountdownTimer>, kRunForcedStart,
                             &parts))
        return;
    if (!measured)
    {
        state.SkipWithError("play was not reached");
        return;
    }
    if (markersDrawn != kMarkerCount)
        state.SkipWithError("not every marker had its model");
    const double iterations = double(state.iterations());
    state.counters["frame_ms_without"] = without / iterations * 1000.0;
    state.counters["frame_ms_with"] = with / iterations * 1000.0;
    state.counters["pickups_added"] = pickupsAdded;
    state.counters["frame_fraction"] = (with - without) / iterations / kFrameSeconds;
}
BENCHMARK(BM_GlFrameWith32MarkersAnd96Pickups)->Iterations(200)->UseRealTime();
} // namespace
