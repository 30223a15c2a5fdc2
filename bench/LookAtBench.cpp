// The look-at controller's draw-time queries: the look direction and the head matrix of 48
// characters each looking at a point (half of them timed and easing in, half held in a cone), as
// one frame's work; the counter "frame_share" is the part of a 16.7 ms frame it takes.

#include "characters/LookAtController.h"
#include "characters/ProximityList.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
constexpr int kCharacters = 48;
constexpr double kFrameSeconds = 0.0167;

void BM_LookAtFrame(benchmark::State& state)
{
    ProximityList proximity;
    auto looks = std::make_unique<LookAtController[]>(kCharacters);
    Matrix44 heads[kCharacters];
    for (int i = 0; i < kCharacters; ++i)
    {
        looks[i].Acquire(&proximity);
        const float angle = static_cast<float>(i) * 0.37f;
        heads[i] = Matrix44::Identity();
        heads[i].m_rows[3] = Vector4{static_cast<float>(i % 8) * 3.0f, 1.7f, static_cast<float>(i / 8) * 3.0f, 1.0f};
        const Vector4 point{heads[i].m_rows[3].x + 10.0f * std::sin(angle), 1.5f,
                            heads[i].m_rows[3].z + 10.0f * std::cos(angle), 1.0f};
        const bool timed = (i % 2) == 0;
        looks[i].LookAtPoint(point, Quaternion::Identity(), Quaternion::Identity(), timed ? 2.0f : 0.0f, !timed,
                             1.2217306f);
        looks[i].Update(0.1f);
    }
    const Vector4 eye{0.0f, 0.1f, 0.0f, 0.0f};
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        float sum = 0.0f;
        for (int i = 0; i < kCharacters; ++i)
        {
            const Vector4 direction =
                looks[i].GetLookDirection(heads[i], eye, Quaternion::Identity(), Quaternion::Identity());
            const Matrix44& head = looks[i].GetHeadMatrix(heads[i], eye, Quaternion::Identity(), Quaternion::Identity());
            sum += direction.x + head.m_rows[2].z;
        }
        KeepResult(sum);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds;
    for (int i = 0; i < kCharacters; ++i)
        looks[i].Release(&proximity);
}
BENCHMARK(BM_LookAtFrame);
} // namespace
