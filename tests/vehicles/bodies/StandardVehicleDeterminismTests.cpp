#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/support/BitHash.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tools/content/DemoVehicleData.h"
#include "physics/dynamics/ArticulationApi.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/ArticulatedVehicle.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/TrailerVehicle.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/WheelPairBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
constexpr int32_t kGoldenCarCount = 4;
constexpr int32_t kGoldenSteps = 600;
/// The push, as the speed it gives a car of the demo mass.
constexpr float kGoldenCarMass = 1350.0f;
constexpr int32_t kGoldenWheelBlocks = 4 * CarDynamics::kMaxPairBlocks;
/// How far a resting car's origin may lie from its rest height on its wheels, metres.
constexpr float kGoldenGroundTolerance = 0.05f;

/// Flat ground at height 0.
void GoldenFlatGround(const Vector4& /*point*/, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = 0;
}

/// The vehicle system's wheel-pair blocks for the scene's cars.
class GoldenWheelBlocks final : public WheelBlockSource
{
public:
    WheelPairBlock* TakeDynamicsBlock() override
    {
        for (int32_t i = 0; i < kGoldenWheelBlocks; ++i)
        {
            if (!m_taken[i])
            {
                m_taken[i] = true;
                return &m_blocks[i];
            }
        }
        return nullptr;
    }
    void ReturnDynamicsBlock(WheelPairBlock*& block) override
    {
        for (int32_t i = 0; i < kGoldenWheelBlocks; ++i)
        {
            if (&m_blocks[i] == block)
            {
                m_taken[i] = false;
                block = nullptr;
            }
        }
    }

private:
    std::array<WheelPairBlock, kGoldenWheelBlocks> m_blocks{};
    std::array<bool, kGoldenWheelBlocks> m_taken{};
};

/// Four demo cars standing on flat ground in the game's physics world, side by side and nose to
/// tail; the first is pushed into its neighbour. Each step runs as the world does: every vehicle's
/// step, the physics step, every vehicle's read-back.
class GoldenCarScene
{
public:
    GoldenCarScene()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0], DemoVehicleData::kVehicles[2]});
        m_definitions[0] = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        m_definitions[1] = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kParkedCar));
        m_physics.Initialise(1.0f / 120.0f);
        PhysicsWorld& world = *m_physics.GetWorld();
        world.SetGroundCallback(&GoldenFlatGround);

        const Vector4 places[kGoldenCarCount] = {
            {0.0f, 0.0f, 0.0f, 1.0f}, {2.6f, 0.0f, 0.4f, 1.0f}, {0.3f, 0.0f, 6.0f, 1.0f}, {-3.0f, 0.0f, -1.0f, 1.0f}};
        const float headings[kGoldenCarCount] = {0.0f, 0.2f, -0.1f, 1.2f};
        for (int32_t car = 0; car < kGoldenCarCount; ++car)
        {
            VehicleDefinition& definition = *m_definitions[car % 2];
            Vector4 place = places[car];
            place.y = definition.GetRestHeight(true);
            m_cars[car] = std::make_unique<CarDynamics>(&m_blocks);
            EXPECT_TRUE(m_cars[car]->InitialiseAt(
                place, Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), headings[car]), &definition));
            EXPECT_TRUE(m_vehicles[car].InitialiseBare(m_cars[car].get(), &definition));
            m_cars[car]->AttachBody(&m_vehicles[car]);
            m_vehicles[car].SetPhysicsLevel(0);
        }
        m_vehicles[0].ApplyImpulse(Vector4(6.0f * kGoldenCarMass, 0.0f, 0.5f * kGoldenCarMass, 0.0f),
                                   Vector4(0.0f, 0.2f * kGoldenCarMass, 0.0f, 0.0f));
    }

    ~GoldenCarScene()
    {
        for (std::unique_ptr<CarDynamics>& car : m_cars)
            car->DetachBody();
    }
    GoldenCarScene(const GoldenCarScene&) = delete;
    GoldenCarScene& operator=(const GoldenCarScene&) = delete;

    /// One world step; with controls, each vehicle is handed its record first.
    void Step(const std::array<VehicleControlRecord, kGoldenCarCount>* controls = nullptr)
    {
        if (controls != nullptr)
        {
            for (int32_t car = 0; car < kGoldenCarCount; ++car)
                m_vehicles[car].ApplyControls((*controls)[car]);
        }
        for (StandardVehicle& vehicle : m_vehicles)
            vehicle.Update(0);
        m_physics.Step(0.0f);
        for (StandardVehicle& vehicle : m_vehicles)
            vehicle.RefreshAfterPhysics();
    }

    /// Every vehicle's matrix and velocities, each checked to be finite.
    uint64_t Hash() const
    {
        BitHash hash;
        for (const StandardVehicle& vehicle : m_vehicles)
        {
            Matrix44 matrix;
            vehicle.GetMatrix(matrix);
            for (const Vector4& row : matrix.m_rows)
                EXPECT_TRUE(std::isfinite(row.Dot4(row))) << "a vehicle left the finite numbers";
            hash.Add(matrix);
            hash.Add(vehicle.GetLinearVelocity());
            hash.Add(vehicle.GetAngularVelocity());
        }
        return hash.Get();
    }

    const StandardVehicle& Vehicle(int32_t car) const { return m_vehicles[car]; }
    float RestHeight(int32_t car) const { return m_definitions[car % 2]->GetRestHeight(true); }

private:
    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definitions[2] = {};
    GoldenWheelBlocks m_blocks;
    std::array<std::unique_ptr<CarDynamics>, kGoldenCarCount> m_cars;
    std::array<StandardVehicle, kGoldenCarCount> m_vehicles;
};

uint64_t GoldenCarHashAfterSteps(int32_t steps)
{
    GoldenCarScene scene;
    const Vector4 start = scene.Vehicle(1).GetPositionValue();
    for (int32_t step = 0; step < steps; ++step)
        scene.Step();
    const Vector4 end = scene.Vehicle(1).GetPositionValue();
    EXPECT_GT(end.Subtract(start).Length3(), 0.1f) << "the pushed car never reached its neighbour";
    for (int32_t car = 0; car < kGoldenCarCount; ++car)
    {
        const Vector4 position = scene.Vehicle(car).GetPositionValue();
        // The wheels carry the car at its rest height.
        const float rest = scene.RestHeight(car);
        EXPECT_GT(position.y, rest - kGoldenGroundTolerance) << "car " << car << " sank onto its underside";
        EXPECT_LT(position.y, rest + kGoldenGroundTolerance) << "car " << car << " left the ground";
    }
    return scene.Hash();
}

/// The scripted drive: car 0 pulls away steering gently and brakes after two and a half seconds,
/// car 1 reverses, car 2 drives at half throttle with a burnout request, car 3 holds its handbrake
/// against full throttle.
std::array<VehicleControlRecord, kGoldenCarCount> GoldenScriptedControls(int32_t step)
{
    std::array<VehicleControlRecord, kGoldenCarCount> controls{};
    const bool braking = step >= 300;
    controls[0].m_drive = braking ? -1.0f : 1.0f;
    controls[0].m_steer = braking ? 0.0f : 0.3f;
    controls[1].m_drive = -0.6f;
    controls[2].m_drive = 0.5f;
    controls[2].m_burnOut = step < 120 ? 0.8f : 0.0f;
    controls[3].m_drive = 1.0f;
    controls[3].m_handbrake = 1;
    return controls;
}

uint64_t GoldenScriptedHashAfterSteps(int32_t steps)
{
    GoldenCarScene scene;
    const Vector4 start = scene.Vehicle(0).GetPositionValue();
    for (int32_t step = 0; step < steps; ++step)
    {
        const std::array<VehicleControlRecord, kGoldenCarCount> controls = GoldenScriptedControls(step);
        scene.Step(&controls);
    }
    EXPECT_GT(scene.Vehicle(0).GetPositionValue().Subtract(start).Length3(), 5.0f) << "car 0 drove off";
    for (int32_t car = 0; car < kGoldenCarCount; ++car)
    {
        Matrix44 matrix;
        scene.Vehicle(car).GetMatrix(matrix);
        EXPECT_GT(matrix.m_rows[1].y, 0.9f) << "car " << car << " stays upright";
    }
    return scene.Hash();
}
/// What the vehicle system lends a vehicle that couples: part articulations, nothing else.
class GoldenHitchLender final : public VehicleResourceLender
{
public:
    VehiclePartSet* TakeParts(VehicleBody*) override { return nullptr; }
    void ReturnParts(VehiclePartSet*& parts) override { parts = nullptr; }
    NodePoseTable* TakeNodePoses(VehicleBody*) override { return nullptr; }
    void ReturnNodePoses(NodePoseTable*& poses) override { poses = nullptr; }
    DoorSwingList* TakeDoorSwings(VehicleBody*) override { return nullptr; }
    void ReturnDoorSwings(DoorSwingList*& swings) override { swings = nullptr; }
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override { return nullptr; }
    void ReturnShapeSetCopy(ShapeSetCopy*& copy) override { copy = nullptr; }
    void ReturnMarkStore(MarkStore*& store) override { store = nullptr; }
    bool CreatePartArticulation(VehicleBody*, PhysicsBody* body) override
    {
        Articulation* articulation = nullptr;
        return CreateArticulation(*PhysicsWorld::GetCurrent(), body, articulation) == 2;
    }
};

/// The demo truck with its trailer coupled behind it on flat ground, pulling it forward while
/// steering gently. Both bodies come from the pool set as the vehicle system makes them.
class GoldenHitchScene
{
public:
    static constexpr int32_t kTruck = 0;
    static constexpr int32_t kTrailer = 1;

    GoldenHitchScene()
    {
        SetVehicleResourceLender(&m_lender);
        m_data.SetRows({DemoVehicleData::kVehicles[4], DemoVehicleData::kVehicles[5]});
        m_definitions[kTruck] = &m_data.Initialise(DemoVehicleData::TruckModel(DemoVehicleData::kTruck));
        m_definitions[kTrailer] = &m_data.Initialise(DemoVehicleData::TrailerModel(DemoVehicleData::kTrailer));
        m_physics.Initialise(1.0f / 120.0f);
        m_physics.GetWorld()->SetGroundCallback(&GoldenFlatGround);
        const float trailerZ = m_definitions[kTruck]->GetHitchLocator().m_position.z -
                               m_definitions[kTrailer]->GetHitchLocator().m_position.z - 0.05f;
        const int32_t types[2] = {EVehicleObjectType_SpecialBody326, EVehicleObjectType_SpecialBody327};
        const float places[2] = {0.0f, trailerZ};
        for (int32_t i = 0; i < 2; ++i)
        {
            VehicleDefinition& definition = *m_definitions[i];
            m_dynamics[i] = std::make_unique<CarDynamics>(&m_blocks);
            EXPECT_TRUE(m_dynamics[i]->InitialiseAt({0.0f, definition.GetRestHeight(true), places[i], 1.0f},
                                                    Quaternion::Identity(), &definition));
            m_bodies[i] = static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(types[i]));
            EXPECT_NE(m_bodies[i], nullptr);
            EXPECT_TRUE(m_bodies[i]->InitialiseBare(m_dynamics[i].get(), &definition));
            m_dynamics[i]->AttachBody(m_bodies[i]);
            m_bodies[i]->SetPhysicsLevel(0);
        }
        m_bodies[kTruck]->Hitch(m_bodies[kTrailer]);
        EXPECT_TRUE(m_bodies[kTruck]->IsHitched()) << "a mission couples them";
    }

    ~GoldenHitchScene()
    {
        m_bodies[kTruck]->Unhitch();
        for (int32_t i = 0; i < 2; ++i)
        {
            m_dynamics[i]->DetachBody();
            VehiclePoolSet::DeleteObject(m_bodies[i]);
        }
        SetVehicleResourceLender(nullptr);
    }
    GoldenHitchScene(const GoldenHitchScene&) = delete;
    GoldenHitchScene& operator=(const GoldenHitchScene&) = delete;

    void Step(int32_t step)
    {
        VehicleControlRecord record{};
        record.m_drive = 0.7f;
        record.m_steer = step >= 240 ? 0.2f : 0.0f;
        m_bodies[kTruck]->ApplyControls(record);
        for (VehicleBody* body : m_bodies)
            body->Update(0);
        m_physics.Step(0.0f);
        for (VehicleBody* body : m_bodies)
            body->RefreshAfterPhysics();
    }

    Vector4 WorldHitchPoint(int32_t i) const
    {
        Matrix44 matrix;
        m_bodies[i]->GetMatrix(matrix);
        Vector4 local = m_definitions[i]->GetHitchLocator().m_position;
        local.w = 1.0f;
        return matrix.TransformPoint(local);
    }

    uint64_t Hash() const
    {
        BitHash hash;
        for (const VehicleBody* body : m_bodies)
        {
            Matrix44 matrix;
            body->GetMatrix(matrix);
            for (const Vector4& row : matrix.m_rows)
                EXPECT_TRUE(std::isfinite(row.Dot4(row))) << "a vehicle left the finite numbers";
            Vector4 velocity;
            body->GetVelocity(velocity);
            hash.Add(matrix);
            hash.Add(velocity);
        }
        return hash.Get();
    }

    const VehicleBody& Body(int32_t i) const { return *m_bodies[i]; }

private:
    GoldenHitchLender m_lender;
    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definitions[2] = {};
    GoldenWheelBlocks m_blocks;
    std::array<std::unique_ptr<CarDynamics>, 2> m_dynamics;
    VehicleBody* m_bodies[2] = {};
};

uint64_t GoldenHitchHashAfterSteps(int32_t steps)
{
    GoldenHitchScene scene;
    const Vector4 start = scene.Body(GoldenHitchScene::kTrailer).GetPositionValue();
    float widestGap = 0.0f;
    for (int32_t step = 0; step < steps; ++step)
    {
        scene.Step(step);
        const Vector4 gap = scene.WorldHitchPoint(GoldenHitchScene::kTruck)
                                .Subtract(scene.WorldHitchPoint(GoldenHitchScene::kTrailer));
        widestGap = std::max(widestGap, gap.Length3());
    }
    EXPECT_TRUE(scene.Body(GoldenHitchScene::kTruck).IsHitched());
    EXPECT_LT(widestGap, 0.25f) << "the hitch points stay together";
    EXPECT_GT(scene.Body(GoldenHitchScene::kTrailer).GetPositionValue().Subtract(start).Length3(), 5.0f)
        << "the trailer was pulled";
    return scene.Hash();
}
} // namespace

// Four cars on flat ground, one pushed into another, stepped 600 times, must end in the same state,
// bit for bit, in every build (debug, sanitised, optimised): replays depend on it. A change here
// means arithmetic was reordered, contracted or changed; update the value only for an intended
// change of the simulation.
TEST(StandardVehicleDeterminism, FourCarsGiveTheSameStateInEveryBuild)
{
    const uint64_t hash = GoldenCarHashAfterSteps(kGoldenSteps);
    EXPECT_EQ(hash, GoldenCarHashAfterSteps(kGoldenSteps)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0xA990F833EEA79C31ull) << std::hex << "hash 0x" << hash;
}

// The same scene driven by scripted control records through each vehicle's controls: drive, steer,
// brake, reverse, burnout and handbrake all reach the car's dynamics, and the result is the same bit
// for bit in every build.
TEST(StandardVehicleDeterminism, FourCarsUnderScriptedControlsGiveTheSameStateInEveryBuild)
{
    const uint64_t hash = GoldenScriptedHashAfterSteps(kGoldenSteps);
    EXPECT_EQ(hash, GoldenScriptedHashAfterSteps(kGoldenSteps)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0x3CC1D807E15F3E3Dull) << std::hex << "hash 0x" << hash;
}

// The truck pulling its coupled trailer through the link body's two hinges, stepped 600 times,
// ends in the same state bit for bit in every build.
TEST(StandardVehicleDeterminism, ACoupledTruckAndTrailerGiveTheSameStateInEveryBuild)
{
    const uint64_t hash = GoldenHitchHashAfterSteps(kGoldenSteps);
    EXPECT_EQ(hash, GoldenHitchHashAfterSteps(kGoldenSteps)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0x06877CC89ADED96Bull) << std::hex << "hash 0x" << hash;
}
