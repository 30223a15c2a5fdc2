// The vehicle sounds' step with all eight sets bound to driving cars and all eight engine slots
// running distant traffic, on the recording audio device. A step computes two sets and two slots
// (or, one step in five, sends every voice); the goal is a small fraction of one 120 Hz frame
// (8.33 ms).
#include "core/registry/ServiceTable.h"
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundSystem.h"
#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundNeighbours.h"
#include "sound/vehicle/VehicleSoundParams.h"
#include "sound/vehicle/VehicleSoundSets.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"
#include "tests/support/sound/BankImages.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleStatus.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/// A car that reports a fresh status on every call: its engine revving up and down, skidding a
/// little on surface 1.
class RevvingCar final : public LeastVehicleBody
{
public:
    // The phase advances with each call and not with time, so the engine's pace depends on how
    // often the status is asked for. Engine speed runs between 1000 and 5000 and throttle between
    // 0 and 1, a full cycle taking about 126 calls (2 pi / 0.05).
    void FillStatus(VehicleStatus& out) override
    {
        m_phase += 0.05f;
        // Clears whatever the caller's record held, so the fields not set below have their
        // defaults.
        out = VehicleStatus{};
        out.m_dynamics.m_position = Vector4{m_x, 0.0f, 10.0f, 1.0f};
        out.m_dynamics.m_engineSpeed = 3000.0f + 2000.0f * std::sin(m_phase);
        out.m_dynamics.m_throttle = 0.5f + 0.5f * std::cos(m_phase);
        out.m_dynamics.m_forwardSpeed = 15.0f;
        out.m_dynamics.m_squealLeft = 0.5f;
        out.m_dynamics.m_engineRunning = 1;
        for (int32_t wheel = 0; wheel < 4; ++wheel)
            out.m_dynamics.m_wheelSurfaces[wheel] = 1;
    }
    // Both are set by the benchmark: x spreads the cars 4 m apart and the phase keeps them from
    // revving in unison.
    float m_x = 0.0f;
    float m_phase = 0.0f;
};

/// Eight cars near by and eight distant agents (addresses the sounds only hand back).
class BenchNeighbours final : public VehicleSoundNeighbours
{
public:
    // Point and radius are ignored, so the same cars are found wherever the listener is. At most
    // the smaller of max and 8 entries are written, and the count tells how many are valid.
    int32_t FindVehiclesNear(const Vector4&, VehicleBody** out, int32_t max, float) const override
    {
        int32_t count = 0;
        for (; count < max && count < 8; ++count)
            out[count] = m_cars[count];
        return count;
    }
    uint32_t CollectVirtualAgents(const Vector4&, TrafficAgent** out, uint32_t max, float) const override
    {
        uint32_t count = 0;
        // Each agent is just the address of one byte of m_agents, which is never read as a
        // TrafficAgent. The const_cast is needed because the method is const while the interface
        // hands out plain pointers.
        for (; count < max && count < 8; ++count)
            out[count] = reinterpret_cast<TrafficAgent*>(const_cast<char*>(&m_agents[count]));
        return count;
    }
    bool GetAgentMotion(const TrafficAgent* agent, EngineAgentMotion& out) const override
    {
        // Turns the address back into its index, so it works only for pointers given out by
        // CollectVirtualAgents. Agent 3 is at x = 15, z = 60 and moves at 15.
        const auto index = reinterpret_cast<const char*>(agent) - m_agents;
        out.m_position = Vector4{float(index) * 5.0f, 0.0f, 60.0f, 1.0f};
        out.m_speed = 12.0f + float(index);
        out.m_modelId = VehicleDefinition::kNoModel;
        out.m_handling = &VehicleDefaultHandling();
        return true;
    }
    // Borrowed pointers, filled in by the benchmark before the neighbours are installed.
    VehicleBody* m_cars[8] = {};
    char m_agents[8] = {};
};

void BM_VehicleSoundStepWithEightSetsAndEightSlots(benchmark::State& state)
{
    // The null parts serve for everything but audio, which is replaced by the recording device
    // before the platform is made from them.
    PlatformParts parts = MakeNullParts();
    parts.m_audio = std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>());
    PlatformBackends platform(std::move(parts));
    PlatformBackends* const previous = InstallPlatform(&platform);
    // Repeated after each change of platform, here and at the end, so that the timer goes by the
    // platform then installed.
    PerfTimer::QueryFrequency();
    {
        // This scope ends before the former platform is put back, so the sound system is destroyed
        // with the platform it was started on.
        SoundSystem system;
        system.Start();
        std::vector<TestSound> loops(8);
        for (TestSound& loop : loops)
            loop.m_loop = 0;
        const std::vector<uint8_t> bank = MakeBankImage(loops);
        system.RegisterBank(kTestVehicleBank, bank.data(), uint32_t(bank.size()));
        system.Fire();
        // The block answers the cars' definitions, which have no model of their own.
        const std::vector<uint8_t> block = MakeTestParamBlock(VehicleDefinition::kNoModel);
        VehicleSoundParams params;
        params.Register(block.data());
        const std::vector<uint8_t> data = MakeTyreTableData({{2u, 5, 100, 5, 100, 1, ~0u, 1.0f, 1.0f}},
                                                            {{2u, 6, 100, 6, 100, 1, 0u, 1.0f, 1.0f}});
        SurfaceSoundTables tables;
        tables.Attach(GameSoundData(data.data(), uint32_t(data.size())));
        SetService<SoundSystem>(EService_SoundSystem, &system);
        SetService<VehicleSoundParams>(EService_VehicleSoundParams, &params);
        SetService<SurfaceSoundTables>(EService_SurfaceSoundTables, &tables);

        // The cars share this one definition, declared before them so that it outlives them.
        VehicleDefinition definition;
        RevvingCar cars[8];
        BenchNeighbours neighbours;
        for (int n = 0; n < 8; ++n)
        {
            cars[n].m_definition = &definition;
            cars[n].m_x = float(n) * 4.0f;
            cars[n].m_phase = float(n);
            neighbours.m_cars[n] = &cars[n];
        }
        VehicleSoundNeighbours::Install(&neighbours);
        {
            // The sets live in a scope of their own and are gone before the neighbours and the
            // services they work with are withdrawn.
            VehicleSoundSets sets;
            const Vector4 listener{0.0f, 0.0f, 0.0f, 1.0f};
            int counter = 0;
            // Warm-up outside the timing, so that sets and slots can be bound. Forty steps are
            // eight full rounds of the counter, which therefore stands at 0 again when the timed
            // loop takes it over.
            for (int step = 0; step < 40; ++step, counter = (counter + 1) % 5)
                sets.Update(listener, counter);
            int bound = 0;
            for (int n = 0; n < VehicleSoundSets::kSetCount; ++n)
                bound += sets.GetSet(n).IsBound() ? 1 : 0;
            int active = 0;
            for (int n = 0; n < VehicleSoundSets::kSlotCount; ++n)
                active += sets.GetSlot(n).IsActive() ? 1 : 0;
            // Fewer sets or slots in use would make the figure too small. After the error the
            // timed loop runs no iterations, but the code below it still does, so the services and
            // the platform are restored.
            if (bound != 8 || active != 8)
                state.SkipWithError("not every set and slot is in use");
            for (auto _ : state)
            {
                sets.Update(listener, counter);
                // The counter goes round 0 to 4, so the reported time is a mean over the computing
                // steps and the sending step and not the cost of the dearest one.
                counter = (counter + 1) % 5;
                KeepResult(sets.GetSet(0).GetLayerA(0).GetPitch());
            }
            state.counters["sets"] = bound;
            state.counters["slots"] = active;
        }
        // The global registrations are cleared while the objects they point to still exist, so no
        // pointer to a dead local stays behind.
        VehicleSoundNeighbours::Install(nullptr);
        SetService<SurfaceSoundTables>(EService_SurfaceSoundTables, nullptr);
        SetService<VehicleSoundParams>(EService_VehicleSoundParams, nullptr);
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
    }
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
}
BENCHMARK(BM_VehicleSoundStepWithEightSetsAndEightSlots);
} // namespace
