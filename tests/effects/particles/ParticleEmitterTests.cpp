/*
 * Steps single particle emitters without the library and checks the records they write. The
 * fixture hands each emitter a recording resource, and Births() gives the particles written to it.
 * Tests queue steps with AddPendingSteps; RunPendingSteps or a draw then runs them, adding the
 * rate to the accumulator and emitting a particle for each whole unit while slots are free. The
 * emitters share one random generator, so the fixture seeds it with 0 before and after each test,
 * and exact results depend on the order of random draws.
 */
#include "effects/particles/ParticleEmitter.h"

#include "render/core/RenderView.h"
#include "render/queue/DrawSubmission.h"
#include "render/services/DrawRequest.h"
#include "tests/effects/RecordingParticleResource.h"
#include "tests/support/BitHash.h"
#include "core/maths/MathsConstants.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
/// Remembers the handle of every particle draw that reaches a view.
class ParticleDrawRecorder final : public DrawGeometrySource
{
public:
    // Answering false here and below supplies no geometry, so a draw leaves nothing behind but its
    // handle.
    bool GetParticleGeometry(uint32_t handle, GeometryRecord&, uint32_t&, bool&) override
    {
        m_handles.push_back(handle);
        return false;
    }
    bool GetDynamicGeometry(uint32_t, GeometryRecord&, uint32_t&) override { return false; }
    bool TakeScreenVertices(uint32_t, const ScreenVertex*, uint32_t, GeometryRecord&) override { return false; }

    std::vector<uint32_t> m_handles;
};

class ParticleEmitterTest : public testing::Test
{
protected:
    void SetUp() override { ParticleEmitterRandom::SetSeed(0); }
    void TearDown() override { ParticleEmitterRandom::SetSeed(0); }

    /// A point emitter of ten-step sprites.
    ParticleEmitter& MakeEmitter(uint32_t capacity = 20)
    {
        // Emitters are held by pointer because tests keep references to earlier ones while the
        // vector grows.
        m_emitters.push_back(std::make_unique<ParticleEmitter>(m_resource, 0, ParticleEmitter::EKind_Sprite, capacity));
        ParticleEmitter& emitter = *m_emitters.back();
        // Lives count steps, not seconds: a particle born at clock 0 ends at 10.
        emitter.m_lifetime = 10.0f;
        emitter.m_startColour = {200, 100, 50, 255};
        emitter.m_startSize = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f};
        return emitter;
    }
    static void Step(ParticleEmitter& emitter, int steps)
    {
        emitter.AddPendingSteps(float(steps));
        emitter.RunPendingSteps();
    }

    // Declared before the emitters, so it outlives them; each of them was built on it.
    RecordingParticleResource m_resource;
    std::vector<std::unique_ptr<ParticleEmitter>> m_emitters;
};
} // namespace

TEST_F(ParticleEmitterTest, RegistersItsSlotsWithTheEffectsTextureAndStartsEmptyAndUntinted)
{
    ParticleEmitter& emitter = MakeEmitter(15);
    ASSERT_EQ(m_resource.m_textures.size(), 1u);
    // The texture's index goes into the bits below 59 << 16. Index 0 leaves them clear, while the
    // line emitter further down sets 2.
    EXPECT_EQ(m_resource.m_textures[0], 59u << 16);
    EXPECT_EQ(m_resource.m_capacities[0], 15u);
    EXPECT_EQ(emitter.GetLiveCount(), 0u);
    EXPECT_EQ(emitter.m_tint.m_red, 255);
    EXPECT_EQ(emitter.m_tint.m_alpha, 255);
    ParticleDrawRequest request;
    EXPECT_FALSE(emitter.BuildDrawRequest(0.0f, 0, request)) << "no live particle, no request";
}

TEST_F(ParticleEmitterTest, RateZeroEmitsOnlyWhatIsAddedToTheAccumulator)
{
    ParticleEmitter& emitter = MakeEmitter();
    emitter.m_emitting = true;
    Step(emitter, 5);
    EXPECT_EQ(m_resource.Births().size(), 0u);
    // A rate of 0 adds nothing, so this one unit gives exactly one particle. Other tests use the
    // same setup to get a single birth.
    emitter.m_accumulator += 1.0f;
    Step(emitter, 5);
    EXPECT_EQ(m_resource.Births().size(), 1u);
    EXPECT_EQ(emitter.GetLiveCount(), 1u);
}

TEST_F(ParticleEmitterTest, ARateThatIsNotANumberOrEndlessEmitsNothingAndLeavesNoTrace)
{
    for (float rate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(rate);
        m_resource.m_writes.clear();
        ParticleEmitter& emitter = MakeEmitter();
        emitter.m_rate = rate;
        emitter.m_emitting = true;
        Step(emitter, 2);
        EXPECT_EQ(emitter.GetLiveCount(), 0u);
        EXPECT_EQ(m_resource.Births().size(), 0u);
        // If NaN or infinity reached the accumulator it would stay there, and no later rate could
        // bring it back to a finite number.
        EXPECT_FLOAT_EQ(emitter.m_accumulator, 0.0f) << "counts as nothing accumulated";
        // Back to a plain rate, it emits as a new emitter would.
        emitter.m_rate = 1.0f;
        Step(emitter, 3);
        EXPECT_EQ(m_resource.Births().size(), 3u);
    }
    // A finite rate past what a count can hold fills the slots and keeps only its fraction.
    ParticleEmitter& flood = MakeEmitter();
    // One step asks for 3,000,000,000 particles and the 20 slots take what they can. The surplus
    // is dropped, since keeping it would refill the slots at each later step.
    flood.m_rate = 3.0e9f;
    flood.m_emitting = true;
    Step(flood, 1);
    EXPECT_EQ(flood.GetLiveCount(), flood.GetCapacity());
    EXPECT_LT(flood.m_accumulator, 1.0f);
}

TEST_F(ParticleEmitterTest, AFractionalRateEmitsTwoOrThreeAStepAndCarriesTheFraction)
{
    ParticleEmitter& emitter = MakeEmitter(1000);
    // 100 steps give at most 300 births, so with 1000 slots and lives of 500 steps none is skipped
    // and none expires.
    emitter.m_lifetime = 500.0f;
    emitter.m_rate = 2.5f;
    emitter.m_rateSpread = 0.5f;
    emitter.m_emitting = true;
    size_t before = 0;
    for (int step = 0; step < 100; ++step)
    {
        Step(emitter, 1);
        const size_t born = m_resource.Births().size() - before;
        // Each step adds 2.0 to 3.0 to a carried fraction below 1. The sum is at least 2 and below
        // 4, so its whole part is 2 or 3.
        EXPECT_TRUE(born == 2 || born == 3) << "step " << step << " gave " << born;
        before += born;
        EXPECT_GE(emitter.m_accumulator, 0.0f);
        EXPECT_LT(emitter.m_accumulator, 1.0f);
    }
    // With the fraction carried the mean stays at the rate.
    EXPECT_NEAR(double(before) / 100.0, 2.5, 0.1);
}

TEST_F(ParticleEmitterTest, AnUndrawnEmitterRunsAllItsPendingStepsAtTheNextDraw)
{
    ParticleEmitter& emitter = MakeEmitter();
    emitter.m_rate = 1.0f;
    emitter.m_lifetime = 100.0f;
    emitter.m_emitting = true;
    for (int tick = 0; tick < 20; ++tick)
        emitter.AddPendingSteps(0.5f);
    EXPECT_EQ(m_resource.Births().size(), 0u) << "nothing runs before the draw";

    RenderView view(RenderView::kTypeMain);
    ParticleDrawRecorder recorder;
    DrawSubmissionServices services;
    services.m_geometry = &recorder;
    view.GetSubmission().SetServices(services);
    // With the 20 halves queued before, this makes 10.5 steps pending. The draw runs the 10 whole
    // ones and keeps the half.
    emitter.AddPendingSteps(0.5f);
    emitter.StepAndDraw(view, 0.5f, 0);
    EXPECT_EQ(m_resource.Births().size(), 10u);
    EXPECT_FLOAT_EQ(emitter.m_clock, 10.0f);
    ASSERT_EQ(recorder.m_handles.size(), 1u);
    EXPECT_EQ(recorder.m_handles[0], emitter.GetHandle());

    ParticleDrawRequest request;
    ASSERT_TRUE(emitter.BuildDrawRequest(0.5f, 7, request));
    // The sum is the clock of 10, the half step still pending, and the draw's fraction: 0.5 of a
    // world step, which is itself half an emitter step, so 0.25. Together they give 10.75.
    EXPECT_FLOAT_EQ(request.m_time, 10.0f + 0.5f + 0.25f);
    EXPECT_EQ(request.m_materialKey, ParticleDrawRequest::kResourceMaterial);
    EXPECT_FLOAT_EQ(request.m_alpha, 1.0f);
    EXPECT_EQ(request.m_frame, 7u);
}

TEST_F(ParticleEmitterTest, ParticlesExpireAndTheIdleClockRestartsOnlyWithNoneAlive)
{
    ParticleEmitter& emitter = MakeEmitter();
    // The particle is born at 64995 and ends at 65005. After 1 + 8 steps the clock is 65004, past
    // 65000, but the particle is alive and its end time is measured on this clock. Three more
    // steps pass 65005, the slot is freed, and only then may the clock restart.
    emitter.m_clock = 64995.0f;
    emitter.m_accumulator = 1.0f;
    emitter.m_emitting = true;
    Step(emitter, 1);
    ASSERT_EQ(emitter.GetLiveCount(), 1u);
    Step(emitter, 8);
    EXPECT_GT(emitter.m_clock, 65000.0f) << "a live particle keeps the clock counting";
    EXPECT_EQ(emitter.GetLiveCount(), 1u);
    Step(emitter, 3);
    EXPECT_EQ(emitter.GetLiveCount(), 0u);
    EXPECT_LT(emitter.m_clock, 5.0f) << "with none alive the clock restarts";
}

TEST_F(ParticleEmitterTest, ResetFreesAndClearsEverySlotButKeepsTheClock)
{
    ParticleEmitter& emitter = MakeEmitter(4);
    emitter.m_rate = 2.0f;
    emitter.m_emitting = true;
    emitter.m_moving = true;
    Step(emitter, 1);
    ASSERT_EQ(emitter.GetLiveCount(), 2u);
    // Leaves only the writes of Reset to count: all four slots in order, including the two that
    // never held a particle, each with an end time of 0.
    m_resource.m_writes.clear();
    emitter.Reset();
    EXPECT_EQ(emitter.GetLiveCount(), 0u);
    EXPECT_FALSE(emitter.m_emitting);
    EXPECT_FALSE(emitter.m_moving);
    EXPECT_FLOAT_EQ(emitter.m_clock, 1.0f);
    ASSERT_EQ(m_resource.m_writes.size(), 4u);
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(m_resource.m_writes[slot].m_slot, slot);
        EXPECT_EQ(m_resource.m_writes[slot].m_sprite.m_endTime, 0.0f);
        EXPECT_EQ(emitter.GetExpiry(slot), 0.0f);
    }
}

TEST_F(ParticleEmitterTest, AFullEmitterSkipsParticlesButStillTakesTheirDraws)
{
    ParticleEmitter& full = MakeEmitter(2);
    full.m_rate = 3.0f;
    full.m_emitting = true;
    Step(full, 1);
    EXPECT_EQ(m_resource.Births().size(), 2u);
    // Three particles were due and two fitted, yet the generator has advanced by 1 + 3 x 38 = 115
    // draws. So the capacity of one emitter does not shift the random values of those that run
    // after it.
    const uint32_t afterFull = ParticleEmitterRandom::GetSeed();

    ParticleEmitterRandom::SetSeed(0);
    m_resource.m_writes.clear();
    ParticleEmitter& roomy = MakeEmitter(10);
    roomy.m_rate = 3.0f;
    roomy.m_emitting = true;
    Step(roomy, 1);
    EXPECT_EQ(m_resource.Births().size(), 3u);
    EXPECT_EQ(ParticleEmitterRandom::GetSeed(), afterFull) << "1 rate draw and 38 a particle either way";
}

TEST_F(ParticleEmitterTest, FollowCopiesPointsOnlyFromATargetOfTheSameShape)
{
    ParticleEmitter& target = MakeEmitter();
    target.m_pointA = {1.0f, 2.0f, 3.0f, 1.0f};
    target.m_pointB = {4.0f, 5.0f, 6.0f, 1.0f};
    ParticleEmitter& follower = MakeEmitter();
    follower.m_follow = true;
    follower.m_followTarget = &target;
    follower.m_moving = true;
    // This velocity has to be ignored while following; applied, it would carry x past the 1 that
    // the last check expects.
    follower.m_emitterVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
    Step(follower, 1);
    EXPECT_FLOAT_EQ(follower.m_pointA.y, 2.0f);
    EXPECT_FLOAT_EQ(follower.m_pointB.z, 6.0f);

    target.m_pointA = {9.0f, 9.0f, 9.0f, 1.0f};
    target.m_shape = ParticleEmitter::EShape_Segment;
    Step(follower, 1);
    EXPECT_FLOAT_EQ(follower.m_pointA.x, 1.0f) << "another shape's points are ignored; follow does not move";
}

TEST_F(ParticleEmitterTest, AMovingEmitterCarriesItsPointsAndAccelerates)
{
    ParticleEmitter& emitter = MakeEmitter();
    emitter.m_moving = true;
    emitter.m_emitterVelocity = {0.0f, 1.0f, 0.0f, 0.0f};
    emitter.m_emitterAcceleration = {0.0f, -0.25f, 0.0f, 0.0f};
    Step(emitter, 2);
    // The points move before the velocity changes: 1.0 and then 0.75 give 1.75. Accelerating first
    // would give 0.75 + 0.5 = 1.25.
    EXPECT_FLOAT_EQ(emitter.m_pointA.y, 1.75f);
    EXPECT_FLOAT_EQ(emitter.m_pointB.y, 1.75f);
    EXPECT_FLOAT_EQ(emitter.m_emitterVelocity.y, 0.5f);
}

TEST_F(ParticleEmitterTest, TheRecordHoldsTheWholeLifeOfTheParticle)
{
    ParticleEmitter& emitter = MakeEmitter();
    emitter.m_pointA = {10.0f, 1.0f, -4.0f, 1.0f};
    emitter.m_elevation = kHalfPi;
    emitter.m_startSpeed = 0.1f;
    emitter.m_endSpeed = 0.0f;
    emitter.m_gravity = {0.0f, -0.01f, 0.0f, 0.0f};
    emitter.m_tint = {255, 255, 255, 127};
    emitter.m_endColour = {0, 0, 0, 0};
    emitter.m_accumulator = 1.0f;
    emitter.m_emitting = true;
    Step(emitter, 3);
    const auto births = m_resource.Births();
    ASSERT_EQ(births.size(), 1u);
    const SpriteParticleRecord& record = births[0].m_sprite;
    EXPECT_FLOAT_EQ(record.m_centre.m_x, 10.0f);
    EXPECT_FLOAT_EQ(record.m_centre.m_z, -4.0f);
    EXPECT_NEAR(record.m_motion1.m_y, 0.1f, 1e-4f);
    // The speed has to fall from 0.1 to 0 over 10 steps, which is -0.01 a step; gravity adds
    // another -0.01, giving -0.02.
    EXPECT_NEAR(record.m_motion2.m_y, -0.1f / 10.0f - 0.01f, 1e-4f) << "to the end speed over the life, plus gravity";
    EXPECT_FLOAT_EQ(record.m_startTime, 0.0f);
    EXPECT_FLOAT_EQ(record.m_endTime, 10.0f);
    EXPECT_NEAR(record.m_startColour.m_red, 200.0f / 255.0f * 127.0f / 255.0f, 1e-5f) << "tinted by intensity";
    EXPECT_FLOAT_EQ(record.m_startColour.m_alpha, 1.0f) << "alpha is not tinted";
    EXPECT_FLOAT_EQ(record.m_width, 0.5f);
}

TEST_F(ParticleEmitterTest, ColoursWithTheirSpreadsStayWithinFullStrengthAndNothing)
{
    // A light tan whose red and grey spreads reach past 255, and a blue whose spread reaches below 0.
    ParticleEmitter& emitter = MakeEmitter(60);
    // Red 240 with its spread of 40 can reach 280, and blue 10 with its spread of 30 can reach
    // -20.
    emitter.m_startColour = {240, 200, 10, 255};
    emitter.m_startColourSpread = {40, 0, 30, 20, 0};
    emitter.m_endColour = {250, 210, 5, 0};
    emitter.m_endColourSpread = {30, 0, 30, 20, 0};
    emitter.m_rate = 2.0f;
    emitter.m_emitting = true;
    Step(emitter, 25);
    const auto births = m_resource.Births();
    ASSERT_GE(births.size(), 40u);
    int fullRed = 0;
    int noBlue = 0;
    for (const auto& birth : births)
        for (const ParticleColour& colour : {birth.m_sprite.m_startColour, birth.m_sprite.m_endColour})
        {
            for (const float channel : {colour.m_red, colour.m_green, colour.m_blue})
            {
                EXPECT_GE(channel, 0.0f);
                EXPECT_LE(channel, 1.0f);
            }
            // Counting exact hits shows that the limits were really met; the range checks alone
            // would also pass on colours that never came near them. A limited channel is exactly 0
            // or 1, so comparing with == works here.
            fullRed += colour.m_red == 1.0f ? 1 : 0;
            noBlue += colour.m_blue == 0.0f ? 1 : 0;
        }
    EXPECT_GT(fullRed, 0) << "some reds reached full strength";
    EXPECT_GT(noBlue, 0) << "some blues reached nothing";
}

TEST_F(ParticleEmitterTest, ALifeOfZeroOrLessLastsOneStep)
{
    ParticleEmitter& emitter = MakeEmitter();
    emitter.m_lifetime = -3.0f;
    emitter.m_startSpeed = 1.0f;
    emitter.m_accumulator = 1.0f;
    emitter.m_emitting = true;
    Step(emitter, 1);
    const auto births = m_resource.Births();
    ASSERT_EQ(births.size(), 1u);
    EXPECT_FLOAT_EQ(births[0].m_sprite.m_endTime - births[0].m_sprite.m_startTime, 1.0f);
    EXPECT_TRUE(std::isfinite(births[0].m_sprite.m_motion2.m_z));
    // The change to an end speed of 0 is spread over the life: (0 - 1) / 1 = -1. Dividing by the
    // raw life would give about +0.33 for -3, and no finite number for 0.
    EXPECT_FLOAT_EQ(births[0].m_sprite.m_motion2.m_z, -1.0f);
}

TEST_F(ParticleEmitterTest, BirthAtCatchUpEndGivesACatchUpOneBirthTime)
{
    ParticleEmitter& emitter = MakeEmitter();
    emitter.m_rate = 1.0f;
    emitter.m_birthAtCatchUpEnd = true;
    emitter.m_emitting = true;
    Step(emitter, 4);
    const auto births = m_resource.Births();
    ASSERT_EQ(births.size(), 4u);
    // One birth falls due in each of the four steps. Without the flag they would be stamped 0, 1,
    // 2 and 3; with it they all take the clock at which the catch-up ends.
    for (const auto& birth : births)
        EXPECT_FLOAT_EQ(birth.m_sprite.m_startTime, 4.0f);
}

TEST_F(ParticleEmitterTest, LineParticlesCarryTheirWidth)
{
    m_emitters.push_back(std::make_unique<ParticleEmitter>(m_resource, 2, ParticleEmitter::EKind_Line, 5));
    ParticleEmitter& sparks = *m_emitters.back();
    sparks.m_lifetime = 10.0f;
    sparks.m_startSize.m_width = 10.0f;
    sparks.m_startSize.m_widthSpread = 3.0f;
    sparks.m_rate = 5.0f;
    sparks.m_emitting = true;
    Step(sparks, 1);
    const auto births = m_resource.Births();
    ASSERT_EQ(births.size(), 5u);
    for (const auto& birth : births)
    {
        EXPECT_TRUE(birth.m_line);
        // A spread reaches both ways: 10 - 3 = 7 up to 10 + 3 = 13.
        EXPECT_GE(birth.m_lineRecord.m_width, 7.0f);
        EXPECT_LE(birth.m_lineRecord.m_width, 13.0f);
    }
    EXPECT_EQ(m_resource.m_textures.back(), (59u << 16) | 2u);
}

TEST_F(ParticleEmitterTest, QuadShapeSpawnsOnTheFaceOfItsFourPoints)
{
    ParticleEmitter& emitter = MakeEmitter(100);
    emitter.m_shape = ParticleEmitter::EShape_Quad;
    emitter.m_pointA = {0.0f, 0.0f, 0.0f, 1.0f};
    emitter.m_pointB = {2.0f, 0.0f, 0.0f, 1.0f};
    emitter.m_pointC = {0.0f, 0.0f, 2.0f, 1.0f};
    // D lies opposite A: the points run in two rows, A to B and C to D, not round the edge.
    emitter.m_pointD = {2.0f, 0.0f, 2.0f, 1.0f};
    emitter.m_rate = 50.0f;
    emitter.m_emitting = true;
    Step(emitter, 1);
    for (const auto& birth : m_resource.Births())
    {
        EXPECT_GE(birth.m_sprite.m_centre.m_x, 0.0f);
        EXPECT_LE(birth.m_sprite.m_centre.m_x, 2.0f);
        EXPECT_GE(birth.m_sprite.m_centre.m_z, 0.0f);
        EXPECT_LE(birth.m_sprite.m_centre.m_z, 2.0f);
        EXPECT_FLOAT_EQ(birth.m_sprite.m_centre.m_y, 0.0f);
    }
}

TEST_F(ParticleEmitterTest, TheDirectionOfAnglesAndBack)
{
    // Elevation turns from the horizon towards +y. Heading 0 faces +z and turns towards -x, so a
    // quarter turn gives (-1, 0, 0), and AnglesFromDirection has to undo the same convention.
    const Vector4 up = DirectionFromAngles(kHalfPi, 0.0f);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    const Vector4 ahead = DirectionFromAngles(0.0f, 0.0f);
    EXPECT_NEAR(ahead.z, 1.0f, 1e-5f);
    const Vector4 left = DirectionFromAngles(0.0f, kHalfPi);
    EXPECT_NEAR(left.x, -1.0f, 1e-4f);
    const ParticleAngles angles = AnglesFromDirection(-1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(angles.m_heading, kHalfPi, 1e-3f);
    EXPECT_NEAR(angles.m_elevation, 0.0f, 1e-4f);
}

TEST_F(ParticleEmitterTest, GoldenRecordsOfAFixedEmitterFromSeedZero)
{
    ParticleEmitter& emitter = MakeEmitter(64);
    emitter.m_lifetime = 30.0f;
    emitter.m_lifetimeSpread = 5.0f;
    emitter.m_rate = 3.0f;
    emitter.m_rateSpread = 1.0f;
    emitter.m_positionSpread = {0.2f, 0.1f, 0.2f, 0.0f};
    emitter.m_gravity = {0.0f, -0.002f, 0.0f, 0.0f};
    emitter.m_headingSpread = 0.5f;
    emitter.m_elevation = 0.3f;
    emitter.m_elevationSpread = 0.2f;
    emitter.m_startSpeed = 0.05f;
    emitter.m_startSpeedSpread = 0.01f;
    emitter.m_endSpeed = 0.02f;
    emitter.m_startSize = {0.1f, 0.1f, 0.01f, 0.01f, 0.05f};
    emitter.m_endSize = {1.0f, 1.0f, 0.1f, 0.1f, 0.5f};
    emitter.m_startColourSpread = {4, 4, 4, 9, 19};
    emitter.m_endColour = {160, 150, 140, 0};
    emitter.m_emitting = true;
    Step(emitter, 30);
    const auto births = m_resource.Births();
    // Keeps the loop below within the births. The rate stays at 2 or more, so 30 steps ask for at
    // least 60, and the 64 slots hold more than the 50 needed.
    ASSERT_GE(births.size(), 50u);
    BitHash hash;
    for (size_t i = 0; i < 50; ++i)
    {
        // The record is hashed as a row of floats, so it has to consist of floats alone; padding
        // bytes could make the hash vary between runs.
        const auto* words = reinterpret_cast<const float*>(&births[i].m_sprite);
        for (size_t w = 0; w < sizeof(SpriteParticleRecord) / sizeof(float); ++w)
            hash.Add(words[w]);
    }
    // Takes in the exact bits of 50 records. A change in the number or order of random draws, or
    // in rounding, can alter it while the tests above still pass, so replace the value only when
    // the new motion is intended.
    EXPECT_EQ(hash.Get(), 0x8c33f8ec39191cc0ull);
}
