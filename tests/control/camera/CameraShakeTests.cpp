// The camera's shakes by distance, the flashes they add, the slowed impact flash and the nitro view.

#include "control/camera/MissionScreenFades.h"
#include "control/camera/ScreenFade.h"
#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/NitroCameraEffect.h"
#include "control/camera/modes/SlowMotionFlash.h"
#include "core/app/timing/GameSpeed.h"
#include "tests/control/camera/CameraEffectsFixture.h"
#include "tests/control/camera/CameraModeFakes.h"

#include <gtest/gtest.h>

namespace
{
/// A game camera at the origin looking along −z, with the effect manager in its slot.
class CameraShakeTest : public CameraEffectsFixture
{
protected:
    // The manager comes from the fixture base, which is built before this constructor runs, so the
    // slot can be filled here.
    CameraShakeTest() { ServiceTable[EService_CameraEffectManager] = m_effects.get(); }
    ~CameraShakeTest() override
    {
        // Effects are cleared while their manager is still in the slot. The speed reset comes
        // last, so a flash that was slowing the game cannot carry its time scale into the next
        // test.
        m_effects->ClearEffects();
        ServiceTable[EService_CameraEffectManager] = nullptr;
        GameSpeed::Get().Reset();
    }

    // Declared before the camera, so the fake world is set up first and outlives it.
    CameraFakeWorldScope m_scope;
    MainCamera m_camera;
};

/// World steps until the release ends, at most `limit`.
int StepsToRest(NitroCameraEffect& nitro, int limit)
{
    // The count starts at 1 and the state is read after the step, so the result includes the step
    // that reaches rest. A release that does not end within the limit gives -1, which fails the
    // caller's comparison instead of looping on.
    for (int step = 1; step <= limit; ++step)
    {
        nitro.Step(false, 10.0f, true);
        if (nitro.GetState() == NitroCameraEffect::EState_Rest)
            return step;
    }
    return -1;
}
} // namespace

TEST_F(CameraShakeTest, ABlastIsWeakenedAndShortenedByItsDistanceAndReachesNoFurtherThanAHundred)
{
    struct Case
    {
        float m_distance;
        float m_amplitude;
        float m_duration;
    };
    // The last two columns are shares of the amplitude 2 and duration 4 passed below. At 30 the
    // shake must have amplitude 2 × 0.6 = 1.2 and duration 4 × 0.65 = 2.6. Strength fades much
    // faster than length: at 75 a tenth of the amplitude is left but over half of the duration.
    const Case cases[] = {{5.0f, 1.0f, 0.75f}, {30.0f, 0.6f, 0.65f}, {50.0f, 0.2f, 0.55f}, {75.0f, 0.1f, 0.525f}};
    for (const Case& c : cases)
    {
        // The camera stands at the origin, so z alone is the distance. There is no reset between
        // cases, so each weaker shake must also replace the stronger one still running.
        const Vector4 blast{0.0f, 0.0f, c.m_distance, 1.0f};
        m_camera.StartBlastShake(&blast, 2.0f, 4.0f, false);
        ASSERT_TRUE(m_camera.GetShake().IsActive()) << c.m_distance;
        EXPECT_NEAR(m_camera.GetShake().GetAmplitude(), 2.0f * c.m_amplitude, 1e-5f) << c.m_distance;
        EXPECT_NEAR(m_camera.GetShake().GetDuration(), 4.0f * c.m_duration, 1e-5f) << c.m_distance;
    }

    // Ends the shake left by the case at 75; otherwise the check for the far blast would see that
    // one still active.
    m_camera.Reset(true);
    const Vector4 far{0.0f, 0.0f, 101.0f, 1.0f};
    m_camera.StartBlastShake(&far, 2.0f, 4.0f, false);
    EXPECT_FALSE(m_camera.GetShake().IsActive());
    m_camera.StartBlastShake(nullptr, 2.0f, 4.0f, false);
    EXPECT_FLOAT_EQ(m_camera.GetShake().GetAmplitude(), 2.0f) << "without a position at full";
}

TEST_F(CameraShakeTest, AShakeLastsOneAndAQuarterTimesItsDurationAndOneOfNoLengthNeverStarts)
{
    CameraShake shake;
    shake.Start(0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(shake.IsActive());

    shake.Start(1.0f, 1.0f, 0.0f);
    Matrix44 out;
    int frames = 0;
    // Each call moves the shake on by one frame. The call that ends it returns false and is not
    // counted, and the cap of 1000 keeps a shake that does not end from hanging the test.
    while (shake.Evaluate(0.0333f, out) && frames < 1000)
    {
        ++frames;
        EXPECT_TRUE(CameraMatrixIsFinite(out));
    }
    // 1.15 / 0.0333 is about 34.5, cut to 34: frame 34 stands at 1.132 s, while a 35th would be at
    // 1.166 s.
    EXPECT_EQ(frames, int(1.15f / 0.0333f)) << "34 frames of 0.0333 s fit in 1.15 s";
    EXPECT_FALSE(shake.IsActive());
    EXPECT_TRUE(out.m_rows[3].NearlyEqual(Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(CameraShakeTest, AnExplosionBehindShakesWithoutFlashingAndOneInViewFlashesGreyByItsDistance)
{
    // The camera looks along −z, so a positive z lies behind it.
    const Vector4 behind{0.0f, 0.0f, 20.0f, 1.0f};
    m_camera.StartExplosionShake(true, &behind, 5.0f, false, 9.0f);
    EXPECT_TRUE(m_camera.GetShake().IsActive());
    EXPECT_NEAR(m_camera.GetShake().GetAmplitude(), 0.8f, 1e-5f) << "the distance replaces the amplitude";
    EXPECT_EQ(m_effects->GetActiveCount(), 0u);

    const Vector4 ahead{0.0f, 0.0f, -20.0f, 1.0f};
    // Same distance and arguments as before with the sign of z turned round, so the flash can come
    // from nothing but the blast being in view.
    m_camera.StartExplosionShake(true, &ahead, 5.0f, false, 9.0f);
    ASSERT_EQ(m_effects->GetActiveCount(), 1u);
    EXPECT_NE(dynamic_cast<ScreenFade*>(m_effects->GetActiveEffect(0)), nullptr);
    const std::vector<ScreenRectangle> drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 1u);
    // Red and blue are equal, hence grey, and 0.8 is the same figure the amplitude takes at 20
    // units.
    EXPECT_NEAR(drawn[0].m_colour[0], 0.8f, 1e-5f);
    EXPECT_NEAR(drawn[0].m_colour[2], 0.8f, 1e-5f);

    // The count must be one again, so the grey fade is gone and the slowing flash holds index 0.
    m_camera.StartExplosionShake(true, nullptr, 1.0f, false, 1.0f);
    ASSERT_EQ(m_effects->GetActiveCount(), 1u);
    EXPECT_NE(dynamic_cast<SlowMotionFlash*>(m_effects->GetActiveEffect(0)), nullptr)
        << "without a position the flash slows the game";
}

TEST_F(CameraShakeTest, WhileAMissionFadesTheScreenAnExplosionShakesButFlashesOnlyOnceTheFadeIsOver)
{
    struct FadeCount final : MissionScreenFades
    {
        // One running fade is enough to hold back the flashes; the test later sets this to zero to
        // end it.
        int32_t m_count = 1;
        int32_t GetRunningCount() const override { return m_count; }
    } fades;
    // The fake lives on this test's stack, so the installed pointer is kept and put back at the
    // end. The checks in between are EXPECTs, which do not return early and skip that.
    const MissionScreenFades* const installed = MissionScreenFades::Get();
    MissionScreenFades::Set(&fades);
    const Vector4 ahead{0.0f, 0.0f, -20.0f, 1.0f};
    m_camera.StartExplosionShake(true, &ahead, 5.0f, false, 9.0f);
    EXPECT_TRUE(m_camera.GetShake().IsActive());
    m_camera.StartExplosionShake(true, nullptr, 1.0f, false, 1.0f);
    EXPECT_TRUE(m_camera.GetShake().IsActive());
    EXPECT_EQ(m_effects->GetActiveCount(), 0u) << "no flash in view, none without a position";

    fades.m_count = 0;
    // Repeats the first call exactly, so the fade count is the one thing that differs.
    m_camera.StartExplosionShake(true, &ahead, 5.0f, false, 9.0f);
    EXPECT_EQ(m_effects->GetActiveCount(), 1u) << "the fade is over";
    MissionScreenFades::Set(installed);
}

TEST_F(CameraShakeTest, AnImpactFlashOfTwoSecondsSlowsPlayForThreePointSixSecondsFromATenth)
{
    m_camera.StartImpactShake(1, 0.5f, 0.0f, 0.0f);
    EXPECT_TRUE(m_camera.GetShake().IsActive());
    EXPECT_EQ(m_effects->GetActiveCount(), 0u) << "a flash of no length does not start";

    m_camera.StartImpactShake(1, 0.5f, 2.0f, 0.0f);
    // The shake keeps a length of its own, 0.4, while the flash started by the same call runs on
    // for seconds.
    EXPECT_NEAR(m_camera.GetShake().GetDuration(), 0.4f, 1e-6f);
    ASSERT_EQ(m_effects->GetActiveCount(), 1u);
    RunTicks(1);
    // One tick is 1/120 s and t runs over the flash's 2 s, so t = 1/240 and the scale is 0.1 +
    // 0.005 = 0.105.
    EXPECT_NEAR(GameSpeed::Get().GetTimeScale(), 0.1f + 1.2f / 240.0f, 1e-4f);
    RunTicks(119); // 1 s: t = 0.5, the turn from the fast to the slow rise
    // 0.1 + 1.2 × 0.5 = 0.7. The remaining 0.3 is spread over the other 2.6 s, which makes the
    // second rise the slow one.
    EXPECT_NEAR(GameSpeed::Get().GetTimeScale(), 0.7f, 1e-3f);
    // Starts at 120 because 1 + 119 ticks have already run.
    int ticks = 120;
    while (m_effects->GetActiveCount() != 0 && ticks < 1000)
    {
        RunTicks(1);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 432, 1) << "3.6 s at 120 Hz";
    EXPECT_FLOAT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
}

// Walks one effect through its states in order: widening, shaking, holding, then release back to
// rest. Each loop is bounded, so a state that does not end fails a check instead of hanging.
TEST(NitroCameraEffectTest, WidensOnlyAboveFiveThenPullsInAndReturnsInFortyEightStepsOnRelease)
{
    NitroCameraEffect nitro;
    for (int i = 0; i < 100; ++i)
        nitro.Step(true, 5.0f, true);
    // Exactly five does not count as above five. The press alone still moves the state to
    // widening, where it waits without a time limit for speed.
    EXPECT_FLOAT_EQ(nitro.GetWidening(), 0.0f) << "at standstill nothing widens";
    EXPECT_EQ(nitro.GetState(), NitroCameraEffect::EState_Widening);

    int steps = 0;
    while (nitro.GetState() == NitroCameraEffect::EState_Widening && steps < 100)
    {
        nitro.Step(true, 5.5f, true);
        ++steps;
    }
    // 0.2 in about 24 steps is some 0.0083 a step, reached here at a speed just over the
    // threshold.
    EXPECT_NEAR(steps, 24, 1);
    EXPECT_FLOAT_EQ(nitro.GetWidening(), 0.2f);
    nitro.Step(true, 5.5f, true);
    EXPECT_GT(nitro.GetShakeVector().Length3(), 0.0f);
    // The step count carries on from the widening, so 200 bounds both phases together.
    while (nitro.GetState() == NitroCameraEffect::EState_Shaking && steps < 200)
    {
        nitro.Step(true, 5.5f, true);
        ++steps;
    }
    EXPECT_EQ(nitro.GetState(), NitroCameraEffect::EState_Holding);
    EXPECT_FLOAT_EQ(nitro.GetScale(), 0.9f);
    nitro.Step(true, 5.5f, true);
    EXPECT_FLOAT_EQ(nitro.GetShakeVector().Length3(), 0.0f);

    // Release takes about twice as long as the widening did.
    EXPECT_NEAR(StepsToRest(nitro, 200), 48, 1);
    EXPECT_FLOAT_EQ(nitro.GetScale(), 1.0f);

    NitroCameraEffect off;
    for (int i = 0; i < 30; ++i)
        off.Step(true, 20.0f, false);
    EXPECT_EQ(off.GetState(), NitroCameraEffect::EState_Rest) << "speed effects off";
}

TEST(NitroCameraEffectTest, WithTheSpeedEffectsSwitchedOffTheViewIsAtRestAtOnce)
{
    NitroCameraEffect nitro;
    for (int i = 0; i < 60; ++i)
        nitro.Step(true, 20.0f, true);
    // Makes sure the effect is well under way, so that the rest values read below come from the
    // switch and not from an effect that had not begun.
    ASSERT_GT(nitro.GetWidening(), 0.1f);
    ASSERT_LT(nitro.GetScale(), 1.0f);
    nitro.Step(true, 20.0f, false);
    EXPECT_FLOAT_EQ(nitro.GetWidening(), 0.0f) << "no widening while the effects are off";
    EXPECT_FLOAT_EQ(nitro.GetScale(), 1.0f);
    EXPECT_EQ(nitro.GetState(), NitroCameraEffect::EState_Releasing) << "it eases back meanwhile";
    // A single step could not widen from zero to over 0.1, so this shows that the progress was
    // kept underneath while the getters reported rest.
    nitro.Step(true, 20.0f, true);
    EXPECT_GT(nitro.GetWidening(), 0.1f) << "switched on again, the view is where the effect is";
}

TEST(NitroCameraEffectTest, FlamePointsGoWithTheVehicleAndDrawFromWhereTheyWereLastStep)
{
    // A vehicle turned a quarter about y at (10, 0, 5): its exhausts' flame points behind it.
    Matrix44 vehicle = Matrix44::TurnAboutY(1.5707964f);
    vehicle.m_rows[3] = Vector4{10.0f, 0.0f, 5.0f, 1.0f};
    // Six points, so that a later call can offer more than the effect keeps; the first calls take
    // just two.
    const Vector4 points[6] = {{0.45f, 0.23f, -2.6f, 1.0f}, {-0.45f, 0.23f, -2.6f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
                               {1.0f, 0.0f, 0.0f, 1.0f},    {0.0f, 1.0f, 0.0f, 1.0f},     {0.0f, 0.0f, 1.0f, 1.0f}};
    NitroCameraEffect nitro;
    nitro.TakePoints(vehicle, points, 2);
    ASSERT_EQ(nitro.GetPointCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const NitroCameraEffect::FlamePoint& point = nitro.GetPoint(i);
        const Vector4 world = vehicle.TransformPoint(points[i]);
        EXPECT_NEAR(point.m_current.Subtract(world).Length3(), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(point.m_previous.Subtract(world).Length3(), 0.0f, 1e-5f) << "a new point starts where it is";
        EXPECT_NEAR(point.m_matrix.m_rows[0].Subtract(vehicle.m_rows[0]).Length3(), 0.0f, 1e-6f)
            << "the vehicle's turn";
        EXPECT_NEAR(point.m_matrix.m_rows[3].Subtract(world).Length3(), 0.0f, 1e-5f);
    }

    // A step later the vehicle is a metre on: each point draws from last step's place.
    const Vector4 before = nitro.GetPoint(0).m_current;
    // Row 3 is the vehicle's place in the world, so the points shift by exactly one in x whatever
    // its turn.
    vehicle.m_rows[3].x += 1.0f;
    nitro.TakePoints(vehicle, points, 2);
    EXPECT_NEAR(nitro.GetPoint(0).m_previous.Subtract(before).Length3(), 0.0f, 1e-5f);
    EXPECT_NEAR(nitro.GetPoint(0).m_current.x - before.x, 1.0f, 1e-5f);

    // At most four; dropped (the player left the vehicle), they start afresh where they are.
    nitro.TakePoints(vehicle, points, 6);
    EXPECT_EQ(nitro.GetPointCount(), NitroCameraEffect::kMaxFlamePoints);
    // The vehicle moves on after the clear. Had the old places survived, the previous point would
    // lag a metre behind the current one.
    nitro.ClearPoints();
    vehicle.m_rows[3].x += 1.0f;
    nitro.TakePoints(vehicle, points, 2);
    EXPECT_NEAR(nitro.GetPoint(0).m_previous.Subtract(nitro.GetPoint(0).m_current).Length3(), 0.0f, 1e-6f);
}
