// A profile save (header and 37,300-byte payload through the save storage and the safe writer) and
// a user configuration write (3,320 bytes), each as a share of the 8.33 ms step budget at 120 steps
// a second: once on a memory file system (the game's own work) and once on the host's disk in a
// temporary Documents folder (with the flush that makes a replacing write safe).
#include "core/files/SaveStorage.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileSaves.h"
#include "bench/BenchSaveFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr double kStepBudgetSeconds = 1.0 / 120.0;

void ReportShare(benchmark::State& state)
{
    // Elapsed time over (writes x budget): the share of the budget one write takes.
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kStepBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProfileSave(benchmark::State& state)
{
    BenchSaveFolder files(state.range(0) != 0);
    SaveStorage storage(files.m_files.get());
    PlayerProfile profile(files.m_files.get());
    if (!storage.Initialise(1))
    {
        state.SkipWithError("no save folder");
        return;
    }
    for (auto _ : state)
    {
        if (!WriteProfileSave(profile, storage, u"Bench"))
        {
            state.SkipWithError("the save was not written");
            return;
        }
    }
    ReportShare(state);
}
BENCHMARK(BM_ProfileSave)->Arg(0)->Arg(1)->ArgName("disk");

void BM_UserConfigWrite(benchmark::State& state)
{
    BenchSaveFolder files(state.range(0) != 0);
    PlayerProfile profile(files.m_files.get());
    for (auto _ : state)
    {
        if (!profile.GetUserConfig().Write())
        {
            state.SkipWithError("the configuration was not written");
            return;
        }
    }
    ReportShare(state);
}
BENCHMARK(BM_UserConfigWrite)->Arg(0)->Arg(1)->ArgName("disk");
}  // namespace
