/*
 * Checks which effects a car's wheels and exhausts show. The table tests fill an input by hand,
 * pass it to Tick and read what each wheel holds; the car tests at the end let a driven car
 * produce the input itself. A test manager lends the effects from pools, and its lent counts tell
 * whether they were taken or given back. Smoke and strips that a wheel has taken stay with it when
 * they are hidden or fading, so one test can tick several times and follow the same object.
 */
#include "core/registry/ServiceTable.h"
#include "tests/vehicles/dynamics/CarDrivingFixture.h"
#include "tests/vehicles/dynamics/WheelEffectsTestManager.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/dynamics/CarWheelEffects.h"
#include "vehicles/dynamics/WheelState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// A body whose wreck, AI mode, condition and parts the test sets.
class WheelFxBody : public DrivingTestBody
{
public:
    bool IsWrecked() override { return m_wrecked; }
    int32_t GetAiMode() const override { return m_aiMode; }
    int32_t GetCondition() override { return m_condition; }
    // Part 0 is the only part there is, and the demo car's exhausts hang on it, so changing m_part
    // reaches them.
    void* GetPart(int32_t index) override { return index == 0 ? &m_part : nullptr; }

    bool m_wrecked = false;
    int32_t m_aiMode = 0;
    int32_t m_condition = 0;
    VehiclePartRecord m_part;
};

/// Rear wheels sliding sideways on tarmac at 10 m/s, car level and facing +z.
CarEffectInput WheelFxSlide()
{
    CarEffectInput input;
    // Even slots are front wheels and odd slots rear wheels: 0 and 1 on one side, 2 and 3 on the
    // other. Slots from 4 on are not filled in.
    const float x[] = {-0.8f, -0.8f, 0.8f, 0.8f};
    const float z[] = {1.3f, -1.3f, 1.3f, -1.3f};
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        CarWheelEffectInput& wheel = input.m_wheels[slot];
        wheel.m_present = true;
        wheel.m_compression = 0.05f;
        wheel.m_surface = 0;
        wheel.m_point = Vector4{x[slot], 0.0f, z[slot], 1.0f};
        // The contact point moves across the wheel, as the car faces +z. This is what makes the
        // slide; tests that want none overwrite it.
        wheel.m_contactVelocity = Vector4{10.0f, 0.0f, 0.0f, 0.0f};
    }
    input.m_velocity = Vector4{10.0f, 0.0f, 0.0f, 0.0f};
    input.m_bodySpeed = 10.0f;
    input.m_engineEverStarted = true;
    input.m_engineRunning = true;
    return input;
}

class WheelFxTableTest : public CarDrivingFixture
{
protected:
    void Tick(const CarEffectInput& input) { m_effects.Tick(input, Definition(), m_fxBody); }

    WheelFxManager m_manager;
    WheelFxBody m_fxBody;
    // Declared after the manager and so destroyed before it, which lets the effects be given back
    // while their pools still exist.
    CarWheelEffects m_effects;
};
} // namespace

TEST_F(WheelFxTableTest, SlidingSidewaysOnTarmacBothRearWheelsSmokeAndMark)
{
    Tick(WheelFxSlide());
    // V = (10 x 2 - 5) x 0.04 = 0.6; H = 1 - 0.4^3; smoke alpha 0.1875 H x 255.
    EXPECT_NEAR(m_effects.GetLastIntensity(), 0.6f, 1e-5f);
    for (const int32_t slot : {1, 3})
    {
        const WheelEffectSet& set = m_effects.GetWheel(slot);
        ASSERT_NE(set.m_smoke, nullptr) << slot;
        EXPECT_TRUE(set.m_smoke->m_visible);
        // With V = 0.6, H is 1 - 0.064 = 0.936, and the alpha comes to 0.1875 x 0.936 x 255, about
        // 44.75.
        EXPECT_NEAR(set.m_smoke->m_alpha, 0.1875f * (1.0f - 0.064f) * 255.0f, 1e-3f);
        ASSERT_NE(set.m_strip, nullptr) << slot;
        EXPECT_TRUE(AsWheelFxStrip(set.m_strip).m_marking);
        EXPECT_NEAR(set.m_strip->m_intensity, 0.75f * 0.6f, 1e-5f);
        EXPECT_FLOAT_EQ(set.m_strip->m_halfWidth, 0.5f * Definition().GetWheel(slot).m_width);
        // One tick stands for a sixtieth of a second, and the strip's fade advances by that much.
        EXPECT_FLOAT_EQ(AsWheelFxStrip(set.m_strip).m_lastFadeStep, 1.0f / 60.0f);
    }
    for (const int32_t slot : {0, 2})
    {
        EXPECT_EQ(m_effects.GetWheel(slot).m_smoke, nullptr) << "front wheels smoke only in the brake slide";
        EXPECT_EQ(m_effects.GetWheel(slot).m_strip, nullptr);
    }
    // Two of each, so nothing was borrowed for the front wheels and left unused.
    EXPECT_EQ(m_manager.m_strips.GetLentCount(), 2);
    EXPECT_EQ(m_manager.m_smoke.GetLentCount(), 2);
}

TEST_F(WheelFxTableTest, RollingStraightMakesNoSlideAndABurnoutOnTheSpotDoes)
{
    CarEffectInput input = WheelFxSlide();
    for (CarWheelEffectInput& wheel : input.m_wheels)
        wheel.m_contactVelocity = Vector4{0.0f, 0.0f, 20.0f, 0.0f};
    input.m_velocity = Vector4{0.0f, 0.0f, 20.0f, 0.0f};
    // The rear wheels turn exactly as fast as the car moves, so there is neither sideways slide
    // nor wheel spin.
    input.m_forwardSpeed = input.m_bodySpeed = input.m_rearWheelSpeed = 20.0f;
    Tick(input);
    EXPECT_FLOAT_EQ(m_effects.GetLastIntensity(), 0.0f);
    EXPECT_EQ(m_effects.GetWheel(1).m_smoke, nullptr);
    EXPECT_EQ(m_effects.GetWheel(1).m_strip, nullptr);

    // Nothing else changes from the tick before, so the skid comes from the locked wheels alone.
    input.m_rearWheelLocked = true;
    Tick(input);
    EXPECT_FLOAT_EQ(m_effects.GetLastIntensity(), 0.6f) << "locked rear wheels skid: (20 - 5) x 0.04";

    input = WheelFxSlide();
    for (CarWheelEffectInput& wheel : input.m_wheels)
        wheel.m_contactVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    input.m_velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    input.m_forwardSpeed = input.m_bodySpeed = 0.0f;
    // The car stands still and the wheel speed alone gives the slide: (25 - 5) x 0.04 = 0.8.
    input.m_rearWheelSpeed = 25.0f;
    input.m_rearWheelLocked = false;
    Tick(input);
    EXPECT_FLOAT_EQ(m_effects.GetLastIntensity(), 0.8f) << "wheels spinning at 25 m/s on the spot";
    EXPECT_NE(m_effects.GetWheel(1).m_smoke, nullptr);
}

TEST_F(WheelFxTableTest, AWheelInWaterDeeperThanTwoTenthsNeitherSmokesNorMarks)
{
    CarEffectInput input = WheelFxSlide();
    // The two rear wheels lie on either side of the limit of 0.2. Both slide alike, so only the
    // depth can tell them apart.
    input.m_wheels[1].m_depth = 0.25f;
    input.m_wheels[3].m_depth = 0.15f;
    Tick(input);
    EXPECT_EQ(m_effects.GetWheel(1).m_smoke, nullptr);
    EXPECT_EQ(m_effects.GetWheel(1).m_strip, nullptr);
    EXPECT_NE(m_effects.GetWheel(3).m_smoke, nullptr) << "0.15 deep is still dry enough";
    EXPECT_NE(m_effects.GetWheel(3).m_strip, nullptr);
}

TEST_F(WheelFxTableTest, SkidAlphaIsNineTenthsOfTheSlideInABurnoutAndThreeQuartersOtherwise)
{
    CarEffectInput input = WheelFxSlide();
    input.m_burnout = true;
    Tick(input);
    ASSERT_NE(m_effects.GetWheel(1).m_strip, nullptr);
    EXPECT_NEAR(m_effects.GetWheel(1).m_strip->m_intensity, 0.9f * 0.6f, 1e-5f);
    // The slide stays at 0.6 and only the flag changes: the strip goes from 0.54 to 0.45.
    input.m_burnout = false;
    Tick(input);
    EXPECT_NEAR(m_effects.GetWheel(1).m_strip->m_intensity, 0.75f * 0.6f, 1e-5f);
}

TEST_F(WheelFxTableTest, ADisabledCarNeitherSmokesNorMarksAndAStrippedWheelStopsItsStrip)
{
    CarEffectInput input = WheelFxSlide();
    Tick(input);
    ASSERT_NE(m_effects.GetWheel(1).m_strip, nullptr);
    // The first tick was needed to give the wheel smoke and a strip. Disabling the car hides the
    // smoke but leaves it with the wheel, so the pointer can still be read.
    input.m_disabled = true;
    Tick(input);
    EXPECT_FALSE(m_effects.GetWheel(1).m_smoke->m_visible);
    EXPECT_FALSE(AsWheelFxStrip(m_effects.GetWheel(1).m_strip).m_marking) << "the strip stops with a fade";
    EXPECT_TRUE(AsWheelFxStrip(m_effects.GetWheel(1).m_strip).m_fading);
    // The run is stopped once: a second stop would cut the fade off at once.
    for (int32_t step = 0; step < 3; ++step)
        Tick(input);
    EXPECT_TRUE(AsWheelFxStrip(m_effects.GetWheel(1).m_strip).m_fading) << "the fade goes on after the skid ends";
}

TEST_F(WheelFxTableTest, TheBrakeSlideSmokesTheFrontWheelsByForwardSpeed)
{
    CarEffectInput input = WheelFxSlide();
    input.m_brakeSlide = true;
    input.m_forwardSpeed = 30.0f;
    input.m_velocity = Vector4{10.0f, 0.0f, 30.0f, 0.0f};
    // About 31.6, from 10 sideways and 30 forward. The alpha below is worked out from 30, so using
    // the body speed by mistake would fail the test.
    input.m_bodySpeed = input.m_velocity.Length3();
    input.m_transform = Matrix44::Identity();
    Tick(input);
    for (const int32_t slot : {0, 1, 2, 3})
    {
        ASSERT_NE(m_effects.GetWheel(slot).m_smoke, nullptr) << slot;
        // 30 x 0.015978858 is about 0.479, which gives an alpha near 122. The factor reaches its
        // limit of 1 at about 62.6 m/s. The rear wheels follow the same rule here instead of their
        // usual slide formula.
        EXPECT_NEAR(m_effects.GetWheel(slot).m_smoke->m_alpha, std::min(30.0f * 0.015978858f, 1.0f) * 255.0f, 1e-3f);
    }
}

struct WheelFxDustCase
{
    std::string m_name;
    int32_t m_surface;
    int32_t m_slot;
    float m_speed;
    float m_slip;
    bool m_burnout;
    bool m_brakeSlide;
    // Which of the three emitters should run. With all three false the wheel is expected to hold
    // no dust effect at all.
    bool m_first, m_second, m_third;
};

class WheelFxDustTest : public WheelFxTableTest, public testing::WithParamInterface<WheelFxDustCase>
{
};

TEST_P(WheelFxDustTest, EmittersFollowSurfaceGroupSpeedAndSlip)
{
    const WheelFxDustCase& c = GetParam();
    CarEffectInput input;
    // All eight wheels touch the ground, but only the one under test gets the case's surface and
    // slip, and only that one is read.
    for (int32_t slot = 0; slot < 8; ++slot)
    {
        input.m_wheels[slot].m_present = true;
        input.m_wheels[slot].m_compression = 0.05f;
    }
    CarWheelEffectInput& wheel = input.m_wheels[c.m_slot];
    wheel.m_surface = c.m_surface;
    wheel.m_lateralSlip = c.m_slip;
    input.m_bodySpeed = c.m_speed;
    input.m_forwardSpeed = c.m_speed;
    // Equal to the body speed, so no case has wheel spin or a locked wheel hidden in it; a burnout
    // comes only from its flag.
    input.m_rearWheelSpeed = c.m_speed;
    input.m_burnout = c.m_burnout;
    input.m_brakeSlide = c.m_brakeSlide;
    Tick(input);
    const LooseSurfaceEffect* dust = m_effects.GetWheel(c.m_slot).m_dust;
    const bool any = c.m_first || c.m_second || c.m_third;
    ASSERT_EQ(dust != nullptr, any);
    // No emitter means that no effect was taken and the pointer is null, so the test has to end
    // before the reads below.
    if (!any)
        return;
    EXPECT_EQ(dust->m_emitters[0], c.m_first);
    EXPECT_EQ(dust->m_emitters[1], c.m_second);
    EXPECT_EQ(dust->m_emitters[2], c.m_third);
    EXPECT_EQ(dust->m_variant, c.m_surface == 2 || c.m_surface == 28 ? 1u : 0u);
    // One thirty-second of the body speed: 11 m/s gives 0.34375.
    EXPECT_NEAR(dust->m_speed, c.m_speed * 0.03125f, 1e-5f);
    EXPECT_FLOAT_EQ(dust->m_direction.z, -1.0f) << "against the forward axis";
}

// The rows pair values around each limit. Rear wheels on surfaces 2 and 28 raise dust by speed
// above 10 or slip above 1, and on surface 7 speed alone is not enough. Middle wheels, slots 4 and
// 5, start above 10 m/s or at a slip above 4, so 3.5 gives none and 4.5 does. In a burnout
// surfaces 3 and 27 run three emitters and surface 4 runs two. A front wheel needs the brake
// slide.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, WheelFxDustTest,
    testing::Values(
        WheelFxDustCase{"HeavyRearAboveTenMetres", 2, 1, 11.0f, 0.0f, false, false, true, false, false},
        WheelFxDustCase{"HeavyRearSlipAboveOne", 28, 3, 3.0f, 1.5f, false, false, true, false, false},
        WheelFxDustCase{"HeavyRearSlowAndGripping", 29, 1, 9.0f, 0.5f, false, false, false, false, false},
        WheelFxDustCase{"DustyRearNeedsSlipNotSpeed", 7, 1, 11.0f, 0.5f, false, false, false, false, false},
        WheelFxDustCase{"DustyRearSlipAboveOne", 7, 1, 3.0f, 1.5f, false, false, true, false, false},
        WheelFxDustCase{"DustyMiddleWheelAboveTenMetres", 27, 4, 11.0f, 0.0f, false, false, true, false, false},
        WheelFxDustCase{"DustyMiddleWheelSlipBelowFour", 3, 5, 3.0f, 3.5f, false, false, false, false, false},
        WheelFxDustCase{"DustyMiddleWheelSlipAboveFour", 3, 5, 3.0f, 4.5f, false, false, true, false, false},
        WheelFxDustCase{"BurnoutOnWetRunsAllThree", 3, 1, 2.0f, 0.0f, true, false, true, true, true},
        WheelFxDustCase{"BurnoutOnMarshRunsAllThree", 27, 3, 2.0f, 0.0f, true, false, true, true, true},
        WheelFxDustCase{"BurnoutOnGravelRunsTwo", 4, 1, 2.0f, 0.0f, true, false, true, true, false},
        WheelFxDustCase{"FrontWheelOutsideTheBrakeSlide", 2, 0, 11.0f, 5.0f, false, false, false, false, false},
        WheelFxDustCase{"FrontWheelInTheBrakeSlide", 2, 2, 11.0f, 0.0f, false, true, true, true, false},
        WheelFxDustCase{"TarmacRaisesNone", 0, 1, 20.0f, 5.0f, true, false, false, false, false}),
    [](const testing::TestParamInfo<WheelFxDustCase>& dustCase) { return dustCase.param.m_name; });

TEST_F(WheelFxTableTest, SprayRunsOnWetSurfacesForWheelsOtherThanTheRearPair)
{
    CarEffectInput input;
    for (int32_t slot = 0; slot < 6; ++slot)
    {
        input.m_wheels[slot].m_present = true;
        input.m_wheels[slot].m_compression = 0.05f;
        // Each wheel without spray fails for one reason. Slots 1 and 3 are on wet surface 3 but
        // are the rear pair, and slot 4 is no rear wheel but is on surface 2. Slot 5, on surface 3
        // as well, shows that odd slots are not shut out as such.
        input.m_wheels[slot].m_surface = slot == 4 ? 2 : (slot % 2 == 0 ? 27 : 3);
    }
    input.m_velocity = Vector4{0.0f, 0.0f, 3.0f, 0.0f};
    Tick(input);
    EXPECT_NE(m_effects.GetWheel(0).m_spray, nullptr);
    EXPECT_NE(m_effects.GetWheel(2).m_spray, nullptr);
    EXPECT_NE(m_effects.GetWheel(5).m_spray, nullptr);
    EXPECT_EQ(m_effects.GetWheel(1).m_spray, nullptr);
    EXPECT_EQ(m_effects.GetWheel(3).m_spray, nullptr);
    EXPECT_EQ(m_effects.GetWheel(4).m_spray, nullptr) << "surface 2 is dusty, not wet";
    EXPECT_FLOAT_EQ(m_effects.GetWheel(0).m_spray->m_velocity.z, 3.0f);
}

TEST_F(WheelFxTableTest, ABurstTyreAboveFiveMetresRequestsDebrisAndSparksBurstAboveTheWheel)
{
    CarEffectInput input = WheelFxSlide();
    input.m_wheels[1].m_flags = EWheelFlag_Burst;
    input.m_wheels[3].m_flags = EWheelFlag_Burst;
    input.m_wheels[3].m_surface = 2;   // no impact effect on gravel
    // With no contact velocity to follow, the sparks have to take their fallback direction,
    // straight up.
    input.m_wheels[1].m_contactVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    Tick(input);
    EXPECT_TRUE(m_effects.HasDebrisRequest(1));
    EXPECT_FALSE(m_effects.HasDebrisRequest(3));
    EXPECT_EQ(m_effects.GetWheel(1).m_smoke, nullptr) << "a burst tyre does not smoke";
    float drops[CarWheelEffects::kWheels] = {};
    // Tick only records the request for debris; laying the strips carries it out and clears it.
    // The request therefore has to be checked before this call and the sparks after it.
    m_effects.LayStrips(input, Definition(), Matrix44::Identity(), drops, true);
    EXPECT_FALSE(m_effects.HasDebrisRequest(1));
    ASSERT_EQ(m_manager.m_sparks.m_bursts, 1);
    EXPECT_FLOAT_EQ(m_manager.m_sparks.m_scale, 1.0f) << "the burst tyre's sparks at their own scale";
    EXPECT_FLOAT_EQ(m_manager.m_sparks.m_point.y, input.m_wheels[1].m_point.y + 0.15f);
    EXPECT_FLOAT_EQ(m_manager.m_sparks.m_direction.y, 1.0f) << "straight up without a contact velocity";

    // The tyre is still burst and on the same surface, so the missing request comes from the speed
    // alone.
    input.m_bodySpeed = 4.0f;
    Tick(input);
    EXPECT_FALSE(m_effects.HasDebrisRequest(1)) << "not at 5 m/s or below";
}

TEST_F(WheelFxTableTest, ExhaustFadesWithSpeedAndStopsAboveFifteenMilesPerHour)
{
    // The exhausts are read through their pointers below, so the definition has to provide them.
    ASSERT_EQ(Definition().GetExhaust(0).m_present, 1);
    ASSERT_EQ(Definition().GetExhaust(1).m_present, 1);
    CarEffectInput input;
    input.m_engineEverStarted = true;
    input.m_engineRunning = true;
    // The car is moved 5 along x, which shows that the exhaust's place is carried from the car
    // into the world: the expected x is 5 plus the definition's own.
    input.m_transform.m_rows[3] = Vector4{5.0f, 0.0f, 0.0f, 1.0f};
    for (const float mph : {0.0f, 6.0f, 14.9f})
    {
        input.m_bodySpeed = mph / 2.23704f;
        Tick(input);
        const ExhaustEffect* exhaust = m_effects.GetExhausts().m_effects[0];
        ASSERT_NE(exhaust, nullptr);
        EXPECT_TRUE(exhaust->m_visible) << mph;
        EXPECT_FLOAT_EQ(exhaust->m_alpha, 1.0f) << "taken with the exhaust value, the puff's own alpha";
        // The intensity falls in a straight line to 0 at 15 mph: 1 at rest, 0.6 at 6 mph and about
        // 0.007 at 14.9 mph, where the puff still counts as visible.
        EXPECT_NEAR(exhaust->m_intensity, 1.0f - mph * 0.06666667f, 1e-4f) << mph;
        EXPECT_NEAR(exhaust->m_position.x, 5.0f + Definition().GetExhaust(0).m_position.x, 1e-5f);
        EXPECT_NEAR(exhaust->m_direction.z, -Definition().GetExhaust(0).m_direction.z, 1e-5f);
    }
    input.m_bodySpeed = 15.5f / 2.23704f;
    Tick(input);
    EXPECT_FALSE(m_effects.GetExhausts().m_effects[0]->m_visible);

    // Back at rest, where the exhaust would show, so that the wreck is the only reason left to
    // hide it. The wreck is cleared again before the engine flag is tried.
    input.m_bodySpeed = 0.0f;
    m_fxBody.m_wrecked = true;
    Tick(input);
    EXPECT_FALSE(m_effects.GetExhausts().m_effects[0]->m_visible) << "none on a wrecked car";
    m_fxBody.m_wrecked = false;
    input.m_engineEverStarted = false;
    Tick(input);
    EXPECT_FALSE(m_effects.GetExhausts().m_effects[0]->m_visible) << "none before the engine ever ran";
}

TEST_F(WheelFxTableTest, AnExhaustOnAPartThatLeftTheCarShowsNothing)
{
    CarEffectInput input;
    input.m_engineEverStarted = true;
    input.m_engineRunning = true;
    Tick(input);
    const int32_t part = Definition().GetExhaust(0).m_part;
    // The body can detach part 0 only; with the exhaust on another part the change below would
    // prove nothing.
    ASSERT_EQ(part, 0) << "the demo car's exhausts hang on the body";
    ASSERT_TRUE(m_effects.GetExhausts().m_effects[0]->m_visible);
    m_fxBody.m_part.m_state = EPartState_Detached;
    Tick(input);
    EXPECT_FALSE(m_effects.GetExhausts().m_effects[0]->m_visible);
}

TEST_F(WheelFxTableTest, EffectsComeBackOnReleaseAndAreNoneWhenThePoolIsEmpty)
{
    // Three holders compete for the pools, each wanting two strips and two smokes. The first two
    // use up the four strips; the third gets smoke but a null strip, and has to cope with that.
    CarWheelEffects others[2];
    Tick(WheelFxSlide());
    others[0].Tick(WheelFxSlide(), Definition(), m_fxBody);
    others[1].Tick(WheelFxSlide(), Definition(), m_fxBody);
    EXPECT_EQ(m_manager.m_strips.GetLentCount(), 4) << "four strips in all";
    EXPECT_EQ(others[1].GetWheel(1).m_strip, nullptr);
    EXPECT_EQ(m_manager.m_smoke.GetLentCount(), 6);
    others[0].ReleaseAll();
    EXPECT_FALSE(others[0].HoldsAny());
    // Only the released holder's two strips return; those of m_effects stay lent.
    EXPECT_EQ(m_manager.m_strips.GetLentCount(), 2);
}

TEST_F(WheelFxTableTest, TheManagerEndingClearsTheHoldersSlots)
{
    // Made while the fixture's own manager still exists. The effects are taken from this later
    // one, as its end is what empties the slots.
    auto manager = std::make_unique<WheelFxManager>();
    Tick(WheelFxSlide());
    ASSERT_TRUE(m_effects.HoldsAny());
    manager.reset();
    // The holder must not keep pointers into pools that are gone, so the ending manager clears
    // them in place of the holder.
    EXPECT_FALSE(m_effects.HoldsAny());
}

// --- The car itself -------------------------------------------------------------------------

class WheelFxCarTest : public CarDrivingFixture
{
protected:
    /// The car settled on its wheels, then thrown sideways at 10 m/s.
    void Slide()
    {
        MakeCar();
        // Half a second to settle first: the slide only counts for wheels that press on the
        // ground.
        Drive(Controls(0.0f), 60);
        Body().SetLinearVelocity(Vector4{10.0f, 0.0f, 0.0f, 0.0f});
        // A few steps let the car tick its effects while it is still sliding.
        Drive(Controls(0.0f), 6);
    }

    WheelFxManager m_manager;
};

TEST_F(WheelFxCarTest, ASlidingCarTakesSmokeAndStripsForItsRearWheelsAndHidesThemOnEventsTwoAndFour)
{
    Slide();
    const CarWheelEffects& effects = m_car->GetWheelEffects();
    for (const int32_t slot : {1, 3})
    {
        ASSERT_NE(effects.GetWheel(slot).m_smoke, nullptr) << slot;
        ASSERT_NE(effects.GetWheel(slot).m_strip, nullptr) << slot;
    }
    EXPECT_TRUE(effects.GetWheel(1).m_smoke->m_visible);
    m_car->OnEvent(3);
    EXPECT_TRUE(effects.GetWheel(1).m_smoke->m_visible) << "other events leave them";
    m_car->OnEvent(2);
    EXPECT_FALSE(effects.GetWheel(1).m_smoke->m_visible);
    // The car steps on, so that event 4 is tried on effects ticked anew and not on those event 2
    // has just hidden.
    Drive(Controls(0.0f), 2);
    m_car->OnEvent(4);
    EXPECT_FALSE(effects.GetWheel(3).m_smoke->m_visible);

    // After the physics step the strips get points on the ground under the rear wheels.
    Matrix44 world;
    // At a fraction of 1 the matrix is the pose at the end of the step, where the strips have to
    // be laid.
    m_car->GetInterpolatedMatrix(world, 1.0f);
    m_car->UpdateWheelEffects(0, world);
    // Laying points uses the strips the rear wheels already hold and borrows no more.
    EXPECT_EQ(m_manager.m_strips.GetLentCount(), 2);
}

TEST_F(WheelFxCarTest, EffectsAreGivenBackWhenTheCarSleepsIsDetachedOrDestroyed)
{
    Slide();
    ASSERT_GT(m_manager.Lent(), 0);
    // Four seconds without controls let the slide run out and the body fall asleep.
    Drive(Controls(0.0f), 480);
    ASSERT_EQ(m_car->GetPhysicsState(), VehicleDynamics::EPhysicsState_Asleep);
    EXPECT_EQ(m_manager.Lent(), 0) << "asleep";
    EXPECT_FALSE(m_car->GetWheelEffects().HoldsAny());

    // Each way of giving back starts from a new slide, as the one before left nothing lent. The
    // check that something is lent keeps the zero below from passing on its own.
    Slide();
    ASSERT_GT(m_manager.Lent(), 0);
    m_car->DetachBody();
    EXPECT_EQ(m_manager.Lent(), 0) << "detached";

    Slide();
    ASSERT_GT(m_manager.Lent(), 0);
    m_car.reset();
    EXPECT_EQ(m_manager.Lent(), 0) << "destroyed";
}

TEST_F(WheelFxCarTest, TheDepthAtAWheelIsTheChassisCornersDepthUnderWater)
{
    // Static, because a lambda without captures can reach it and the test can still raise the
    // water while the car is running.
    static float s_waterLevel = 0.0f;
    CarDynamicsSeams seams;
    seams.m_waterHeightAt = [](const Vector4&, float& out) {
        out = s_waterLevel;
        return true;
    };
    // Put back by hand in the last line. The checks between are EXPECTs, which carry on after a
    // failure; an ASSERT would return early and leave these seams set for later tests.
    const CarDynamicsSeams previous = SetCarDynamicsSeams(seams);
    MakeCar();
    Drive(Controls(0.0f), 30);
    CarEffectInput input;
    m_car->FillEffectInput(input);
    EXPECT_FLOAT_EQ(input.m_wheels[1].m_depth, 0.0f) << "dry until the water comes";
    // Half a metre above the body's origin, so that the corner by the wheel is well under water.
    s_waterLevel = m_car->GetPhysicsBody()->GetPosition().y + 0.5f;
    // The depth is measured while the car steps and FillEffectInput only passes it on, so a few
    // steps have to run after the water rises.
    Drive(Controls(0.0f), 5);
    m_car->FillEffectInput(input);
    EXPECT_GT(input.m_wheels[1].m_depth, CarWheelEffects::kWaterDepth);
    EXPECT_FLOAT_EQ(input.m_wheels[1].m_depth, m_car->GetChassisContact().GetDepth(1));
    SetCarDynamicsSeams(previous);
}
