// The player's cameras per world step: OnFootCamera::Update behind a walking character whose view
// a wall 3 m behind it blocks (so its rig probes every step), and PlaceCameraWithCollision when
// every direction of its fan is blocked at once (the most casts it makes). The step budget is
// 8.33 ms (1/120 s).
#include "tests/support/characters/IdleCharacter.h"
#include "control/camera/modes/CameraProbe.h"
#include "control/camera/modes/CameraSupport.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/OnFootCamera.h"
#include "core/app/CharacterInterface.h"
#include "world/seams/SimulationSeams.h"

#include "bench/KeepResult.h"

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

/// A wall across the camera's line 3 m behind the walker, flat ground; or, closed, a wall at every
/// ray's start.
class BenchProbeWorld final : public CameraProbeWorld
{
public:
    bool CastRay(const Vector4& origin, const Vector4& direction, float length, const void*, uint32_t,
                 CameraRayHit& out) override
    {
        if (m_closed)
        {
            out.m_distance = 0.0f;
            out.m_normal = direction.Negate3();
            out.m_static = true;
            return true;
        }
        const float wallZ = m_walkerZ - 3.0f;
        if (direction.z >= 0.0f)
            return false;
        const float distance = (wallZ - origin.z) / direction.z;
        if (distance < 0.0f || distance > length)
            return false;
        out.m_distance = distance;
        out.m_normal = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
        out.m_static = true;
        out.m_owner = nullptr;
        return true;
    }
    CameraGroundSample QueryGround(const Vector4&) override
    {
        CameraGroundSample sample;
        sample.m_found = true;
        return sample;
    }
    float m_walkerZ = 0.0f;
    bool m_closed = false;
};

void SetBudgetFraction(benchmark::State& state)
{
    state.counters["budget_fraction"] = benchmark::Counter(double(state.iterations()) * kStepSeconds,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OnFootCameraUpdateProbingEveryStep(benchmark::State& state)
{
    BenchWalker walker;
    BenchProbeWorld world;
    CameraProbeWorld::Set(&world);
    {
        OnFootCamera camera;
        camera.Attach(&walker, 0.0f, true);
        for (auto _ : state)
        {
            walker.Walk();
            world.m_walkerZ = walker.m_position.z;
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
    BenchProbeWorld world;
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
