// The game's fast trigonometric functions against the C library: time per call over a batch of
// inputs, and the largest error against the double-precision library over a dense sweep of the
// same range (reported as the counter "max_error").

#include "core/maths/FastTrig.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBatch = 1024;
constexpr int kSweepSteps = 1'000'000;
constexpr float kThreeTurns = 3.0f * kTwoPi;   ///< angles as headings and animation phases reach
constexpr float kWideRatio = 20.0f;            ///< tangent values both sides of 1
constexpr double kCircleRadius = 3.0;

/// Evenly spaced values over [from, to].
std::vector<float> Spread(float from, float to, int count)
{
    std::vector<float> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = from + (to - from) * static_cast<float>(i) / static_cast<float>(count - 1);
    return values;
}

// The functions are passed as lambdas so that they inline into the loop, as they do for callers.
template <typename Function, typename Reference>
void BM_Unary(benchmark::State& state, Function function, Reference reference, float from, float to)
{
    const std::vector<float> inputs = Spread(from, to, kBatch);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : inputs)
            sum += function(x);
        KeepResult(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));

    double worst = 0.0;
    for (float x : Spread(from, to, kSweepSteps))
        worst = std::max(worst, std::fabs(static_cast<double>(function(x)) - reference(static_cast<double>(x))));
    state.counters["max_error"] = worst;
}

/// Points around a circle as (sine side, cosine side) pairs, every quadrant.
struct Point
{
    float m_a;
    float m_b;
};

std::vector<Point> CirclePoints(int count)
{
    std::vector<Point> points(count);
    for (int i = 0; i < count; ++i)
    {
        const double angle = -M_PI + (i + 0.5) * (2.0 * M_PI / count);
        points[i] = {static_cast<float>(kCircleRadius * std::sin(angle)), static_cast<float>(kCircleRadius * std::cos(angle))};
    }
    return points;
}

template <typename Function>
void BM_Atan2(benchmark::State& state, Function function)
{
    const std::vector<Point> points = CirclePoints(kBatch);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Point& p : points)
            sum += function(p.m_a, p.m_b);
        KeepResult(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));

    double worst = 0.0;
    for (const Point& p : CirclePoints(kSweepSteps))
        worst = std::max(worst, std::fabs(function(p.m_a, p.m_b) - std::atan2(double(p.m_a), double(p.m_b))));
    state.counters["max_error"] = worst;
}

const auto kSin = [](double x) { return std::sin(x); };
const auto kCos = [](double x) { return std::cos(x); };
const auto kAtan = [](double x) { return std::atan(x); };
const auto kAcos = [](double x) { return std::acos(x); };
} // namespace

BENCHMARK_CAPTURE(BM_Unary, FastSin, [](float x) { return FastSin(x); }, kSin, -kThreeTurns, kThreeTurns);
BENCHMARK_CAPTURE(BM_Unary, StdSin, [](float x) { return std::sin(x); }, kSin, -kThreeTurns, kThreeTurns);
BENCHMARK_CAPTURE(BM_Unary, FastCos, [](float x) { return FastCos(x); }, kCos, -kThreeTurns, kThreeTurns);
BENCHMARK_CAPTURE(BM_Unary, StdCos, [](float x) { return std::cos(x); }, kCos, -kThreeTurns, kThreeTurns);
BENCHMARK_CAPTURE(BM_Unary, FastAtan, [](float x) { return FastAtan(x); }, kAtan, -kWideRatio, kWideRatio);
BENCHMARK_CAPTURE(BM_Unary, StdAtan, [](float x) { return std::atan(x); }, kAtan, -kWideRatio, kWideRatio);
BENCHMARK_CAPTURE(BM_Unary, FastAcos, [](float x) { return FastAcos(x); }, kAcos, -1.0f, 1.0f);
BENCHMARK_CAPTURE(BM_Unary, StdAcos, [](float x) { return std::acos(x); }, kAcos, -1.0f, 1.0f);
BENCHMARK_CAPTURE(BM_Atan2, ApproxAtan2, [](float a, float b) { return ApproxAtan2(a, b); });
BENCHMARK_CAPTURE(BM_Atan2, StdAtan2, [](float a, float b) { return std::atan2(a, b); });
