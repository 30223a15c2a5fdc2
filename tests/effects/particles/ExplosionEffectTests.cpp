/*
 * Runs an explosion effect tick by tick over a recording particle resource and checks how its
 * emitters are set up, when they switch on and off, and how its debris moves. A size class
 * configures the emitters before Start; Start is refused while a run is in progress, and the end
 * of a run goes back to class 1 and permits another. Update advances the timeline, while particles
 * appear only when the emitters' pending steps are run, so tests that look at particles do both
 * through TickAndStep.
 */
#include "effects/particles/ExplosionEffect.h"

#include "core/maths/QuickRandom.h"
#include "tests/effects/RecordingParticleResource.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class ExplosionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The explosion member is already constructed when SetUp runs, so the seeds fix only the
        // random numbers drawn from here on. Both generators are seeded to make each run
        // repeatable.
        ParticleEmitterRandom::SetSeed(0);
        SetQuickRandomSeed(12345);
    }
    /// One tick with every emitter's steps run, as a draw would.
    void TickAndStep()
    {
        // The timeline goes first, so the steps run below already see the emitters as this tick
        // has switched them.
        m_explosion.Update();
        for (int32_t i = 0; i < Particles::ExplosionEffect::kDebris; ++i)
            m_explosion.GetDebris(i).RunPendingSteps();
        for (int32_t i = 0; i < Particles::ExplosionEffect::kTrails; ++i)
            m_explosion.GetTrail(i).RunPendingSteps();
        for (int32_t i = 0; i < Particles::ExplosionEffect::kFireballs; ++i)
        {
            m_explosion.GetFireballA(i).RunPendingSteps();
            m_explosion.GetFireballB(i).RunPendingSteps();
        }
        m_explosion.GetSmokeRing().RunPendingSteps();
    }

    // Must stay declared before m_explosion, which takes a reference to it while being
    // constructed.
    RecordingParticleResource m_resource;
    Particles::ExplosionEffect m_explosion{m_resource};
};
} // namespace

TEST_F(ExplosionTest, SixteenEmittersOfTheirPicturesAndSlotsInOrder)
{
    ASSERT_EQ(m_resource.m_capacities.size(), 16u);
    // The resource records its requests in order, so creating the emitters in another order fails
    // here even if their number stays 16. Entry 4, for example, must ask for 16 slots and texture
    // 0x3B0005.
    const uint32_t slots[16] = {7, 7, 7, 7, 16, 16, 16, 16, 15, 15, 15, 15, 30, 30, 30, 80};
    const uint32_t pictures[16] = {0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0};
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(m_resource.m_capacities[i], slots[i]) << i;
        EXPECT_EQ(m_resource.m_textures[i], 0x3B0000u + pictures[i]) << i;
    }
    EXPECT_EQ(m_explosion.GetSizeClass(), 1);
    EXPECT_FALSE(m_explosion.IsActive());
}

TEST_F(ExplosionTest, SizeFiveConfiguresClassOneAndTheStoredClassChangesNothing)
{
    // Leaving class 1 first matters: the explosion starts out in it, and choosing the class
    // already stored rewrites nothing, so the later SetSize(5) would have no visible effect.
    m_explosion.SetSize(0);
    EXPECT_FLOAT_EQ(m_explosion.GetFireballA(0).m_startSpeed, 0.045f);
    EXPECT_EQ(m_explosion.GetDebris(0).m_rate, 0.0f) << "class 0: no fire behind the debris";
    EXPECT_EQ(m_explosion.GetTrail(2).m_rate, 0.0f);
    // A size out of range falls back to class 1, and that is also the class stored.
    m_explosion.SetSize(5);
    EXPECT_EQ(m_explosion.GetSizeClass(), 1);
    EXPECT_FLOAT_EQ(m_explosion.GetFireballB(3).m_startSpeed, 0.09f);
    EXPECT_FLOAT_EQ(m_explosion.GetFireballB(3).m_endSize.m_width, 6.0f);
    EXPECT_EQ(m_explosion.GetDebris(0).m_rate, 1.0f);
    EXPECT_FLOAT_EQ(m_explosion.GetDebris(0).m_emitterAcceleration.y, -0.003f);
    EXPECT_FLOAT_EQ(m_explosion.GetSmokeRing().m_rate, 10.0f);
    // Set by hand, then the class stored already: nothing is rewritten.
    m_explosion.GetFireballA(0).m_startSpeed = 1.0f;
    // The value of 1.0 set by hand would return to 0.045 or another configured speed if the class
    // were applied again.
    m_explosion.SetSize(1);
    EXPECT_EQ(m_explosion.GetFireballA(0).m_startSpeed, 1.0f);

    m_explosion.SetSize(2);
    EXPECT_EQ(m_explosion.GetSizeClass(), 2);
    EXPECT_EQ(m_explosion.GetFireballA(0).m_gravity.y, 0.0f);
    EXPECT_FLOAT_EQ(m_explosion.GetFireballA(0).m_lifetime, 80.0f);
    EXPECT_FLOAT_EQ(m_explosion.GetFireballA(0).m_endSpeedSpread, 0.02525f);
    // The elevation is kept in radians: 15 degrees are about 0.262.
    EXPECT_FLOAT_EQ(m_explosion.GetSmokeRing().m_elevation, 15.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(m_explosion.GetSmokeRing().m_gravity.y, -0.0005f);
    EXPECT_FLOAT_EQ(m_explosion.GetSmokeRing().m_rate, 1.0f);
}

TEST_F(ExplosionTest, FireballColoursComeFromTheTableWithRisingStartAlphas)
{
    // The start alphas rise by 4 from one fireball to the next: 139, 143, 147, 151. Fireballs A
    // and B of the same index share an entry, and both fade to alpha 0 while keeping their red.
    const ParticleColourBytes expected[4] = {
        {242, 230, 90, 139}, {118, 11, 1, 143}, {240, 200, 68, 147}, {230, 159, 31, 151}};
    for (int32_t i = 0; i < 4; ++i)
    {
        for (ParticleEmitter* fireball : {&m_explosion.GetFireballA(i), &m_explosion.GetFireballB(i)})
        {
            EXPECT_EQ(fireball->m_startColour.m_red, expected[i].m_red) << i;
            EXPECT_EQ(fireball->m_startColour.m_green, expected[i].m_green) << i;
            EXPECT_EQ(fireball->m_startColour.m_blue, expected[i].m_blue) << i;
            EXPECT_EQ(fireball->m_startColour.m_alpha, expected[i].m_alpha) << i;
            EXPECT_EQ(fireball->m_startColourSpread.m_alpha, 69);
            EXPECT_EQ(fireball->m_endColour.m_red, expected[i].m_red);
            EXPECT_EQ(fireball->m_endColour.m_alpha, 0);
        }
    }
    // No size was set in this test, so these are the rates of class 1.
    EXPECT_FLOAT_EQ(m_explosion.GetFireballB(0).m_rate, 15.0f);
    EXPECT_FLOAT_EQ(m_explosion.GetFireballA(0).m_rate, 3.0f);
}

TEST_F(ExplosionTest, TheTimelineThrowsDebrisLightsFireballsAtTwoAndTenAndEndsAtThreeHundredAndForty)
{
    m_explosion.SetSize(2);
    ASSERT_TRUE(m_explosion.Start(10.0f, 2.0f, -4.0f));
    EXPECT_FALSE(m_explosion.Start(0.0f, 0.0f, 0.0f)) << "busy";
    EXPECT_FLOAT_EQ(m_explosion.GetGroundLevel(), -499.96f) << "no ground under it";
    // The start height of 2 plus 0.75. The refused second start at height 0 has therefore not
    // moved the emitters.
    EXPECT_FLOAT_EQ(m_explosion.GetFireballA(3).m_pointA.y, 2.75f);
    float startAlpha = 0.0f;
    // The counter equals the tick before each update, so the loop makes 341 updates and the one at
    // counter 340 ends the run.
    for (int32_t tick = 0; tick <= 340; ++tick)
    {
        ASSERT_TRUE(m_explosion.IsActive()) << tick;
        ASSERT_EQ(m_explosion.GetCounter(), tick);
        TickAndStep();
        if (tick == 0)
        {
            // The starting alpha is random between 60 and 120, so it is noted here and later
            // values are worked out from it.
            startAlpha = m_explosion.GetDebrisAlpha();
            EXPECT_GE(startAlpha, 60.0f);
            EXPECT_LE(startAlpha, 120.0f);
            EXPECT_FLOAT_EQ(m_explosion.GetTrailAlpha(), startAlpha - 30.0f);
            EXPECT_TRUE(m_explosion.GetTrail(1).m_follow);
            EXPECT_EQ(m_explosion.GetTrail(1).m_followTarget, &m_explosion.GetDebris(1));
        }
        if (tick == 130)
        {
            // Ticks 51 to 129 are 79, less the two skipped ones, which gives 77 steps of 1 with a
            // floor of 10. A start of 120 ends at 43, and a start of 60 stops at 10.
            EXPECT_FLOAT_EQ(m_explosion.GetDebrisAlpha(), std::max(startAlpha - 77.0f, 10.0f)) << "51-129 but 60, 100";
            EXPECT_LE(m_explosion.GetTrailAlpha(), 10.0f);
            // The byte is scaled by 255/256 and cut off, not rounded: 43 gives 42.83 and is stored
            // as 42.
            EXPECT_EQ(m_explosion.GetDebris(0).m_startColour.m_alpha,
                      uint8_t(m_explosion.GetDebrisAlpha() * 255.0f / 256.0f));
        }
        // The last update has ended the run, so the checks of the running emitters below no longer
        // apply.
        if (tick == 340)
            break;
        // Fireballs 0 and 1 light at tick 2 and fireballs 2 and 3 at tick 10, yet they all go out
        // together at 60. The checks come after the update, so tick 2 is the first that emits.
        EXPECT_EQ(m_explosion.GetFireballA(0).m_emitting, tick >= 2 && tick < 60) << tick;
        EXPECT_EQ(m_explosion.GetFireballB(1).m_emitting, tick >= 2 && tick < 60) << tick;
        EXPECT_EQ(m_explosion.GetFireballA(2).m_emitting, tick >= 10 && tick < 60) << tick;
        EXPECT_EQ(m_explosion.GetFireballB(3).m_emitting, tick >= 10 && tick < 60) << tick;
        EXPECT_EQ(m_explosion.GetSmokeRing().m_emitting, tick >= 2 && tick < 100) << tick;
        EXPECT_EQ(m_explosion.GetDebris(3).m_emitting, tick < 260) << tick;
        EXPECT_EQ(m_explosion.GetDebris(3).m_moving, tick < 260) << tick;
        EXPECT_EQ(m_explosion.GetTrail(0).m_emitting, tick < 260) << tick;
    }
    EXPECT_FALSE(m_explosion.IsActive()) << "inactive at 340";
    EXPECT_EQ(m_explosion.GetSizeClass(), 1) << "back to class 1";
    EXPECT_TRUE(m_explosion.Start(0.0f, 0.0f, 0.0f));
}

TEST_F(ExplosionTest, ClassZeroThrowsItsDebrisAndTrailSourcesButTheyLeaveNothing)
{
    m_explosion.SetSize(0);
    ASSERT_TRUE(m_explosion.Start(0.0f, 0.0f, 0.0f));
    for (int32_t tick = 0; tick < 100; ++tick)
        TickAndStep();
    for (int32_t i = 0; i < Particles::ExplosionEffect::kDebris; ++i)
    {
        EXPECT_TRUE(m_explosion.GetDebris(i).m_moving);
        EXPECT_EQ(m_explosion.GetDebris(i).GetLiveCount(), 0u) << i;
        // Measured from one unit above the start point. It shows that the debris source really
        // flies, although its rate of 0 leaves no particles behind.
        EXPECT_GT(m_explosion.GetDebris(i).m_pointA.Subtract(Vector4{0.0f, 1.0f, 0.0f, 1.0f}).Length3(), 0.5f);
    }
    for (int32_t i = 0; i < Particles::ExplosionEffect::kTrails; ++i)
        EXPECT_EQ(m_explosion.GetTrail(i).GetLiveCount(), 0u) << i;
    EXPECT_GT(m_explosion.GetFireballB(0).GetLiveCount(), 0u) << "the fireballs burn";
}

TEST_F(ExplosionTest, WithoutGroundTheDebrisNeverBouncesAndBelowTheGroundItFlipsEveryTick)
{
    ASSERT_TRUE(m_explosion.Start(0.0f, 0.0f, 0.0f));
    TickAndStep();
    // Read after the first tick, because the debris is thrown at tick 0. From then on the upward
    // speed may only fall; a bounce would raise it and fail the check. The loop ends before tick
    // 260, when the debris stops.
    float lastSpeed = m_explosion.GetDebris(0).m_emitterVelocity.y;
    for (int32_t tick = 1; tick < 260; ++tick)
    {
        TickAndStep();
        const float speed = m_explosion.GetDebris(0).m_emitterVelocity.y;
        ASSERT_LE(speed, lastSpeed) << tick;
        lastSpeed = speed;
    }
    EXPECT_LT(lastSpeed, 0.0f);

    ParticleEmitter& piece = m_explosion.GetDebris(1);
    // With its own movement off, the piece stays below the ground, so each update finds it there
    // and reverses it again at 0.7 of the speed: -0.2, 0.14, -0.098, 0.0686, -0.04802.
    piece.m_moving = false;
    piece.m_pointA.y = m_explosion.GetGroundLevel() - 1.0f;
    piece.m_emitterVelocity.y = -0.2f;
    for (int32_t tick = 0; tick < 4; ++tick)
    {
        const float before = piece.m_emitterVelocity.y;
        m_explosion.Update();
        EXPECT_FLOAT_EQ(piece.m_emitterVelocity.y, before * -0.7f) << tick;
    }
}

TEST_F(ExplosionTest, AnAcquiredExplosionsTimelineStartsOneTickAfterItsStart)
{
    // Reset puts the counter at -1, where a newly constructed explosion begins its run at 0. The
    // whole timeline is therefore one update late.
    m_explosion.Reset();
    EXPECT_EQ(m_explosion.GetCounter(), -1);
    ASSERT_TRUE(m_explosion.Start(0.0f, 0.0f, 0.0f));
    m_explosion.Update();
    EXPECT_FALSE(m_explosion.GetDebris(0).m_moving) << "the first tick only brings the counter to 0";
    m_explosion.Update();
    EXPECT_TRUE(m_explosion.GetDebris(0).m_moving);
    // With the two updates above this makes 341, the last of them handling counter 339. The next
    // one handles 340 and ends the run.
    for (int32_t tick = 2; tick < 341; ++tick)
        m_explosion.Update();
    EXPECT_TRUE(m_explosion.IsActive());
    m_explosion.Update();
    EXPECT_FALSE(m_explosion.IsActive()) << "341 ticks after the start tick";
}
