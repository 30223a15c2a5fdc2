#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/BitHash.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/support/vehicles/TruckTrailerScene.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/dynamics/DynamicsRecords.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/MotorbikeDynamics.h"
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
        world.SetGroundCallback(&TruckTrailerScene::FlatGround);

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
    WheelBlockShelf<kGoldenWheelBlocks> m_blocks;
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
uint64_t GoldenHitchHashAfterSteps(int32_t steps)
{
    TruckTrailerScene scene(true);
    EXPECT_TRUE(scene.IsReady()) << "a mission couples them";
    const Vector4 start = scene.Body(TruckTrailerScene::kTrailer).GetPositionValue();
    float widestGap = 0.0f;
    for (int32_t step = 0; step < steps; ++step)
    {
        scene.Step(step);
        const Vector4 gap = scene.WorldHitchPoint(TruckTrailerScene::kTruck)
                                .Subtract(scene.WorldHitchPoint(TruckTrailerScene::kTrailer));
        widestGap = std::max(widestGap, gap.Length3());
    }
    EXPECT_TRUE(scene.Body(TruckTrailerScene::kTruck).IsHitched());
    // Coupled, the trailer collides by its bed alone, not by its model's bed and drawbar.
    const VehicleBody& trailer = scene.Body(TruckTrailerScene::kTrailer);
    const ShapeSet* const inUse = trailer.GetCollisionShapeInUse();
    EXPECT_NE(inUse, trailer.GetDefinition()->GetCollisionShape());
    EXPECT_EQ(inUse != nullptr ? inUse->GetCount() : 0u, 1u);
    EXPECT_LT(widestGap, 0.25f) << "the hitch points stay together";
    EXPECT_GT(scene.Body(TruckTrailerScene::kTrailer).GetPositionValue().Subtract(start).Length3(), 5.0f)
        << "the trailer was pulled";
    BitHash hash;
    for (const int32_t i : {TruckTrailerScene::kTruck, TruckTrailerScene::kTrailer})
    {
        Matrix44 matrix;
        scene.Body(i).GetMatrix(matrix);
        for (const Vector4& row : matrix.m_rows)
            EXPECT_TRUE(std::isfinite(row.Dot4(row))) << "a vehicle left the finite numbers";
        Vector4 velocity;
        scene.Body(i).GetVelocity(velocity);
        hash.Add(matrix);
        hash.Add(velocity);
    }
    return hash.Get();
}

/// The crash scene: the demo car on flat ground driven at full throttle from 20 m/s head-on into an
/// immovable wall 10 m ahead, with the part records, poses and mark store it borrows.
constexpr int32_t kGoldenCrashSteps = 240;
constexpr float kGoldenCrashSpeed = 20.0f;
constexpr float kGoldenCrashWallZ = -10.0f;

class GoldenCrashScene
{
public:
    GoldenCrashScene()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        m_physics.Initialise(1.0f / 120.0f);
        PhysicsWorld& world = *m_physics.GetWorld();
        world.SetGroundCallback(&TruckTrailerScene::FlatGround);
        m_wallShapes.MakeBox(Vector4(4.0f, 2.0f, 0.5f, 0.0f), 1);
        EXPECT_EQ(world.AddBody(&m_wallShapes.m_set, Vector4(0.0f, 2.0f, kGoldenCrashWallZ - 0.5f, 1.0f),
                                Quaternion::Identity(), m_wall),
                  2);
        if (m_wall != nullptr)
            m_wall->MakeImmovable();

        // Facing -z: the turn by pi about the vertical.
        const Quaternion south = Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 3.14159265f);
        const Vector4 place(0.0f, m_definition->GetRestHeight(true), 0.0f, 1.0f);
        m_car = std::make_unique<CarDynamics>(&m_blocks);
        EXPECT_TRUE(m_car->InitialiseAt(place, south, m_definition));
        EXPECT_TRUE(m_vehicle.InitialiseBare(m_car.get(), m_definition));
        m_car->AttachBody(&m_vehicle);
        m_vehicle.SetPhysicsLevel(1);
        m_car->SetEngineRunning(true);
        DynamicsMotionRecord motion;
        motion.m_orientation = south;
        motion.m_position = place;
        motion.m_velocity = Vector4(0.0f, 0.0f, -kGoldenCrashSpeed, 0.0f);
        m_car->ApplyMotion(motion);
    }

    ~GoldenCrashScene()
    {
        m_vehicle.ReleasePartSet();
        m_vehicle.ReleaseEffectState();
        m_car->DetachBody();
    }
    GoldenCrashScene(const GoldenCrashScene&) = delete;
    GoldenCrashScene& operator=(const GoldenCrashScene&) = delete;

    void Step()
    {
        VehicleControlRecord record;
        record.m_drive = 1.0f;
        m_vehicle.ApplyControls(record);
        m_vehicle.Update(0);
        m_physics.Step(0.0f);
        m_vehicle.RefreshAfterPhysics();
    }

    /// The car's matrix and velocities, its damage, and each part's state, side damages, glass level
    /// and piece placement.
    uint64_t Hash()
    {
        BitHash hash;
        Matrix44 matrix;
        m_vehicle.GetMatrix(matrix);
        for (const Vector4& row : matrix.m_rows)
            EXPECT_TRUE(std::isfinite(row.Dot4(row))) << "the car left the finite numbers";
        hash.Add(matrix);
        hash.Add(m_vehicle.GetLinearVelocity());
        hash.Add(m_vehicle.GetAngularVelocity());
        hash.Add(m_vehicle.GetDamage());
        for (int32_t slot = 0; slot < VehiclePartSet::kPartCount; ++slot)
        {
            const VehiclePartRecord* const part = m_vehicle.FindPart(slot);
            if (part == nullptr)
                continue;
            hash.Add(float(part->m_state));
            hash.Add(part->m_sideDamageA);
            hash.Add(part->m_sideDamageB);
            hash.Add(float(part->m_glassLevel));
            if (part->m_piece != nullptr)
                hash.Add(part->m_piece->GetTransform());
        }
        return hash.Get();
    }

    StandardVehicle& Vehicle() { return m_vehicle; }

private:
    PartsTest::Lender m_lender;
    PartsTest::LenderScope m_lenderScope{&m_lender};
    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definition = nullptr;
    RayTestShapes m_wallShapes;
    PhysicsBody* m_wall = nullptr;
    WheelBlockShelf<kGoldenWheelBlocks> m_blocks;
    std::unique_ptr<CarDynamics> m_car;
    StandardVehicle m_vehicle;
};

uint64_t GoldenCrashHashAfterSteps(int32_t steps)
{
    GoldenCrashScene scene;
    float fastest = 0.0f;
    for (int32_t step = 0; step < steps; ++step)
    {
        scene.Step();
        fastest = std::max(fastest, scene.Vehicle().GetLinearVelocity().Length3());
    }
    EXPECT_GT(fastest, kGoldenCrashSpeed - 1.0f);
    EXPECT_LT(scene.Vehicle().GetLinearVelocity().Length3(), 0.5f * kGoldenCrashSpeed) << "the wall stopped the car";
    EXPECT_GT(scene.Vehicle().GetPositionValue().z, kGoldenCrashWallZ) << "the car stays in front of the wall";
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

namespace
{
constexpr int32_t kGoldenBikeSteps = 720;

/// The demo motorbike as a standard vehicle on flat ground in the game's physics world, ridden by a
/// script: away from the stand, round a curve, a rear-lock slide, a stop with the brake and the
/// throttle back, stepped as the world does.
class GoldenBikeScene
{
public:
    GoldenBikeScene()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[3]});
        m_definition = &m_data.Initialise(DemoVehicleData::BikeModel(DemoVehicleData::kDemoBike));
        m_physics.Initialise(1.0f / 120.0f);
        m_physics.GetWorld()->SetGroundCallback(&TruckTrailerScene::FlatGround);
        const Vector4 place{1.0f, m_definition->GetRestHeight(true), -2.0f, 1.0f};
        EXPECT_TRUE(m_bike.InitialiseAt(place, Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.3f),
                                        m_definition));
        EXPECT_TRUE(m_vehicle.InitialiseBare(&m_bike, m_definition));
        m_bike.AttachBody(&m_vehicle);
        m_vehicle.SetPhysicsLevel(2);
        m_bike.SetEngineRunning(true);
    }
    ~GoldenBikeScene() { m_bike.DetachBody(); }
    GoldenBikeScene(const GoldenBikeScene&) = delete;
    GoldenBikeScene& operator=(const GoldenBikeScene&) = delete;

    static VehicleControlRecord Controls(int32_t step)
    {
        VehicleControlRecord record;
        record.m_drive = step < 480 ? 0.8f : -1.0f;
        record.m_steer = step >= 180 && step < 360 ? 0.4f : 0.0f;
        record.m_lean = step >= 120 && step < 180 ? 0.5f : 0.0f;
        record.m_handbrake = step >= 400 && step < 440 ? 1 : 0;
        record.m_action = step >= 480 ? 1 : 0;
        return record;
    }

    void Step(int32_t step)
    {
        m_vehicle.ApplyControls(Controls(step));
        m_vehicle.Update(0);
        m_physics.Step(0.0f);
        m_vehicle.RefreshAfterPhysics();
    }

    uint64_t Hash() const
    {
        BitHash hash;
        Matrix44 matrix;
        m_vehicle.GetMatrix(matrix);
        for (const Vector4& row : matrix.m_rows)
            EXPECT_TRUE(std::isfinite(row.Dot4(row))) << "the bike left the finite numbers";
        hash.Add(matrix);
        hash.Add(m_vehicle.GetLinearVelocity());
        hash.Add(m_vehicle.GetAngularVelocity());
        for (const uint16_t node : {MotorbikeDynamics::kForkNode, MotorbikeDynamics::kSwingArmNode,
                                    MotorbikeDynamics::kHandlebarNode})
            hash.Add(m_bike.GetRiderNodeMatrix(node));
        return hash.Get();
    }

    const MotorbikeDynamics& Bike() const { return m_bike; }
    const StandardVehicle& Vehicle() const { return m_vehicle; }

private:
    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definition = nullptr;
    MotorbikeDynamics m_bike;
    StandardVehicle m_vehicle;
};

uint64_t GoldenBikeHashAfterSteps(int32_t steps, float& outFurthest)
{
    GoldenBikeScene scene;
    const Vector4 start = scene.Vehicle().GetPositionValue();
    outFurthest = 0.0f;
    for (int32_t step = 0; step < steps; ++step)
    {
        scene.Step(step);
        outFurthest = std::max(outFurthest, scene.Vehicle().GetPositionValue().Subtract(start).Length3());
    }
    Matrix44 matrix;
    scene.Vehicle().GetMatrix(matrix);
    EXPECT_GT(matrix.m_rows[1].y, 0.9f) << "the bike stays upright";
    EXPECT_EQ(scene.Bike().GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
    return scene.Hash();
}
} // namespace

// The demo bike ridden by a script through its controls (throttle, steer, lean, rear lock, brake and
// throttle back): the same state bit for bit in every build.
TEST(StandardVehicleDeterminism, ARiddenBikeGivesTheSameStateInEveryBuild)
{
    float furthest = 0.0f;
    const uint64_t hash = GoldenBikeHashAfterSteps(kGoldenBikeSteps, furthest);
    EXPECT_GT(furthest, 20.0f) << "the bike rode off";
    float again = 0.0f;
    EXPECT_EQ(hash, GoldenBikeHashAfterSteps(kGoldenBikeSteps, again)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0x6578C28EC07B9585ull) << std::hex << "hash 0x" << hash;
}

// The truck pulling its coupled trailer (on its coupled shape, the bed alone) through the link
// body's two hinges, stepped 600 times, ends in the same state bit for bit in every build.
TEST(StandardVehicleDeterminism, ACoupledTruckAndTrailerGiveTheSameStateInEveryBuild)
{
    const uint64_t hash = GoldenHitchHashAfterSteps(kGoldenSteps);
    EXPECT_EQ(hash, GoldenHitchHashAfterSteps(kGoldenSteps)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0xE6C748400B56312Full) << std::hex << "hash 0x" << hash;
}
// The demo car driven head-on into a wall at 20 m/s: its motion, damage and parts after the crash
// are the same bit for bit in every build.
TEST(StandardVehicleDeterminism, TheWallCrashGivesTheSameStateInEveryBuild)
{
    const uint64_t hash = GoldenCrashHashAfterSteps(kGoldenCrashSteps);
    EXPECT_EQ(hash, GoldenCrashHashAfterSteps(kGoldenCrashSteps)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0xD0722F3222A14B1Full) << std::hex << "hash 0x" << hash;
}
