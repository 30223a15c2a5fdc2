// One frame of vehicle drawing: 30 damaged cars in full detail (rear lamps broken, the rest lit at
// night, spinning wheels) and 200 model-only cars at far and farthest distances, set against as
// many plain model requests handed to the same view. The view counts what it is given, so the
// figures are the vehicle code's own share of the frame.

#include "tests/support/characters/IdleCharacter.h"
#include "bench/KeepResult.h"
#include "core/app/seams/CharacterInterface.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tests/vehicles/bodies/TestMood.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleDrawTarget.h"
#include "vehicles/bodies/VehicleLodSelect.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int32_t kDrawBenchFullCars = 30;
constexpr int32_t kDrawBenchModelCars = 200;

/// A view that only counts the requests it is given.
class DrawBenchView final : public VehicleDrawTarget
{
public:
    static constexpr uint64_t kKept = 64;
    Matrix44 m_camera = Matrix44::Identity();
    uint64_t m_requests = 0;
    DrawRequest m_kept[kKept];

    const Matrix44& GetCameraMatrix() const override { return m_camera; }
    float GetFieldOfView() const override { return 1.2f; }
    bool TestBounds(const Vector4 (&)[8]) const override { return true; }
    /// Keeps each request as a draw queue would (a copy into a ring) and counts it.
    void DrawPlainModel(const DrawRequest& request) override
    {
        m_kept[m_requests % kKept] = request;
        m_requests += request.m_flags != 0 ? 1 : 0;
    }
    void DrawLitModel(const DrawRequest& request, const DrawLightInstance&) override { DrawPlainModel(request); }
    void DrawSprite(const DrawRequest&, float) override {}
    void AddHeadlightProjector(const Matrix44&, float, float) override {}
    void DrawQuadBatch(QuadBatch&, const Matrix44&) override { ++m_requests; }
};

class DrawBenchCharacter final : public IdleCharacter
{
};

/// The demo car's definition, 30 standard vehicles on still dynamics 6 m ahead of the camera and
/// 200 model-only places between 110 and 400 m, at night.
class DrawBenchScene
{
public:
    DrawBenchScene()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        m_mood.SetNightTime(true);
        VehicleDrawServices::Set({nullptr, nullptr, &m_mood, nullptr});
        // The camera at the origin looking along +z.
        m_view.m_camera.m_rows[0] = {-1.0f, 0.0f, 0.0f, 0.0f};
        m_view.m_camera.m_rows[2] = {0.0f, 0.0f, -1.0f, 0.0f};
        for (int32_t i = 0; i < kDrawBenchFullCars; ++i)
        {
            auto dynamics = std::make_unique<StandardVehicleTestDynamics>();
            PhysicsBody* body = nullptr;
            m_world->AddBody(m_definition->GetCollisionShape(), Vector4(float(i % 6) * 3.0f - 7.5f, 0.0f, 6.0f + float(i / 6), 1.0f),
                             Quaternion::Identity(), body);
            dynamics->m_body = body;
            dynamics->m_drivenSpin = 400.0f;
            auto vehicle = std::make_unique<StandardVehicle>();
            if (!vehicle->InitialiseBare(dynamics.get(), m_definition))
                continue;
            vehicle->SetOccupantAtWheel(&m_driver, 0);
            vehicle->SetCornerDamage(2, 0.5f);
            vehicle->SetCornerDamage(3, 0.5f);
            for (int32_t step = 0; step < 8; ++step)
                vehicle->Update(0);
            m_dynamics.push_back(std::move(dynamics));
            m_vehicles.push_back(std::move(vehicle));
        }
        for (int32_t i = 0; i < kDrawBenchModelCars; ++i)
        {
            Matrix44 world = Matrix44::Identity();
            world.m_rows[3] = {float(i % 10) * 4.0f - 18.0f, 0.0f, 110.0f + float(i) * 1.45f, 1.0f};
            m_places.push_back(world);
        }
    }
    ~DrawBenchScene() { VehicleDrawServices::Reset(); }

    /// One frame; answers the requests made.
    uint64_t DrawFrame()
    {
        m_view.m_requests = 0;
        for (const auto& vehicle : m_vehicles)
            vehicle->DrawTo(m_view);
        m_select.SetCamera(m_view);
        for (const Matrix44& world : m_places)
            m_select.Draw(world, 0, m_view, *m_definition, kLampsLit, nullptr);
        m_select.Finish();
        return m_view.m_requests;
    }

    static constexpr uint16_t kLampsLit[] = {50, 51, 78, 79, VehicleLodSelect::kEndOfLitIds};

    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    TestMood m_mood;
    DrawBenchCharacter m_driver;
    VehicleDefinition* m_definition = nullptr;
    std::vector<std::unique_ptr<StandardVehicleTestDynamics>> m_dynamics;
    std::vector<std::unique_ptr<StandardVehicle>> m_vehicles;
    std::vector<Matrix44> m_places;
    VehicleLodSelect m_select;
    DrawBenchView m_view;
};

void BM_VehicleDrawFrame(benchmark::State& state)
{
    DrawBenchScene scene;
    uint64_t requests = 0;
    for (auto _ : state)
    {
        requests = scene.DrawFrame();
        KeepResult(requests);
    }
    state.counters["requests"] = double(requests);
    state.counters["full_cars"] = double(scene.m_vehicles.size());
}
BENCHMARK(BM_VehicleDrawFrame);

void BM_PlainModelDraws(benchmark::State& state)
{
    DrawBenchScene scene;
    const uint64_t count = scene.DrawFrame();
    DrawRequest request;
    request.m_world = Matrix44::Identity();
    request.m_flags = 0x108;
    request.m_alpha = 1.0f;
    request.m_damage[0] = request.m_damage[1] = 0.0f;
    for (uint8_t& byte : request.m_extra)
        byte = 0;
    // Through the target's interface, as the vehicles draw, so that the calls stay calls.
    VehicleDrawTarget* volatile opaqueTarget = &scene.m_view;
    for (auto _ : state)
    {
        VehicleDrawTarget* const target = opaqueTarget;
        scene.m_view.m_requests = 0;
        for (uint64_t i = 0; i < count; ++i)
        {
            request.m_world.m_rows[3].x = float(i);
            target->DrawPlainModel(request);
        }
        KeepResult(scene.m_view.m_requests);
    }
    state.counters["requests"] = double(count);
}
BENCHMARK(BM_PlainModelDraws);
} // namespace
