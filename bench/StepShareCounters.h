#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <span>

/// Sets the mean and the worst of per-step times summed over `iterations` runs as shares of the
/// step budget (counters "mean_step_share_of_budget" and "worst_step_share_of_budget").
inline void SetStepShareCounters(benchmark::State& state, std::span<const double> stepSeconds, int64_t iterations,
                                 double budgetSeconds)
{
    double total = 0.0;
    double worst = 0.0;
    for (const double seconds : stepSeconds)
    {
        total += seconds;
        worst = std::max(worst, seconds);
    }
    const double runs = double(std::max<int64_t>(iterations, 1));
    const double steps = double(std::max<size_t>(stepSeconds.size(), 1));
    state.counters["mean_step_share_of_budget"] = total / runs / steps / budgetSeconds;
    state.counters["worst_step_share_of_budget"] = worst / runs / budgetSeconds;
}
