// The police unit: its flight (flight factor, hovering, the jump toward a far goal, a grounded unit
// that neither bobs nor tilts nor wobbles), its props from the demo city's look-up and prop tables,
// damage by what was hit, the crash and the explosion, bursts with their permission test and
// pauses, and the searchlight.
#include "tests/ai/pursuit/police/PoliceUnitFixture.h"

#include <cmath>

namespace
{
// In radians, with 0 facing +z: forward is (sin, cos) in x and z, here about (0.479, 0.878). Being
// off both axes, it shows up a swapped or ignored heading.
constexpr float kStartHeading = 0.5f;
const Vector4 kHome{100.0f, 10.0f, -50.0f, 1.0f};

float Distance(const Vector4& a, const Vector4& b)
{
    return std::sqrt(a.Subtract(b).Dot3(a.Subtract(b)));
}

/// One world step as a controller gives it: the goal held, then Tick and Engage with a target.
void Step(PoliceHelicopter& unit, CharacterInterface* target)
{
    // The goal is read and set again on every step, with the crash drop added to its height.
    // Without a target neither Tick nor Engage runs, which leaves Update alone to move the unit in
    // the flight tests.
    const Vector4 goal = unit.GetGoal();
    unit.SetGoal(goal.x, goal.y + unit.GetCrashDrop(), goal.z);
    if (target != nullptr)
    {
        unit.Tick();
        unit.Engage(target);
    }
    unit.Update();
}

// The weapon mark is what sets this apart from a knock by the world, whose impact leaves it unset
// and is judged by its strength.
PropImpact BulletHit()
{
    PropImpact impact;
    impact.m_impulse = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    impact.m_strength = 1.0f;
    impact.m_weaponHit = 1;
    return impact;
}
} // namespace

TEST(PoliceUnitFlight, TheFlightFactorRisesFromTheGroundLevelToTenMetres)
{
    struct Case
    {
        float m_level;
        float m_factor;
    };
    // The factor is linear between 1.842506 and 10 and held to 0 and 1 outside. The middle row is
    // halfway: (5.921253 - 1.842506) / (10 - 1.842506) = 4.078747 / 8.157494 = 0.5.
    const Case cases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f},  {1.842506f, 0.0f}, {5.921253f, 0.5f},
                          {10.0f, 1.0f}, {20.0f, 1.0f}, {1000.0f, 1.0f}};
    PoliceHelicopter unit;
    for (const Case& c : cases)
    {
        unit.SetFlightLevel(c.m_level);
        EXPECT_NEAR(unit.GetFlightFactor(), c.m_factor, 1e-5f) << "level " << c.m_level;
    }
}

TEST_F(PoliceUnitFixture, AUnitRisesToHoverTwentyMetresAboveItsStartUnlessItKeepsItsPosition)
{
    PoliceHelicopter& unit = Make(At(kHome));
    EXPECT_FLOAT_EQ(unit.GetGoal().y, kHome.y + 20.0f);
    EXPECT_FLOAT_EQ(unit.GetHome().y, kHome.y + 20.0f);
    EXPECT_FLOAT_EQ(unit.GetFlightFactor(), 1.0f);
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int step = 0; step < 120 * 60; ++step)
    {
        Step(unit, nullptr);
        // Only the second half of the 7200 steps is measured, so the climb and its settling do not
        // widen the range.
        if (step >= 120 * 30)
        {
            lowest = std::min(lowest, unit.GetPositionValue().y);
            highest = std::max(highest, unit.GetPositionValue().y);
        }
    }
    // It hangs about the point 20 m up, bobbing a little.
    EXPECT_NEAR(unit.GetPositionValue().x, kHome.x, 2.0f);
    EXPECT_NEAR(unit.GetPositionValue().z, kHome.z, 2.0f);
    EXPECT_GT(lowest, kHome.y + 17.0f);
    EXPECT_LT(highest, kHome.y + 23.0f);
    EXPECT_GT(highest - lowest, 0.01f) << "a flying unit bobs";

    // The reference named unit is dead after this call; the pool's one place is free again for the
    // next Make.
    DestroyPoliceUnit(m_unit);
    PoliceUnitStart keeping = At(kHome);
    keeping.m_keepPosition = true;
    EXPECT_FLOAT_EQ(Make(keeping).GetGoal().y, kHome.y);
}

TEST_F(PoliceUnitFixture, AGroundedUnitNeitherBobsNorTiltsNorWobblesInYaw)
{
    PoliceUnitStart grounded = At(kHome);
    grounded.m_heading = kStartHeading;
    // Keeps the goal at kHome instead of 20 m above it, so that any drift can be measured from
    // kHome.
    grounded.m_keepPosition = true;
    grounded.m_grounded = true;
    PoliceHelicopter& still = Make(grounded);
    EXPECT_FLOAT_EQ(still.GetFlightFactor(), 0.0f);
    for (int step = 0; step < 1200; ++step)
    {
        Step(still, nullptr);
        // Fatal checks stop at the first bad step and print its number, rather than failing up to
        // 1200 times.
        ASSERT_FLOAT_EQ(still.GetTiltSide(), 0.0f) << step;
        ASSERT_FLOAT_EQ(still.GetTiltForward(), 0.0f) << step;
        ASSERT_NEAR(still.GetForward().x, std::sin(kStartHeading), 1e-5f) << step;
        ASSERT_NEAR(still.GetForward().z, std::cos(kStartHeading), 1e-5f) << step;
        ASSERT_LT(Distance(still.GetPositionValue(), kHome), 1e-4f) << step;
    }

    // The same start in flight does all three.
    DestroyPoliceUnit(m_unit);
    // Only this flag differs from the first start, so any movement seen below comes from being in
    // flight.
    grounded.m_grounded = false;
    PoliceHelicopter& flying = Make(grounded);
    float largestTilt = 0.0f;
    float largestYaw = 0.0f;
    for (int step = 0; step < 1200; ++step)
    {
        Step(flying, nullptr);
        largestTilt = std::max(largestTilt, std::fabs(flying.GetTiltSide()) + std::fabs(flying.GetTiltForward()));
        // The arcsine of forward.x gives the heading back, which works because 0.5 lies well
        // inside a quarter turn either way.
        largestYaw = std::max(largestYaw, std::fabs(std::asin(flying.GetForward().x) - kStartHeading));
    }
    EXPECT_GT(largestTilt, 0.001f);
    EXPECT_GT(largestYaw, 0.01f);
    EXPECT_GT(Distance(flying.GetPositionValue(), kHome), 0.01f);
}

TEST_F(PoliceUnitFixture, AGoalTenMetresAwayIsTwoAndAHalfMetresAwayAfterOneStep)
{
    PoliceUnitStart start = At(kHome);
    start.m_keepPosition = true;
    PoliceHelicopter& unit = Make(start);
    // Offsets of 6 and 8 make a distance of exactly 10 m, past the 5 m from which the unit jumps.
    // The jump covers three quarters of the way and leaves 2.5 m.
    unit.SetGoal(kHome.x + 6.0f, kHome.y, kHome.z + 8.0f);
    unit.Update();
    EXPECT_NEAR(Distance(unit.GetPositionValue(), unit.GetGoal()), 2.5f, 0.01f);
    // Within 5 m there is no jump: the spring pulls it on smoothly.
    const float before = Distance(unit.GetPositionValue(), unit.GetGoal());
    unit.Update();
    const float after = Distance(unit.GetPositionValue(), unit.GetGoal());
    EXPECT_LT(after, before);
    // A second jump of three quarters would take off 1.875 m; a loss under 0.05 m shows that the
    // spring alone was at work.
    EXPECT_GT(after, before - 0.05f);
}

TEST_F(PoliceUnitFixture, TheThreePropsComeFromTheLookUpTableAndFollowTheUnit)
{
    PoliceUnitStart start = At(kHome);
    start.m_heading = kStartHeading;
    PoliceHelicopter& unit = Make(start);
    ASSERT_TRUE(m_props.IsValid(unit.GetBodyProp()));
    ASSERT_TRUE(m_props.IsValid(unit.GetMainRotorProp()));
    ASSERT_TRUE(m_props.IsValid(unit.GetTailRotorProp()));
    EXPECT_EQ(m_props.GetActiveCount(), 3);
    PropState body;
    ASSERT_TRUE(m_props.GetPropState(unit.GetBodyProp(), body));
    // The look-up table holds a short form of the model id, so it is expanded before it is
    // compared with the id the prop reports.
    EXPECT_EQ(body.m_modelId, PropModelTable::ExpandModelId(uint32_t(m_tables.GetLookUp().Find(88))));
    for (int step = 0; step < 240; ++step)
        Step(unit, nullptr);
    PropState rotor;
    ASSERT_TRUE(m_props.GetPropState(unit.GetBodyProp(), body));
    ASSERT_TRUE(m_props.GetPropState(unit.GetMainRotorProp(), rotor));
    // The body's offset within its prop is applied before the prop's own matrix; row 3 of the
    // product is the position in the world.
    const Vector4 bodyAt =
        Matrix44::Multiply(body.m_bodyRelative, m_props.GetMatrix(*unit.GetBodyProp().m_prop)).m_rows[3];
    EXPECT_LT(Distance(bodyAt, unit.GetPositionValue()), 0.5f);
    const Vector4 rotorAt = unit.GetAimedPartMatrix().m_rows[3];
    // A distance is compared rather than a position, because the length of the offset stays the
    // same however the unit is turned or tilted.
    EXPECT_NEAR(Distance(rotorAt, unit.GetPositionValue()), 1.924f, 0.01f) << "the main rotor's offset";
    // Exactly one after 240 steps: the running effect is kept, not started anew on each step.
    EXPECT_EQ(m_effects.CountRunning(PoliceHelicopter::kDustEffect), 1) << "rotor wash under it";
    EXPECT_EQ(m_effects.CountRunning(PoliceHelicopter::kSmokeEffect), 0) << "no smoke undamaged";
}

TEST_F(PoliceUnitFixture, BulletsDamageTheTailTwiceTheBodyAndTheMainRotorNotAtAll)
{
    struct Case
    {
        const char* m_part;
        float m_vulnerability;
        float m_damage;
    };
    // Damage is a base for the part times the vulnerability: 0.05 for the tail, 0.025 for the
    // body, 0 for the main rotor. A tail hit at vulnerability 2 thus gives 0.1, and at 0 no part
    // is hurt.
    const Case cases[] = {{"main", 1.0f, 0.0f}, {"tail", 1.0f, 0.05f}, {"body", 1.0f, 0.025f},
                          {"tail", 2.0f, 0.1f}, {"body", 0.0f, 0.0f},  {"tail", 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_part << " vulnerability " << c.m_vulnerability);
        // Damage adds up over hits, so each case needs a fresh unit. On the first pass m_unit is
        // still null.
        DestroyPoliceUnit(m_unit);
        PoliceHelicopter& unit = Make(At(kHome));
        unit.SetVulnerability(c.m_vulnerability);
        const std::string part = c.m_part;
        const PropHandle& hit = part == "main"   ? unit.GetMainRotorProp()
                                : part == "tail" ? unit.GetTailRotorProp()
                                                 : unit.GetBodyProp();
        // Through the props service, as a shot reaches a prop's body.
        const PropImpact result = m_props.OnHit({PropHitTarget::EKind_Prop, hit.m_prop, 0}, BulletHit());
        EXPECT_EQ(result.m_result, uint32_t(EPropHitResult_Nothing)) << "the unit's props stay whole";
        EXPECT_NEAR(unit.GetDamage(), c.m_damage, 1e-6f);
        // Wobble grows with damage, so a tail hit of 0.05 gives 1.1. This holds for a unit still
        // flying; a crash sets 5 at damage 1, where this sum would give 3.
        EXPECT_NEAR(unit.GetWobble(), 1.0f + 2.0f * c.m_damage, 1e-6f);
        EXPECT_TRUE(m_props.IsValid(hit));
    }
}

TEST_F(PoliceUnitFixture, AHardKnockFromTheWorldCountsThreeQuartersAndSmokeFollowsDamage)
{
    PoliceHelicopter& unit = Make(At(kHome));
    PropImpact knock;
    // The props' strength is the momentum of the knock over the impulse scale.
    knock.m_strength = 999.0f / PropPhysics::kImpulseScale;
    EXPECT_FALSE(unit.AllowHit(unit.GetBodyProp().m_prop, unit.GetBodyProp().m_serial, knock, 0));
    EXPECT_FLOAT_EQ(unit.GetDamage(), 0.0f) << "not above 1000";
    knock.m_strength = 1001.0f / PropPhysics::kImpulseScale;
    // The same unit takes both knocks, so the 0.75 below also rests on the first one having added
    // nothing.
    unit.AllowHit(unit.GetBodyProp().m_prop, unit.GetBodyProp().m_serial, knock, 0);
    EXPECT_FLOAT_EQ(unit.GetDamage(), 0.75f);
    unit.Update();
    EXPECT_EQ(m_effects.CountRunning(PoliceHelicopter::kSmokeEffect), 1);
    // Damage of 0.75 is still short of 1, so the unit smokes but flies on.
    EXPECT_FALSE(unit.IsCrashing());
}

TEST_F(PoliceUnitFixture, ACrashExplodesAfter546StepsButNeverInMission455)
{
    for (const int32_t mission : {-1, 455})
    {
        SCOPED_TRACE(testing::Message() << "mission " << mission);
        // Installed before the unit is made, and replaced on the second pass; TearDown removes the
        // last one.
        InstallMissionProgressTree(std::make_unique<MissionAt>(mission));
        DestroyPoliceUnit(m_unit);
        PoliceHelicopter& unit = Make(At(kHome));
        unit.CrashStep();
        EXPECT_TRUE(unit.IsCrashing());
        EXPECT_FLOAT_EQ(unit.GetDamage(), 1.0f);
        EXPECT_FLOAT_EQ(unit.GetWobble(), 5.0f);
        // Starts at 1 because the direct CrashStep call above already counts, so 546 means that
        // call and 545 world steps.
        int steps = 1;
        // The limit ends the loop in mission 455, where no explosion comes; it lies far enough
        // past 546 to show that the blast is absent and not just late.
        while (!unit.IsDestroyed() && steps < 2000)
        {
            Step(unit, nullptr);
            ++steps;
        }
        if (mission == 455)
        {
            EXPECT_FALSE(unit.IsDestroyed());
            EXPECT_GT(unit.GetCrashDrop(), 50.0f) << "its goal sinks on";
            EXPECT_TRUE(m_props.IsValid(unit.GetMainRotorProp()));
            continue;
        }
        EXPECT_EQ(steps, 546);
        EXPECT_FALSE(m_props.IsValid(unit.GetMainRotorProp()));
        EXPECT_FALSE(m_props.IsValid(unit.GetTailRotorProp()));
        // A destroyed unit stays where it is and fires no more.
        const Vector4 at = unit.GetPositionValue();
        // Placed 10 m aside and 20 m below. Having a target makes Step call Tick and Engage, so
        // the empty shot list means the unit held its fire when asked to engage.
        StandingTarget target(at.Add(Vector4{10.0f, -20.0f, 0.0f, 0.0f}));
        for (int step = 0; step < 120; ++step)
            Step(unit, &target);
        // Compared with exactly zero, since a destroyed unit must not creep at all.
        EXPECT_EQ(Distance(unit.GetPositionValue(), at), 0.0f);
        EXPECT_TRUE(m_fire.m_shots.empty());
    }
}

TEST_F(PoliceUnitFixture, DamagePastOneCrashesOrExplodesOnACoinAndNeverExplodesWithoutTheFlag)
{
    int exploded = 0;
    int crashed = 0;
    // Static so that the lambda can read it without a capture, and so that it is still there while
    // the source stays installed, until TearDown.
    static uint32_t s_runSeed = 0;
    PoliceHelicopter::SetSeedSource([] { return s_runSeed; });
    for (uint32_t run = 0; run < 16; ++run)
    {
        // A different seed for each run (1000, 8919, 16838 and so on) lets the coin fall both
        // ways, yet the same way every time the test is run.
        s_runSeed = 1000 + run * 7919;
        DestroyPoliceUnit(m_unit);
        PoliceUnitStart start = At(kHome);
        // Off for runs 0, 4, 8 and 12, which must crash; the other twelve are left to the coin.
        start.m_explodes = run % 4 != 0;
        PoliceHelicopter& unit = Make(start);
        // One hard knock counts 0.75, so the second is needed to pass 1; the sum of 1.5 is held at
        // 1.0.
        for (int hit = 0; hit < 2; ++hit)
            unit.AllowHit(nullptr, 0, PropImpact{.m_strength = 0.1f}, 0);
        EXPECT_FLOAT_EQ(unit.GetDamage(), 1.0f);
        ASSERT_TRUE(unit.IsDestroyed() || unit.IsCrashing());
        if (!start.m_explodes)
        {
            EXPECT_FALSE(unit.IsDestroyed());
        }
        (unit.IsDestroyed() ? exploded : crashed) += 1;
        // Its own explosion's hit goes through.
        PropImpact own;
        // This mark makes AllowHit answer true, where the world's knock in the earlier test is
        // answered with false.
        own.m_ownerSilent = 1;
        EXPECT_TRUE(unit.AllowHit(nullptr, 0, own, 0));
    }
    EXPECT_GT(exploded, 0);
    // Four crashes are certain from the runs without the flag, so more than four means that the
    // coin also chose a crash at least once.
    EXPECT_GT(crashed, 4);
}
