// The game camera's work per world step and per drawn frame: Camera::Update with the chase camera
// behind a car whose view a wall blocks (so the rig probes every step), and Camera::ApplyToView.
#include "tests/support/characters/IdleCharacter.h"
#include "control/camera/modes/CameraProbe.h"
#include "control/camera/modes/MainCamera.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectPool.h"
#include "render/core/RenderView.h"
#include "bench/WallBehindProbeWorld.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/VehicleDefinition.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/// A car driving along +z past a wall 3 m behind it, which the camera's probe always meets.
class BenchCar final : public LeastVehicleBody
{
public:
    // m_definition points at the car's own member, so a copied BenchCar would still refer to the
    // definition inside the original.
    BenchCar()
    {
        m_definition = &m_ownDefinition;
        HandlingBlock& handling = m_ownDefinition.GetHandlingForInitialisation();
        handling.SetFloat(248, 0.0f);
        handling.SetFloat(249, 2.2f);
        handling.SetFloat(250, -6.0f);
        m_matrix = Matrix44::Identity();
    }
    void GetPosition(Vector4& out) const override { out = m_matrix.m_rows[3]; }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    // The speed is constant and matches Drive: 30 m/s over a 1/120 s step is 0.25 m, the distance
    // added to z there.
    void GetVelocity(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 30.0f, 0.0f}; }

    Matrix44 m_matrix;
    VehicleDefinition m_ownDefinition;
};

class BenchDriver final : public IdleCharacter
{
public:
    int32_t GetState() const override { return ECharacterState_Seated; }
    VehicleBody* GetCurrentVehicle() const override { return m_car; }
    VehicleBody* m_car = nullptr;
};

class BenchPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return m_driver; }
    CharacterInterface* m_driver = nullptr;
};

// The player source is a plain function pointer and so its lambda can capture nothing; this
// pointer carries the scene's player to it. One scene at a time, since a second would overwrite
// it.
BenchPlayer* s_benchPlayer = nullptr;

struct CameraBenchScene
{
    CameraBenchScene()
    {
        driver.m_car = &car;
        // A unit normal tilted about 0.1 rad towards +z (cos 0.1 is 0.995, sin 0.1 is 0.0998), so
        // the ground is a slight slope.
        world.m_groundNormal = Vector4{0.0f, 0.995f, 0.0998f, 0.0f};
        player.m_driver = &driver;
        s_benchPlayer = &player;
        MainCamera::SetPlayerSource(+[]() -> PlayerObject* { return s_benchPlayer; });
        CameraProbeWorld::Set(&world);
        ObjectPool::Reserve(25, 16);
        camera = new MainCamera();
    }
    ~CameraBenchScene()
    {
        // The camera goes first, while the player source, the probe world and the pool reservation
        // are still in place. The car, driver and world outlive it too, because members are
        // destroyed only after this body ends.
        delete camera;
        ObjectPool::Release(25);
        CameraProbeWorld::Set(nullptr);
        MainCamera::SetPlayerSource(nullptr);
    }
    void Drive()
    {
        car.m_matrix.m_rows[3].z += 0.25f;
        // The probe world follows the car's new z; without this the car would drive away from the
        // wall and the view would stop being blocked.
        world.m_followedZ = car.m_matrix.m_rows[3].z;
    }

    BenchCar car;
    BenchDriver driver;
    BenchPlayer player;
    WallBehindProbeWorld world;
    MainCamera* camera = nullptr;
};
} // namespace

static void BM_CameraUpdateChaseProbingEveryStep(benchmark::State& state)
{
    CameraBenchScene scene;
    // Eight untimed updates keep the new camera's first steps out of the measurement.
    for (int i = 0; i < 8; ++i)
        scene.camera->Update();
    for (auto _ : state)
    {
        scene.Drive();
        scene.camera->Update();
    }
}
BENCHMARK(BM_CameraUpdateChaseProbingEveryStep);

static void BM_CameraApplyToView(benchmark::State& state)
{
    CameraBenchScene scene;
    for (int i = 0; i < 8; ++i)
        scene.camera->Update();
    RenderView view{RenderView::kTypeMain};
    for (auto _ : state)
    {
        scene.camera->ApplyToView(view);
        // Reading the view back through DoNotOptimize stops the compiler from discarding the
        // result.
        benchmark::DoNotOptimize(view.GetFieldOfView());
    }
}
BENCHMARK(BM_CameraApplyToView);
