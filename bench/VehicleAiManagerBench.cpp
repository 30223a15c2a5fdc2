// The vehicle AI manager's step with five AIs each pursuing its own moving target in a group that
// may draw tactics, against the 8.33 ms of a world step at 120 Hz.

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "bench/KeepResult.h"
#include "core/registry/ObjectPool.h"
#include "world/WorldServiceIds.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr int kAis = 5;

/// Something driving round a circle, one step further each time it is asked to move.
class CirclingObject final : public PositionedObject
{
public:
    explicit CirclingObject(float phase) : m_phase(phase) {}
    void GetPosition(Vector4& out) const override
    {
        out = Vector4{100.0f * std::cos(m_phase), 0.0f, 100.0f * std::sin(m_phase), 1.0f};
    }
    float GetHeading() const override { return m_phase; }
    Vector4 GetForward() const override { return Vector4{-std::sin(m_phase), 0.0f, std::cos(m_phase), 0.0f}; }
    float GetSpeed() const override { return 15.0f; }
    void GetVelocity(Vector4& out) const override
    {
        out = Vector4{-15.0f * std::sin(m_phase), 0.0f, 15.0f * std::cos(m_phase), 0.0f};
    }
    void Move() { m_phase += 0.0015f; }

private:
    float m_phase;
};

void BM_VehicleAiManagerUpdate(benchmark::State& state)
{
    ObjectPool::Reserve(EWorldPool_VehicleAi, kAis);
    ObjectPool::Reserve(EWorldPool_VehicleAiGroup, 6);
    {
        VehicleAiManagerService manager;
        std::array<std::unique_ptr<CirclingObject>, kAis * 2> objects;
        std::array<AiControlRecord, kAis> records{};
        std::array<AiPursuitTargetRef, kAis> targets{};
        const int32_t channels[kAis] = {0, 0, 1, 1, 2};
        for (int i = 0; i < kAis; ++i)
        {
            objects[2 * i] = std::make_unique<CirclingObject>(0.3f * i);
            objects[2 * i + 1] = std::make_unique<CirclingObject>(0.3f * i + 0.1f);
            records[i].BindObject(objects[2 * i].get());
            targets[i].SetObject(objects[2 * i + 1].get());
            targets[i].m_flags = EPursuitTargetFlag_Tactics | EPursuitTargetFlag_TacticWhenFast;
            manager.RegisterVehicle(&records[i], channels[i]);
            if (VehicleAiGroup* const group = manager.SetPursuit(&records[i], &targets[i], channels[i]))
                group->SetFelony(1.0f);
        }
        for (auto _ : state)
        {
            for (auto& object : objects)
                object->Move();
            manager.Update();
            KeepResult(manager.GetStepCounter());
        }
        state.counters["groups"] = static_cast<double>(manager.GetTotalGroupCount());
    }
    ObjectPool::Release(EWorldPool_VehicleAiGroup);
    ObjectPool::Release(EWorldPool_VehicleAi);
}
BENCHMARK(BM_VehicleAiManagerUpdate);
} // namespace
