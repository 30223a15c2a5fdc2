/*
 * Checks the built-in particle effects against a resource that records births. Timed effects are
 * started, run along a timeline of on, off and done marks by Tick, and can be used again once it
 * has ended; held effects are restarted, switched on and steered by their owner. Ticks leave steps
 * pending in the emitters, and RunPendingSteps carries them out, so tests that count particles
 * call it after ticking. Settings such as colour, rate and speed can be read from the emitters
 * straight after the call that sets them.
 */
#include "effects/particles/BuiltInEmitterSettings.h"
#include "effects/particles/HeldEffects.h"
#include "effects/particles/TimedEffects.h"

#include "core/maths/MathsConstants.h"
#include "core/registry/ServiceTable.h"
#include "tests/effects/RecordingParticleResource.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
/// A mood of dim orange particles.
class OrangeMood final : public TimeOfDay
{
public:
    Vector4 GetParticleColour() const override { return {1.0f, 0.5f, 0.25f, 0.5f}; }
};

class BuiltInEffectsTest : public testing::Test
{
protected:
    // Emitters draw their spreads from a shared random source, so the same seed before each test
    // makes the particles repeat.
    void SetUp() override { ParticleEmitterRandom::SetSeed(0); }
    // Runs even when an assertion ends a test early, so no later test finds a mood that lived on
    // the stack of this one.
    void TearDown() override { SetService<TimeOfDay>(EWorldService_TimeOfDay, m_previousTime); }

    /// Runs the emitter's pending steps (as a draw would).
    static void RunSteps(ParticleEmitter& emitter) { emitter.RunPendingSteps(); }

    RecordingParticleResource m_resource;
    // Read while the fixture is built, before any test body can put its own mood in place.
    TimeOfDay* m_previousTime = GetService<TimeOfDay>(EWorldService_TimeOfDay);
};
} // namespace

TEST_F(BuiltInEffectsTest, ABulletPuffStartsAgainOnlyAfterItsTimelineEnds)
{
    Particles::BulletImpactEffect fresh(m_resource);
    Particles::BulletImpactEffect reset(m_resource);
    reset.Reset();
    // Both start and refuse alike; they differ only in when the timeline ends, at tick 201 for the
    // fresh effect and at tick 202 for the one that was reset.
    for (Particles::BulletImpactEffect* effect : {&fresh, &reset})
    {
        ASSERT_TRUE(effect->Start(0, 0, 0, 0, 1, 0));
        EXPECT_FALSE(effect->Start(0, 0, 0, 0, 1, 0)) << "a running effect refuses";
    }
    for (int tick = 0; tick < 200; ++tick)
    {
        fresh.Tick();
        reset.Tick();
    }
    // A refused start leaves the timeline alone; if it began again here, the next tick could not
    // end it.
    EXPECT_FALSE(fresh.Start(1, 0, 0, 0, 1, 0)) << "200 ticks: still running";
    fresh.Tick();
    reset.Tick();
    EXPECT_TRUE(fresh.Start(1, 0, 0, 0, 1, 0)) << "the 201st tick ends it";
    EXPECT_FALSE(reset.Start(1, 0, 0, 0, 1, 0)) << "after a reset the timeline starts one tick late";
    reset.Tick();
    EXPECT_TRUE(reset.Start(1, 0, 0, 0, 1, 0));
}

TEST_F(BuiltInEffectsTest, ABulletPuffEmitsFromTheOnToTheOffMark)
{
    Particles::BulletImpactEffect effect(m_resource);
    ASSERT_TRUE(effect.Start(0, 0, 0, 0, 1, 0));
    effect.Tick();
    EXPECT_TRUE(effect.GetPuff().m_emitting);
    EXPECT_TRUE(effect.GetDebris().m_emitting);
    // Two ticks make one particle step, so a single tick emits nothing yet.
    EXPECT_FLOAT_EQ(effect.GetPuff().m_pendingSteps, 0.5f) << "half a step a tick";
    for (int tick = 1; tick <= 10; ++tick)
    {
        effect.Tick();
        // The steps are run after each tick, while the emitter is still on. Run only after the off
        // mark, they would find it no longer emitting.
        RunSteps(effect.GetPuff());
    }
    EXPECT_FALSE(effect.GetPuff().m_emitting);
    EXPECT_GT(effect.GetPuff().GetLiveCount(), 0u) << "drawn while emitting: puffs out";
}

TEST_F(BuiltInEffectsTest, SurfaceClassesPickTheirColourSetsAndUnknownOnesAreStoredAsTwo)
{
    Particles::BulletImpactEffect effect(m_resource);
    EXPECT_EQ(effect.GetSurfaceType(), 2u);
    EXPECT_EQ(effect.GetPuff().m_startColour.m_red, 179);
    effect.SetSurfaceType(0);
    EXPECT_EQ(effect.GetPuff().m_startColour.m_red, 184);
    EXPECT_EQ(effect.GetDebris().m_startColour.m_green, 84);
    effect.SetSurfaceType(3);
    EXPECT_EQ(effect.GetPuff().m_startColour.m_alpha, 39);
    // Coming from class 3, the fall back to 2 is a real change, and the alpha goes from 39 to the
    // 99 of class 2.
    effect.SetSurfaceType(7);
    EXPECT_EQ(effect.GetSurfaceType(), 2u);
    EXPECT_EQ(effect.GetPuff().m_startColour.m_alpha, 99);
    EXPECT_EQ(effect.GetPuff().m_startColourSpread.m_red, 4);
    EXPECT_EQ(effect.GetPuff().m_endColour.m_alpha, 0) << "puffs fade out";

    // The current class changes nothing, not even colours changed by hand.
    effect.GetPuff().m_startColour.m_red = 1;
    effect.SetSurfaceType(2);
    EXPECT_EQ(effect.GetPuff().m_startColour.m_red, 1);
}

TEST_F(BuiltInEffectsTest, StartsTakeTheMoodColourIntoTheTint)
{
    OrangeMood mood;
    // The mood is in place before the start, since the start is when the tint is taken.
    SetService<TimeOfDay>(EWorldService_TimeOfDay, &mood);
    Particles::BulletImpactEffect effect(m_resource);
    ASSERT_TRUE(effect.Start(0, 0, 0, 1, 0, 0));
    const ParticleColourBytes& tint = effect.GetPuff().m_tint;
    EXPECT_EQ(tint.m_red, 255);
    // Fractions are dropped: 0.5 x 255 = 127.5 gives 127 and 0.25 x 255 = 63.75 gives 63.
    EXPECT_EQ(tint.m_green, 127);
    EXPECT_EQ(tint.m_blue, 63);
    EXPECT_EQ(tint.m_alpha, 127);
    EXPECT_NEAR(effect.GetPuff().m_heading, -kHalfPi, 1e-3f) << "the heading of direction +x";
}

TEST_F(BuiltInEffectsTest, ThreeContactStartsInAStepGiveThreeParticles)
{
    Particles::CharacterContactEffect effect(m_resource);
    EXPECT_FALSE(effect.IsBusy());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(effect.Start(1, 2, 3, 0, 1, 0));
    // Two ticks add up to one whole step, in which all three particles are born.
    effect.Tick();
    effect.Tick();
    RunSteps(effect.GetEmitter());
    EXPECT_EQ(m_resource.Births().size(), 3u);
    EXPECT_TRUE(effect.IsBusy());
    // 130 ticks are 65 steps, enough for the three to expire. Only then does the effect stop being
    // busy.
    for (int tick = 0; tick < 130; ++tick)
        effect.Tick();
    RunSteps(effect.GetEmitter());
    EXPECT_FALSE(effect.IsBusy()) << "back to the pool once its particles are gone";
    EXPECT_EQ(m_resource.Births().size(), 3u) << "rate 0: nothing more";
}

TEST_F(BuiltInEffectsTest, CrashIntensityIsClampedToZeroToThirtyFive)
{
    Particles::CrashDebrisEffect high(m_resource);
    Particles::CrashDebrisEffect most(m_resource);
    Particles::CrashDebrisEffect low(m_resource);
    // 100 is cut to 35 and -3 raised to 0, so `high` must match `most` in every emitter and `low`
    // must stand still.
    high.SetIntensity(100.0f);
    most.SetIntensity(35.0f);
    low.SetIntensity(-3.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(high.GetEmitter(i).m_startSpeed, most.GetEmitter(i).m_startSpeed);
        EXPECT_FLOAT_EQ(high.GetEmitter(i).m_headingSpread, most.GetEmitter(i).m_headingSpread);
        // Intensity is a speed in metres a second, divided by 60 for the metres of one step: 35 /
        // 60 is about 0.583.
        EXPECT_FLOAT_EQ(high.GetEmitter(i).m_startSpeed, 35.0f / 60.0f);
        EXPECT_FLOAT_EQ(high.GetEmitter(i).m_endSpeedSpread, 0.05f * 35.0f / 60.0f);
        EXPECT_FLOAT_EQ(low.GetEmitter(i).m_startSpeed, 0.0f);
        EXPECT_FLOAT_EQ(low.GetEmitter(i).m_endSpeed, 0.0f);
        // At intensity 0 both spreads are a third of pi, or 60 degrees, so slow debris scatters
        // widely.
        EXPECT_NEAR(low.GetEmitter(i).m_headingSpread, 1.0472f, 1e-4f);
        EXPECT_NEAR(low.GetEmitter(i).m_elevationSpread, 1.0472f, 1e-4f);
    }
    high.SetRate(0.125f);
    // 25 x 0.125 is 3.125, cut to 3.
    EXPECT_FLOAT_EQ(high.GetEmitter(0).m_rate, 3.0f) << "the integer part of 25 x v";
    high.SetColour(191.25f, 0.0f, 255.0f);
    // Full blue of 255 gives 84, and red at three quarters of that gives 63, three quarters of 84.
    // The first emitter keeps its own red of 19.
    EXPECT_EQ(high.GetEmitter(2).m_startColour.m_red, 63);
    EXPECT_EQ(high.GetEmitter(2).m_startColour.m_blue, 84);
    EXPECT_EQ(high.GetEmitter(0).m_startColour.m_red, 19) << "only the third shade";
}

TEST_F(BuiltInEffectsTest, SprayBelowSixMetresASecondEmitsNothingNewButKeepsItsDrops)
{
    Particles::WheelSprayEffect spray(m_resource);
    spray.Restart();
    spray.Enable();
    spray.SetOppositeDirection({0.0f, 0.0f, 1.0f, 0.0f});
    spray.SetVelocity({0.0f, 0.0f, 24.0f, 0.0f});
    // 120 ticks are 60 steps, long enough at the low rate of 0.2 for drops to be out before the
    // speed falls.
    for (int tick = 0; tick < 120; ++tick)
        spray.Update();
    RunSteps(spray.GetEmitter());
    const uint32_t live = spray.GetEmitter().GetLiveCount();
    ASSERT_GT(live, 0u);
    EXPECT_FLOAT_EQ(spray.GetEmitter().m_rate, 0.2f);
    const size_t born = m_resource.Births().size();
    // Just under the limit of 6. The births recorded so far must not grow, but the drops already
    // out are neither removed nor frozen.
    spray.SetVelocity({0.0f, 0.0f, 5.9f, 0.0f});
    for (int tick = 0; tick < 20; ++tick)
        spray.Update();
    RunSteps(spray.GetEmitter());
    EXPECT_EQ(m_resource.Births().size(), born);
    EXPECT_GT(spray.GetEmitter().GetLiveCount(), 0u) << "the drops out live on";
    // Direction +x has the heading -pi/2 in the tests here, and the spray, told that the opposite
    // direction is +z, leaves along -z with the heading pi.
    EXPECT_NEAR(spray.GetEmitter().m_heading, kPi, 1e-3f) << "away from the opposite direction";
}

TEST_F(BuiltInEffectsTest, BodySmokeRisesWhenStillAndStreamsWhenFast)
{
    Particles::VehicleBodyEffect body(m_resource);
    body.m_position = {1.0f, 2.0f, 3.0f, 1.0f};
    body.m_damageLevel = 0.5f;
    body.UpdateSmoke();
    // A reference, so the checks after the second UpdateSmoke read the new settings through it.
    const ParticleEmitter& smoke = body.GetSmoke();
    // Without a stream the smoke goes straight up, round the full circle of headings and up to 15
    // degrees off the vertical.
    EXPECT_FLOAT_EQ(smoke.m_elevation, kHalfPi);
    EXPECT_FLOAT_EQ(smoke.m_headingSpread, kTwoPi);
    EXPECT_NEAR(smoke.m_elevationSpread, 0.2617994f, 1e-6f);
    EXPECT_FLOAT_EQ(smoke.m_startSpeed, 0.05f);
    EXPECT_EQ(smoke.m_startColour.m_red, 149);
    EXPECT_EQ(smoke.m_startColour.m_alpha, 124);
    // The fire sits 0.2 m below the body's position of y = 2, and UpdateSmoke places it too.
    EXPECT_FLOAT_EQ(body.GetFire().m_pointA.y, 1.8f);

    body.m_streamVector = {10.0f, 0.0f, 0.0f, 0.0f};
    body.m_damageLevel = 0.95f;
    body.UpdateSmoke();
    EXPECT_FLOAT_EQ(smoke.m_headingSpread, 0.0f);
    EXPECT_FLOAT_EQ(smoke.m_elevationSpread, 0.0f);
    // A stream of 10 counts as 8 here, and 8 x 0.022 = 0.176 is the speed of a step. Both spreads
    // drop to 0, so the smoke leaves in a single line along +x.
    EXPECT_NEAR(smoke.m_startSpeed, 8.0f * 0.022f, 1e-6f);
    EXPECT_NEAR(smoke.m_heading, -kHalfPi, 1e-3f);
    EXPECT_EQ(smoke.m_startColour.m_red, 9) << "heavy damage: dark smoke";
    EXPECT_EQ(smoke.m_startColour.m_alpha, 99);
}

TEST_F(BuiltInEffectsTest, ContactSparksLimitTheStrengthToTwoAndTravelWithTheContact)
{
    Particles::SparksEffect sparks(m_resource);
    Particles::SparksContact contact;
    contact.m_point = {5.0f, 0.5f, 5.0f, 1.0f};
    // Twice unit length on purpose: the effect writes the normalised direction back into the
    // caller's contact, so a contact used again has changed.
    contact.m_direction = {0.0f, 2.0f, 0.0f, 0.0f};
    contact.m_velocity = {12.0f, 0.0f, 0.0f, 0.0f};
    contact.m_strength = 5.0f;
    sparks.StartFromContact(contact);
    EXPECT_FLOAT_EQ(contact.m_direction.y, 1.0f) << "normalised in place";
    EXPECT_FLOAT_EQ(sparks.GetEmitter().m_rate, 12.5f);
    EXPECT_FLOAT_EQ(sparks.GetEmitter().m_rateSpread, 1.0f);
    EXPECT_FLOAT_EQ(sparks.GetEmitter().m_startSpeed, 0.05f);
    // 12 becomes 0.1, a 120th of it, so the sparks carry on with the moving contact.
    EXPECT_FLOAT_EQ(sparks.GetEmitter().m_emitterVelocity.x, 0.1f);
    EXPECT_EQ(sparks.GetOffMark(), 20);
    EXPECT_EQ(sparks.GetDoneMark(), 30);
    EXPECT_TRUE(sparks.IsActive());

    // A part hit refuses while running; the scaled start restarts anyway.
    EXPECT_FALSE(sparks.Start(0, 0, 0, 0, 1, 0, 1.0f));
    // The scaled start has no refusal. It replaces the running timeline with a shorter burst, off
    // at 5 instead of 20, and sets its own rate.
    sparks.StartScaled(0, 0, 0, 0, 1, 0, 1.0f);
    EXPECT_EQ(sparks.GetOffMark(), 5);
    EXPECT_FLOAT_EQ(sparks.GetEmitter().m_rate, 5.0f);
    // One tick more than the done mark of 30, after which an ordinary start is accepted again.
    for (int tick = 0; tick < 31; ++tick)
        sparks.Tick();
    EXPECT_FALSE(sparks.IsActive());
    EXPECT_TRUE(sparks.Start(0, 0, 0, 0, 1, 0, 1.0f));
}

TEST_F(BuiltInEffectsTest, ContactSparksOfAStrengthThatIsNotANumberThrowNothing)
{
    Particles::SparksEffect sparks(m_resource);
    Particles::SparksContact contact;
    contact.m_point = {5.0f, 0.5f, 5.0f, 1.0f};
    contact.m_direction = {0.0f, 1.0f, 0.0f, 0.0f};
    // A limit made of comparisons can let NaN through, since they are all false. Here it must come
    // out as strength 0, so that rate and speed stay usable numbers.
    contact.m_strength = std::numeric_limits<float>::quiet_NaN();
    sparks.StartFromContact(contact);
    EXPECT_FLOAT_EQ(sparks.GetEmitter().m_rate, 0.0f);
    EXPECT_FLOAT_EQ(sparks.GetEmitter().m_startSpeed, 0.0f);
    // The effect has started although it throws nothing. If its timeline did not run out, it would
    // stay active and could not be used again.
    for (int tick = 0; tick < 31; ++tick)
        sparks.Tick();
    EXPECT_FALSE(sparks.IsActive()) << "its timeline still runs out";
}

TEST_F(BuiltInEffectsTest, HeldEffectsHoldFor120TicksAfterARestart)
{
    Particles::TyreSmokeEffect smoke(m_resource);
    smoke.Restart();
    // The restart alone sets the hold, before the emitter is switched on.
    EXPECT_EQ(smoke.m_hold.m_countdown, 120u);
    smoke.EnableEmitter();
    smoke.SetStartAlpha(0.5f);
    EXPECT_EQ(smoke.GetEmitter().m_startColour.m_alpha, 127);
    // Ten ticks more than the hold. The countdown is unsigned and must stop at 0, as going below
    // would wrap to a huge value and hold the effect almost for ever.
    for (int tick = 0; tick < 130; ++tick)
        smoke.Tick();
    EXPECT_EQ(smoke.m_hold.m_countdown, 0u);
    RunSteps(smoke.GetEmitter());
    EXPECT_GT(smoke.GetEmitter().GetLiveCount(), 0u);
}

TEST_F(BuiltInEffectsTest, LooseSurfaceVariantsAndTheGritRate)
{
    Particles::LooseSurfaceEffect dust(m_resource);
    EXPECT_EQ(dust.GetEmitter(0).m_startColour.m_red, 112) << "the dark variant first";
    dust.SetSurfaceVariant(1);
    EXPECT_EQ(dust.GetEmitter(1).m_startColour.m_red, 192);
    EXPECT_EQ(dust.GetEmitter(2).m_endColour.m_green, 180);
    // There is no variant 4, so it is stored as 0, and the colours must go back from the light set
    // of variant 1 to the dark one.
    dust.SetSurfaceVariant(4);
    EXPECT_EQ(dust.GetSurfaceVariant(), 0u);
    EXPECT_EQ(dust.GetEmitter(2).m_startColour.m_blue, 19);
    dust.SetDirectionAndSpeed(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(dust.GetEmitter(1).m_startSpeed, 0.05f);
    // The given speed is 1. The second emitter takes it as it is, 0.05 a step, while the grit
    // counts it as 2 and gets 0.1.
    EXPECT_FLOAT_EQ(dust.GetEmitter(2).m_startSpeed, 0.1f) << "the grit's speed at least 2";
    EXPECT_FLOAT_EQ(dust.GetEmitter(2).m_rate, 12.0f);
}

TEST_F(BuiltInEffectsTest, TheSettingsTableGivesEachEmitterItsPictureKindAndSlots)
{
    struct Case
    {
        EBuiltInEmitter m_emitter;
        uint32_t m_picture;
        ParticleEmitter::EKind m_kind;
        uint32_t m_slots;
    };
    // A sample from across the table, with both kinds and slot counts from 10 to 150. A change to
    // a setting here must be made in the row as well.
    const Case cases[] = {
        {EBuiltInEmitter_BulletPuff, 0, ParticleEmitter::EKind_Sprite, 15},
        {EBuiltInEmitter_CharacterContact, 7, ParticleEmitter::EKind_Sprite, 10},
        {EBuiltInEmitter_WheelSpray, 9, ParticleEmitter::EKind_Sprite, 20},
        {EBuiltInEmitter_WaterGlitter, 22, ParticleEmitter::EKind_Sprite, 150},
        {EBuiltInEmitter_Sparks, 2, ParticleEmitter::EKind_Line, 100},
        {EBuiltInEmitter_LooseSurface3, 3, ParticleEmitter::EKind_Sprite, 100},
        {EBuiltInEmitter_BodyFire, 4, ParticleEmitter::EKind_Sprite, 50},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ParticleEmitter> emitter(MakeBuiltInEmitter(m_resource, c.m_emitter));
        // The texture word holds 59 in its high half and the picture's number in its low half:
        // picture 22 gives 3866624 + 22 = 3866646.
        EXPECT_EQ(emitter->GetTexture(), (59u << 16) | c.m_picture) << c.m_emitter;
        EXPECT_EQ(emitter->GetKind(), c.m_kind) << c.m_emitter;
        EXPECT_EQ(emitter->GetCapacity(), c.m_slots) << c.m_emitter;
    }
}
