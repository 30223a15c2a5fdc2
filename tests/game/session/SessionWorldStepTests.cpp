// The session's world step on the real game world: the interpolation fraction, a frozen world,
// missing streamed data, the game speed and the garage exit fade let go by the first step, driven
// by the session ticker's advances.
#include "core/app/flow/GameRoot.h"
#include "core/time/Ticker.h"
#include "game/garage/GarageExitFade.h"
#include "game/garage/GarageFlags.h"
#include "tests/game/session/SessionFixture.h"

#include <gtest/gtest.h>

namespace
{
class SessionWorldStepTest : public SessionFixture
{
protected:
    float Fraction() const { return GameClock::Get()->m_interpolationFraction; }
    void Advance(int64_t ticks) { m_session->AdvanceSessionTicker(ticks); }
};
} // namespace

TEST_F(SessionWorldStepTest, TheFractionIsZeroAfterAStepAndTheEntrysPhaseBetweenSteps)
{
    ASSERT_NE(GameClock::Get(), nullptr);
    Advance(StepTicks());
    EXPECT_EQ(m_session->GetWorldSteps(), 1);
    EXPECT_EQ(Fraction(), 0.0f);

    Advance(StepTicks() / 4);
    EXPECT_EQ(m_session->GetWorldSteps(), 1);
    EXPECT_FLOAT_EQ(Fraction(), m_session->GetWorldStepEntry().Phase());
    EXPECT_NEAR(Fraction(), 0.25f, 0.01f);
    Advance(StepTicks() / 2);
    EXPECT_NEAR(Fraction(), 0.75f, 0.01f);
}

TEST_F(SessionWorldStepTest, AFrozenWorldGetsItsSpoolerSliceButNoWorldUpdateAndKeepsItsPhase)
{
    Advance(StepTicks() + StepTicks() / 2);
    const float phase = Fraction();
    GameFlowFlags::Get().m_worldFrozen = true;
    const int slices = TheFakeSpooler()->m_slices;

    Advance(10 * StepTicks() + StepTicks() / 4);
    EXPECT_EQ(TheFakeSpooler()->m_slices, slices + 10) << "the spooler's slice every step";
    EXPECT_EQ(m_session->GetWorldSteps(), 1) << "no world update while frozen";
    EXPECT_EQ(Fraction(), phase) << "drawing keeps its last phase";

    GameFlowFlags::Get().m_worldFrozen = false;
    Advance(StepTicks());
    EXPECT_EQ(m_session->GetWorldSteps(), 2);
}

TEST_F(SessionWorldStepTest, MissingDataSwitchesToTheStreamingWaitAndTheWorldStepsAgainAfterIt)
{
    TheFakeSpooler()->SetStatus(ESpoolStatus_RequiredDataNotPresent);
    Advance(StepTicks());
    EXPECT_EQ(m_parent.m_switches, std::vector<int>{EService_StreamingWaitState});
    EXPECT_EQ(m_session->GetWorldSteps(), 0);

    // The data arrives before the switch is carried out: the world still waits for it.
    TheFakeSpooler()->SetStatus(ESpoolStatus_Idle);
    Advance(3 * StepTicks());
    EXPECT_EQ(m_session->GetWorldSteps(), 0);
    EXPECT_EQ(m_parent.m_switches.size(), 1u);

    // Back from the wait.
    m_session->Exit();
    m_session->Enter();
    Advance(StepTicks());
    EXPECT_EQ(m_session->GetWorldSteps(), 1);
}

TEST_F(SessionWorldStepTest, WhileDataIsMissingPauseInputIsNotRead)
{
    TheFakeSpooler()->SetStatus(ESpoolStatus_RequiredDataNotPresent);
    PressPause();
    EXPECT_FALSE(m_session->GetPauseMenu().IsOpen());
}

TEST_F(SessionWorldStepTest, TheGameSpeedStopsTheStepFastForwardsItAndItsFactorsMultiply)
{
    ASSERT_TRUE(GameSpeed::Get().SetTimeScale(0.0f));
    Advance(120 * StepTicks());
    EXPECT_EQ(m_session->GetWorldSteps(), 0) << "scale 0 stops the world step";

    ASSERT_TRUE(GameSpeed::Get().SetTimeScale(100.0f));
    Advance(StepTicks());
    EXPECT_NEAR(m_session->GetWorldSteps(), 100, 1) << "100 steps per 1/120 s";

    const int32_t before = m_session->GetWorldSteps();
    ASSERT_TRUE(GameSpeed::Get().SetTimeScale(2.0f));
    ASSERT_TRUE(GameSpeed::Get().SetPauseFactor(0.5f));
    Advance(120 * StepTicks());
    EXPECT_NEAR(m_session->GetWorldSteps() - before, 120, 1) << "120 × 0.5 × 2 steps a second";
}

TEST_F(SessionWorldStepTest, ExitPutsBothFactorsBackAndTakesTheStepOut)
{
    ASSERT_TRUE(GameSpeed::Get().SetTimeScale(0.0f));
    ASSERT_TRUE(GameSpeed::Get().SetPauseFactor(0.5f));
    m_session->Exit();
    EXPECT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
    EXPECT_EQ(GameSpeed::Get().GetPauseFactor(), 1.0f);
    EXPECT_FALSE(m_session->GetWorldStepEntry().IsInTicker());
    Advance(10 * StepTicks());
    EXPECT_EQ(m_session->GetWorldSteps(), 0);
    m_session->Enter();
}

TEST_F(SessionWorldStepTest, PlayEnteredLateInAFrameStepsAsFromTheNextFramesFirstGameTick)
{
    // A fresh session whose play is entered on the second game tick of a frame, as when the
    // level's loading ends a tick later.
    m_session->Exit();
    m_session.reset();
    m_session = std::make_unique<SessionController>();
    m_session->SetParent(&m_parent);
    Ticker mainTicker;
    GameRoot root;
    SetService<Ticker>(EService_Ticker, &mainTicker);
    SetService<GameRoot>(EService_GameRoot, &root);
    mainTicker.AddEntry(root, GameRoot::kTickRate);
    mainTicker.Tick(root.GetPeriod());
    ASSERT_FALSE(root.IsFirstTickOfFrame());

    m_session->Enter();
    Ticks(1);
    Advance(2 * StepTicks());
    EXPECT_EQ(m_session->GetWorldSteps(), 0) << "no world step in the frame play was entered late in";

    // The next frame begins: on its first game tick the world step starts a full period, as it
    // does for play entered on a frame's first tick.
    mainTicker.Tick(1);
    ASSERT_TRUE(root.IsFirstTickOfFrame());
    Ticks(1);
    Advance(StepTicks() - 1);
    EXPECT_EQ(m_session->GetWorldSteps(), 0);
    Advance(1);
    EXPECT_EQ(m_session->GetWorldSteps(), 1);
    EXPECT_EQ(Fraction(), 0.0f);

    mainTicker.RemoveEntry(root);
    SetService<GameRoot>(EService_GameRoot, nullptr);
    SetService<Ticker>(EService_Ticker, nullptr);
}

TEST_F(SessionWorldStepTest, TheFirstWorldStepAfterAGarageLetsItsExitFadeCountDown)
{
    GarageFlags::SetFreezeCountdown(true);
    GarageExitFade fade;
    EXPECT_TRUE(fade.Update());
    EXPECT_FLOAT_EQ(fade.GetAlpha(), 1.0f) << "the picture holds while the world has not stepped";

    Advance(StepTicks());
    EXPECT_FALSE(GarageFlags::IsFreezeCountdown());
    EXPECT_TRUE(fade.Update());
    EXPECT_LT(fade.GetAlpha(), 1.0f) << "the fade counts down";
}
