#include "tests/support/world/LevelGround.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/system/VehicleSystem.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/VehicleGroundSource.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundBspVehicleGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

namespace
{
void* MakeHeldTestStandardVehicle(void* element)
{
    return static_cast<VehicleBody*>(new (element) StandardVehicle());
}

void* MakeHeldTestCarDynamics(void* element)
{
    return static_cast<VehicleDynamics*>(new (element) CarDynamics(VehicleSystem::Get()));
}

/// The game's own body and dynamics for the car class, registered before the pool set is made.
struct HeldTestCarTypes
{
    HeldTestCarTypes()
    {
        VehiclePoolSet::RegisterPooledType(EVehicleObjectType_StandardVehicle, VehiclePoolSet::EPool_StandardBodies,
                                           sizeof(StandardVehicle), &MakeHeldTestStandardVehicle);
        VehiclePoolSet::RegisterPooledType(EVehicleObjectType_CarDynamics, VehiclePoolSet::EPool_Dynamics,
                                           sizeof(CarDynamics), &MakeHeldTestCarDynamics);
    }
};

/// The demo car as the game makes it (a standard body on car dynamics) in the real vehicle system,
/// on the level ground the world's ground service answers, both to the physics world's wheel rays
/// and to the vehicles' ground source; each step runs as the world does: controls, the vehicle
/// system's step, the physics step, the read-back.
class VehicleGroundHoldTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kCarModel = 11;
    static constexpr float kDrive = 0.5f;

    VehicleGroundHoldTest() : m_previousSource(SetVehicleGroundSource(&GroundBspVehicleGround::Shared()))
    {
        m_data.SetRows({{kCarModel, "Car", 1, 0x02}});
        m_data.m_resources.push_back(WriteVehicleModel(DemoVehicleData::CarModel(uint16_t(kCarModel))));
        m_data.m_cache.AddModel(m_data.m_resources.back().data(), m_data.m_resources.back().size());
        m_system = std::make_unique<VehicleSystem>();
        ServiceTable[EService_VehicleSystem] = m_system.get();
        m_system->Reset();
        m_physics->SetGroundCallback(&GroundBsp::PhysicsGround);
    }
    ~VehicleGroundHoldTest() override
    {
        Release();
        m_system.reset();
        ServiceTable[EService_VehicleSystem] = nullptr;
        SetVehicleGroundSource(m_previousSource);
    }

    /// The demo car facing +z south of the centre, at the physics level, standing on the ground.
    VehicleBody* SpawnCar(int32_t level)
    {
        uint32_t model = kCarModel;
        m_car = m_system->SpawnVehicle(model, Vector4{0.0f, 0.0f, -50.0f, 1.0f}, 0.0f, true, false, false);
        if (m_car != nullptr)
            m_car->SetPhysicsLevel(level);
        return m_car;
    }

    void Release()
    {
        if (m_car != nullptr)
            m_system->Release(m_car);
    }

    void Drive(int32_t steps, float drive)
    {
        VehicleControlRecord record{};
        record.m_drive = drive;
        for (int32_t i = 0; i < steps; ++i)
        {
            m_car->ApplyControls(record);
            m_system->Step();
            m_physics->Step(ScopedPhysicsWorld::kFixedStep);
            m_system->RefreshAll();
        }
    }

    int32_t PhysicsState() const { return m_car->GetDynamics()->GetPhysicsState(); }

    HeldTestCarTypes m_types;
    ScopedPhysicsWorld m_physics;
    VehicleDataTestScope m_data;
    std::unique_ptr<VehicleSystem> m_system;
    LevelGround m_ground{0.0f};
    VehicleGroundSource* m_previousSource = nullptr;
    VehicleBody* m_car = nullptr;
};

struct GroundHoldCase
{
    const char* m_name;
    int32_t m_level;
    /// Frozen by a mission before the ground goes.
    bool m_frozenByOthers;
    bool m_held;
};

class VehicleGroundHoldTable : public VehicleGroundHoldTest, public ::testing::WithParamInterface<GroundHoldCase>
{
};

const GroundHoldCase kGroundHoldCases[] = {
    {"AnAiCarIsHeldAndDrivesOn", 3, false, true},
    {"AParkedLevelCarIsHeldAndDrivesOn", 0, false, true},
    {"ThePlayersCarFallsThrough", 1, false, false},
    {"ThePlayersSecondLevelFallsThrough", 2, false, false},
    {"ACarFrozenByAMissionStaysFrozen", 3, true, true},
};
} // namespace

TEST_P(VehicleGroundHoldTable, ACarWithNoGroundBelowIsHeldWhereItStandsUnlessItIsThePlayers)
{
    const GroundHoldCase& c = GetParam();
    ASSERT_NE(SpawnCar(c.m_level), nullptr);
    // Under way on the ground.
    Drive(240, kDrive);
    const Vector4 driving = m_car->GetPositionValue();
    ASSERT_GT(driving.z, -45.0f) << "the car drives off";
    ASSERT_NEAR(driving.y, m_ground.GetHeight() + 0.5f, 0.6f) << "on its wheels";
    ASSERT_NE(PhysicsState(), VehicleDynamics::EPhysicsState_Frozen);
    if (c.m_frozenByOthers)
    {
        ASSERT_TRUE(m_car->Freeze());
    }
    const Vector4 frozenAt = m_car->GetPositionValue();

    // The ground streams out under it for two seconds.
    m_ground.Withdraw();
    Drive(240, kDrive);
    const Vector4 without = m_car->GetPositionValue();
    if (c.m_held)
    {
        EXPECT_EQ(PhysicsState(), VehicleDynamics::EPhysicsState_Frozen);
        EXPECT_NEAR(without.y, driving.y, 0.05f) << "held at its height";
        Vector4 velocity;
        m_car->GetDynamics()->GetVelocity(velocity);
        EXPECT_LT(velocity.Length3(), 0.01f) << "still";
        // Within the first probe's steps of the ground going.
        EXPECT_LT(std::hypot(without.x - driving.x, without.z - driving.z), 2.0f);
    }
    else
    {
        EXPECT_NE(PhysicsState(), VehicleDynamics::EPhysicsState_Frozen);
        EXPECT_LT(without.y, driving.y - 10.0f) << "fallen through the world";
    }

    // The ground comes back.
    m_ground.Restore();
    if (!c.m_held)
        return;
    Drive(120, kDrive);
    const Vector4 back = m_car->GetPositionValue();
    if (c.m_frozenByOthers)
    {
        EXPECT_EQ(PhysicsState(), VehicleDynamics::EPhysicsState_Frozen) << "the mission's freeze stays";
        EXPECT_NEAR(back.z, frozenAt.z, 0.01f);
    }
    else
    {
        EXPECT_NE(PhysicsState(), VehicleDynamics::EPhysicsState_Frozen) << "let go";
        EXPECT_GT(back.z - without.z, 1.0f) << "drives on";
        EXPECT_NEAR(back.y, driving.y, 0.2f) << "on the ground";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, VehicleGroundHoldTable, ::testing::ValuesIn(kGroundHoldCases),
                         [](const ::testing::TestParamInfo<GroundHoldCase>& entry) { return entry.param.m_name; });
