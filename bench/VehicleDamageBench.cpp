// Vehicle damage set against the 8.33 ms step: one impact response (OnImpact) on a car of 20 parts,
// and the 30 Hz part tick of 32 damaged cars. The cars stand in the game's physics world; each
// holds its own part records and node poses.

#include "bench/BenchVehicleLender.h"
#include "bench/BenchWorld.h"
#include "bench/KeepResult.h"
#include "core/registry/ServiceTable.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/vehicles/VehicleContactReports.h"
#include "tests/vehicles/bodies/PartsTestModel.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kDamageStepSeconds = 1.0 / 120.0;
constexpr int32_t kDamageBenchVehicles = 32;
constexpr uint16_t kDamageBenchModel = 11;
/// Body panels added to the five parts of the test car: none hinges or comes off.
constexpr uint16_t kDamageBenchPanelIds[] = {10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
constexpr float kDamageBenchHitSpeed = 12.0f;

/// The test car with 15 more body panels along both sides: 20 parts.
VehicleModelSpec DamageBenchCarModel()
{
    VehicleModelSpec spec = PartsTest::CarModel();
    PhysicsBlobShapeSet panel;
    panel.m_shapes.push_back(PhysicsBlobShape::Box({0.05f, 0.25f, 0.3f, 0.0f}, Matrix44::Identity(), 1));
    spec.m_shapeSets.push_back(panel);
    const int32_t panelSet = int32_t(spec.m_shapeSets.size()) - 1;
    int32_t index = 0;
    for (const uint16_t id : kDamageBenchPanelIds)
    {
        const float side = index % 2 == 0 ? -0.9f : 0.9f;
        const float z = -2.0f + 0.5f * float(index / 2);
        spec.m_parts.push_back(
            VehicleModelPartSpec{PartsTest::Translation({side, 0.45f, z, 1.0f}), 15.0f, {1.0f, 1.0f, 1.0f, 0.0f}});
        VehicleModelNodeSpec node;
        node.m_kind = 1;
        node.m_id = id;
        node.m_parent = 0;
        node.m_flagByte = 0x02;
        node.m_shapeSet = panelSet;
        node.m_part = int32_t(spec.m_parts.size()) - 1;
        spec.m_nodes.push_back(node);
        ++index;
    }
    return spec;
}

/// A contact of a vehicle's main body on its left side near the rear.
ContactReport DamageBenchContact()
{
    return MakeWorldAxesContact(Vector4{-0.9f, -0.55f, -0.8f, 0.0f}, 1, 1);
}

class DamageBenchScene
{
public:
    explicit DamageBenchScene(int32_t vehicles) : m_count(vehicles)
    {
        const DemoVehicleData::VehicleRow row{kDamageBenchModel, "Bench", 1, 0x02};
        m_tableBytes = DemoVehicleData::BuildModelTable(&row, 1);
        m_table.SetTable(m_tableBytes.data(), m_tableBytes.size());
        ServiceTable[EVehicleService_ModelTable] = &m_table;
        ServiceTable[EVehicleService_ConfigRegistry] = &m_registry;
        m_model = WriteVehicleModel(DamageBenchCarModel());
        m_definition = std::make_unique<VehicleDefinition>();
        if (!m_definition->Initialise(m_model.data(), m_model.size()) || m_definition->GetPartCount() != 20)
            std::abort();
        SetVehicleResourceLender(&m_lender);
        m_dynamics = std::make_unique<StandardVehicleTestDynamics[]>(size_t(m_count));
        m_vehicles = std::make_unique<StandardVehicle[]>(size_t(m_count));
        for (int32_t i = 0; i < m_count; ++i)
        {
            PhysicsBody* body = nullptr;
            m_world.Get()->AddBody(m_definition->GetCollisionShape(), Vector4{float(i) * 8.0f, 1.0f, 0.0f, 1.0f},
                                   Quaternion::Identity(), body);
            if (body == nullptr)
                std::abort();
            m_dynamics[i].m_body = body;
            m_vehicles[i].InitialiseBare(&m_dynamics[i], m_definition.get());
            m_vehicles[i].AcquireParts();
            m_vehicles[i].AcquireNodePoses();
        }
    }
    ~DamageBenchScene()
    {
        m_vehicles.reset();
        SetVehicleResourceLender(nullptr);
        ServiceTable[EVehicleService_ModelTable] = nullptr;
        ServiceTable[EVehicleService_ConfigRegistry] = nullptr;
    }
    DamageBenchScene(const DamageBenchScene&) = delete;
    DamageBenchScene& operator=(const DamageBenchScene&) = delete;

    /// The rear left of a car hit from the side: the panels there take the hit.
    void Hit(int32_t vehicle)
    {
        StandardVehicle& car = m_vehicles[vehicle];
        ContactReport report = DamageBenchContact();
        PhysicsBody* const body = car.GetMainBody();
        const Vector4 impulse{kDamageBenchHitSpeed * body->GetMass(), 0.0f, 0.0f, 0.0f};
        car.OnImpact(body, 0, report, impulse);
    }
    /// Hits count again at once (a part ignores hits for a quarter of a second after one).
    void ClearHitCooldowns(int32_t vehicle)
    {
        for (int32_t part = 0; part < VehiclePartSet::kPartCount; ++part)
            if (VehiclePartRecord* const record = m_vehicles[vehicle].FindPart(part))
                record->m_hitCooldown = 0.0f;
    }
    void StepAll()
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            m_vehicles[i].Update(0);
            m_vehicles[i].RefreshAfterPhysics();
        }
    }
    int32_t PartsOutOfPlace() const
    {
        int32_t moved = 0;
        for (int32_t i = 0; i < m_count; ++i)
            for (int32_t part = 0; part < VehiclePartSet::kPartCount; ++part)
                if (const VehiclePartRecord* const record = m_vehicles[i].FindPart(part))
                    moved += record->m_state != EPartState_Intact ? 1 : 0;
        return moved;
    }

    StandardVehicle& Vehicle(int32_t i) { return m_vehicles[i]; }

private:
    int32_t m_count;
    BenchWorld m_world;
    std::vector<uint8_t> m_tableBytes;
    VehicleModelTable m_table;
    VehicleConfigRegistry m_registry;
    std::vector<uint8_t> m_model;
    std::unique_ptr<VehicleDefinition> m_definition;
    BenchVehicleLender<kDamageBenchVehicles> m_lender;
    std::unique_ptr<StandardVehicleTestDynamics[]> m_dynamics;
    std::unique_ptr<StandardVehicle[]> m_vehicles;
};

void SetStepShare(benchmark::State& state)
{
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kDamageStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OneImpactOnATwentyPartCar(benchmark::State& state)
{
    DamageBenchScene scene(1);
    scene.StepAll();
    scene.StepAll();
    for (auto _ : state)
    {
        scene.ClearHitCooldowns(0);
        scene.Hit(0);
        KeepResult(scene.Vehicle(0).GetDamage());
    }
    state.counters["parts_out_of_place"] = double(scene.PartsOutOfPlace());
    SetStepShare(state);
}
BENCHMARK(BM_OneImpactOnATwentyPartCar);

void BM_PartTickOfThirtyTwoDamagedCars(benchmark::State& state)
{
    DamageBenchScene scene(kDamageBenchVehicles);
    for (int32_t i = 0; i < kDamageBenchVehicles; ++i)
    {
        scene.Hit(i);
        scene.ClearHitCooldowns(i);
        scene.Hit(i);
    }
    for (auto _ : state)
    {
        // Only the step that runs the 30 Hz work is timed; the three between are not.
        state.PauseTiming();
        while (!(scene.Vehicle(0).GetPhase30() >= 0.75f))
            scene.StepAll();
        // Hits keep landing so that every part's cooldown is counting down on each tick.
        for (int32_t i = 0; i < kDamageBenchVehicles; ++i)
        {
            scene.ClearHitCooldowns(i);
            scene.Hit(i);
        }
        state.ResumeTiming();
        scene.StepAll();
        KeepResult(scene.Vehicle(kDamageBenchVehicles - 1).GetPhase30());
    }
    state.counters["vehicles"] = double(kDamageBenchVehicles);
    state.counters["parts_out_of_place"] = double(scene.PartsOutOfPlace());
    SetStepShare(state);
}
BENCHMARK(BM_PartTickOfThirtyTwoDamagedCars);
} // namespace
