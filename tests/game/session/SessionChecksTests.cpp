// The session's checks of each game tick: distance milestones, the money reward and its hold, the
// era switch, and pause and map input with every case that blocks it.
#include "tests/support/characters/IdleCharacter.h"
#include "control/camera/ScreenFade.h"
#include "game/session/SessionMilestones.h"
#include "tests/game/session/SessionFixture.h"
#include "world/GameWorld.h"
#include "world/MissionTextDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Checks the distance band lookup by itself, then runs ticks of a whole session and reads the
// results from the profile, the save, the menus and the shared GameFlowFlags. Tables hold one row
// per case, and a row's name becomes part of its test's name. State is set before Ticks or
// PressPause, because the session acts on it during the tick.
struct BandCase
{
    const char* m_name;
    float m_miles;
    int32_t m_reward;   ///< -1: outside every band
    int32_t m_textId;
};

class MilestoneBandTest : public ::testing::TestWithParam<BandCase>
{
};

TEST_P(MilestoneBandTest, TheFirstMatchingBandGivesTheReward)
{
    const DistanceMilestone* const milestone = FindDistanceMilestone(GetParam().m_miles);
    // A row outside the bands ends here, so its text id is not compared and the null result is not
    // read.
    if (GetParam().m_reward < 0)
    {
        EXPECT_EQ(milestone, nullptr);
        return;
    }
    // ASSERT ends the test on null, before the lines below read through the pointer.
    ASSERT_NE(milestone, nullptr);
    EXPECT_EQ(milestone->m_reward, GetParam().m_reward);
    EXPECT_EQ(milestone->m_textId, GetParam().m_textId);
}

// The rows sit on the edges: 666 and 675.9 are inside the first band and 676 is outside, so the
// lower edge counts and the upper one does not. Reward 0 is a real reward, which is why -1 marks a
// row without one.
INSTANTIATE_TEST_SUITE_P(Miles, MilestoneBandTest,
                         ::testing::Values(BandCase{"Below666", 665.9f, -1, 0}, BandCase{"At666", 666.0f, 0, 15},
                                           BandCase{"At675Point9", 675.9f, 0, 15}, BandCase{"At676", 676.0f, -1, 0},
                                           BandCase{"At700", 700.0f, 8, 17}, BandCase{"At709", 709.0f, 8, 17},
                                           BandCase{"At710", 710.0f, -1, 0}, BandCase{"At800", 800.0f, 9, 16},
                                           BandCase{"At900", 900.0f, 7, 18}, BandCase{"At910", 910.0f, -1, 0}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

class SessionChecksTest : public SessionFixture
{
protected:
    // The profile holds metres while the bands are in miles, so this undoes the conversion. The
    // tests pass miles well inside or well outside a band, such as 805 or 690, so rounding on the
    // way there and back cannot move them over an edge.
    static float MetresFor(float miles) { return miles / kMilesPerMetre; }
};
} // namespace

TEST_F(SessionChecksTest, AMilestoneEarnsItsRewardOnceAndWritesTheSaveAndTheSettings)
{
    // 805 miles falls in the band that starts at 800, hence reward 9 and text 16 below.
    m_profile.SetDistanceDriven(MetresFor(805.0f));
    Ticks(1);
    EXPECT_TRUE(m_profile.IsRewardEnabled(9));
    EXPECT_EQ(m_save.GetSaveCount(), 1);
    EXPECT_EQ(m_profile.GetSettingsWriteCount(), 1) << "the reward flags live with the settings";
    const MissionTextDisplay* const texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->GetCount(), 1);
    EXPECT_EQ(texts->GetEntry(0).m_text.m_stringId, 16);

    // The distance is still inside the band during these ticks, so a check without a guard would
    // save again on each of them.
    Ticks(10);
    EXPECT_EQ(m_save.GetSaveCount(), 1) << "the earned reward blocks a repeat";
    EXPECT_EQ(m_profile.GetSettingsWriteCount(), 1);
    EXPECT_GT(m_session->GetMessageTimer(), 0.0f);
    // These 960 ticks are more than the message lasts; the timer and the text entry have to end
    // together.
    Ticks(8 * 120);
    EXPECT_LE(m_session->GetMessageTimer(), 0.0f);
    EXPECT_EQ(texts->GetCount(), 0) << "the message goes when its timer runs out";
}

TEST_F(SessionChecksTest, OutsideEveryBandNothingIsEarned)
{
    // 690 lies in the gap between the band that ends at 676 and the one that starts at 700.
    m_profile.SetDistanceDriven(MetresFor(690.0f));
    Ticks(1);
    // These are the four rewards named in the band table.
    for (int reward : {0, 7, 8, 9})
        EXPECT_FALSE(m_profile.IsRewardEnabled(reward));
    EXPECT_EQ(m_save.GetSaveCount(), 0);
}

// m_hold is the hold flag before the tick and m_holdAfter is what the tick must leave. m_earned
// stands for two flags, enabled and unlocked, which are expected to agree.
struct MoneyCase
{
    const char* m_name;
    int32_t m_money;
    bool m_hold;
    bool m_earned;
    bool m_holdAfter;
};

class SessionMoneyTest : public SessionFixture, public ::testing::WithParamInterface<MoneyCase>
{
};

TEST_P(SessionMoneyTest, TheMoneyRewardAndItsHold)
{
    m_profile.SetMoney(GetParam().m_money);
    GameFlowFlags::Get().m_moneyRewardHold = GetParam().m_hold;
    Ticks(1);
    EXPECT_EQ(m_profile.IsRewardEnabled(SessionController::kMoneyReward), GetParam().m_earned);
    EXPECT_EQ(m_profile.IsRewardUnlocked(SessionController::kMoneyReward), GetParam().m_earned);
    EXPECT_EQ(GameFlowFlags::Get().m_moneyRewardHold, GetParam().m_holdAfter);
}

// 999999 is the full amount. While the hold is set, a full purse earns nothing and the hold stays;
// one tick at 999998 clears it, after which reaching the full amount can earn the reward again.
INSTANTIATE_TEST_SUITE_P(Money, SessionMoneyTest,
                         ::testing::Values(MoneyCase{"FullEarnsAndSwitchesOn", 999999, false, true, false},
                                           MoneyCase{"OneShortEarnsNothing", 999998, false, false, false},
                                           MoneyCase{"FullWhileHeldEarnsNothing", 999999, true, false, true},
                                           MoneyCase{"BelowFullClearsTheHold", 999998, true, false, false}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

struct EraCase
{
    const char* m_name;
    int m_index;
    int m_switched;
};

class SessionEraTest : public SessionFixture, public ::testing::WithParamInterface<EraCase>
{
};

TEST_P(SessionEraTest, TheEraSwitchTradesLevelsZeroAndOneAndNeverGoesBelowZero)
{
    m_profile.SetLevelIndex(GetParam().m_index);
    GameFlowFlags::Get().m_eraSwitchRequested = true;
    Ticks(1);
    EXPECT_EQ(m_profile.GetLevelIndex(), GetParam().m_switched);
    EXPECT_EQ(m_autosave.GetStartCount(), 1);
    // The request is used up by the tick that serves it; left set, the next tick would trade the
    // level back.
    EXPECT_FALSE(GameFlowFlags::Get().m_eraSwitchRequested);
}

// The damaged rows show that this is more than 1 - index, which would turn 2 into -1 and -3 into
// 4. Both have to end at 0.
INSTANTIATE_TEST_SUITE_P(Indexes, SessionEraTest,
                         ::testing::Values(EraCase{"NowToThen", 0, 1}, EraCase{"ThenToNow", 1, 0},
                                           EraCase{"DamagedTwo", 2, 0}, EraCase{"DamagedNegative", -3, 0}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(SessionChecksTest, TheEraSwitchWaitsWhileTheLoadingScreenIsShown)
{
    m_profile.SetLevelIndex(0);
    GameFlowFlags::Get().m_eraSwitchRequested = true;
    m_loading.Show(false);
    Ticks(1);
    EXPECT_EQ(m_profile.GetLevelIndex(), 0);
    // The request is kept while the loading screen is up, not dropped, so the first tick after
    // Hide serves it.
    EXPECT_TRUE(GameFlowFlags::Get().m_eraSwitchRequested);
    m_loading.Hide();
    Ticks(1);
    EXPECT_EQ(m_profile.GetLevelIndex(), 1);
}

TEST_F(SessionChecksTest, PauseOpensTheMenuAndFreezesTheWorldAndPauseOnMainClosesIt)
{
    // An effect has to be active first, or the count of 0 after the press would prove nothing.
    m_effects.AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, 2.0f, false), true, ECameraEffectKind_WorldStep);
    PressPause();
    EXPECT_TRUE(m_session->GetPauseMenu().IsOpen());
    EXPECT_EQ(m_session->GetPauseMenu().GetPage(), PauseMenuHandler::EPage_Main);
    EXPECT_TRUE(m_menus.IsOpen(PauseMenuHandler::kMenuId));
    EXPECT_STREQ(m_menus.GetScreenName(PauseMenuHandler::kMenuId), "MAIN");
    EXPECT_TRUE(Frozen());
    EXPECT_EQ(m_effects.GetActiveCount(), 0u) << "the camera effects are cleared";
    EXPECT_TRUE(m_recorder.Heard("ingamemenu_enter"));

    Ticks(3);
    EXPECT_TRUE(Frozen()) << "frozen while the menu is open";
    // The menu is still on MAIN, the screen on which a pause press closes it.
    PressPause();
    EXPECT_FALSE(m_session->GetPauseMenu().IsOpen());
    EXPECT_FALSE(m_menus.IsAnyOpen());
    EXPECT_FALSE(Frozen()) << "the world runs again once the menu is closed";
    EXPECT_TRUE(m_recorder.Heard("ingamemenu_leave"));
}

TEST_F(SessionChecksTest, PauseOnAnotherScreenOfTheMenuDoesNotCloseIt)
{
    PressPause();
    // ASSERT, because on MAIN the next press would rightly close the menu and the check below
    // would mislead.
    ASSERT_TRUE(m_menus.SwitchToScreen("Settings", PauseMenuHandler::kMenuId, 0));
    PressPause();
    EXPECT_TRUE(m_session->GetPauseMenu().IsOpen());
}

TEST_F(SessionChecksTest, TheMapOpensOnItsPageAndPauseGoesFromItToTheMainPage)
{
    m_actions.m_map.m_value = 1.0f;
    Ticks(1);
    // Back to 0 after one tick, so the input counts as a single press and is not still held when
    // pause is pressed.
    m_actions.m_map.m_value = 0.0f;
    EXPECT_TRUE(m_session->IsMapOpen());
    EXPECT_EQ(m_session->GetPauseMenu().GetPage(), PauseMenuHandler::EPage_Map);
    EXPECT_STREQ(m_menus.GetScreenName(PauseMenuHandler::kMenuId), "Map");
    EXPECT_TRUE(m_menus.TestFlags(SessionController::kMapMenuFlag));
    EXPECT_TRUE(Frozen());

    // From the map, pause changes the page and leaves the menu open, so the world stays frozen and
    // the map flag alone goes.
    PressPause();
    EXPECT_FALSE(m_session->IsMapOpen());
    EXPECT_EQ(m_session->GetPauseMenu().GetPage(), PauseMenuHandler::EPage_Main);
    EXPECT_FALSE(m_menus.TestFlags(SessionController::kMapMenuFlag));
    EXPECT_TRUE(Frozen());
}

TEST_F(SessionChecksTest, AMapCloseRequestClosesTheMap)
{
    m_actions.m_map.m_value = 1.0f;
    Ticks(1);
    m_actions.m_map.m_value = 0.0f;
    // The request is read by the next tick and closes the whole menu, unlike a pause press on the
    // map, which leads to the main page.
    GameFlowFlags::Get().m_mapCloseRequested = true;
    Ticks(1);
    EXPECT_FALSE(m_session->IsMapOpen());
    EXPECT_FALSE(m_session->GetPauseMenu().IsOpen());
    EXPECT_FALSE(Frozen());
}

namespace
{
/// A human player whose character is dead.
class DeadCharacter final : public IdleCharacter
{
public:
    bool IsDead() const override { return true; }
};

class DeadPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    DeadCharacter m_character;
};

// Declared ahead because BlockCase names the class in its function type, while the class itself
// takes BlockCase as its parameter.
class SessionPauseBlockTest;

struct BlockCase
{
    const char* m_name;
    std::function<void(SessionPauseBlockTest&)> m_block;
};

class SessionPauseBlockTest : public SessionFixture, public ::testing::WithParamInterface<BlockCase>
{
public:
    // Kept in the fixture so that it outlives the lambda that hands its address to the world.
    DeadPlayer m_deadPlayer;
    // The table's lambdas are not members of the fixture, so they reach what they need through
    // these public methods.
    LoadingScreen& Loading() { return m_loading; }
    CountdownTimer& Countdown() { return m_countdown; }
    void PostEvent(const char* text) { Post(text); }
};
} // namespace

TEST_P(SessionPauseBlockTest, BlocksPauseAndMapInput)
{
    GetParam().m_block(*this);
    // Both inputs are tried under the same block, which stays in place between them.
    PressPause();
    EXPECT_FALSE(m_session->GetPauseMenu().IsOpen());
    m_actions.m_map.m_value = 1.0f;
    Ticks(1);
    EXPECT_FALSE(m_session->IsMapOpen());
    // The world may still hold the address of m_deadPlayer, which dies with this fixture. This
    // runs for each row, including those that set no player.
    if (GameWorld* world = GameWorld::Get())
        world->ClearPlayer();
}

// Each row sets a single condition, so losing one of the session's checks fails the row of that
// name and no other row hides it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionPauseBlockTest,
    ::testing::Values(
        BlockCase{"DeadPlayerCharacter", [](SessionPauseBlockTest& test) { GameWorld::Get()->SetPlayer(&test.m_deadPlayer); }},
        BlockCase{"MissionFailedShown", [](SessionPauseBlockTest&) { GameFlowFlags::Get().m_missionFailedShown = true; }},
        BlockCase{"SkippableSequence", [](SessionPauseBlockTest&) { GameFlowFlags::Get().m_waitInProgress = true; }},
        BlockCase{"SkipRequested", [](SessionPauseBlockTest&) { GameFlowFlags::Get().m_fastForward = true; }},
        BlockCase{"TeleportRunning", [](SessionPauseBlockTest&) { GameFlowFlags::Get().m_teleportRunning = true; }},
        BlockCase{"LoadingScreen", [](SessionPauseBlockTest& test) { test.Loading().Show(false); }},
        BlockCase{"CountdownRunning", [](SessionPauseBlockTest& test) { test.Countdown().Start(2, 0); }},
        BlockCase{"PauseControlDisabled", [](SessionPauseBlockTest& test) { test.PostEvent("disablepausecontrol"); }}),
    [](const auto& entry) { return std::string(entry.param.m_name); });
