#pragma once

#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"

#include <gtest/gtest.h>

/// The demo car's definition, a physics world holding its body at (0, 1, 0), and a dynamics object
/// that moves nothing: what a vehicle test initialises its vehicle on.
struct DemoCarStanding
{
    DemoCarStanding()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                   Quaternion::Identity(), body),
                  2);
        m_dynamics.m_body = body;
    }

    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    StandardVehicleTestDynamics m_dynamics;
    VehicleDefinition* m_definition = nullptr;
};
