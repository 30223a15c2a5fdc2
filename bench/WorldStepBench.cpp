// One world step of the game world over the least services of its neighbours, with sixteen loaded
// vehicle models weighed for traffic every step, as a share of the step's budget at 120 steps a
// second; and the in-game contact decision per contact.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "world/frame/GameSession.h"
#include "world/GameWorld.h"
#include "world/InGameContactDecision.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "world/seams/VehicleAudioSeams.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace
{
/// The time of one world step at 120 steps a second.
constexpr double kStepBudgetSeconds = 1.0 / 120.0;
constexpr int32_t kModels = 16;

/// Sixteen loaded models, each with a model record that lets traffic use it; every other one plain.
class SixteenModels final : public VehicleDefinitionCache
{
public:
    int32_t GetHeldModels(uint32_t* outIds, int32_t max) const override
    {
        const int32_t count = std::min(kModels, max);
        for (int32_t i = 0; i < count; ++i)
            outIds[i] = uint32_t(100 + i);
        return count;
    }
};

class SixteenRecords final : public VehicleModelTable
{
public:
    SixteenRecords()
    {
        for (uint32_t i = 0; i < uint32_t(kModels); ++i)
            m_records[i].m_flags = uint16_t(kFlagAmbient | ((100 + i) % 2 == 0 ? 0u : kFlagSpecial));
    }
    const VehicleModelRecord* FindModel(uint32_t modelId) const override
    {
        return modelId >= 100 && modelId < 100 + uint32_t(kModels) ? &m_records[modelId - 100] : nullptr;
    }

private:
    VehicleModelRecord m_records[kModels] = {};
};

void BM_WorldStepWithLeastServices(benchmark::State& state)
{
    SixteenModels models;
    SixteenRecords records;
    auto* session = StoreCreatedService<GameSession>(EService_GameSession);
    GameSession* self = nullptr;
    session->Start(self);
    // The session's spooler made the real registries; they stand aside for the fakes and go back
    // for the session to destroy.
    void* const madeCache = ServiceTable[EVehicleService_DefinitionCache];
    void* const madeTable = ServiceTable[EVehicleService_ModelTable];
    ServiceTable[EVehicleService_DefinitionCache] = &models;
    ServiceTable[EVehicleService_ModelTable] = &records;
    auto* world = StoreCreatedService<GameWorld>(EWorldService_GameWorld);
    world->Start();
    for (auto _ : state)
        world->Update();
    world->EndSession();
    DestroyService<GameWorld>(EWorldService_GameWorld);
    ServiceTable[EVehicleService_DefinitionCache] = madeCache;
    ServiceTable[EVehicleService_ModelTable] = madeTable;
    DestroyService<GameSession>(EService_GameSession);
    // Elapsed time over (steps x budget): the share of the budget one step takes.
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kStepBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldStepWithLeastServices);

void BM_BuildTrafficModelWeightsOfSixteen(benchmark::State& state)
{
    SixteenModels models;
    SixteenRecords records;
    ServiceTable[EVehicleService_DefinitionCache] = &models;
    ServiceTable[EVehicleService_ModelTable] = &records;
    GameWorld world;
    TrafficModelList all;
    TrafficModelList plain;
    for (auto _ : state)
    {
        world.BuildTrafficModelWeights(all, plain);
        KeepResult(all.m_total);
    }
    ServiceTable[EVehicleService_DefinitionCache] = nullptr;
    ServiceTable[EVehicleService_ModelTable] = nullptr;
}
BENCHMARK(BM_BuildTrafficModelWeightsOfSixteen);

/// The contact decision for a contact the props resolve as usual, and for one where a prop gives
/// way and an impact is heard.
void BM_ContactDecision(benchmark::State& state)
{
    const bool propGivesWay = state.range(0) != 0;
    struct Props final : WorldProps
    {
        int32_t ContactDecision(PhysicsBody*, PhysicsBody*, ContactReport*) override { return m_answer; }
        int32_t m_answer = 10;
    } props;
    props.m_answer = propGivesWay ? 9 : 10;
    ServiceTable[EWorldService_WorldProps] = &props;
    int heard = 0;
    static int* s_heard = nullptr;
    s_heard = &heard;
    SetImpactSoundPlayer([](const ImpactRecord&) { ++*s_heard; });
    PhysicsBody body{};
    body.m_transform = Matrix44::Identity();
    ContactReport contact{};
    contact.m_toWorld[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    contact.m_toWorld[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    contact.m_toWorld[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    contact.m_relativeVelocity = {1.0f, 2.0f, 3.0f, 0.0f};
    for (auto _ : state)
        KeepResult(InGameContactDecision(&body, nullptr, &contact));
    SetImpactSoundPlayer(nullptr);
    ServiceTable[EWorldService_WorldProps] = nullptr;
    state.counters["impacts"] = double(heard);
}
BENCHMARK(BM_ContactDecision)->Arg(0)->Arg(1);
} // namespace
