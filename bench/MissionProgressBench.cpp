// The progress tree's costs, as fractions of the 8.33 ms world step (thread processor time, so that
// a loaded machine does not inflate them): a mission's start (status 5), which releases its
// siblings' data, pushes it on the path and saves the restart checkpoint with the player's state
// snapshot; and the mission system's step with the demo's Delivery mission (id 11) running, as the
// builder writes it, its status changes reaching the real tree.
#include "core/app/flow/RespawnPoint.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/PlacedInstances.h"
#include "missions/files/MissionInstance.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "missions/system/MissionSystemService.h"
#include "tools/content/DemoMissionData.h"
#include "tools/content/MissionFileWriter.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kStepSeconds = 1.0 / 120.0;
constexpr int32_t kDeliveryId = 11;
/// Missions offered beside Delivery, whose data its start gives back.
constexpr int32_t kSiblings = 8;

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// Far from the offered missions, so that each end asks for their data again at once.
class StandingPlayer final : public PlayerObject
{
public:
    void GetPosition(Vector4& out) const override { out = Vector4{2000.0f, 0.0f, 2000.0f, 1.0f}; }
};

/// The game world with the player and its instance, and the real tree installed, while it lives.
struct TreeInWorld
{
    TreeInWorld()
    {
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_world.SetPlayer(&m_player);
        m_world.SetPlayerInstance(&m_playerInstance);
        auto tree = std::make_unique<MissionProgressTreeService>();
        m_tree = tree.get();
        InstallMissionProgressTree(std::move(tree));
        m_tree->Build();
    }
    ~TreeInWorld()
    {
        InstallMissionProgressTree(nullptr);
        m_world.ClearPlayer();
        ServiceTable[EWorldService_GameWorld] = nullptr;
        RespawnPoint::Get() = RespawnPoint{};
    }

    void Offer(int32_t missionId)
    {
        MissionStartPoint point;
        point.m_subMissionId = missionId;
        point.m_eventType = MissionProgressNode::EKind_Marker;
        point.m_flags = MissionProgressNode::kShowMarker;
        point.m_position = Vector4{4.0f + float(missionId), 0.0f, -416.0f, 1.0f};
        m_tree->RegisterMarker(point);
        (void)m_tree->SetStatus(missionId, MissionProgressTreeService::EStatus_Available, true);
    }

    GameWorld m_world;
    StandingPlayer m_player;
    /// Stands in for the player's character instance.
    PointInstance m_playerInstance;
    MissionProgressTreeService* m_tree = nullptr;
};

void BM_StartMissionWithCheckpointAndSnapshot(benchmark::State& state)
{
    TreeInWorld world;
    for (int32_t id = kDeliveryId; id < kDeliveryId + kSiblings; ++id)
        world.Offer(id);
    Matrix44 start = Matrix44::Identity();
    start.m_rows[3] = Vector4{4.0f, 0.0f, -416.0f, 1.0f};
    world.m_tree->SetMarkerMatrix(kDeliveryId, start);
    double seconds = 0.0;
    bool checkpointed = true;
    for (auto _ : state)
    {
        const double begin = ThreadSeconds();
        const bool started = world.m_tree->SetStatus(kDeliveryId, MissionProgressTreeService::EStatus_InProgress, true);
        seconds += ThreadSeconds() - begin;
        checkpointed = checkpointed && started && RespawnPoint::Get().m_available;
        // Back to where it was offered, untimed: failed (available and open), its run ended.
        (void)world.m_tree->SetStatus(kDeliveryId, MissionProgressTreeService::EStatus_Failed, false);
        (void)world.m_tree->EndMission(kDeliveryId);
    }
    if (!checkpointed)
        state.SkipWithError("a start did not save the checkpoint");
    state.counters["us"] = seconds / double(state.iterations()) * 1e6;
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_StartMissionWithCheckpointAndSnapshot)->Unit(benchmark::kMicrosecond);

void BM_MissionSystemUpdateWithDeliveryRunning(benchmark::State& state)
{
    std::vector<MissionSource> missions;
    std::string error;
    std::vector<uint8_t> data;
    if (!DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, false, missions, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (const MissionSource& source : missions)
        if (source.m_id == kDeliveryId && !MissionFileWriter::Write(source.m_spec, data, error))
            state.SkipWithError(error.c_str());
    if (data.empty())
    {
        state.SkipWithError("the builder has no Delivery mission");
        return;
    }
    TreeInWorld world;
    world.Offer(kDeliveryId);
    MissionSystemService system;
    auto* const mission = static_cast<MissionInstance*>(system.CreateChunkResource());
    if (mission == nullptr || mission->Attach(data.data(), data.size()) != EMissionFileFault_None)
    {
        state.SkipWithError("Delivery did not load");
        return;
    }
    system.ActivateAll();
    if (!system.IsMissionActive(kDeliveryId))
    {
        state.SkipWithError("Delivery did not activate");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double begin = ThreadSeconds();
        system.Update();
        seconds += ThreadSeconds() - begin;
    }
    system.DeactivateAll();
    state.counters["us"] = seconds / double(state.iterations()) * 1e6;
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_MissionSystemUpdateWithDeliveryRunning)->Unit(benchmark::kMicrosecond);
} // namespace
