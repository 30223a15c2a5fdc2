// The countdown on the HUD's panel strip: one step per 120 world steps through the layouts, the
// player's controls held from the first step to "go" and given back by a stop or the node's
// destruction, and the fade from black that only a load's fast-forward brings.
#include "control/camera/ScreenFade.h"
#include "missions/nodes/race/CountdownIntroNode.h"
#include "tests/missions/nodes/race/RaceNodeFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CountdownTest : public RaceNodeTest
{
protected:
    /// The countdown (node 0), its success into sink 1, started.
    CountdownIntroNode* StartCountdown()
    {
        // Wire targets count nodes from 1, so {1, 2} points at the sink at index 1, and
        // LogicWires(0) picks the first wire list. ASSERT macros need a void function, so a failed
        // build comes back as nullptr and the callers assert on it.
        if (Build({LogicNode("MNTYPE_COUNTDOWN_INTRO", {LogicWires(0)}), StartSink()}, {{{1, 2}}}) == nullptr)
            return nullptr;
        auto* const countdown = Node<CountdownIntroNode>(0);
        if (countdown != nullptr)
            countdown->Start();
        return countdown;
    }
    int32_t Layout() const { return m_overlays.m_hud.GetLayout(); }
    bool StripShown() const { return m_overlays.m_set.IsGroupVisible(RaceHudOverlays::kStripGroup); }
};

TEST_F(CountdownTest, TheCountStepsOncePer120TicksThroughItsLayoutsAndHoldsControlUntilGo)
{
    CountdownIntroNode* const countdown = StartCountdown();
    ASSERT_NE(countdown, nullptr);
    // Start alone already shows layout 4; the first step then moves to 3 and takes the controls.
    EXPECT_EQ(Layout(), 4);
    EXPECT_TRUE(StripShown());
    EXPECT_TRUE(m_human.IsControlEnabled()) << "held from the first step only";

    struct Seen
    {
        int32_t m_layout;
        bool m_control;
        int32_t m_sunk;
    };
    std::vector<Seen> seen;
    std::vector<int32_t> changedAt;
    int32_t last = Layout();
    for (int32_t tick = 1; tick <= 600; ++tick)
    {
        Step();
        if (Layout() != last)
        {
            last = Layout();
            changedAt.push_back(tick);
            seen.push_back({Layout(), m_human.IsControlEnabled(), Sunk(1)});
        }
    }
    // Asserted, since the loop below indexes the five expected rows by the size of seen; a sixth
    // change would read past them.
    ASSERT_EQ(seen.size(), 5u);
    // The changes fall at 1 + 120 * k: the first step acts at once and each later layout waits 120
    // more.
    EXPECT_EQ(changedAt, (std::vector<int32_t>{1, 121, 241, 361, 481}));
    // Layout 0 is "go": the controls and the success arrive together at step 361, while the strip
    // stays up until layout -1 at step 481. The success count stays 1, so the end of the strip
    // sends no second one.
    const Seen expected[] = {{3, false, 0}, {2, false, 0}, {1, false, 0}, {0, true, 1}, {-1, true, 1}};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].m_layout, expected[i].m_layout) << i;
        EXPECT_EQ(seen[i].m_control, expected[i].m_control) << i;
        EXPECT_EQ(seen[i].m_sunk, expected[i].m_sunk) << i;
    }
    EXPECT_FALSE(StripShown());
    EXPECT_FALSE(countdown->IsRegistered());
    EXPECT_FALSE(countdown->IsHoldingControl());
}

struct FadeCase
{
    const char* m_name;
    bool m_fastForward;
    size_t m_effects;
};

// RaceNodeTest already brings the gtest Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class CountdownFadeTest : public CountdownTest, public ::testing::WithParamInterface<FadeCase>
{
};

TEST_P(CountdownFadeTest, TheFirstStepFadesInFromBlackOnlyAfterALoadsFastForwardAndClearsBothFlags)
{
    const FadeCase& row = GetParam();
    GameFlowFlags::Get().m_fastForward = row.m_fastForward;
    GameFlowFlags::Get().m_cutSceneMode = true;
    // Starting from the fast-forward scale makes the later 1.0 proof of a reset, which both rows
    // expect, with or without a fade.
    ASSERT_TRUE(GameSpeed::Get().SetTimeScale(GameSpeed::kFastForward));
    ASSERT_NE(StartCountdown(), nullptr);
    EXPECT_EQ(m_effects.GetActiveCount(), 0u) << "nothing before the first step";
    Step();
    EXPECT_FALSE(GameFlowFlags::Get().m_fastForward);
    EXPECT_FALSE(GameFlowFlags::Get().m_cutSceneMode);
    EXPECT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
    ASSERT_EQ(m_effects.GetActiveCount(), row.m_effects);
    if (row.m_effects != 0)
    {
        const auto* const fade = dynamic_cast<const ScreenFade*>(m_effects.GetActiveEffect(0));
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->GetDuration(), 0.7f);
        EXPECT_EQ(fade->GetRemaining(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, CountdownFadeTest,
                         ::testing::Values(FadeCase{"AfterALoad", true, 1}, FadeCase{"InPlay", false, 0}),
                         [](const ::testing::TestParamInfo<FadeCase>& row) { return std::string(row.param.m_name); });

TEST_F(CountdownTest, AStopMidCountGivesControlBackAndTakesTheStripAway)
{
    CountdownIntroNode* const countdown = StartCountdown();
    ASSERT_NE(countdown, nullptr);
    // Step 130 is past the change at 121, so the count stands at layout 2 with the controls held.
    Steps(130);
    ASSERT_FALSE(m_human.IsControlEnabled());
    countdown->Stop();
    EXPECT_TRUE(m_human.IsControlEnabled());
    EXPECT_EQ(Layout(), HudItemSet::kNoLayout);
    EXPECT_FALSE(StripShown());
    EXPECT_EQ(Sunk(1), 0);
}

TEST_F(CountdownTest, DestroyingTheCountMidCountGivesControlBack)
{
    ASSERT_NE(StartCountdown(), nullptr);
    Steps(250);
    // Without this check, enabled controls after the deactivation could just mean they had not
    // been taken.
    ASSERT_FALSE(m_human.IsControlEnabled());
    m_system->DeactivateMission(*m_mission, false);
    EXPECT_TRUE(m_human.IsControlEnabled());
    EXPECT_FALSE(StripShown());
}

TEST_F(CountdownTest, AStopAfterGoLeavesTheControlTheGameGaveSinceAlone)
{
    CountdownIntroNode* const countdown = StartCountdown();
    ASSERT_NE(countdown, nullptr);
    // Step 400 lies between "go" at 361 and the strip's end at 481, so Stop meets a count that is
    // still running but no longer holds the controls.
    Steps(400);
    ASSERT_TRUE(m_human.IsControlEnabled());
    // Something else (a cut scene) takes the controls after "go": the count's stop gives nothing back.
    m_human.DisableControl();
    countdown->Stop();
    EXPECT_FALSE(m_human.IsControlEnabled());
}
} // namespace
