/*
 * Drives one test car from its first damage to its explosion and reads the outcome from the
 * vehicle and from recorders for weapons and effects. A test initialises the car, then sets its
 * physics level, reward mask and damage, since these decide whether it is protected. Random draws
 * can be scripted, which fixes whether a fire starts, how long it burns and where the blast lies.
 * Timers and body effects move only when steps are run, so tests that depend on them run ticks
 * before checking.
 */
#include "physics/world/PhysicsBody.h"
#include "tests/vehicles/bodies/DamageTestVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// The damage level, the fire that ends in an explosion and the smoke, fire and debris that show
// damage, on the burning test car.

namespace
{
// Index of the handling value that holds the damage level from which a vehicle counts as badly
// damaged.
constexpr int32_t kFireBadlyDamagedValue = 36;
// The reward protections below apply at this physics level and not at the traffic level.
constexpr int32_t kFirePlayerLevel = 1;
constexpr int32_t kFireTrafficLevel = 8;
constexpr int32_t kFireBonnetPart = PartsTest::kBonnetPart;

// Adds tick-sized stepping to the damage fixture, because timers are easier to state in ticks: 30
// ticks are one second, or 120 steps.
class VehicleFireFixture : public DamageTest::DamageVehicleFixture
{
protected:
    /// Runs 30 Hz ticks (four steps each).
    void RunTicks(int32_t ticks) { RunSteps(4 * ticks); }
    void SetPhysicsLevel(int32_t level) { m_vehicle.SetPhysicsLevel(level); }
};

// --- The damage level --------------------------------------------------------------------------------

struct FireDamageLevelCase
{
    const char* m_name;
    float m_damage;
    // Added to m_damage before the sum is limited to the range 0 to 1.
    float m_extra;
    float m_threshold;
    bool m_wrecked;
    // A bit mask in which reward n is bit n, so 1u << 4 is reward 4.
    uint32_t m_rewards;
    float m_level;
    bool m_badlyDamaged;
};

class VehicleFireDamageLevelTable : public VehicleFireFixture, public testing::WithParamInterface<FireDamageLevelCase>
{
};

TEST_P(VehicleFireDamageLevelTable, ReadsTheClampedSumAndRefreshesTheBadlyDamagedFlag)
{
    const FireDamageLevelCase& c = GetParam();
    Handling().SetFloat(kFireBadlyDamagedValue, c.m_threshold);
    Initialise();
    SetPhysicsLevel(kFirePlayerLevel);
    m_rewards.m_mask = c.m_rewards;
    m_vehicle.SetDamageValues(c.m_damage, c.m_extra);
    m_vehicle.SetWrecked(c.m_wrecked, false);
    // GetDamage must come before IsBadlyDamaged: reading the level is what refreshes the flag.
    EXPECT_FLOAT_EQ(m_vehicle.GetDamage(), c.m_level);
    EXPECT_EQ(m_vehicle.IsBadlyDamaged(), c.m_badlyDamaged);
    EXPECT_FLOAT_EQ(m_vehicle.GetDamageLevel(false), c.m_level);
}

// The sum 0.7 + 0.5 = 1.2 reads as 1, and -0.5 + 0.1 reads as 0. Reaching the threshold exactly
// already counts as badly damaged. Rewards 1 and 4 hold back only the flag; the level itself still
// reads 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleFireDamageLevelTable,
    testing::Values(FireDamageLevelCase{"SumAboveOneReadsOne", 0.7f, 0.5f, 0.8f, false, 0u, 1.0f, true},
                    FireDamageLevelCase{"BelowTheThreshold", 0.5f, 0.2f, 0.8f, false, 0u, 0.7f, false},
                    FireDamageLevelCase{"AtTheThreshold", 0.5f, 0.3f, 0.8f, false, 0u, 0.8f, true},
                    FireDamageLevelCase{"NegativeReadsZero", -0.5f, 0.1f, 0.8f, false, 0u, 0.0f, false},
                    FireDamageLevelCase{"NotANumberReadsZero", std::nanf(""), 0.1f, 0.8f, false, 0u, 0.0f, false},
                    FireDamageLevelCase{"WreckedReadsOne", 0.0f, 0.0f, 0.8f, true, 0u, 1.0f, true},
                    FireDamageLevelCase{"RewardOneProtects", 0.7f, 0.5f, 0.8f, false, 1u << 1, 1.0f, false},
                    FireDamageLevelCase{"RewardFourProtects", 0.7f, 0.5f, 0.8f, false, 1u << 4, 1.0f, false},
                    FireDamageLevelCase{"OtherRewardsDoNot", 0.7f, 0.5f, 0.8f, false, 1u << 2, 1.0f, true}),
    DamageTest::CaseName<FireDamageLevelCase>);

TEST_F(VehicleFireFixture, TheRewardsProtectOnlyThePlayersVehicle)
{
    Handling().SetFloat(kFireBadlyDamagedValue, 0.8f);
    Initialise();
    m_rewards.m_mask = 1u << 4;
    m_vehicle.SetDamageValues(1.0f, 0.0f);
    // The same damage and the same reward are read at two physics levels, so the level alone makes
    // the difference.
    SetPhysicsLevel(kFireTrafficLevel);
    // The returned level is not needed; the call is made to refresh the flag for the new physics
    // level.
    m_vehicle.GetDamage();
    EXPECT_TRUE(m_vehicle.IsBadlyDamaged());
    SetPhysicsLevel(kFirePlayerLevel);
    m_vehicle.GetDamage();
    EXPECT_FALSE(m_vehicle.IsBadlyDamaged());
}

TEST_F(VehicleFireFixture, ALostPartAddsWhatItHadNotTakenOverThePartCount)
{
    Initialise();
    ASSERT_TRUE(m_vehicle.AcquireParts());
    m_vehicle.FindPart(kFireBonnetPart)->m_impactSum = 0.25f;
    m_vehicle.AddLostPartDamage(kFireBonnetPart);
    // The test car has five parts: (1 - 0.25) / 5.
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamage(), 0.15f);
    // This part has already taken more than its full share, so 1 - 3 is negative. It must add
    // nothing, and above all must not lower the stored damage.
    m_vehicle.FindPart(0)->m_impactSum = 3.0f;
    m_vehicle.AddLostPartDamage(0);
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamage(), 0.15f);
    // The car has no part 17, and such an index is ignored.
    m_vehicle.AddLostPartDamage(17);
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamage(), 0.15f);
}

struct FireLostPartCase
{
    const char* m_name;
    int32_t m_level;
    uint32_t m_rewards;
    float m_added;
};

class VehicleFireLostPartTable : public VehicleFireFixture, public testing::WithParamInterface<FireLostPartCase>
{
};

// Goes through SetPartState instead of calling AddLostPartDamage directly, so it also covers the
// point where the protection is decided.
TEST_P(VehicleFireLostPartTable, APartComingOffAddsItsShareUnlessTheDamageRewardsApply)
{
    const FireLostPartCase& c = GetParam();
    Initialise();
    SetPhysicsLevel(c.m_level);
    m_rewards.m_mask = c.m_rewards;
    ASSERT_TRUE(m_vehicle.AcquireParts());
    m_vehicle.FindPart(kFireBonnetPart)->m_impactSum = 0.25f;
    m_vehicle.SetPartState(kFireBonnetPart, EPartState_Detached, nullptr, false);
    // The part comes off in each row, protected or not; the rewards only keep its share out of the
    // stored damage.
    ASSERT_EQ(m_vehicle.FindPart(kFireBonnetPart)->m_state, EPartState_Detached);
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamage(), c.m_added);
}

// The test car has five parts: a bonnet that took 0.25 adds (1 - 0.25) / 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleFireLostPartTable,
    testing::Values(FireLostPartCase{"ThePlayersCar", kFirePlayerLevel, 0u, 0.15f},
                    FireLostPartCase{"ThePlayersCarWithRewardOne", kFirePlayerLevel, 1u << 1, 0.0f},
                    FireLostPartCase{"ThePlayersCarWithRewardFour", kFirePlayerLevel, 1u << 4, 0.0f},
                    FireLostPartCase{"ATrafficCarWhateverTheRewards", kFireTrafficLevel, (1u << 1) | (1u << 4), 0.15f}),
    DamageTest::CaseName<FireLostPartCase>);

TEST_F(VehicleFireFixture, OnlyRewardOneKeepsThePlayersPartsAndGlassWhole)
{
    Initialise();
    SetPhysicsLevel(kFirePlayerLevel);
    ASSERT_TRUE(m_vehicle.AcquireParts());
    // A reference into the vehicle's own record, so the checks below see what each later call has
    // changed.
    const VehiclePartRecord& door = *m_vehicle.FindPart(PartsTest::kLeftDoorPart);

    m_rewards.m_mask = 1u << 1;
    // A return of zero tells the caller that nothing was taken, and the record's two side sums
    // must agree with that.
    EXPECT_EQ(m_vehicle.AccumulatePartDamage(PartsTest::kLeftDoorPart, PartsTest::kLeftDoorPart, 100.0f, 0.0f, 1.0f,
                                             0.5f, 1.0f, true, true),
              0.0f);
    EXPECT_EQ(door.m_sideDamageA + door.m_sideDamageB, 0.0f);
    // Level 2 would shatter the pane; under reward 1 even this request leaves it whole.
    m_vehicle.SetPartGlassLevel(PartsTest::kLeftDoorPart, 2, true);
    EXPECT_EQ(door.m_glassLevel, 0);

    // Reward 4 keeps the wreck and the lost-part damage away, not the dents and cracks.
    m_rewards.m_mask = 1u << 4;
    EXPECT_GT(m_vehicle.AccumulatePartDamage(PartsTest::kLeftDoorPart, PartsTest::kLeftDoorPart, 100.0f, 0.0f, 1.0f,
                                             0.5f, 1.0f, true, true),
              0.0f);
    EXPECT_GT(door.m_sideDamageA + door.m_sideDamageB, 0.0f);
    m_vehicle.SetPartGlassLevel(PartsTest::kLeftDoorPart, 1, false);
    EXPECT_EQ(door.m_glassLevel, 1);
}

// --- Fire -------------------------------------------------------------------------------------------

struct FireStartCase
{
    const char* m_name;
    int32_t m_level;
    bool m_forced;
    // Values handed out by the random source in order. An unforced start uses the first for the
    // chance and the second for the duration; a forced fire uses its first for the duration.
    std::vector<float> m_draws;
    // Set on the vehicle before the start; it turns a forced explosion into nothing at all,
    // without a fire in its place.
    bool m_noExplosion;
    bool m_explodes;
    float m_timer;
};

class VehicleFireStartTable : public VehicleFireFixture, public testing::WithParamInterface<FireStartCase>
{
};

TEST_P(VehicleFireStartTable, ExplodesAtOnceOrStartsAFireOfFourToSixSeconds)
{
    const FireStartCase& c = GetParam();
    Initialise();
    SetPhysicsLevel(c.m_level);
    m_vehicle.SetNoExplosion(c.m_noExplosion);
    m_random.m_script.assign(c.m_draws.begin(), c.m_draws.end());
    m_vehicle.StartFireTimer(c.m_forced);
    EXPECT_EQ(m_vehicle.HasExploded(), c.m_explodes);
    // The blast recorder has to agree with the vehicle's own flag: one blast for an explosion,
    // none for a fire.
    EXPECT_EQ(m_weapons.m_blasts.size(), c.m_explodes ? 1u : 0u);
    EXPECT_FLOAT_EQ(m_vehicle.GetFireTimer(), c.m_timer);
}

// A fire lasts 4 + 2 * draw seconds: 0.5 gives 5, 0.999 gives 5.998 and 0.25 gives 4.5. Unforced,
// the first draw must be below 0.375, so 0.374 starts a fire and 0.375 does not. Forced, the
// physics level decides: the traffic car explodes at once, while levels 1 and 2 burn first.
INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleFireStartTable,
    testing::Values(
        // A hard hit on a traffic car is never forced: at most a fire starts.
        FireStartCase{"TrafficCarHitBelowTheChance", kFireTrafficLevel, false, {0.374f, 0.5f}, false, false, 5.0f},
        FireStartCase{"TrafficCarHitAtTheChance", kFireTrafficLevel, false, {0.375f, 0.5f}, false, false, 0.0f},
        FireStartCase{"LongestFire", kFireTrafficLevel, false, {0.0f, 0.999f}, false, false, 5.998f},
        FireStartCase{"ForcedOnATrafficCarExplodes", kFireTrafficLevel, true, {0.5f, 0.5f}, false, true, 0.0f},
        FireStartCase{"ForcedWithTheNoExplosionFlag", kFireTrafficLevel, true, {}, true, false, 0.0f},
        FireStartCase{"ForcedOnThePlayersCarBurns", kFirePlayerLevel, true, {0.25f}, false, false, 4.5f},
        FireStartCase{"ForcedNearThePlayerBurns", 2, true, {0.0f}, false, false, 4.0f}),
    DamageTest::CaseName<FireStartCase>);

TEST_F(VehicleFireFixture, HardHitsStartAFireWithProbabilityThreeEighths)
{
    // The seeded generator of the fixture: a traffic car at full damage hit again and again.
    constexpr int32_t kTrials = 4000;
    int32_t fires = 0;
    for (int32_t trial = 0; trial < kTrials; ++trial)
    {
        // Each trial needs a fresh vehicle, because a fire still running from the last one would
        // block the new start.
        Initialise();
        SetPhysicsLevel(kFireTrafficLevel);
        m_vehicle.SetDamageValues(1.0f, 0.0f);
        m_vehicle.StartFireTimer(false);
        const float timer = m_vehicle.GetFireTimer();
        ASSERT_FALSE(m_vehicle.HasExploded());
        if (timer > 0.0f)
        {
            ++fires;
            ASSERT_GE(timer, 4.0f);
            ASSERT_LT(timer, 6.0f);
        }
    }
    // The standard deviation over 4000 trials is about 0.008, so 0.03 leaves nearly four of them,
    // yet a chance of one third or one half would fail.
    EXPECT_NEAR(double(fires) / kTrials, 0.375, 0.03);
    // An unforced start must never explode the car directly, not even at full damage.
    EXPECT_TRUE(m_weapons.m_blasts.empty());
}

TEST_F(VehicleFireFixture, NoFireOnAProtectedWreckedOrBurningVehicleOrAModelWithoutTheSwitch)
{
    Initialise();
    SetPhysicsLevel(kFirePlayerLevel);
    m_rewards.m_mask = 1u << 1;
    // These draws would start a four-second fire if the reward did not stop it.
    m_random.m_script = {0.0f, 0.0f};
    m_vehicle.StartFireTimer(true);
    EXPECT_EQ(m_vehicle.GetFireTimer(), 0.0f);

    m_rewards.m_mask = 0;
    // The first draw gives 4 + 2 * 0.5 = 5 seconds. The second, 0, would shorten the fire to 4 if
    // the repeated start were accepted.
    m_random.m_script = {0.5f, 0.0f};
    m_vehicle.StartFireTimer(true);
    EXPECT_FLOAT_EQ(m_vehicle.GetFireTimer(), 5.0f);
    m_vehicle.StartFireTimer(true);
    EXPECT_FLOAT_EQ(m_vehicle.GetFireTimer(), 5.0f) << "a running fire is not started again";

    VehicleModelSpec spec = DamageTest::BurningCarModel();
    // Without model flags the car can neither burn nor explode, so even a forced start does
    // nothing.
    spec.m_modelFlags = 0;
    VehicleDefinition& plain = m_data.Initialise(spec);
    ASSERT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, &plain));
    m_vehicle.StartFireTimer(true);
    EXPECT_FALSE(m_vehicle.HasExploded());
    EXPECT_EQ(m_vehicle.GetFireTimer(), 0.0f);
}

TEST_F(VehicleFireFixture, AFireRunsOutOnTheTickAndExplodesTheVehicle)
{
    Initialise();
    SetPhysicsLevel(kFirePlayerLevel);
    m_random.m_script = {0.0f};
    m_vehicle.StartFireTimer(true);
    ASSERT_FLOAT_EQ(m_vehicle.GetFireTimer(), 4.0f);
    // 4 s are 120 ticks; one short of them the fire still burns.
    RunTicks(119);
    EXPECT_GT(m_vehicle.GetFireTimer(), 0.0f);
    EXPECT_FALSE(m_vehicle.HasExploded());
    // One tick more than the 120 that four seconds need, so that rounding in the repeated
    // subtraction cannot decide the result.
    RunTicks(2);
    EXPECT_EQ(m_vehicle.GetFireTimer(), 0.0f);
    EXPECT_TRUE(m_vehicle.HasExploded());
    EXPECT_TRUE(m_vehicle.IsWrecked());
    ASSERT_EQ(m_weapons.m_blasts.size(), 1u);
    const DamageTest::RecordingWeaponFire::Blast& blast = m_weapons.m_blasts[0];
    // The blast is recorded exactly as the vehicle handed it over; the source must be the vehicle
    // itself.
    EXPECT_EQ(blast.m_strength, WeaponFire::kVehicleExplosionClass);
    EXPECT_EQ(blast.m_radius, 8.5f);
    EXPECT_EQ(blast.m_unused, 6u);
    EXPECT_EQ(blast.m_setting, 2u);
    EXPECT_EQ(blast.m_source, static_cast<const void*>(&m_vehicle));
}

TEST_F(VehicleFireFixture, AfterMessageFortyEightAFireThatRunsOutLeavesTheVehicleUnexploded)
{
    Initialise();
    SetPhysicsLevel(kFirePlayerLevel);
    m_random.m_script = {0.0f};
    VehicleMessage quietly;
    // Kind 48 takes away the explosion at the end of a fire, not the fire itself.
    quietly.m_kind = 48;
    m_vehicle.HandleMessage(quietly);
    m_vehicle.StartFireTimer(true);
    // Five ticks beyond the 120 of a four-second fire, enough for the timer to reach zero.
    RunTicks(125);
    EXPECT_EQ(m_vehicle.GetFireTimer(), 0.0f);
    EXPECT_FALSE(m_vehicle.HasExploded());
    EXPECT_TRUE(m_weapons.m_blasts.empty());
    // A vehicle made again from its record is as any other.
    Initialise();
    SetPhysicsLevel(kFirePlayerLevel);
    m_random.m_script = {0.0f};
    m_vehicle.StartFireTimer(true);
    RunTicks(125);
    EXPECT_TRUE(m_vehicle.HasExploded());
}

TEST_F(VehicleFireFixture, WithoutExplosionsAllowedAFireBurnsOut)
{
    VehicleModelSpec spec = DamageTest::BurningCarModel();
    // Burning and exploding are separate model switches. With only this one the fire starts and
    // runs its full time, but nothing follows it.
    spec.m_modelFlags = EVehicleModelFlag_Burns;
    VehicleDefinition& burnsOnly = m_data.Initialise(spec);
    ASSERT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, &burnsOnly));
    SetPhysicsLevel(kFirePlayerLevel);
    m_random.m_script = {0.0f};
    m_vehicle.StartFireTimer(true);
    RunTicks(125);
    EXPECT_EQ(m_vehicle.GetFireTimer(), 0.0f);
    EXPECT_FALSE(m_vehicle.HasExploded());
    EXPECT_TRUE(m_weapons.m_blasts.empty());
}

TEST_F(VehicleFireFixture, TheExplosionCooldownCountsDownOnTheTick)
{
    Initialise();
    // A quarter of a second is 7.5 ticks: some is left after 7, and after 9 it must stand at
    // exactly zero, not below.
    m_vehicle.SetExplosionCooldown(0.25f);
    RunTicks(7);
    EXPECT_GT(m_vehicle.GetExplosionCooldown(), 0.0f);
    RunTicks(2);
    EXPECT_EQ(m_vehicle.GetExplosionCooldown(), 0.0f);
}

TEST_F(VehicleFireFixture, TheBlastLiesBesideTheVehicleAndStaysFiniteForAZeroDirection)
{
    Initialise();
    Vector4 position;
    m_vehicle.GetPosition(position);
    // Draws 1 and 0.5 aim the blast along +x by the width; 0.5 and 0.5 give no direction at all.
    m_random.m_script = {1.0f, 0.5f};
    m_vehicle.Explode();
    ASSERT_EQ(m_weapons.m_blasts.size(), 1u);
    EXPECT_NEAR(m_weapons.m_blasts[0].m_centre.x, position.x + m_vehicle.GetWidth(), 1e-5f);
    EXPECT_EQ(m_weapons.m_blasts[0].m_centre.y, -0.75f);
    // The blast count is unchanged, so repeated calls do no harm until Reset clears the exploded
    // state.
    m_vehicle.Explode();
    EXPECT_EQ(m_weapons.m_blasts.size(), 1u) << "an exploded vehicle does not explode again";

    ASSERT_TRUE(m_vehicle.Reset());
    m_random.m_script = {0.5f, 0.5f};
    m_vehicle.Explode();
    ASSERT_EQ(m_weapons.m_blasts.size(), 2u);
    const Vector4& centre = m_weapons.m_blasts[1].m_centre;
    // A direction of zero length cannot be normalised, as that would divide by zero. The blast has
    // to fall back to the vehicle's own position.
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.z));
    EXPECT_FLOAT_EQ(centre.x, position.x);
    EXPECT_FLOAT_EQ(centre.z, position.z);
}

TEST_F(VehicleFireFixture, AnExplosionGivesTheSecondLimitATenthWhenItWasZero)
{
    Initialise();
    // Starts from zero because that is the case the explosion replaces with 0.1.
    m_vehicle.SetLimit(1, 0.0f);
    m_vehicle.Explode();
    EXPECT_FLOAT_EQ(m_vehicle.GetLimit(1), 0.1f);
    EXPECT_TRUE(m_vehicle.HasExploded());
}

// --- Smoke and fire -----------------------------------------------------------------------------------

struct FireSmokeCase
{
    const char* m_name;
    float m_damage;
    bool m_burning;
    bool m_bonnetOff;
    bool m_smoke;
    bool m_fire;
    // Strength passed to the effect, at most 1; not read when no effect is shown.
    float m_intensity;
};

class VehicleFireSmokeTable : public VehicleFireFixture, public testing::WithParamInterface<FireSmokeCase>
{
};

TEST_P(VehicleFireSmokeTable, ShowsSmokeAndFireByTheDamage)
{
    const FireSmokeCase& c = GetParam();
    Initialise();
    SetPhysicsLevel(kFirePlayerLevel);
    m_vehicle.SetDamageValues(c.m_damage, 0.0f);
    if (c.m_burning)
    {
        m_random.m_script = {0.0f};
        // Forced at the player's level with a draw of 0, this gives a four-second fire, which is
        // still burning after the single tick below.
        m_vehicle.StartFireTimer(true);
    }
    if (c.m_bonnetOff)
    {
        ASSERT_TRUE(m_vehicle.AcquireParts());
        m_vehicle.FindPart(kFireBonnetPart)->m_state = EPartState_Detached;
    }
    RunTicks(1);
    const bool shown = c.m_smoke || c.m_fire;
    // Must be an ASSERT, since the effect is dereferenced further down. A vehicle that shows
    // nothing holds no effect.
    ASSERT_EQ(m_vehicle.GetBodyEffect() != nullptr, shown);
    if (!shown)
        return;
    const VehicleBodyEffect& effect = *m_vehicle.GetBodyEffect();
    EXPECT_EQ(effect.m_smokeEmitting, c.m_smoke);
    EXPECT_EQ(effect.m_fireEmitting, c.m_fire);
    EXPECT_NEAR(effect.m_damageLevel, c.m_intensity, 1e-5f);
    EXPECT_EQ(m_vehicle.GetFireLevel(), c.m_fire ? 1.0f : 0.0f);
    // The smoke rises from the bonnet's origin carried by the vehicle matrix (the body at y 1).
    EXPECT_NEAR(effect.m_position.y, 1.9f, 1e-5f);
    EXPECT_NEAR(effect.m_position.z, 1.6f, 1e-5f);
}

// Smoke needs more than 0.3 damage, and its strength fits damage / 0.99: 0.31 gives 0.3131313 and
// 0.9 gives 0.9090909. Full damage shows flames even without a running fire, and a running fire
// shows full strength at only 0.5 damage. With the bonnet gone there is no place to emit from, so
// nothing is shown even at full damage.
INSTANTIATE_TEST_SUITE_P(Cases, VehicleFireSmokeTable,
                         testing::Values(FireSmokeCase{"Undamaged", 0.0f, false, false, false, false, 0.0f},
                                         FireSmokeCase{"AtThreeTenths", 0.3f, false, false, false, false, 0.0f},
                                         FireSmokeCase{"JustAbove", 0.31f, false, false, true, false, 0.3131313f},
                                         FireSmokeCase{"Heavy", 0.9f, false, false, true, false, 0.9090909f},
                                         FireSmokeCase{"Full", 1.0f, false, false, true, true, 1.0f},
                                         FireSmokeCase{"BurningAtHalf", 0.5f, true, false, true, true, 1.0f},
                                         FireSmokeCase{"BonnetOff", 1.0f, false, true, false, false, 0.0f}),
                         DamageTest::CaseName<FireSmokeCase>);

TEST_F(VehicleFireFixture, TheBodyEffectGoesBackWhenTheDamageIsRepaired)
{
    Initialise();
    m_vehicle.SetDamageValues(0.5f, 0.0f);
    RunTicks(1);
    ASSERT_NE(m_vehicle.GetBodyEffect(), nullptr);
    EXPECT_TRUE(m_effects.m_bodyEffectHeld);
    // At zero damage the next tick has to return the effect; a vehicle that kept it would hold it
    // back from others.
    m_vehicle.SetDamageValues(0.0f, 0.0f);
    RunTicks(1);
    EXPECT_EQ(m_vehicle.GetBodyEffect(), nullptr);
    EXPECT_FALSE(m_effects.m_bodyEffectHeld);
    // Taken once in the whole test, so the effect is not requested again after it went back.
    EXPECT_EQ(m_effects.m_bodyEffectTakes, 1);
}

TEST_F(VehicleFireFixture, WithoutAFreeBodyEffectTheVehicleCarriesOn)
{
    Initialise();
    // A refused effect must leave a null pointer that later ticks cope with, so two ticks are run:
    // one to ask and one to carry on.
    m_effects.m_bodyEffectFree = false;
    m_vehicle.SetDamageValues(1.0f, 0.0f);
    RunTicks(2);
    EXPECT_EQ(m_vehicle.GetBodyEffect(), nullptr);
}

// --- Debris ------------------------------------------------------------------------------------------

TEST_F(VehicleFireFixture, ATumblingVehicleThrowsDebrisEveryThirteenSteps)
{
    Initialise();
    Body()->SetAngularVelocity(Vector4{0.0f, 0.0f, 3.0f, 0.0f});
    // Three times the interval of 13 steps, hence three pieces.
    constexpr int32_t kSteps = 39;
    for (int32_t step = 0; step < kSteps; ++step)
    {
        // Set again before each update so that the spin stays at 3, above the limit of 2 radians
        // per second, for the whole count.
        Body()->SetAngularVelocity(Vector4{0.0f, 0.0f, 3.0f, 0.0f});
        m_vehicle.UpdateBodyEffect(false);
    }
    ASSERT_EQ(m_effects.m_debris.m_spawned.size(), 3u);
    for (const DamageTest::RecordingEffects::DebrisSpawn& spawned : m_effects.m_debris.m_spawned)
    {
        EXPECT_EQ(spawned.m_count, 1);
        EXPECT_FLOAT_EQ(spawned.m_size, 0.1f);
        EXPECT_FALSE(spawned.m_spread);
        // (unit direction × 10 + the body's still velocity) × 0.03.
        EXPECT_NEAR(spawned.m_velocity.Length3(), 0.3f, 1e-4f);
    }
}

TEST_F(VehicleFireFixture, NoDebrisBelowTwoRadiansPerSecondOrWithoutDebrisPieces)
{
    Initialise();
    // Thirty updates cover more than two intervals of 13, so debris would have appeared if the
    // spin had been enough.
    for (int32_t step = 0; step < 30; ++step)
    {
        Body()->SetAngularVelocity(Vector4{0.0f, 0.0f, 1.9f, 0.0f});
        m_vehicle.UpdateBodyEffect(false);
    }
    EXPECT_TRUE(m_effects.m_debris.m_spawned.empty());
    // The spin is now high enough, and only the lack of debris pieces keeps the list empty.
    m_effects.m_hasDebris = false;
    for (int32_t step = 0; step < 30; ++step)
    {
        Body()->SetAngularVelocity(Vector4{0.0f, 0.0f, 3.0f, 0.0f});
        m_vehicle.UpdateBodyEffect(false);
    }
    EXPECT_TRUE(m_effects.m_debris.m_spawned.empty());
}

TEST_F(VehicleFireFixture, ImpactDebrisGrowsWithTheStrength)
{
    Initialise();
    const Vector4 point{1.0f, 2.0f, 3.0f, 1.0f};
    const Vector4 velocity{0.0f, 1.0f, 0.0f, 0.0f};
    m_vehicle.SpawnImpactDebris(point, velocity, 0.5f);
    m_vehicle.SpawnImpactDebris(point, velocity, 4.0f);
    // Not a number has to be treated as strength 0, so that it cannot reach the piece count or the
    // size.
    m_vehicle.SpawnImpactDebris(point, velocity, std::nanf(""));
    ASSERT_EQ(m_effects.m_debris.m_spawned.size(), 3u);
    EXPECT_FLOAT_EQ(m_effects.m_debris.m_spawned[0].m_size, 0.007f);
    // The counts fit 5 + 20 * strength with the strength limited to 0 to 1: 0.5 gives 15, 4 is cut
    // to 1 and gives 25, and not a number gives 5.
    EXPECT_EQ(m_effects.m_debris.m_spawned[0].m_count, 15);
    EXPECT_TRUE(m_effects.m_debris.m_spawned[0].m_spread);
    EXPECT_EQ(m_effects.m_debris.m_spawned[1].m_count, 25);
    EXPECT_EQ(m_effects.m_debris.m_spawned[2].m_count, 5);
    EXPECT_EQ(m_effects.m_debris.m_spawned[2].m_size, 0.0f);
}

TEST_F(VehicleFireFixture, AGlassBurstStartsOnePerWindowAfterTheSettlingSteps)
{
    Initialise();
    // Called straight after initialisation, before a step has run, so the request is dropped, not
    // kept for later.
    m_vehicle.EmitGlassBurst(PartsTest::kLeftDoorPart);
    EXPECT_TRUE(m_effects.m_burst.m_directions.empty()) << "not while the vehicle settles";
    RunSteps(3);
    // Set after the settling steps so that they cannot change the speed that the burst is checked
    // against.
    Body()->SetLinearVelocity(Vector4{10.0f, 0.0f, 0.0f, 0.0f});
    m_vehicle.EmitGlassBurst(PartsTest::kLeftDoorPart);
    // One burst for each of the door's two windows.
    ASSERT_EQ(m_effects.m_burst.m_directions.size(), 2u);
    // The panes leave along their velocity (9 m/s along x).
    EXPECT_NEAR(m_effects.m_burst.m_directions[0].x, 1.0f, 1e-4f);
    EXPECT_TRUE(m_vehicle.HasGlassBreakStatus());
    // The body's slot holds only lamp covers: no burst.
    m_vehicle.EmitGlassBurst(PartsTest::kBodyPart);
    EXPECT_EQ(m_effects.m_burst.m_directions.size(), 2u);
}

TEST_F(VehicleFireFixture, APartComingOffBurstsItsWholeWindows)
{
    Initialise();
    // Gets past the settling steps, during which no burst would start and the first check would
    // pass for the wrong reason.
    RunSteps(3);
    ASSERT_TRUE(m_vehicle.AcquireParts());
    // The left door has two windows; the bonnet none.
    m_vehicle.SetPartState(PartsTest::kBonnetPart, EPartState_Detached, nullptr, false);
    EXPECT_TRUE(m_effects.m_burst.m_directions.empty());
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Detached, nullptr, false);
    ASSERT_EQ(m_vehicle.FindPart(PartsTest::kLeftDoorPart)->m_state, EPartState_Detached);
    EXPECT_EQ(m_effects.m_burst.m_directions.size(), 2u);
    EXPECT_TRUE(m_vehicle.HasGlassBreakStatus());

    // Glass that already shattered has flown: the right door leaves without a burst.
    // (The shatter itself sprays its shards through the same effects.)
    m_vehicle.SetPartGlassLevel(PartsTest::kRightDoorPart, 2, true);
    // The shatter has already added its own entries, so the count is taken here and the detachment
    // is measured against it.
    const size_t afterShatter = m_effects.m_burst.m_directions.size();
    m_vehicle.SetPartState(PartsTest::kRightDoorPart, EPartState_Detached, nullptr, false);
    ASSERT_EQ(m_vehicle.FindPart(PartsTest::kRightDoorPart)->m_state, EPartState_Detached);
    // The door does come off, but its glass is at level 2 and must not burst a second time.
    EXPECT_EQ(m_effects.m_burst.m_directions.size(), afterShatter);
}
} // namespace
