// A pedestrian's timed steps: the lock on its event word, reactions with and without a base step,
// the flee cycle, one-pass steps, jogging over a changing crossing and switching sides.
#include "ai/population/roads/RoadNetworkFormat.h"
#include "tests/ai/population/pedestrians/PedestrianFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The tests drive the pedestrian's sequencer directly instead of through the manager, so time
// passes only where a test moves the clock.
class PedestrianBehaviourTest : public PedestrianTest
{
protected:
    void SetUp() override
    {
        PedestrianTest::SetUp();
        m_pedestrian = OnWalkway(m_character, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 50.0f, 1.0f});
    }
    /// Sequencer passes until the state is entered (or the passes run out); the states entered.
    std::vector<int32_t> EnteredStates(int32_t passes)
    {
        std::vector<int32_t> entered;
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            // Read before the pass, because RunSteps replaces Enter with the state it enters. A
            // step is thus recorded once, on its entering pass, however long it lasts, and a state
            // entered again is recorded again.
            const bool entering = m_pedestrian->GetState() == EPedestrianState_Enter;
            // Four ticks at 120 a second make each pass a thirtieth of a second, so 30 passes are
            // one second.
            m_clock.m_worldTickCount += 4;
            m_pedestrian->RunSteps();
            if (entering)
                entered.push_back(m_pedestrian->GetState());
        }
        return entered;
    }

    PlacedCharacter m_character;
    Pedestrian* m_pedestrian = nullptr;
};
} // namespace

TEST_F(PedestrianBehaviourTest, TheLockBitKeepsTheWordAndIgnoresReactions)
{
    // The lock goes in together with another bit, so the test can see that the rest of the word is
    // kept too.
    m_pedestrian->SetEventWord(EPedestrianEvent_Locked | EPedestrianEvent_Contact);
    EXPECT_EQ(m_pedestrian->React(2, 0), 0) << "the state stays";
    EXPECT_EQ(m_pedestrian->GetStepCount(), 0u);
    // Writing 0 would clear the lock itself if it were let through, so a locked word cannot be
    // released this way.
    m_pedestrian->SetEventWord(0);
    EXPECT_EQ(m_pedestrian->GetEvents(), EPedestrianEvent_Locked | EPedestrianEvent_Contact);
}

TEST_F(PedestrianBehaviourTest, AReactionWithABaseReplacesTheOldBaseAndOneWithoutReturnsToIt)
{
    EXPECT_EQ(m_pedestrian->React(1, 0), EPedestrianState_Stand);
    ASSERT_EQ(m_pedestrian->GetStepCount(), 1u);
    EXPECT_EQ(m_pedestrian->GetSteps()[0].m_kind, EPedestrianStepKind_Base);
    // Kind 14 has a base of its own (stroll): the old Stand base goes.
    EXPECT_EQ(m_pedestrian->React(14, 0), EPedestrianState_Stand);
    // Two steps are the new Stand and its stroll base; a third would mean the old base had
    // survived.
    ASSERT_EQ(m_pedestrian->GetStepCount(), 2u);
    EXPECT_EQ(m_pedestrian->GetSteps()[1].m_state, EPedestrianState_None);
    EXPECT_EQ(m_pedestrian->GetSteps()[1].m_kind, EPedestrianStepKind_Base);
    // Kind 15 has none: the stroll base stays behind it, and the pedestrian returns to it.
    EXPECT_EQ(m_pedestrian->React(15, 0), EPedestrianState_Stop);
    // The count stays at 2 because Stop takes the place of the timed Stand in front, while the
    // base behind it is kept.
    ASSERT_EQ(m_pedestrian->GetStepCount(), 2u);
    EXPECT_EQ(m_pedestrian->GetSteps()[1].m_state, EPedestrianState_None);
    // 120 passes are 4 s, enough to outlast the 3 s stop and enter the base again.
    const std::vector<int32_t> entered = EnteredStates(120);
    ASSERT_GE(entered.size(), 2u);
    EXPECT_EQ(entered.front(), EPedestrianState_Stop);
    EXPECT_EQ(entered.back(), EPedestrianState_None) << "back on the base once the 3 s stop is spent";
    EXPECT_EQ(m_pedestrian->GetStepCount(), 1u);
}

TEST_F(PedestrianBehaviourTest, TheFleeCycleRepeatsItsStepsInTurnFiftyTimesBeforeTheBaseRun)
{
    m_pedestrian->React(2, 0);
    ASSERT_EQ(m_pedestrian->GetStepCount(), 7u);
    // 9000 passes are 300 s, long enough for all fifty rounds to be spent.
    const std::vector<int32_t> entered = EnteredStates(30 * 300);
    int32_t turns = 0;
    int32_t crossings = 0;
    for (const int32_t state : entered)
    {
        // Entries are counted, not passes spent in the state, so the totals equal the number of
        // rounds.
        turns += state == EPedestrianState_TurnAway ? 1 : 0;
        crossings += state == EPedestrianState_CrossAwayFromTarget ? 1 : 0;
    }
    EXPECT_EQ(turns, 50);
    EXPECT_EQ(crossings, 50);
    // In turn: turn away, run, cross away, run.
    ASSERT_GE(entered.size(), 10u);
    // The size check above keeps begin() + 6 inside the vector.
    const std::vector<int32_t> start(entered.begin(), entered.begin() + 6);
    EXPECT_EQ(start, (std::vector<int32_t>{12, 4, 6, 4, 11, 4}));
    ASSERT_EQ(m_pedestrian->GetStepCount(), 1u) << "only the base run is left";
    EXPECT_EQ(m_pedestrian->GetSteps()[0].m_state, EPedestrianState_Run);
    EXPECT_EQ(m_pedestrian->GetState(), EPedestrianState_Run);
    EXPECT_EQ(m_pedestrian->GetGait(), EPedestrianGait_Run);
}

TEST_F(PedestrianBehaviourTest, AStepOfNoDurationRunsOnePassAndEndsAtTheNext)
{
    // Kind 4: ready the weapon for 0.5 s, then a Stand step of no duration cycled three times.
    m_pedestrian->React(4, 0);
    int32_t pass = 0;
    // Both conditions are needed: the state shows that a Stand step has been entered, the zero
    // duration that it is the one meant. The limit of 60 passes is 2 s, well beyond the 0.5 s of
    // the weapon step.
    while (!(m_pedestrian->GetState() == EPedestrianState_Stand && m_pedestrian->GetSteps()[0].m_duration == 0.0f) &&
           pass++ < 60)
    {
        m_clock.m_worldTickCount += 4;
        m_pedestrian->RunSteps();
    }
    // Tells a step that was reached from a loop that merely ran out of passes.
    ASSERT_EQ(m_pedestrian->GetState(), EPedestrianState_Stand) << "entered";
    EXPECT_EQ(m_pedestrian->GetGait(), EPedestrianGait_Stand);
    m_clock.m_worldTickCount += 4;
    m_pedestrian->RunSteps();
    // Ending a step and entering the next take separate passes: Confront is already at the front
    // but not yet entered, and the gait has been put back in between.
    EXPECT_EQ(m_pedestrian->GetState(), EPedestrianState_Enter) << "timed out at the next pass";
    EXPECT_EQ(m_pedestrian->GetSteps()[0].m_state, EPedestrianState_Confront);
    EXPECT_EQ(m_pedestrian->GetGait(), EPedestrianGait_Walk) << "standing ended: walking again";
}

TEST_F(PedestrianBehaviourTest, OnAnEmptyListACrossingThatChangesMakesThePedestrianJog)
{
    uint32_t signal = ESignalState_Green;
    m_pedestrian->SetState(EPedestrianState_Stroll);
    // The pedestrian keeps the address, so the later change to amber reaches it without another
    // call. The clock stands still here; the signal alone causes the jog.
    m_pedestrian->SetCrossingSignal(&signal);
    m_pedestrian->RunSteps();
    EXPECT_EQ(m_pedestrian->GetGait(), EPedestrianGait_Walk) << "green changes nothing";
    EXPECT_EQ(m_pedestrian->GetState(), EPedestrianState_Stroll);
    signal = ESignalState_Amber;
    m_pedestrian->RunSteps();
    EXPECT_EQ(m_pedestrian->GetGait(), EPedestrianGait_Jog);
    // Also drops the pointer to the local variable before it goes out of scope.
    m_pedestrian->SetCrossingSignal(nullptr);
    m_pedestrian->RunSteps();
    EXPECT_EQ(m_pedestrian->GetState(), EPedestrianState_None) << "without a crossing the state clears";
}

TEST_F(PedestrianBehaviourTest, SwitchingSidesMovesTheOffsetAcrossTheWalkway)
{
    // A positive offset loses 1 and the others gain 1, so 0 goes to 1. It is a shift, not a
    // mirroring: -0.25 becomes 0.75, not 0.25.
    const float cases[][2] = {{0.5f, -0.5f}, {-0.25f, 0.75f}, {0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        m_pedestrian->SetLateralOffset(c[0]);
        m_pedestrian->SetState(EPedestrianState_SwitchSide);
        // Runs the state's handler directly, so no queued step or timing takes part.
        m_pedestrian->DispatchState(0);
        EXPECT_FLOAT_EQ(m_pedestrian->GetLateralOffset(), c[1]) << c[0];
    }
}
