// The vehicle AI manager's step with five AIs and six pursuit groups, each group after its own
// target circling over open ground crossed by roads: every group lays its target's trail into the shared trail set
// and, its members standing at their slots, draws tactics and runs their timed orders; against the
// 8.33 ms of a world step at 120 Hz.

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/navigation/TrailSet.h"
#include "bench/KeepResult.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/NavMapWriter.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/GebrChunkManager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kAis = 5;
constexpr int kGroups = 6;
/// The middle of the one region of open ground the targets circle in.
constexpr float kCentre = 384.0f;

/// Something driving round a circle over the open ground at 15 m/s, one world step further each
/// time it is moved.
class CirclingObject final : public PositionedObject
{
public:
    CirclingObject(float phase, float radius) : m_phase(phase), m_radius(radius) {}
    void GetPosition(Vector4& out) const override
    {
        out = Vector4{kCentre + m_radius * std::cos(m_phase), 0.0f, kCentre + m_radius * std::sin(m_phase), 1.0f};
    }
    float GetHeading() const override { return std::atan2(-std::sin(m_phase), std::cos(m_phase)); }
    Vector4 GetForward() const override { return Vector4{-std::sin(m_phase), 0.0f, std::cos(m_phase), 0.0f}; }
    float GetSpeed() const override { return kSpeed; }
    void GetVelocity(Vector4& out) const override
    {
        out = Vector4{-kSpeed * std::sin(m_phase), 0.0f, kSpeed * std::cos(m_phase), 0.0f};
    }
    void Move() { m_phase += kSpeed / (m_radius * 120.0f); }

private:
    static constexpr float kSpeed = 15.0f;
    float m_phase;
    float m_radius;
};

/// The navigation map service with one region bound, as streaming binds it: open ground crossed
/// by a road every 120 m, so the targets keep leaving roads and laying trails.
class OpenGroundMaps
{
public:
    static constexpr int32_t kRoadEvery = 50;
    static constexpr int32_t kRoadRows = 4;
    static constexpr uint8_t kRoadCode = 1;

    OpenGroundMaps()
    {
        NavMapWriter map;
        for (int32_t row = 0; row < NavMapWriter::kCells; ++row)
            for (int32_t column = 0; column < NavMapWriter::kCells; ++column)
                map.SetCode(column, row, row % kRoadEvery < kRoadRows ? kRoadCode : 0);
        m_payload = map.EncodePayload();
        GebrChunkManager::Slot& slot = m_maps.GetSlots()[0];
        slot.m_slot.Bind(m_payload.data());
        const float origin = 0.0f;
        slot.m_header[0] = 0;
        std::memcpy(&slot.m_header[1], &origin, 4);
        std::memcpy(&slot.m_header[2], &origin, 4);
        slot.m_size = static_cast<uint32_t>(m_payload.size());
        ++slot.m_bindCount;
        ServiceTable[EService_GebrChunkManager] = static_cast<ChunkManager*>(&m_maps);
    }
    ~OpenGroundMaps() { ServiceTable[EService_GebrChunkManager] = nullptr; }

private:
    GebrChunkManager m_maps;
    std::vector<uint8_t> m_payload;
};

void BM_VehicleAiManagerUpdate(benchmark::State& state)
{
    ObjectPool::Reserve(EWorldPool_VehicleAi, kAis);
    ObjectPool::Reserve(EWorldPool_VehicleAiGroup, kGroups);
    {
        OpenGroundMaps maps;
        VehicleAiManagerService manager;
        manager.Reset();
        std::vector<std::unique_ptr<CirclingObject>> objects;
        std::array<AiControlRecord, kGroups> records{};
        std::array<AiPursuitTargetRef, kGroups> targets{};
        std::array<VehicleAiGroup*, kGroups> groups{};
        const int32_t channels[kGroups] = {0, 0, 1, 1, 2, 2};
        for (int i = 0; i < kGroups; ++i)
        {
            objects.push_back(std::make_unique<CirclingObject>(1.0f * i, 300.0f));
            objects.push_back(std::make_unique<CirclingObject>(1.0f * i + 0.1f, 300.0f - 20.0f * i));
            records[i].BindObject(objects[2 * i].get());
            targets[i].SetObject(objects[2 * i + 1].get());
            targets[i].m_flags = EPursuitTargetFlag_Tactics;
        }
        for (int i = 0; i < kAis; ++i)
        {
            manager.RegisterVehicle(&records[i], channels[i]);
            groups[i] = manager.SetPursuit(&records[i], &targets[i], channels[i]);
        }
        // The sixth group's member is an AI the manager does not run (as a police unit's would be
        // once the fifth AI is taken); its group is run all the same.
        VehicleAi outside;
        outside.Initialise(&records[kGroups - 1], manager.GetShared());
        if (manager.AddTarget(&targets[kGroups - 1], channels[kGroups - 1]) &&
            manager.CreateGroup(&targets[kGroups - 1], channels[kGroups - 1]))
        {
            groups[kGroups - 1] = manager.FindGroup(&targets[kGroups - 1], channels[kGroups - 1]);
            groups[kGroups - 1]->Join(&outside);
        }
        for (VehicleAiGroup* group : groups)
            if (group != nullptr)
            {
                group->SetFelony(1.0f);
                group->SetIntensities(0.5f, 0.5f, 0.0f);
            }
        for (int i = 0; i < kAis; ++i)
            if (VehicleAi* const ai = manager.FindAiOfVehicle(&records[i], channels[i]))
                ai->SetArrivalState(1);
        outside.SetArrivalState(1);

        double tacticSteps = 0.0;
        for (auto _ : state)
        {
            for (auto& object : objects)
                object->Move();
            manager.Update();
            for (const VehicleAiGroup* group : groups)
                tacticSteps += group != nullptr && group->IsTacticRunning() ? 1.0 : 0.0;
            KeepResult(manager.GetStepCounter());
        }
        state.counters["groups"] = static_cast<double>(manager.GetTotalGroupCount());
        state.counters["trails"] = static_cast<double>(manager.GetShared().m_trails->GetCount());
        state.counters["newestTrail"] = static_cast<double>(manager.GetShared().m_trails->GetNewestId());
        state.counters["tacticShare"] =
            benchmark::Counter(tacticSteps / kGroups, benchmark::Counter::kAvgIterations);
        VehicleAiGroup::LeaveGroup(outside, true);
        manager.ReleaseAll();
    }
    ObjectPool::Release(EWorldPool_VehicleAiGroup);
    ObjectPool::Release(EWorldPool_VehicleAi);
}
BENCHMARK(BM_VehicleAiManagerUpdate);
} // namespace
