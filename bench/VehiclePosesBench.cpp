// The node poses of 32 standard vehicles whose four doors and lids keep swinging: the swing lists
// advance, the poses follow them, the doors' shapes join each car's own shape set and the node
// matrices are worked out, set against the 8.33 ms step. Every car holds its own pose table, swing
// list and shape-set copy (the game lends eight of each; the benchmark asks what 32 would cost).

#include "bench/BenchWorld.h"
#include "bench/BenchVehicleLender.h"
#include "bench/KeepResult.h"
#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsWorld.h"
#include "render/services/QuadBatch.h"
#include "tests/vehicles/bodies/PartsTestModel.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleMessage.h"
#include "vehicles/bodies/VehiclePartRecord.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

namespace
{
// Times one step of door animation for 32 cars. PoseBenchWorld registers the model table and
// config registry, builds one definition that the cars share, and gives each car a physics body, a
// dynamics object and parts from the lender. The benchmark sends every door an open and a shut
// message, then steps each car through Update, RefreshAfterPhysics and GetNodeDeformation, in that
// order. The physics world only supplies the bodies here; the timed loop does not step it.
constexpr double kPoseStepSeconds = 1.0 / 120.0;
constexpr int32_t kPoseBenchVehicles = 32;
constexpr uint16_t kPoseBenchModel = 11;
/// A door opens and shuts in a second and a half.
constexpr float kPoseBenchSwingSeconds = 0.75f;
// Opening and shutting take 0.75 s each, and 1.5 s at 120 steps a second is 90 steps. Change this
// together with the swing time or the step length, or new swings would overlap the old ones or
// leave the doors idle.
constexpr int32_t kPoseBenchSwingSteps = 90;
constexpr uint16_t kPoseBenchDoors[] = {31, 32, 4, 5};

using PoseBenchLender = BenchVehicleLender<kPoseBenchVehicles>;

class PoseBenchWorld
{
public:
    PoseBenchWorld()
    {
        // The row is needed only while the table is built. The built bytes stay in a member
        // declared before m_table, so the pointer handed to SetTable outlives the table.
        const DemoVehicleData::VehicleRow row{kPoseBenchModel, "Bench", 1, 0x02};
        m_tableBytes = DemoVehicleData::BuildModelTable(&row, 1);
        m_table.SetTable(m_tableBytes.data(), m_tableBytes.size());
        ServiceTable[EVehicleService_ModelTable] = &m_table;
        ServiceTable[EVehicleService_ConfigRegistry] = &m_registry;
        m_model = WriteVehicleModel(PartsTest::CarModel());
        m_definition = std::make_unique<VehicleDefinition>();
        m_definition->Initialise(m_model.data(), m_model.size());
        SetVehicleResourceLender(&m_lender);
        m_dynamics = std::make_unique<StandardVehicleTestDynamics[]>(kPoseBenchVehicles);
        m_vehicles = std::make_unique<StandardVehicle[]>(kPoseBenchVehicles);
        for (int32_t i = 0; i < kPoseBenchVehicles; ++i)
        {
            PhysicsBody* body = nullptr;
            // The cars stand 6 m apart along x, from 0 to 186 m. AddBody answers through the
            // pointer, which goes to the dynamics before the car is initialised with them.
            m_world->AddBody(m_definition->GetCollisionShape(), Vector4{float(i) * 6.0f, 1.0f, 0.0f, 1.0f},
                             Quaternion::Identity(), body);
            m_dynamics[i].m_body = body;
            m_vehicles[i].InitialiseBare(&m_dynamics[i], m_definition.get());
            m_vehicles[i].AcquireParts();
        }
    }
    ~PoseBenchWorld()
    {
        // The cars go first, while the lender and both services are still registered. Left to the
        // members' own destruction, they would go after the registrations are cleared.
        m_vehicles.reset();
        SetVehicleResourceLender(nullptr);
        ServiceTable[EVehicleService_ModelTable] = nullptr;
        ServiceTable[EVehicleService_ConfigRegistry] = nullptr;
    }
    PoseBenchWorld(const PoseBenchWorld&) = delete;
    PoseBenchWorld& operator=(const PoseBenchWorld&) = delete;

    /// Every door of every car swings open and back.
    void SwingAllDoors()
    {
        for (int32_t i = 0; i < kPoseBenchVehicles; ++i)
            for (const uint16_t door : kPoseBenchDoors)
            {
                VehicleMessage open;
                open.m_kind = 6;
                open.SetWord(1, door);
                open.SetFloat(3, kPoseBenchSwingSeconds);
                open.SetFloat(5, 1.0f);
                m_vehicles[i].HandleMessage(open);
                // The copy keeps the kind, the door and the duration in slot 3. Slot 2 holds the
                // opening's 0.75 s, so that the shut follows the opening although both are sent at
                // once, and slots 4 and 5 go from 1 back to 0.
                VehicleMessage shut = open;
                shut.SetFloat(2, kPoseBenchSwingSeconds);
                shut.SetFloat(4, 1.0f);
                shut.SetFloat(5, 0.0f);
                m_vehicles[i].HandleMessage(shut);
            }
    }

    BenchWorld m_physics;
    // Initialised from m_physics, so it has to be declared after it.
    PhysicsWorld* m_world = m_physics.Get();
    std::vector<uint8_t> m_tableBytes;
    VehicleModelTable m_table;
    VehicleConfigRegistry m_registry;
    std::vector<uint8_t> m_model;
    std::unique_ptr<VehicleDefinition> m_definition;
    PoseBenchLender m_lender;
    std::unique_ptr<StandardVehicleTestDynamics[]> m_dynamics;
    std::unique_ptr<StandardVehicle[]> m_vehicles;
};

void BM_PosesOfThirtyTwoCarsWithSwingingDoors(benchmark::State& state)
{
    PoseBenchWorld world;
    int32_t step = 0;
    Matrix44 deformation;
    for (auto _ : state)
    {
        // True at step 0, so the doors already move in the first iteration, and again at 90, 180
        // and so on.
        if (step % kPoseBenchSwingSteps == 0)
            world.SwingAllDoors();
        ++step;
        for (int32_t i = 0; i < kPoseBenchVehicles; ++i)
        {
            StandardVehicle& vehicle = world.m_vehicles[i];
            vehicle.Update(0);
            vehicle.RefreshAfterPhysics();
            vehicle.GetNodeDeformation(PartsTest::kLeftDoorNode, deformation);
            KeepResult(deformation.m_rows[3].x);
        }
    }
    state.counters["vehicles"] = double(kPoseBenchVehicles);
    // An inverted rate is the measured time divided by iterations / 120, which is the time of one
    // iteration over 8.33 ms. An iteration of 0.5 ms gives 0.06.
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kPoseStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PosesOfThirtyTwoCarsWithSwingingDoors);
} // namespace
