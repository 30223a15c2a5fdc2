/*
 * Steps a motorbike's wheel effects against recording effect pools and checks the smoke, skid
 * strip and exhaust they borrow. The first fixture feeds hand-made inputs straight to the effects
 * object, so squeal, speed and burst can be varied alone; the second rides a whole bike. Both
 * borrow from the manager installed in the service table, whose count of lent effects must return
 * to zero once they are given back.
 */
#include "tests/vehicles/dynamics/CarDrivingFixture.h"
#include "tests/vehicles/dynamics/MotorbikeFixture.h"
#include "tests/vehicles/dynamics/WheelEffectsTestManager.h"
#include "vehicles/dynamics/MotorbikeWheelEffects.h"

#include <gtest/gtest.h>

namespace
{
/// The rear tyre squealing on tarmac at the given speed.
MotorbikeEffectInput BikeFxSqueal(float squeal, float speed)
{
    MotorbikeEffectInput input;
    input.m_squeal = squeal;
    input.m_rearSurface = 0;
    input.m_rearCompression = 0.05f;
    input.m_bodySpeed = speed;
    input.m_rearPoint = Vector4{0.0f, 0.0f, -0.7f, 1.0f};
    return input;
}

// The manager is declared before the effects, so it is in the service table before they are built
// and outlives them.
class BikeFxTest : public CarDrivingFixture
{
protected:
    void StepBike(const MotorbikeEffectInput& input, int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
            m_effects.Step(input, Definition(), m_body);
    }

    WheelFxManager m_manager;
    MotorbikeWheelEffects m_effects;
};
} // namespace

TEST_F(BikeFxTest, TheSmokeCounterClimbsOnlyWhileTheTyreBurnsOutNearlyOnTheSpot)
{
    EXPECT_FLOAT_EQ(m_effects.GetSmokeCounter(), 12.0f);
    StepBike(BikeFxSqueal(0.85f, 1.0f));
    // The rise is 115 / 720: the span from 12 to 127 spread over 720 steps.
    EXPECT_NEAR(m_effects.GetSmokeCounter(), 12.0f + 0.15972222f, 1e-5f);
    ASSERT_NE(m_effects.GetRear().m_smoke, nullptr);
    EXPECT_TRUE(m_effects.GetRear().m_smoke->m_visible);
    EXPECT_NEAR(m_effects.GetRear().m_smoke->m_alpha, 12.0f * 0.015625f * 255.0f, 1e-3f) << "the alpha before the rise";

    StepBike(BikeFxSqueal(0.85f, 1.0f), 2000);
    EXPECT_FLOAT_EQ(m_effects.GetSmokeCounter(), 127.0f) << "held at the top";

    // The squeal is unchanged, so the speed alone turns the counter round. It falls by 115 / 120 a
    // step, six times as fast as it rises.
    StepBike(BikeFxSqueal(0.85f, 2.0f));
    EXPECT_NEAR(m_effects.GetSmokeCounter(), 127.0f - 0.9583333f, 1e-4f) << "falls when the bike moves off";
    StepBike(BikeFxSqueal(0.5f, 0.0f), 500);
    EXPECT_FLOAT_EQ(m_effects.GetSmokeCounter(), 12.0f) << "falls to no less than 12 when it stops smoking";
    // The smoke is hidden but still held, so its slot can be read here.
    EXPECT_FALSE(m_effects.GetRear().m_smoke->m_visible);
}

TEST_F(BikeFxTest, TheSmokeAlphaIsHeldToAByteAtTheCountersTop)
{
    // 127 / 64 x 255 would be 506.
    EXPECT_FLOAT_EQ(MotorbikeWheelEffects::SmokeAlpha(127.0f), 255.0f);
    EXPECT_NEAR(MotorbikeWheelEffects::SmokeAlpha(32.0f), 127.5f, 1e-4f);
    StepBike(BikeFxSqueal(0.85f, 0.5f), 2000);
    ASSERT_NE(m_effects.GetRear().m_smoke, nullptr);
    EXPECT_LE(m_effects.GetRear().m_smoke->m_alpha, 255.0f);
}

TEST_F(BikeFxTest, ANarrowStripMarksAboveSquealThreeTenthsWithAlphaFromTheSqueal)
{
    StepBike(BikeFxSqueal(0.3f, 5.0f));
    EXPECT_EQ(m_effects.GetRear().m_strip, nullptr) << "not at 0.3";
    StepBike(BikeFxSqueal(0.4f, 5.0f));
    ASSERT_NE(m_effects.GetRear().m_strip, nullptr);
    const WheelFxStrip* strip = &AsWheelFxStrip(m_effects.GetRear().m_strip);
    EXPECT_FLOAT_EQ(strip->m_halfWidth, 0.035f) << "half the 0.07 m strip";
    EXPECT_TRUE(strip->m_marking);
    EXPECT_FLOAT_EQ(strip->m_lastFadeStep, 1.0f / 60.0f);
    EXPECT_NEAR(strip->m_intensity, 0.64f, 1e-5f) << "1 - 0.6^2";
    StepBike(BikeFxSqueal(0.9f, 5.0f));
    EXPECT_NEAR(strip->m_intensity, 0.99f, 1e-5f);
    // 1 - 0.9^2 is 0.19, which the floor lifts to 0.5.
    EXPECT_FLOAT_EQ(MotorbikeWheelEffects::MarkAlpha(0.1f), 0.5f) << "never below a half";
    StepBike(BikeFxSqueal(0.2f, 5.0f));
    EXPECT_FALSE(strip->m_marking);
    EXPECT_TRUE(strip->m_fading);
    // The strip has already stopped, so with a squeal that would otherwise mark, the burst alone
    // must keep it from starting again.
    MotorbikeEffectInput burst = BikeFxSqueal(0.9f, 5.0f);
    burst.m_rearBurst = true;
    StepBike(burst);
    EXPECT_FALSE(strip->m_marking) << "a burst tyre leaves no mark";
}

TEST_F(BikeFxTest, ReleaseGivesEverythingBackAndResetStartsTheCounterAgain)
{
    // Ten steps lift the counter to about 13.6, so the 12 expected below can only come from the
    // reset.
    StepBike(BikeFxSqueal(0.85f, 0.5f), 10);
    ASSERT_TRUE(m_effects.HoldsAny());
    m_effects.Reset();
    EXPECT_FALSE(m_effects.HoldsAny());
    EXPECT_EQ(m_manager.Lent(), 0);
    EXPECT_FLOAT_EQ(m_effects.GetSmokeCounter(), 12.0f);
}

// --- The motorbike itself -------------------------------------------------------------------

namespace
{
class BikeFxRideTest : public MotorbikeFixture
{
protected:
    WheelFxManager m_manager;
};
} // namespace

TEST_F(BikeFxRideTest, ARunningBikePuffsFromItsExhaustAndGivesItBackOnDetachAndDestruction)
{
    ASSERT_EQ(BikeDefinition().GetExhaust(0).m_present, 1) << "the demo bike has an exhaust";
    MotorbikeDynamics& bike = MakeBike();
    bike.SetEngineRunning(true);
    VehicleControlRecord idle;
    Ride(idle, 12);
    const ExhaustEffect* exhaust = bike.GetWheelEffects().GetExhausts().m_effects[0];
    ASSERT_NE(exhaust, nullptr);
    EXPECT_TRUE(exhaust->m_visible);
    Vector4 velocity;
    bike.GetVelocity(velocity);
    // At 3 m/s, for example, this is 6.71 mph and an intensity of about 0.55.
    EXPECT_NEAR(exhaust->m_intensity, 1.0f - velocity.Length3() * 2.23704f * 0.06666667f, 0.01f)
        << "1 - mph / 15 at the speed it settles with";
    bike.OnEvent(4);
    EXPECT_FALSE(exhaust->m_visible);
    bike.DetachBody();
    EXPECT_EQ(m_manager.Lent(), 0);

    // Effects are borrowed again so that the destructor, with no detach before it, is what empties
    // the pools.
    bike.AttachBody(&m_body);
    Ride(idle, 4);
    ASSERT_GT(m_manager.Lent(), 0);
    m_bike.reset();
    EXPECT_EQ(m_manager.Lent(), 0) << "destroyed";
}
