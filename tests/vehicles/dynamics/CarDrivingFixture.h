#pragma once

// The demo car on its own wheels in the game's physics world over flat ground: a body the test
// steers (physics level, lost wheels, damage, occupants), the world step as the vehicle system runs
// it (controls, the car's step, the physics step).
#include "core/app/seams/CharacterInterface.h"
#include "tests/support/characters/IdleCharacter.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/dynamics/CarDynamicsFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/CarDynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

/// A vehicle body whose lost wheels, damage and occupants the test sets; its wheels touch where the
/// definition puts them.
class DrivingTestBody : public LeastVehicleBody
{
public:
    bool m_lost[8] = {};
    float m_damage = 0.0f;
    CharacterInterface* m_driver = nullptr;
    std::vector<CharacterInterface*> m_passengers;

    void GetMatrix(Matrix44& out) const override
    {
        out = Matrix44::Identity();
        if (m_dynamics != nullptr)
            m_dynamics->GetMatrix(out);
    }
    bool IsWheelLost(int32_t wheel) const override { return wheel >= 0 && wheel < 8 && m_lost[wheel]; }
    float GetDamage() override { return m_damage; }
    float GetDamageLevel(bool) override { return m_damage; }
    CharacterInterface* GetOccupantAtWheel() const override { return m_driver; }
    int32_t GetPassengers(std::span<CharacterInterface*> out, int32_t max) const override
    {
        int32_t count = 0;
        for (CharacterInterface* passenger : m_passengers)
        {
            if (count >= max || count >= int32_t(out.size()))
                break;
            out[size_t(count++)] = passenger;
        }
        return count;
    }
    Vector4 GetWheelContactPoint(int32_t wheel) const override
    {
        return m_definition->GetWheelContactPoint(wheel, m_handling);
    }
    float GetDefinitionHeight() const override { return m_definition->GetDefinitionHeight(); }
};

inline void DrivingFlatGround(const Vector4& /*point*/, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = 0;
}

class CarDrivingFixture : public testing::Test
{
protected:
    static constexpr float kDrivingStep = 1.0f / 120.0f;

    CarDrivingFixture()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_physics.Initialise(kDrivingStep);
        m_physics.GetWorld()->SetGroundCallback(&DrivingFlatGround);
    }

    VehicleDefinition& Definition()
    {
        if (m_definition == nullptr)
            m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        return *m_definition;
    }
    HandlingBlock& Handling() { return Definition().GetHandlingForInitialisation(); }

    /// The car at rest on its wheels at the origin, facing +z, engine running, at a physics level.
    CarDynamics& MakeCar(int32_t level = 1, float heading = 0.0f)
    {
        VehicleDefinition& definition = Definition();
        m_car = std::make_unique<CarDynamics>(&m_blocks);
        const Vector4 place{0.0f, definition.GetRestHeight(true), 0.0f, 1.0f};
        EXPECT_TRUE(m_car->InitialiseAt(place, Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), heading),
                                        &definition));
        m_body.InitialiseBare(m_car.get(), &definition);
        m_body.m_physicsLevel = level;
        m_car->AttachBody(&m_body);
        m_car->SetEngineRunning(true);
        return *m_car;
    }

    /// World steps with the same controls.
    void Drive(const VehicleControlRecord& controls, int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            m_car->ApplyControls(controls);
            m_car->Step();
            m_physics.Step(0.0f);
        }
    }

    static VehicleControlRecord Controls(float drive, float steer = 0.0f)
    {
        VehicleControlRecord record;
        record.m_drive = drive;
        record.m_steer = steer;
        return record;
    }

    float Speed() const
    {
        Vector4 velocity;
        m_car->GetVelocity(velocity);
        return std::sqrt(velocity.Dot3(velocity));
    }

    PhysicsBody& Body() const { return *m_car->GetPhysicsBody(); }

    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definition = nullptr;
    CountedWheelBlocks m_blocks{8};
    DrivingTestBody m_body;
    std::unique_ptr<CarDynamics> m_car;
};
