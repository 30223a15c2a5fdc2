/*
 * Place builds a vehicle in steps that depend on each other: the definition from the spec, a body
 * from the definition's collision shape, test dynamics holding that body, and a bare vehicle over
 * both. The fixture owns the results until the test ends, so returned references stay valid as
 * more are placed. The last entries of the two vectors belong to the newest vehicle, which tests
 * use to reach its dynamics.
 */
#pragma once

// Demo vehicles standing in an empty physics world, for the seat, door and entry queries.
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/StandardVehicle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class SeatVehicleFixture : public testing::Test
{
protected:
    SeatVehicleFixture()
    {
        using namespace DemoVehicleData;
        m_data.SetRows({kVehicles[0], kVehicles[1], kVehicles[2], kVehicles[3], kVehicles[4], kVehicles[5], kVehicles[6],
                        kVehicles[7], kVehicles[8]});
    }

    /// A standing vehicle of the model spec at the position, facing +z.
    StandardVehicle& Place(const VehicleModelSpec& spec, const Vector4& position)
    {
        VehicleDefinition& definition = m_data.Initialise(spec);
        PhysicsBody* body = nullptr;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_EQ(m_world->AddBody(definition.GetCollisionShape(), position, Quaternion::Identity(), body), 2);
        m_dynamics.push_back(std::make_unique<StandardVehicleTestDynamics>());
        m_dynamics.back()->m_body = body;
        m_vehicles.push_back(std::make_unique<StandardVehicle>());
        EXPECT_TRUE(m_vehicles.back()->InitialiseBare(m_dynamics.back().get(), &definition));
        return *m_vehicles.back();
    }
    StandardVehicle& PlaceCar(const Vector4& position)
    {
        return Place(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow), position);
    }

    // Members are destroyed in reverse order: the vehicles go before the dynamics and definitions
    // they were initialised with, and the world outlives both vectors. Keep this order.
    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    std::vector<std::unique_ptr<StandardVehicleTestDynamics>> m_dynamics;
    std::vector<std::unique_ptr<StandardVehicle>> m_vehicles;
};
