// The player's cameras per world step: OnFootCamera::Update behind a walking character whose view
// a wall 3 m behind it blocks (so its rig probes every step), and PlaceCameraWithCollision when
// every direction of its fan is blocked at once (the most casts it makes). The step budget is
// 8.33 ms (1/120 s).
#include "tests/support/characters/IdleCharacter.h"
#include "control/camera/modes/CameraSupport.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/OnFootCamera.h"
#include "core/app/seams/CharacterInterface.h"
#include "world/seams/SimulationSeams.h"

#include "bench/KeepResult.h"
#include "bench/WallBehindProbeWorld.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kStepSeconds = 0.00833;

/// Walking along +z at 1.5 m/s, facing it.
class BenchWalker final : public IdleCharacter
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetEyePointSmoothed(Vector4& out) const override { out = m_position.Add3(Vector4{0.0f, 1.7f, 0.0f, 0.0f}); }
    void GetEyePoint(Vector4& out) const override { GetEyePointSmoothed(out); }
    void GetFacingDirection(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 1.0f, 0.0f}; }
    void GetFacingInterpolated(Vector4& out) const override { GetFacingDirection(out); }
    void Walk() { m_position.z += 1.5f / 120.0f; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
};

void SetBudgetFraction(benchmark::State& state)
{
    state.counters["budget_fraction"] = benchmark::Counter(double(state.iterations()) * kStepSeconds,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OnFootCameraUpdateProbingEveryStep(benchmark::State& state)
{
    BenchWalker walker;
    WallBehindProbeWorld world;
    CameraProbeWorld::Set(&world);
    {
        OnFootCamera camera;
        camera.Attach(&walker, 0.0f, true);
        for (auto _ : state)
        {
            walker.Walk();
            world.m_followedZ = walker.m_position.z;
            camera.Update();
            Matrix44 matrix;
            camera.GetMatrix(matrix);
            KeepResult(matrix.m_rows[3].z);
        }
        SetBudgetFraction(state);
    }
    CameraProbeWorld::Set(nullptr);
}
BENCHMARK(OnFootCameraUpdateProbingEveryStep);

void PlaceCameraWithCollisionNothingClear(benchmark::State& state)
{
    WallBehindProbeWorld world;
    world.m_closed = true;
    CameraProbeWorld::Set(&world);
    const Vector4 target{0.0f, 1.0f, 0.0f, 1.0f};
    const Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    const Vector4 still{0.0f, 0.0f, 0.0f, 0.0f};
    for (auto _ : state)
        KeepResult(PlaceCameraWithCollision(target, forward, still, 8.0f, nullptr, 0).x);
    SetBudgetFraction(state);
    CameraProbeWorld::Set(nullptr);
}
BENCHMARK(PlaceCameraWithCollisionNothingClear);
} // namespace
