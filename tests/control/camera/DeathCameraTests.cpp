// The death camera circles the body while its effect slows the game, darkens the screen and posts
// "playerDead" once.

#include "control/camera/modes/DeathCamera.h"
#include "control/camera/modes/MainCamera.h"
#include "core/app/timing/GameSpeed.h"
#include "core/time/EventDispatcher.h"
#include "tests/control/camera/CameraEffectsFixture.h"
#include "tests/control/camera/CameraModeFakes.h"
#include "tests/support/MenuTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The player source is a plain function pointer whose lambda can capture nothing, so it reaches
// the test's player through this static.
CameraFakePlayer* s_deathPlayer = nullptr;

/// The game camera following a player on foot who dies, with the effect manager and the event
/// dispatcher in their slots.
class DeathCameraTest : public CameraEffectsFixture
{
protected:
    // Both services are in place before the camera exists. It takes one update with the player
    // alive and on foot and a second with him dead, so the switch to the death camera and the
    // start of its effect happen here, before a test body runs.
    DeathCameraTest()
    {
        ServiceTable[EService_CameraEffectManager] = m_effects.get();
        ServiceTable[EService_EventDispatcher] = &m_events;
        (void)m_events.Subscribe(&m_log);
        m_character.m_state = ECharacterState_OnFoot;
        m_player.m_character = &m_character;
        s_deathPlayer = &m_player;
        MainCamera::SetPlayerSource(+[]() -> PlayerObject* { return s_deathPlayer; });
        m_camera = static_cast<MainCamera*>(CreateCamera());
        m_camera->Update();
        m_character.m_dead = true;
        m_camera->Update();
    }
    ~DeathCameraTest() override
    {
        // Clearing a death effect before its end posts the event, so this must come while the
        // dispatcher is still in its slot.
        m_effects->ClearEffects();
        DestroyCamera();
        MainCamera::SetPlayerSource(nullptr);
        s_deathPlayer = nullptr;
        ServiceTable[EService_EventDispatcher] = nullptr;
        ServiceTable[EService_CameraEffectManager] = nullptr;
        GameSpeed::Get().Reset();
        // This state is shared by the whole program, so a fresh value keeps one test's slow motion
        // out of the next.
        DeathCameraState::Get() = DeathCameraState{};
    }

    // Null when the first effect is missing or of another kind, which is why the test asserts it
    // before use.
    DeathEffect* Effect() const { return dynamic_cast<DeathEffect*>(m_effects->GetActiveEffect(0)); }
    DeathCamera* Mode() const { return dynamic_cast<DeathCamera*>(m_camera->GetActiveMode()); }

    CameraFakeWorldScope m_scope;
    CameraFakeCharacter m_character;
    CameraFakePlayer m_player;
    EventDispatcher m_events;
    MenuTest::EventLog m_log;
    MainCamera* m_camera = nullptr;
};
} // namespace

TEST_F(DeathCameraTest, HalfWayTheGameRunsAtHalfSpeedAQuarterDarkAndPlayerDeadComesOnceAtThreeSeconds)
{
    ASSERT_EQ(m_camera->GetModeType(), 80);
    ASSERT_NE(Effect(), nullptr);
    ASSERT_NE(Mode(), nullptr);
    const float startYaw = Mode()->GetYaw();

    // 180 ticks at 120 Hz are 1.5 s, half of the effect's three seconds.
    RunTicks(180);
    EXPECT_NEAR(GameSpeed::Get().GetTimeScale(), 0.5f, 1e-3f);
    EXPECT_NEAR(Effect()->GetDarkness(), 0.2475f, 1e-3f);
    EXPECT_NEAR(DeathCameraState::Get().m_turnFactor, 0.35f, 1e-3f);
    EXPECT_TRUE(DeathCameraState::Get().m_slowMotion);
    EXPECT_NEAR(Mode()->GetElapsed(), 1.5f, 1e-3f) << "the effect drives the camera at 120 Hz";
    EXPECT_LT(Mode()->GetYaw(), startYaw) << "it circles clockwise";
    EXPECT_EQ(m_log.Count("playerdead"), 0);

    for (int i = 0; i < 10; ++i)
        m_camera->Update(); // world steps alone do not move it
    EXPECT_NEAR(Mode()->GetElapsed(), 1.5f, 1e-3f);

    // 180 + 179 = 359 ticks, one short of 3 s. The two that follow reach 361, which leaves a tick
    // for rounding in the summed time.
    RunTicks(179);
    EXPECT_EQ(m_log.Count("playerdead"), 0);
    RunTicks(2);
    EXPECT_EQ(m_log.Count("playerdead"), 1);
    RunTicks(240);
    EXPECT_EQ(m_log.Count("playerdead"), 1);
    EXPECT_FLOAT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
    EXPECT_NEAR(Effect()->GetDarkness(), 0.5f, 1e-6f);
    EXPECT_EQ(m_effects->GetActiveCount(), 1u) << "the effect stays until the camera effects are cleared";

    // Clearing posts the event just for an effect that has not done so yet, so the count stays at
    // one.
    m_effects->ClearEffects();
    EXPECT_EQ(m_log.Count("playerdead"), 1);
}

TEST_F(DeathCameraTest, ClearedEarlyTheEffectStillPostsPlayerDeadOnceAndRestoresTheSpeed)
{
    // One second in, well before the effect would post by itself.
    RunTicks(120);
    EXPECT_LT(GameSpeed::Get().GetTimeScale(), 1.0f);
    m_effects->ClearEffects();
    EXPECT_EQ(m_log.Count("playerdead"), 1);
    EXPECT_FLOAT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
    EXPECT_FALSE(DeathCameraState::Get().m_slowMotion);
    EXPECT_EQ(DeathCameraState::Get().m_liveRecords, 0);
}

TEST_F(DeathCameraTest, TheCameraLooksDownAtTheBodyAndKeepsAFiniteMatrix)
{
    RunTicks(60);
    Matrix44 matrix;
    Mode()->GetMatrix(matrix);
    ASSERT_TRUE(CameraMatrixIsFinite(matrix));
    EXPECT_GT(matrix.m_rows[3].y, 1.0f) << "above the body";
    // Row 2 points backward from the view, so its negative is the direction of sight.
    const Vector4 view = matrix.m_rows[2].Scale3(-1.0f);
    EXPECT_LT(view.y, -0.5f) << "looking down at it";
}
