// The three action domains (the front end's, play's and the camera's) re-read once, as each world
// step does, over the demo's bindings (the builder's files, as the binding-file fuzz corpus holds
// them): as a fraction of the game's 8.33 ms step.
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputActions.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr double kStepSeconds = 1.0 / 120.0;

/// The demo's binding files by device kind (keyboard and mouse, joystick, pad), then domain.
const char* const kBenchBindingFiles[3][3] = {
    {"Frontend.txt", "Simulation.txt", "Visuals.txt"},
    {"Frontend_DI.txt", "Simulation_DI.txt", "Visuals_DI.txt"},
    {"Frontend_XI.txt", "Simulation_XI.txt", "Visuals_XI.txt"},
};

/// Loads the demo's files of a device kind into the game's binding table.
bool LoadDemoBindings(int kind)
{
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    for (const char* name : kBenchBindingFiles[kind])
    {
        std::ifstream file(std::filesystem::path(TAMSOL_BINDING_CORPUS_DIR) / (std::string("demo-") + name));
        if (!file)
            return false;
        files.Add(std::string("Input\\") + name,
                  std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    return GetGlobalActionMap().LoadForDeviceKind(kind);
}
}  // namespace

static void BM_ThreeActionDomainsForOneWorldStep(benchmark::State& state)
{
    InputService input;
    SetService<InputService>(EService_InputService, &input);
    if (!LoadDemoBindings(int(state.range(0))))
    {
        state.SkipWithError("the demo bindings did not load");
        SetService<InputService>(EService_InputService, nullptr);
        return;
    }
    FrontendActionFlags frontend;
    SimulationActionFlags simulation;
    VisualsActionFlags visuals;
    frontend.Reset();
    simulation.Reset();
    visuals.Reset();
    for (auto _ : state)
    {
        frontend.Update();
        simulation.UpdateInGameActions();
        visuals.Update();
        KeepResult(simulation.GetActionState(EInputAction_Vehicle_Accelerate)->m_value);
    }
    // Seconds per iteration over the step's seconds: the share of the step the domains take.
    state.counters["step_share"] =
        benchmark::Counter(kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 0 ? "keyboard and mouse" : "pad");
    SetService<InputService>(EService_InputService, nullptr);
}
BENCHMARK(BM_ThreeActionDomainsForOneWorldStep)->Arg(0)->Arg(2);
