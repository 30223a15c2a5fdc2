// The per-step costs of the mission characters and vehicles: 64 character instances, every aspect
// with a full list of five controllers, collected in one character step; and 8 mission vehicles
// taking their vehicles from the vehicle system in one step. "step_fraction" is one step's time
// over the 8.33 ms of one world step, measured in the thread's processor time.
#include "bench/BenchVehicleSystem.h"
#include "bench/ThreadClock.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionVehicle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kStepSeconds = kWorldStepSeconds;
constexpr int32_t kCharacters = 64;
constexpr int32_t kVehicles = 8;

/// A node steering one aspect with a value that moves with the tick.
class BenchController final : public CharacterAspectController
{
public:
    void GetAspectValue(int32_t aspect, int32_t tick, CharacterAspectValue& out) override
    {
        out.m_value = float(tick % 17) * 0.01f + float(aspect);
        out.m_vector = Vector4{out.m_value, 0.0f, 1.0f, 0.0f};
        out.m_flag = (tick & 1) != 0;
        out.m_first = aspect;
    }
};

void BM_Collect64CharactersWithFullControllerLists(benchmark::State& state)
{
    std::vector<std::unique_ptr<CharacterInstance>> characters;
    std::vector<BenchController> controllers(CharacterControllerLists::kPerList * ECharacterAspect_Count);
    for (int32_t n = 0; n < kCharacters; ++n)
    {
        characters.push_back(std::make_unique<CharacterInstance>());
        for (int32_t aspect = 0; aspect < ECharacterAspect_Count; ++aspect)
            for (uint32_t k = 0; k < CharacterControllerLists::kPerList; ++k)
                characters.back()->AddController(aspect,
                                                 &controllers[size_t(aspect) * CharacterControllerLists::kPerList + k]);
    }
    double seconds = 0.0;
    int32_t tick = 0;
    for (auto _ : state)
    {
        tick += 4;
        const double start = ThreadSeconds();
        for (const std::unique_ptr<CharacterInstance>& character : characters)
            character->Collect(tick);
        seconds += ThreadSeconds() - start;
    }
    benchmark::DoNotOptimize(characters[0]->GetValues().m_heading);
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_Collect64CharactersWithFullControllerLists);

void BM_Link8MissionVehicles(benchmark::State& state)
{
    BenchVehicleSystem system;
    std::vector<std::unique_ptr<MissionVehicle>> vehicles;
    for (int32_t n = 0; n < kVehicles; ++n)
    {
        vehicles.push_back(std::make_unique<MissionVehicle>());
        MissionVehicleSpawn spawn;
        spawn.m_model = system.m_modelId;
        spawn.m_position = Vector4{float(n) * 8.0f, 0.5f, 0.0f, 1.0f};
        spawn.m_matrix.m_rows[3] = spawn.m_position;
        vehicles.back()->Spawn(spawn);
    }
    double seconds = 0.0;
    int64_t linked = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        for (const std::unique_ptr<MissionVehicle>& vehicle : vehicles)
            linked += vehicle->Link() ? 1 : 0;
        seconds += ThreadSeconds() - start;
        state.PauseTiming();
        for (const std::unique_ptr<MissionVehicle>& vehicle : vehicles)
            vehicle->Unlink();
        state.ResumeTiming();
    }
    if (linked != int64_t(state.iterations()) * kVehicles)
        state.SkipWithError("a mission vehicle stayed unlinked");
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_Link8MissionVehicles);
} // namespace
