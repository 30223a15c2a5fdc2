#pragma once

// The demo motorbike on its two wheels in the game's physics world over flat ground, with the
// tests' hand on the rider's inputs, and a rider who records what the bike tells him.
#include "tests/support/characters/IdleCharacter.h"
#include "core/app/seams/CharacterInterface.h"
#include "tests/vehicles/dynamics/CarDrivingFixture.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/dynamics/MotorbikeDynamics.h"
#include "vehicles/dynamics/MotorbikeSteps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/// Sets what the bike's own controls and steps would set, for tests of single rules.
struct MotorbikeTestAccess
{
    static void SetBalance(MotorbikeDynamics& bike, int32_t state) { bike.m_balance = state; }
    static void SetForwardSpeed(MotorbikeDynamics& bike, float forward, float speed)
    {
        bike.m_forwardSpeed = forward;
        bike.m_speed = speed;
    }
    static void SetThrottle(MotorbikeDynamics& bike, float throttle)
    {
        bike.m_throttleAxis = throttle;
        bike.m_smoothedThrottle = throttle;
        bike.m_throttleInUse = throttle;
    }
    static void SetBrake(MotorbikeDynamics& bike, uint8_t brake) { bike.m_brake = brake; }
    static void SetCompressions(MotorbikeDynamics& bike, float front, float rear)
    {
        bike.m_wheels[MotorbikeDynamics::kFront].m_compression = front;
        bike.m_wheels[MotorbikeDynamics::kRear].m_compression = rear;
    }
    static void SetLastGroundedHeight(MotorbikeDynamics& bike, float height) { bike.m_lastGroundedHeight = height; }
    static void SetBalanceSide(MotorbikeDynamics& bike, bool side) { bike.m_balanceSide = side; }
};

/// A rider who keeps every ride event he is told.
class RecordingRider : public IdleCharacter
{
public:
    struct Event
    {
        int32_t m_event;
        int32_t m_a;
        int32_t m_b;
    };
    void RequestVehicleAction(int32_t event, int32_t a, int32_t b) override { m_events.push_back(Event{event, a, b}); }
    std::vector<Event> m_events;
};

class MotorbikeFixture : public testing::Test
{
protected:
    static constexpr float kBikeStep = 1.0f / 120.0f;

    MotorbikeFixture()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[3]});
        m_physics.Initialise(kBikeStep);
        m_physics.GetWorld()->SetGroundCallback(&DrivingFlatGround);
    }

    VehicleDefinition& BikeDefinition()
    {
        if (m_definition == nullptr)
            m_definition = &m_data.Initialise(DemoVehicleData::BikeModel(DemoVehicleData::kDemoBike));
        return *m_definition;
    }
    HandlingBlock& BikeHandling() { return BikeDefinition().GetHandlingForInitialisation(); }

    /// The bike standing at the origin facing +z (turned by `heading`), with the given velocity, bound
    /// to the fixture's body at a physics level.
    MotorbikeDynamics& MakeBike(const Vector4& velocity = {0.0f, 0.0f, 0.0f, 0.0f}, int32_t level = 2,
                                float height = -1.0f, const Quaternion& orientation = Quaternion::Identity())
    {
        VehicleDefinition& definition = BikeDefinition();
        m_bike = std::make_unique<MotorbikeDynamics>();
        DynamicsCreation creation;
        creation.m_position = Vector4{0.0f, height < 0.0f ? definition.GetRestHeight(true) : height, 0.0f, 1.0f};
        creation.m_orientation = orientation;
        creation.m_hasMotion = velocity.Dot3(velocity) > 0.0f;
        creation.m_linearVelocity = velocity;
        DynamicsCreationRecord record;
        WriteCreationRecord(creation, MotorbikeDynamics::kCreationWheelSlots, record);
        EXPECT_TRUE(m_bike->Initialise(record.GetBytes(), &definition));
        m_body.InitialiseBare(m_bike.get(), &definition);
        m_body.m_physicsLevel = level;
        m_body.m_driver = &m_rider;
        m_bike->AttachBody(&m_body);
        return *m_bike;
    }

    /// World steps with the same controls, as the vehicle system runs them.
    void Ride(const VehicleControlRecord& controls, int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            m_bike->ApplyControls(controls);
            m_bike->Step();
            m_physics.Step(0.0f);
        }
    }

    /// The bike's own steps, without the physics world, until one more sub-step has run.
    void RunOneSubStep()
    {
        const int32_t before = m_bike->GetSubStepCount();
        for (int32_t i = 0; i < 10 && m_bike->GetSubStepCount() == before; ++i)
            m_bike->Step();
    }

    static VehicleControlRecord BikeControls(float drive, float steer = 0.0f)
    {
        VehicleControlRecord record;
        record.m_drive = drive;
        record.m_steer = steer;
        return record;
    }

    PhysicsBody& BikeBody() const { return *m_bike->GetPhysicsBody(); }

    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definition = nullptr;
    DrivingTestBody m_body;
    RecordingRider m_rider;
    std::unique_ptr<MotorbikeDynamics> m_bike;
};
