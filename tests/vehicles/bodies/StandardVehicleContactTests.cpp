// The standard vehicle's impact measure and its body matrices.
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/StandardVehicle.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// These tests feed one made-up contact and impulse at a time to the vehicle's impact measure and
// compare the verdict, speed, direction, point and own-body flag it hands back. The fixture puts
// two bodies of the same collision shape in a world and builds the vehicle over the first, so a
// test chooses who was hit by the body pointer it passes. Two masses matter: the reported speed
// divides the impulse by the vehicle's own mass, while the verdict divides it by the mass of the
// body hit. The last test leaves contacts aside and checks the matrix pair against the pose the
// fixture gave the first body.
constexpr float kImpactOwnMass = 1000.0f;

struct ImpactCase
{
    const char* m_name;
    float m_impulseX;
    // Read only when the other body is hit; own-body rows leave it at 0 and the test uses
    // kImpactOwnMass.
    float m_hitMass;
    bool m_hitOwnBody;
    bool m_force;
    bool m_impact;
};

/// The demo car's vehicle in a small world, with a second body to hit.
class StandardVehicleImpactTest : public testing::TestWithParam<ImpactCase>
{
protected:
    StandardVehicleImpactTest()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        VehicleDefinition& definition = m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        // This offset and turn are what the matrix test later has to find and undo, so changing
        // them changes its expected numbers.
        EXPECT_EQ(m_world->AddBody(definition.GetCollisionShape(), Vector4(1.0f, 2.0f, 3.0f, 1.0f),
                                   Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.7f), m_own),
                  2);
        EXPECT_EQ(m_world->AddBody(definition.GetCollisionShape(), Vector4(10.0f, 2.0f, 3.0f, 1.0f),
                                   Quaternion::Identity(), m_other),
                  2);
        m_own->SetMass(kImpactOwnMass);
        // The dynamics holds its body before the vehicle is initialised over it, which makes m_own
        // the vehicle's own body.
        m_dynamics.m_body = m_own;
        EXPECT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, &definition));
    }

    // Members are destroyed in reverse order, so the vehicle goes first and the data behind its
    // definition last.
    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    PhysicsBody* m_own = nullptr;
    PhysicsBody* m_other = nullptr;
    StandardVehicleTestDynamics m_dynamics;
    StandardVehicle m_vehicle;
};
} // namespace

TEST_P(StandardVehicleImpactTest, AnImpactIsAVelocityChangeOfTheBodyHitFromFiveAndThreeQuarterMetresPerSecond)
{
    const ImpactCase& c = GetParam();
    PhysicsBody* const hit = c.m_hitOwnBody ? m_own : m_other;
    hit->SetMass(c.m_hitOwnBody ? kImpactOwnMass : c.m_hitMass);
    ContactReport contact{};
    // A negative start value shows that the speed was written even when the verdict is no impact.
    float speed = -1.0f;
    Vector4 direction;
    Vector4 point{};
    bool own = true;
    const bool impact =
        m_vehicle.MeasureImpact(hit, contact, Vector4(c.m_impulseX, 0.0f, 0.0f, 0.0f), c.m_force, speed, direction, point, own);
    EXPECT_EQ(impact, c.m_impact);
    EXPECT_EQ(own, c.m_hitOwnBody) << "the own-body flag clears for another body";
    EXPECT_FLOAT_EQ(speed, c.m_impulseX / kImpactOwnMass) << "the impulse over the vehicle's own mass";
    EXPECT_FLOAT_EQ(direction.x, 1.0f);
}

// The limit itself counts: 5750 / 1000 = 5.75 is an impact, 5.74 is not. For the other body, 2900
// / 500 = 5.8 passes although the reported speed is 2.9, and 5750 / 2000 = 2.875 fails although
// the reported speed is 5.75.
INSTANTIATE_TEST_SUITE_P(
    Measures, StandardVehicleImpactTest,
    testing::Values(ImpactCase{"OwnBodyJustBelow", 5740.0f, 0.0f, true, false, false},
                    ImpactCase{"OwnBodyAtTheLimit", 5750.0f, 0.0f, true, false, true},
                    ImpactCase{"ForcedBelow", 1000.0f, 0.0f, true, true, true},
                    ImpactCase{"LighterBodyHitFeelsMore", 2900.0f, 500.0f, false, false, true},
                    ImpactCase{"HeavierBodyHitFeelsLess", 5750.0f, 2000.0f, false, false, false}),
    [](const testing::TestParamInfo<ImpactCase>& entry) { return std::string(entry.param.m_name); });

// Being TEST_F, this test and those below run once each and must not call GetParam().
TEST_F(StandardVehicleImpactTest, NoBodyOrAMasslessBodyIsNoImpactEvenWhenForced)
{
    ContactReport contact{};
    float speed = -1.0f;
    Vector4 direction;
    Vector4 point;
    bool own = true;
    EXPECT_FALSE(m_vehicle.MeasureImpact(nullptr, contact, Vector4(9000.0f, 0.0f, 0.0f, 0.0f), true, speed, direction,
                                         point, own));
    m_other->SetMass(0.0f);
    EXPECT_FALSE(m_vehicle.MeasureImpact(m_other, contact, Vector4(9000.0f, 0.0f, 0.0f, 0.0f), true, speed, direction,
                                         point, own));
    EXPECT_FALSE(own);
    // The flag was cleared before the mass stopped the measure, but the speed keeps its start
    // value through both calls.
    EXPECT_FLOAT_EQ(speed, -1.0f) << "nothing is measured for a massless body";
}

TEST_F(StandardVehicleImpactTest, ATinyImpulseHasNoSpeedAndNoDirection)
{
    ContactReport contact{};
    float speed = -1.0f;
    // Starts non-zero so that the zero direction below can only come from the call; 1e-3 / 1000 is
    // a speed of 1e-6, which is reported as exactly 0.
    Vector4 direction{1.0f, 1.0f, 1.0f, 0.0f};
    Vector4 point;
    bool own = true;
    EXPECT_FALSE(m_vehicle.MeasureImpact(m_own, contact, Vector4(1e-3f, 0.0f, 0.0f, 0.0f), false, speed, direction,
                                         point, own));
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(direction.Dot3(direction), 0.0f);
}

TEST_F(StandardVehicleImpactTest, TheImpactPointIsTheWorldPointOrTheOffsetTurnedFromTheBodyHit)
{
    ContactReport contact{};
    // A frame that swaps x and z: the offset (1, 2, 3) lies along (3, 2, 1) in the world.
    contact.m_toWorld[0] = {0.0f, 0.0f, 1.0f, 0.0f};
    contact.m_toWorld[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    contact.m_toWorld[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    contact.m_a.m_lever = {1.0f, 2.0f, 3.0f, 0.0f};
    float speed = 0.0f;
    Vector4 direction;
    Vector4 point;
    bool own = false;
    ASSERT_TRUE(m_vehicle.MeasureImpact(m_other, contact, Vector4(0.0f, 0.0f, 9000.0f, 0.0f), false, speed, direction,
                                        point, own));
    // The turned offset (3, 2, 1) is added to the position of the body hit, (10, 2, 3), giving
    // (13, 4, 4).
    EXPECT_FLOAT_EQ(point.x, 13.0f);
    EXPECT_FLOAT_EQ(point.y, 4.0f);
    EXPECT_FLOAT_EQ(point.z, 4.0f);

    // The swapped frame stays in place, so getting (1, 2, 3) back unchanged shows that neither the
    // frame nor the body's position is applied.
    contact.m_flags = EContactReportFlag_LeverAIsWorldPoint;
    ASSERT_TRUE(m_vehicle.MeasureImpact(m_other, contact, Vector4(0.0f, 0.0f, 9000.0f, 0.0f), false, speed, direction,
                                        point, own));
    EXPECT_FLOAT_EQ(point.x, 1.0f);
    EXPECT_FLOAT_EQ(point.y, 2.0f);
    EXPECT_FLOAT_EQ(point.z, 3.0f);
}

TEST_F(StandardVehicleImpactTest, TheBodyMatricesAreTheVehicleMatrixAndItsRigidInverse)
{
    Matrix44 toWorld;
    Matrix44 toBody;
    m_vehicle.GetBodyMatrices(toWorld, toBody);
    EXPECT_FLOAT_EQ(toWorld.m_rows[3].x, 1.0f);
    EXPECT_FLOAT_EQ(toWorld.m_rows[3].z, 3.0f);
    const Matrix44 product = Matrix44::Multiply(toWorld, toBody);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(product.m_rows[row][column], row == column ? 1.0f : 0.0f, 1e-5f) << row << "," << column;
    // The w column is compared exactly, since a rigid inverse has 0, 0, 0, 1 there without
    // rounding.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(toBody.m_rows[row].w, 0.0f);
    EXPECT_EQ(toBody.m_rows[3].w, 1.0f);
    const Vector4 local = toBody.TransformPoint(Vector4(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_NEAR(local.Dot3(local), 0.0f, 1e-10f) << "the vehicle's position is its own origin";
}
