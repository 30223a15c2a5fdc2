/*
 * Places a car at a set height over a fake ground and checks what one step does to its velocity.
 * Each car test fills the fake's heights, installs it before the car is made, sets a velocity,
 * steps once and reads the velocity back. The last test installs no source, so that ground queries
 * reach the callback set on the physics world.
 */
#include "tests/vehicles/dynamics/CarDynamicsFixture.h"

#include "vehicles/dynamics/VehicleGroundSource.h"

#include "physics/world/PhysicsWorldHooks.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// Flat ground at a height, with an optional second surface.
class FlatGroundSource : public VehicleGroundSource
{
public:
    HeightGuard::Heights QueryHeights(const Vector4& position) override
    {
        m_lastQuery = position;
        return m_heights;
    }
    HeightGuard::Heights m_heights;
    Vector4 m_lastQuery{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Installs a source for one test.
class InstalledGround
{
public:
    // The setter returns the source it replaces, and the destructor puts that one back. The new
    // source is not owned: declare it before this object, so that it outlives the installation.
    explicit InstalledGround(VehicleGroundSource* source) : m_previous(SetVehicleGroundSource(source)) {}
    ~InstalledGround() { SetVehicleGroundSource(m_previous); }
    InstalledGround(const InstalledGround&) = delete;
    InstalledGround& operator=(const InstalledGround&) = delete;

private:
    VehicleGroundSource* m_previous;
};

void GroundAtMinusTwo(const Vector4&, GroundSample& out)
{
    out.m_height = -2.0f;
}
} // namespace

struct FarAboveCase
{
    const char* m_name;
    int32_t m_physicsLevel;
    float m_expectedX;
};

class CarFarAboveGround : public CarDynamicsFixture, public testing::WithParamInterface<FarAboveCase>
{
};

TEST_P(CarFarAboveGround, OnlyThePlayersCarTurnsBack)
{
    FlatGroundSource ground;
    ground.m_heights.m_ground = 0.0f;
    InstalledGround installed(&ground);
    CarDynamics& car = MakeCar({0.0f, 150.0f, 0.0f, 1.0f});
    m_body.m_physicsLevel = GetParam().m_physicsLevel;
    car.GetPhysicsBody()->SetLinearVelocity({5.0f, 0.0f, 2.0f, 0.0f});
    StepCar(1);
    Vector4 velocity;
    car.GetVelocity(velocity);
    EXPECT_EQ(velocity.x, GetParam().m_expectedX);
    // The start velocity is (5, 0, 2), so z is 0.4 of x: a turned car leaves with -5 and -2, a car
    // left alone with 5 and 2.
    EXPECT_EQ(velocity.z, GetParam().m_expectedX * 0.4f);
    EXPECT_FLOAT_EQ(ground.m_lastQuery.y, 150.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, CarFarAboveGround,
                         testing::Values(FarAboveCase{"Player", 1, -5.0f}, FarAboveCase{"PlayerScripted", 2, -5.0f},
                                         FarAboveCase{"Traffic", 4, 5.0f}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(CarDynamicsFixture, ARisingCarAt26MetresIsSlowedAsTheBlendGrows)
{
    FlatGroundSource ground;
    ground.m_heights.m_ground = 0.0f;
    InstalledGround installed(&ground);
    CarDynamics& car = MakeCar({0.0f, 26.0f, 0.0f, 1.0f});
    car.GetHeightGuard().SetBlend(1.0f);
    car.GetPhysicsBody()->SetLinearVelocity({0.0f, 4.0f, 0.0f, 0.0f});
    StepCar(1);
    Vector4 velocity;
    car.GetVelocity(velocity);
    EXPECT_FLOAT_EQ(velocity.y, 3.0f);
}

TEST_F(CarDynamicsFixture, WithoutAnInstalledSourceThePhysicsWorldsGroundAnswers)
{
    m_world->SetGroundCallback(&GroundAtMinusTwo);
    const HeightGuard::Heights heights = QueryVehicleGround({0.0f, 10.0f, 0.0f, 1.0f});
    EXPECT_EQ(heights.m_ground, -2.0f);
    // The callback gives one height, so the second surface keeps -500, the same value the ground
    // takes once the callback is removed.
    EXPECT_EQ(heights.m_second, -500.0f);
    m_world->SetGroundCallback(nullptr);
    EXPECT_EQ(QueryVehicleGround({0.0f, 10.0f, 0.0f, 1.0f}).m_ground, -500.0f);
}
