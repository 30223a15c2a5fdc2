// Dying, takedowns, the look swap and the held pose of the on-foot controller.
#include "control/player/PlayerSeams.h"
#include "tests/characters/onfoot/OnFootTestFixture.h"

#include <gtest/gtest.h>

namespace
{
using OnFootDyingTest = OnFootTest;

/// Every reward unlocked.
class RewardsUnlocked final : public PlayerProfileAccess
{
public:
    // The reward number is ignored, so the profile never holds back the look swap.
    bool IsRewardUnlocked(int32_t /*reward*/) const override { return true; }
};

TEST_F(OnFootDyingTest, DeathKindThreeWithoutItsOwnClipPlaysTwentyThreeThenTwentyNineThenLiesDead)
{
    Character* const person = Person();
    // The heavy group has no death clips of its own: the generic ones play.
    person->GetBody().m_baseGroup = 0;
    // The death reaction is set before the step that finds the health at zero, since that step
    // enters DieStart and picks the clip for it.
    person->GetBody().m_deathReaction = 3;
    person->GetBody().m_health = 0.0f;
    Step();
    ASSERT_EQ(Mode(person), EFullBodyMode_DieStart);
    EXPECT_EQ(Clip(person), 23);
    // The limit of 90 steps is three seconds. StepsUntilMode must give a positive count, so a mode
    // that isn't reached in time fails here and not at the clip check.
    ASSERT_GT(StepsUntilMode(person, EFullBodyMode_DieFall, 90), 0);
    EXPECT_EQ(Clip(person), 29);
    ASSERT_GT(StepsUntilMode(person, EFullBodyMode_Dead, 90), 0);
    EXPECT_EQ(person->GetBody().m_stanceMarks[0], 5);
    EXPECT_EQ(person->GetBody().m_stanceMarks[1], 3);
    Steps(30);
    EXPECT_EQ(Mode(person), EFullBodyMode_Dead) << "dead is final";
}

TEST_F(OnFootDyingTest, AVictimInFrontWithinOnePointOneCanBeTakenDownOneBehindOrFartherCannot)
{
    Character* const attacker = Person();
    const OnFootAnimController& controller = Controller(attacker);
    // The attacker faces +z (heading 0).
    ASSERT_NEAR(attacker->GetBody().m_worldMatrix.m_rows[2].z, 1.0f, 1e-5f);
    struct Case
    {
        Vector4 m_at;
        bool m_taken;
    };
    // Both limits are inclusive. A distance of exactly 1.1 is taken and 1.1001 is not; a victim
    // straight to the side is taken, while one only 0.01 behind that line is refused although it
    // is well within reach.
    const Case cases[] = {{{0.0f, 0.0f, 1.1f, 1.0f}, true},  {{0.0f, 0.0f, 1.1001f, 1.0f}, false},
                          {{1.0f, 0.0f, 0.0f, 1.0f}, true},  {{-1.0f, 0.0f, 0.0f, 1.0f}, true},
                          {{1.0f, 0.0f, -0.01f, 1.0f}, false}, {{0.0f, 0.0f, -0.5f, 1.0f}, false}};
    for (const Case& c : cases)
    {
        Character* const victim = Person(c.m_at);
        EXPECT_EQ(controller.CanTakeDown(*victim), c.m_taken) << c.m_at.x << ", " << c.m_at.z;
        // The victim is removed so that the next case again has one victim only.
        m_manager->RemoveCharacter(victim);
    }
}

TEST_F(OnFootDyingTest, ThePlayerTakenDownIsKnockedOutOfReachForTwentySteps)
{
    Character* const player = Player({0.0f, 0.0f, 1.0f, 1.0f});
    Character* const attacker = Person();
    // The counters are static and outlive a test. Starting the second at 20 puts the player past
    // the twenty steps of protection, so the check below can pass at once.
    OnFootAnimController::ResetPlayerCounters(0, 20);
    ASSERT_TRUE(Controller(attacker).CanTakeDown(*player));
    player->GetBody().m_attacker = attacker;
    Step([&] { player->GetBody().m_attacker = attacker; });
    EXPECT_EQ(Mode(player), EFullBodyMode_TakenDown);
    EXPECT_EQ(Clip(player), 123) << "taken down by an AI character";
    EXPECT_FALSE(Controller(attacker).CanTakeDown(*player)) << "in the takedown";
    // The player goes from the takedown back to Stand, where another person would end up in
    // KnockedOut.
    ASSERT_GT(StepsUntilMode(player, EFullBodyMode_Stand, 90), 0);
    // The player already stands again, so this refusal comes from the step count and no longer
    // from the mode.
    EXPECT_FALSE(Controller(attacker).CanTakeDown(*player)) << "the second within 20 steps is refused";
    Steps(20);
    EXPECT_TRUE(Controller(attacker).CanTakeDown(*player)) << "after 20 steps it can be again";
}

TEST_F(OnFootDyingTest, APersonTakenDownByThePlayerIsKnockedOutForOneHundredFiftySteps)
{
    Character* const player = Player();
    Character* const victim = Person({0.0f, 0.0f, 1.0f, 1.0f});
    // The player's half of the takedown is entered directly and plays clip 120. The victim plays
    // 121, not the 123 used when an AI character attacks the player.
    Controller(player).EnterTakedown();
    ASSERT_EQ(Clip(player), 120);
    Step([&] { victim->GetBody().m_attacker = player; });
    ASSERT_EQ(Mode(victim), EFullBodyMode_TakenDown);
    EXPECT_EQ(Clip(victim), 121);
    EXPECT_FLOAT_EQ(victim->GetHealth(), 0.75f) << "the player's blow costs 0.25";
    ASSERT_GT(StepsUntilMode(victim, EFullBodyMode_KnockedOut, 90), 0);
    // The count is exact: 150 steps are five seconds on the ground. The limit of 200 only leaves
    // room to notice a longer stay.
    EXPECT_EQ(StepsUntilMode(victim, EFullBodyMode_Recover, 200), 150);
    EXPECT_EQ(Clip(victim), 170);
}

TEST_F(OnFootDyingTest, TheLookSwapTakesTheVictimsTypeButNotFromATwinOfThePlayer)
{
    RewardsUnlocked rewards;
    PlayerProfileAccess::Install(&rewards);
    Character* const player = Player();
    struct Case
    {
        int32_t m_type;
        bool m_samePhase;
        int32_t m_expected;
    };
    // The order matters. The twin case needs the player still in the starting type, and the second
    // case changes that type.
    for (const Case c : {Case{kPlayerType, true, kPlayerType}, Case{kPersonType, false, kPersonType}})
    {
        Character* const victim = OnFoot(5, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, c.m_type);
        // Sharing the random phase as well as the type is what makes the victim a twin of the
        // player.
        if (c.m_samePhase)
            victim->GetBody().m_randomPhase = player->GetBody().m_randomPhase;
        player->GetBody().m_fireRequest = true;
        ASSERT_TRUE(Controller(player).FindNearbyVictim(true));
        EXPECT_EQ(victim->GetBody().m_attacker, player);
        Steps(5);
        EXPECT_EQ(player->GetCharacterType(), c.m_expected);
        m_manager->RemoveCharacter(victim);
    }
    // The profile object is local to this test, so the installed pointer is taken out before the
    // object goes.
    PlayerProfileAccess::Install(nullptr);
}

TEST_F(OnFootDyingTest, AHeldPoseWithHealthZeroDiesAtTheNextStep)
{
    Character* const person = Person();
    Step([&] { person->RequestHoldPose(); });
    ASSERT_EQ(Mode(person), EFullBodyMode_HoldPose);
    EXPECT_TRUE(person->IsHoldingPose());
    // The death has to win over the pose: the character is still in HoldPose when its health
    // drops, and one step later it is dying.
    person->GetBody().m_health = 0.0f;
    Step();
    EXPECT_EQ(Mode(person), EFullBodyMode_DieStart);
}
} // namespace
