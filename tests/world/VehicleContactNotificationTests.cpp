// The level's contact notification reaches a standard vehicle's impact response through the owner
// of the vehicle's body.
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/vehicles/VehicleContactReports.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "world/LevelContactNotification.h"

#include <gtest/gtest.h>

namespace
{
class VehicleNotificationFixture : public PartsTest::VehicleFixture
{
protected:
    VehicleNotificationFixture() { Initialise(); }

    /// A contact at the front of the car with a wall of surface 9 (the car is side A).
    static ContactReport FrontWallContact() { return MakeWorldAxesContact(Vector4{0.0f, 0.0f, 2.2f, 0.0f}, 1, 9); }
};

TEST_F(VehicleNotificationFixture, AHeadOnWallContactStunsTheCar)
{
    PhysicsBody* const body = m_dynamics.m_body;
    ContactReport report = FrontWallContact();
    LevelContactNotification(body, nullptr, report, Vector4{0.0f, 0.0f, -6.0f * body->GetMass(), 0.0f});
    EXPECT_NEAR(m_vehicle.GetStunTotal(), 0.45f, 1e-5f);
}

TEST_F(VehicleNotificationFixture, AnUnderbodyContactLeavesTheCarAlone)
{
    PhysicsBody* const body = m_dynamics.m_body;
    ContactReport report = FrontWallContact();
    report.m_a.m_surface = 26;
    LevelContactNotification(body, nullptr, report, Vector4{0.0f, 0.0f, -6.0f * body->GetMass(), 0.0f});
    EXPECT_EQ(m_vehicle.GetStunTotal(), 0.0f);
}
} // namespace
