// The character's step and drawing values: the drawn matrix at alpha 0 and 1, the level of detail
// by distance, closed seats hidden far off, the eye point's approach, the fade, the pose variant
// and the ground check spread over 64 player steps by identity.
#include "tests/characters/entity/CharacterWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The cases here spawn characters through the fixture, set the few body fields they depend on, run
// Update or the fixture's Tick, and read the answers back. The eye offset doubles as a probe: a
// full step moves it toward its target, so an offset left untouched shows that the step ended
// early. That early end comes from the ground check, which is why the eye cases first take the
// ground service out of the global table. The detail levels need no world and run as a table of
// distances and expected levels.
struct DetailCase
{
    float m_distance;
    int32_t m_level;
};

class LevelOfDetailTest : public ::testing::TestWithParam<DetailCase>
{
};
} // namespace

TEST_P(LevelOfDetailTest, TheLevelFollowsTheProjectedSize)
{
    // The function takes the squared distance, so the readable distance is squared here.
    const float d = GetParam().m_distance;
    EXPECT_EQ(Character::LevelOfDetailAt(d * d, 1.0f), GetParam().m_level) << "at " << d;
}

// The level falls as the distance grows. Distance 0 must give the top level as 11 does, not break
// down on a zero distance.
INSTANTIATE_TEST_SUITE_P(Character, LevelOfDetailTest,
                         ::testing::Values(DetailCase{11.0f, 48}, DetailCase{30.0f, 40}, DetailCase{200.0f, 4},
                                           DetailCase{300.0f, 0}, DetailCase{0.0f, 48}));

TEST_F(CharacterWorldTest, AlphaZeroDrawsThePreviousMatrixAndAlphaOneTheCurrent)
{
    Character* const character = OnFoot(5, Vector4{1.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    Matrix44 next;
    // Starting from the current matrix keeps the axes, so only the translation row differs between
    // the two matrices.
    character->GetMatrix(next);
    next.m_rows[3] = Vector4{4.0f, 0.0f, -2.0f, 1.0f};
    // Only the current matrix is replaced; the spawn position stays as the previous one, which
    // gives the drawing two different ends to blend.
    character->SetMatrixKeepPrevious(next);
    const Matrix44 atZero = character->GetDrawMatrix(0.0f);
    const Matrix44 atOne = character->GetDrawMatrix(1.0f);
    EXPECT_FLOAT_EQ(atZero.m_rows[3].x, 1.0f);
    EXPECT_FLOAT_EQ(atZero.m_rows[3].z, 1.0f);
    EXPECT_FLOAT_EQ(atOne.m_rows[3].x, 4.0f);
    EXPECT_FLOAT_EQ(atOne.m_rows[3].z, -2.0f);
}

TEST_F(CharacterWorldTest, ClosedSeatsAreHiddenBeyondThirtyButThePlayerIsNot)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    VehicleBody* const other = Spawn(Vector4{10.0f, 0.0f, 0.0f, 1.0f});
    Character* const driver = AtWheel(car, 3);
    // The player needs a car of its own, since the first wheel is already taken.
    Character* const player = AtWheel(other, 0);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(driver->IsHiddenInClosedSeat(29.0f * 29.0f, 1.0f));
    EXPECT_TRUE(driver->IsHiddenInClosedSeat(31.0f * 31.0f, 1.0f));
    // The second argument widens the limit as it gets smaller: at 0.5 a driver 31 away still
    // shows, and one 71 away is hidden.
    EXPECT_FALSE(driver->IsHiddenInClosedSeat(31.0f * 31.0f, 0.5f)) << "a wide view reaches farther";
    EXPECT_TRUE(driver->IsHiddenInClosedSeat(71.0f * 71.0f, 0.5f));
    // The player stays visible at ten times the distance that hides another driver.
    EXPECT_FALSE(player->IsHiddenInClosedSeat(300.0f * 300.0f, 1.0f));
    Character* const walker = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(walker->IsHiddenInClosedSeat(31.0f * 31.0f, 1.0f)) << "only seated characters";
}

TEST_F(CharacterWorldTest, TheEyeApproachesTheStandingPointByATenthAStep)
{
    // No ground service: no ground check ends a step early.
    ServiceTable[EWorldService_GroundBsp] = nullptr;
    Character* const character = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    // A start at zero makes the approach easy to follow: 0.17, 0.323 and 0.4607 after three steps,
    // each closing a tenth of what is left to 1.7.
    character->GetBody().m_eyeOffset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    float expected = 0.0f;
    for (int step = 0; step < 3; ++step)
    {
        character->Update();
        expected += (1.7f - expected) * 0.1f;
        Vector4 eye;
        // The character stands at height 0, so the height of the eye point is the offset itself.
        character->GetEyePoint(eye);
        EXPECT_NEAR(eye.y, expected, 1e-5f) << "step " << step;
    }
    EXPECT_FLOAT_EQ(character->GetBody().m_eyeOffsetTarget.y, 1.7f);
}

TEST_F(CharacterWorldTest, ACrouchingCharactersEyeApproachesTheCrouchedPoint)
{
    ServiceTable[EWorldService_GroundBsp] = nullptr;
    CharacterFootSpawn spawn;
    spawn.m_characterType = kPersonType;
    spawn.m_list = 5;
    spawn.m_crouch = true;
    Character* const character = m_manager->SpawnCharacterAt(spawn);
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->IsCrouching());
    // The eye starts at standing height, so one step down gives 1.7 - 0.075 = 1.625.
    character->GetBody().m_eyeOffset = Vector4{-0.1f, 1.7f, 0.0f, 0.0f};
    character->Update();
    EXPECT_FLOAT_EQ(character->GetBody().m_eyeOffsetTarget.y, 0.95f);
    EXPECT_NEAR(character->GetBody().m_eyeOffset.y, 1.7f + (0.95f - 1.7f) * 0.1f, 1e-5f);
}

TEST_F(CharacterWorldTest, AFadeHalvesAfterAQuarterSecondAndEndsAfterHalfOne)
{
    Character* const character = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    EXPECT_FLOAT_EQ(character->GetFadeFactor(), 1.0f);
    EXPECT_FALSE(character->IsFadingOut());
    // Time passes before the fade starts, which shows that the fade is measured from StartFadeOut
    // and not from the spawn.
    Tick(120);
    character->StartFadeOut();
    EXPECT_TRUE(character->IsFadingOut());
    // 30 ticks are a quarter of a second, so the factor is halfway down; 30 more complete the
    // fade.
    Tick(30);
    EXPECT_NEAR(character->GetFadeFactor(), 0.5f, 1e-4f);
    EXPECT_FALSE(character->HasFadedOut());
    Tick(30);
    EXPECT_TRUE(character->HasFadedOut());
}

TEST_F(CharacterWorldTest, StandingAndDashClipsGiveTheSecondPoseVariant)
{
    Character* const character = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    // Animation 5 stands for the clips without a variant, which answer -1.
    const std::pair<int32_t, int32_t> cases[] = {{2, 2}, {39, 2}, {198, 3}, {233, 3}, {186, 4}, {5, -1}};
    for (const auto& [animation, variant] : cases)
    {
        // Writing the number into the first clip handle is enough: the variant is chosen from that
        // number without a loaded clip.
        character->GetBody().m_clipHandles[0].m_animation = animation;
        EXPECT_EQ(character->GetPoseVariant(), variant) << "animation " << animation;
    }
}

TEST_F(CharacterWorldTest, TheGroundCheckComesOnceIn64PlayerStepsByIdentityAndStillClearsRequests)
{
    // The ground service finds nothing anywhere: on the check's step the rest of the step is skipped.
    Character* const player = OnFoot(0, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
    Character* const person = OnFoot(5, Vector4{5.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(player, nullptr);
    ASSERT_NE(person, nullptr);
    int32_t skipped = 0;
    int32_t skippedAt = -1;
    for (int32_t step = 0; step < 64; ++step)
    {
        // The player's update advances the shared step counter, so it runs before the person's.
        // Over 64 rounds the counter's low six bits take each value once, and just one of them
        // equals the low bits of the person's identity.
        player->Update();
        // Reset each round: a full step lifts the eye off zero, so a zero afterwards marks the
        // step that the ground check cut short.
        person->GetBody().m_eyeOffset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        // A new request every round shows that the move flag is cleared on the skipped step too;
        // otherwise it would carry over into the next step.
        person->SetMoveDirection(Vector4{1.0f, 0.0f, 0.0f, 0.0f}, true, false);
        person->Update();
        EXPECT_FALSE(person->GetBody().m_moveFlag) << "the step's requests are cleared at step " << step;
        if (person->GetBody().m_eyeOffset.y == 0.0f)
        {
            ++skipped;
            skippedAt = step;
            // The xor is zero in its low six bits exactly when identity and counter agree there,
            // which spreads the checks of different characters over different steps.
            EXPECT_EQ((person->GetIdentity() ^ Character::GetPlayerStepCounter()) & 63u, 0u);
        }
    }
    EXPECT_EQ(skipped, 1) << "one check in 64 player steps";
    EXPECT_GE(skippedAt, 0);
}
