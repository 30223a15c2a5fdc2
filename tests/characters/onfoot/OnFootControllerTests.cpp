// The on-foot controller's step and its standing, moving, crouching and strafing modes over the
// demo's clips.
#include "tests/characters/onfoot/OnFootTestFixture.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using OnFootControllerTest = OnFootTest;

// The health is zeroed only after the modes are set, so one shared step shows both ways into
// death: one character comes from Stand, the other from a mode that runs its own update first.
TEST_F(OnFootControllerTest, DeathForcesDieStartBeforeTheModeRunsButNotInAModeThatHandlesIt)
{
    Character* const standing = Person();
    Character* const leaving = Person({3.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_EQ(Mode(standing), EFullBodyMode_Stand);
    // The mode is set directly and no vehicle goes with it, which is the case the exit's own
    // update has to end by itself.
    Controller(leaving).SetFullBodyMode(EFullBodyMode_ExitVehicle);
    standing->GetBody().m_health = 0.0f;
    leaving->GetBody().m_health = 0.0f;
    // The request to walk would start Move if Stand's own update ran first.
    Step([&] { Walk(standing, {0.0f, 0.0f, 3.0f, 0.0f}); });
    EXPECT_EQ(Mode(standing), EFullBodyMode_DieStart);
    EXPECT_EQ(Mode(leaving), EFullBodyMode_DieStart)
        << "the exit's own update runs: without a vehicle to leave, the dead character dies on the spot";
}

TEST_F(OnFootControllerTest, BothModesZeroDoNothingWhileOverlayOffStillRunsTheForcedPartAndCounters)
{
    // Update is called directly here, so one call is one run of the controller. GetFallCounter is
    // static and read through the class; the expected 0 and then 1 are its totals after the first
    // and the second Update.
    Character* const player = Player();
    Controller(player).SetFullBodyMode(EFullBodyMode_None);
    Controller(player).SetOverlayMode(EOverlayMode_None);
    player->GetBody().m_health = 0.0f;
    Controller(player).Update();
    EXPECT_EQ(OnFootAnimController::GetFallCounter(), 0) << "not even the counters";
    EXPECT_EQ(Mode(player), EFullBodyMode_None);

    // Health is still zero from above. Only the overlay mode changes, from None to Off, and that
    // alone lets the same Update force DieStart.
    Controller(player).SetOverlayMode(EOverlayMode_Off);
    Controller(player).Update();
    EXPECT_EQ(OnFootAnimController::GetFallCounter(), 1);
    EXPECT_EQ(Mode(player), EFullBodyMode_DieStart);
}

TEST_F(OnFootControllerTest, AModeWhoseClipIsMissingIsLeftAtTheNextStep)
{
    Character* const person = Person();
    CharacterBody& body = person->GetBody();
    const int32_t group = body.m_clipGroup;
    // With clip group -1 the crouch finds no clip, yet the mode is entered all the same. The group
    // is put back before the step, so what the step meets is a mode without a clip and not a
    // character without a group.
    body.m_clipGroup = -1;
    Controller(person).EnterCrouchDown();
    body.m_clipGroup = group;
    EXPECT_EQ(Clip(person), CharacterBody::kNoAnimation);
    EXPECT_EQ(Mode(person), EFullBodyMode_CrouchDown);
    // The crouch request goes with the step because CrouchDown should lead on to Crouch. Without
    // the request a crouching character gets up again.
    Step([&] { person->SetCrouch(true, false); });
    EXPECT_EQ(Mode(person), EFullBodyMode_Crouch);
}

TEST_F(OnFootControllerTest, ALinkedCharacterThatWalksAwayLosesTheLinkOneStandingKeepsIt)
{
    VehicleBody* const car = Spawn({30.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const walker = Person({10.0f, 0.0f, 0.0f, 1.0f});
    Character* const stander = Person({12.0f, 0.0f, 0.0f, 1.0f});
    // The two characters take seats 0 and 1 of the same car, so neither link can replace the other
    // and the walking alone makes the difference.
    ASSERT_TRUE(walker->SetLinkedVehicle(car, 0));
    ASSERT_TRUE(stander->SetLinkedVehicle(car, 1));
    Steps(3, [&] { Walk(walker, {0.0f, 0.0f, 4.0f, 0.0f}); });
    EXPECT_EQ(walker->GetLinkedVehicle(), nullptr);
    // Losing the link also resets the saved seat: the walker was linked with seat 0 and reads -2
    // afterwards.
    EXPECT_EQ(Controller(walker).GetSavedSeat(), -2);
    EXPECT_EQ(stander->GetLinkedVehicle(), car);
}

TEST_F(OnFootControllerTest, MayInterruptGoesByTheCharacterState)
{
    Character* const person = Person();
    OnFootAnimController& controller = Controller(person);
    struct Case
    {
        int32_t m_state;
        bool m_airborne;
        bool m_expected;
    };
    // The commit step is -1 after the spawn: getting in is committed, getting out is not.
    const Case cases[] = {{0, false, false}, {3, false, false}, {1, false, true}, {1, true, false},
                          {4, false, false}, {5, false, false}, {6, false, true},  {7, true, false},
                          {2, true, true}};
    // State 1 shows what the airborne flag does: it may be interrupted on the ground and not in
    // the air. State 2 may be interrupted even with the flag set, so the flag doesn't count in all
    // states.
    for (const Case& c : cases)
    {
        person->GetBody().m_state = c.m_state;
        controller.SetAirborne(c.m_airborne);
        EXPECT_EQ(controller.MayInterrupt(), c.m_expected) << "state " << c.m_state << " airborne " << c.m_airborne;
    }
    // State and flag are put back first, so that the refusal below comes from the KnockedOver mode
    // alone.
    person->GetBody().m_state = ECharacterState_OnFoot;
    controller.SetAirborne(false);
    controller.SetFullBodyMode(EFullBodyMode_KnockedOver);
    EXPECT_FALSE(controller.MayInterrupt()) << "a mode in the air";
}

// --- Moving -----------------------------------------------------------------------------------------

TEST_F(OnFootControllerTest, ADesiredSpeedOfThreeTenthsDoesNotStartFromStandButKeepsMove)
{
    // The threshold is exclusive for starting: 0.3 leaves the character in Stand and 0.31 starts
    // Move. Once in Move the same 0.3 is enough to stay, so a speed right at the limit doesn't
    // flip between the two modes.
    Character* const person = Person();
    Steps(3, [&] { Walk(person, {0.0f, 0.0f, 0.3f, 0.0f}); });
    EXPECT_EQ(Mode(person), EFullBodyMode_Stand);
    Step([&] { Walk(person, {0.0f, 0.0f, 0.31f, 0.0f}); });
    ASSERT_EQ(Mode(person), EFullBodyMode_Move);
    Steps(5, [&] { Walk(person, {0.0f, 0.0f, 0.3f, 0.0f}); });
    EXPECT_EQ(Mode(person), EFullBodyMode_Move);
    EXPECT_FLOAT_EQ(Controller(person).GetSpeed(), 0.3f);
}

TEST_F(OnFootControllerTest, FromStandstillToRunInFifteenStepsAndFromRunToStandInOne)
{
    Character* const person = Person();
    OnFootAnimController& controller = Controller(person);
    const float run = controller.GetRunSpeed();
    ASSERT_GT(run, controller.GetJogSpeed());
    Step([&] { Walk(person, {0.0f, 0.0f, run, 0.0f}); });
    ASSERT_EQ(Mode(person), EFullBodyMode_Move);
    // Move starts at 0.3; it then rises by a fifteenth of the run speed a step.
    int32_t steps = 0;
    // The count of 15 depends on the run speed. For a run speed of 6 the rise is 0.4 a step, so 14
    // steps give 0.3 + 5.6 = 5.9 and the fifteenth reaches 6. Below a run speed of 4.5 the
    // starting 0.3 would save a step. The bound of 30 ends the loop if the speed never gets there.
    while (controller.GetSpeed() < run && steps < 30)
    {
        Step([&] { Walk(person, {0.0f, 0.0f, run, 0.0f}); });
        ++steps;
    }
    EXPECT_EQ(steps, 15);
    EXPECT_FLOAT_EQ(controller.GetLocomotionWeights()[2], 1.0f) << "all run clip";
    const Vector4 before = At(person);
    Step([&] { Walk(person, {0.0f, 0.0f, run, 0.0f}); });
    // A step is a thirtieth of a second, so at full run speed the character should cover a
    // thirtieth of that speed along z.
    EXPECT_NEAR(At(person).z - before.z, run / 30.0f, 0.02f) << "the run clip moves it at its own speed";
    // This step carries no walk request. The character goes straight to Stand, with no slowing
    // down over several steps as there was when it speeded up.
    Step();
    EXPECT_EQ(Mode(person), EFullBodyMode_Stand);
}

TEST_F(OnFootControllerTest, MovingTurnsTheFacingTowardTheDesiredDirectionTwentyTwoDegreesAStep)
{
    struct Case
    {
        Vector4 m_desired;
        int32_t m_steps;
    };
    // From facing +z: a quarter turn either way takes five steps of 22 degrees, a half turn nine.
    for (const Case c : {Case{{2.0f, 0.0f, 0.0f, 0.0f}, 5}, Case{{-2.0f, 0.0f, 0.0f, 0.0f}, 5},
                         Case{{0.0f, 0.0f, -2.0f, 0.0f}, 9}})
    {
        Character* const person = Person();
        // The desired velocities have length 2, so half of one is a unit vector and its dot
        // product with the facing is the cosine of the angle left.
        const Vector4 target = c.m_desired.Scale3(0.5f);
        int32_t steps = 0;
        // 0.9999 means less than one degree off. Four steps of 22 degrees make 88, which leaves 2
        // degrees and a cosine of 0.9994, so a fifth is needed. Eight make 176, so the half turn
        // needs a ninth.
        while (person->GetBody().m_worldMatrix.m_rows[2].Dot3(target) < 0.9999f && steps < 20)
        {
            Step([&] { Walk(person, c.m_desired); });
            ++steps;
        }
        EXPECT_EQ(steps, c.m_steps) << c.m_desired.x << ", " << c.m_desired.z;
        // The next case again needs a new character that still faces +z.
        m_manager->RemoveCharacter(person);
    }
}

TEST_F(OnFootControllerTest, BelowJogSpeedTheRunClipNeverBlendsIn)
{
    Character* const person = Person();
    OnFootAnimController& controller = Controller(person);
    const float desired = controller.GetJogSpeed() * 0.99f;
    // The peaks over all 60 steps are kept, not the last weights, so a run clip that blends in for
    // a single step while speeding up or turning would still be caught.
    float largestRun = 0.0f;
    float largestJog = 0.0f;
    for (int32_t i = 0; i < 60; ++i)
    {
        Step([&] { Walk(person, {desired, 0.0f, 0.0f, 0.0f}); });
        largestRun = std::max(largestRun, controller.GetLocomotionWeights()[2]);
        largestJog = std::max(largestJog, controller.GetLocomotionWeights()[1]);
    }
    EXPECT_EQ(Mode(person), EFullBodyMode_Move);
    EXPECT_EQ(largestRun, 0.0f);
    EXPECT_GT(largestJog, 0.5f) << "near jog speed the jog clip takes over";
}

TEST_F(OnFootControllerTest, TheStandTimerIsAtLeastFourHundredAndFiftyStepsUnarmedAndSevenHundredAndFiftyArmed)
{
    // Type 0 is held in one hand: the armed stand plays clip 77.
    const Weapon pistol(FixedWeaponDefinition(0), 10, 10, false, 0);
    ASSERT_EQ(GetHeldWeaponHands(pistol.GetWeaponType()), 1);
    // Eight pairs are made because the timer is only known to lie in a range. At 30 steps a second
    // that is 15 to 20 seconds unarmed and 25 to 30 armed.
    for (int32_t i = 0; i < 8; ++i)
    {
        Character* const unarmed = Person({float(i), 0.0f, 0.0f, 1.0f});
        Controller(unarmed).EnterStand();
        EXPECT_GE(Controller(unarmed).GetStandTimer(), 450);
        EXPECT_LT(Controller(unarmed).GetStandTimer(), 600);
        EXPECT_EQ(Clip(unarmed), 2);
        Character* const armed = Person({float(i), 0.0f, 3.0f, 1.0f});
        // The weapon has to be in the hand before EnterStand, which picks the clip and the timer.
        armed->SetHeldWeapon(&pistol);
        Controller(armed).EnterStand();
        EXPECT_GE(Controller(armed).GetStandTimer(), 750);
        EXPECT_LT(Controller(armed).GetStandTimer(), 900);
        EXPECT_EQ(Clip(armed), 77);
    }
}

TEST_F(OnFootControllerTest, TheStrafePairsFollowTheirTableInTheOrderOfTheWeaponType)
{
    struct Case
    {
        float m_angle;
        int32_t m_weaponType;
        int32_t m_pair;
    };
    // Pairs 0 and 3 overlap between -10 and 10 degrees: the search order decides, so for two-handed
    // weapons straight ahead (a = 0) is pair 3.
    const Case cases[] = {{0.0f, 0, 0},          {0.0f, 1, 0},          {0.0f, 2, 3},
                          {0.17453294f, 0, 3},   {0.17453294f, 2, 3},   {-1.0f, 0, 0},
                          {-1.5f, 0, 0},         {3.0f, 0, 1},          {-3.0f, 0, 1},
                          {1.5f, 2, 3},          {1.0f, 1, 3},          {-1.8f, 0, 1}};
    // The angles are in radians. The second argument is the current pair; 6 is the answer in none
    // of these cases, so the result comes from the search.
    for (const Case& c : cases)
        EXPECT_EQ(OnFootAnimController::FindStrafePair(c.m_angle, 6, c.m_weaponType), c.m_pair)
            << "angle " << c.m_angle << " type " << c.m_weaponType;
    float weight = 0.0f;
    ASSERT_TRUE(OnFootAnimController::StrafePairAccepts(3, 0.17453294f, weight));
    // The weight falls along the range of pair 3, which ends at 100 degrees. At 10 degrees, 90 are
    // left; times 0.5208707, which is one over 110 degrees, that gives about 0.818.
    EXPECT_NEAR(weight, (1.7453293f - 0.17453294f) * 0.5208707f, 1e-6f);
    EXPECT_EQ(OnFootAnimController::FindStrafePair(1.0f, 3, 0), 3) << "the current pair is kept while it accepts";
}

TEST_F(OnFootControllerTest, CrouchingThenWalkingAgainstTheFacingTurnsWithClipSixtyFour)
{
    Character* const person = Person();
    // The crouch request lasts one step, so it is passed along with the steps below. The first
    // step without it makes the character stand up.
    const auto crouch = [&] { person->SetCrouch(true, false); };
    Step(crouch);
    EXPECT_EQ(Mode(person), EFullBodyMode_CrouchDown);
    EXPECT_EQ(Clip(person), 58);
    ASSERT_GT(StepsUntilMode(person, EFullBodyMode_Crouch, 60, crouch), 0);
    // The facing is copied, because the matrix row itself changes during the turn and the old
    // direction is needed for the comparison.
    const Vector4 facing = person->GetBody().m_worldMatrix.m_rows[2];
    Step([&] {
        crouch();
        Walk(person, facing.Scale3(-1.0f));
    });
    EXPECT_EQ(Mode(person), EFullBodyMode_CrouchTurn);
    EXPECT_EQ(Clip(person), 64);
    ASSERT_GT(StepsUntilMode(person, EFullBodyMode_Crouch, 60, crouch), 0);
    EXPECT_LT(person->GetBody().m_worldMatrix.m_rows[2].Dot3(facing), -0.9f) << "it turned round";
    Step();
    EXPECT_EQ(Mode(person), EFullBodyMode_CrouchUp);
    EXPECT_GT(StepsUntilMode(person, EFullBodyMode_Stand, 60), 0);
}

TEST_F(OnFootControllerTest, ThePlayerLeansIntoATurnAndStraightensOnTheStraight)
{
    Character* const player = Player();
    OnFootAnimController& controller = Controller(player);
    const float run = controller.GetRunSpeed();
    // Twenty steps are more than the fifteen it takes to reach run speed, so the lean is read on a
    // steady straight run.
    Steps(20, [&] { Walk(player, {0.0f, 0.0f, run, 0.0f}); });
    EXPECT_NEAR(controller.GetLean(), 0.0f, 1e-3f);
    float largest = 0.0f;
    // A quarter turn at 22 degrees a step takes five steps, so six cover it. The largest lean is
    // kept since the lean need not peak on the last step.
    for (int32_t i = 0; i < 6; ++i)
    {
        Step([&] { Walk(player, {run, 0.0f, 0.0f, 0.0f}); });
        largest = std::max(largest, std::fabs(controller.GetLean()));
    }
    EXPECT_GT(largest, 0.05f);
    // The sign of the lean picks the clip: 53 for a negative lean, 54 otherwise.
    EXPECT_EQ(player->GetBody().m_clipHandles[OnFootAnimController::kLeanHandle].m_animation,
              controller.GetLean() < 0.0f ? 53 : 54);
}
} // namespace

TEST_F(OnFootControllerTest, AnOffsetOverAClipOfNoLengthIsTakenInOneStep)
{
    Character* const person = Person();
    OnFootAnimController& controller = Controller(person);
    // No clip plays for the end mark: its length is 0, and the offset still arrives, finite.
    controller.PlayFullBodyAnim(OnFootAnimController::kNoAnimationNumber, false);
    controller.TakeRootMotionWithOffset(Vector4{0.3f, 0.0f, -0.6f, 0.0f}, true, true);
    // This is a reference, so the check after the second call reads the new root motion through
    // it.
    const Vector4& motion = person->GetBody().m_rootMotion;
    EXPECT_FLOAT_EQ(motion.x, 0.3f);
    EXPECT_FLOAT_EQ(motion.z, -0.6f);
    // Over a clip of 1.2 s the offset spreads over its 36 steps.
    controller.PlayFullBodyAnim(135, false);
    // 3.6 over 36 steps is 0.1 a step. Only x is checked, because the clip adds its own motion
    // along z.
    controller.TakeRootMotionWithOffset(Vector4{3.6f, 0.0f, 0.0f, 0.0f}, false, true);
    EXPECT_NEAR(motion.x, 0.1f, 1e-5f) << "the clip's own motion runs forward, not across";
}
