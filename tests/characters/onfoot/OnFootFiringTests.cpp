// Firing and reloading on foot: a shot through the weapon fire takes one round and plays the recoil
// clip of the type on layer 2, a shown-only shot takes none, a reload refills the clip and keeps
// the overlay busy; the clip tables by weapon type.
#include "core/app/seams/WeaponFire.h"
#include "core/maths/RandomGenerator.h"
#include "tests/characters/onfoot/OnFootTestFixture.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
/// Counts the shots it is asked for.
class CountingWeaponFire final : public WeaponFire
{
public:
    // The details of the latest shot overwrite those before it, while the count goes on. A test
    // that reads the type, direction or shooter should therefore fire once.
    void FireShot(const Vector4& /*origin*/, const Vector4& direction, const Weapon& weapon,
                  CharacterInterface* shooter, float /*extraSpread*/, uint32_t /*unused*/) override
    {
        ++m_shots;
        m_type = weapon.GetWeaponType();
        m_direction = direction;
        m_shooter = shooter;
    }
    void FireEffectsOnly(const Vector4& /*origin*/, const Vector4& /*direction*/, int32_t /*weaponType*/,
                         CharacterInterface* /*shooter*/) override
    {
        ++m_shown;
    }
    int m_shots = 0;
    int m_shown = 0;
    // No test here arms a character with type -2, so a matching type proves that FireShot was
    // really called.
    int32_t m_type = -2;
    Vector4 m_direction{};
    CharacterInterface* m_shooter = nullptr;
};

class OnFootFiringTest : public OnFootTest
{
protected:
    void SetUp() override
    {
        OnFootTest::SetUp();
        // The slot is filled after the base set-up, so nothing done there can replace the counting
        // fire.
        ServiceTable[EWorldService_WeaponFire] = &m_fire;
    }
    void TearDown() override
    {
        // The steps run in reverse order of SetUp. The slot holds a pointer to a member of this
        // fixture, so it must be empty before the fixture goes.
        ServiceTable[EWorldService_WeaponFire] = nullptr;
        OnFootTest::TearDown();
    }
    // The rounds given are those in the clip, which is the number the tests read back after a shot
    // or a reload.
    Character* Armed(int32_t type, uint32_t rounds)
    {
        Character* const character = Person();
        const Weapon weapon(FixedWeaponDefinition(type), 40, rounds, false, 0);
        character->SetHeldWeapon(&weapon);
        return character;
    }
    CountingWeaponFire m_fire;
};

TEST_F(OnFootFiringTest, AShotForRealTakesOneRoundAndPlaysTheRecoilClip)
{
    Character* const shooter = Armed(3, 10);
    // The second argument decides the kind of shot: 1 fires for real, while 0, used further down,
    // only shows the shot.
    shooter->RequestFireAt(0, 1.0f, 0.0f);
    // FireWeapon is called without a step, so the round, the recoil clip and the posture request
    // all come from this one call.
    Controller(shooter).FireWeapon();
    EXPECT_EQ(m_fire.m_shots, 1);
    EXPECT_EQ(m_fire.m_type, 3);
    EXPECT_EQ(m_fire.m_shooter, shooter);
    EXPECT_NEAR(m_fire.m_direction.Length3(), 1.0f, 1e-5f);
    EXPECT_EQ(shooter->GetHeldWeapon()->GetRoundsInClip(), 9u);
    EXPECT_EQ(shooter->GetBody().m_clipHandles[OnFootAnimController::kLayer2Handle].m_animation, 89);
    EXPECT_EQ(Controller(shooter).GetPostureRequest(), 4);
    m_manager->RemoveCharacter(shooter);
}

/// A full-body mode and whether its shot follows the pitched facing rather than the body.
struct FireModeCase
{
    int32_t m_mode;
    bool m_alongFacing;
};

// The parameter comes in through WithParamInterface because the fixture already derives from the
// Test class. TestWithParam would bring in that base a second time.
class FireDirectionTable : public OnFootFiringTest, public ::testing::WithParamInterface<FireModeCase>
{
};

TEST_P(FireDirectionTable, CrouchedAndAimingShotsFollowTheAimPitchOthersTheBody)
{
    Character* const shooter = Armed(3, 10);
    // The aim pitched down by half the limit; the body stays level.
    shooter->SetTurn(0.5f);
    // SetTurn only stores the angle. The facing changes when the turn is stepped, so without this
    // call the shot would still go out level.
    shooter->StepTurn(shooter->GetHeading());
    Vector4 facing;
    shooter->GetFacingDirection(facing);
    // This makes sure that facing and body really differ. If they were equal, the table would pass
    // whichever of the two the shot followed.
    ASSERT_LT(facing.y, -0.4f);
    const Vector4 body = shooter->GetBody().m_worldMatrix.m_rows[2];
    // The mode is set directly, so the aim stays as prepared above and only the mode varies from
    // case to case.
    Controller(shooter).SetFullBodyMode(GetParam().m_mode);
    shooter->RequestFireAt(0, 1.0f, 0.0f);
    Controller(shooter).FireWeapon();
    ASSERT_EQ(m_fire.m_shots, 1);
    const Vector4 expected = GetParam().m_alongFacing ? facing : body;
    EXPECT_NEAR(m_fire.m_direction.x, expected.x, 1e-5f);
    EXPECT_NEAR(m_fire.m_direction.y, expected.y, 1e-5f);
    EXPECT_NEAR(m_fire.m_direction.z, expected.z, 1e-5f);
    m_manager->RemoveCharacter(shooter);
}

// CrouchTurn is the exception among the crouching modes: its shot follows the body, while those of
// Crouch and CrouchMove follow the aim.
INSTANTIATE_TEST_SUITE_P(
    OnFootFiring, FireDirectionTable,
    ::testing::Values(FireModeCase{EFullBodyMode_Stand, false}, FireModeCase{EFullBodyMode_Move, false},
                      FireModeCase{EFullBodyMode_Crouch, true}, FireModeCase{EFullBodyMode_CrouchMove, true},
                      FireModeCase{EFullBodyMode_CrouchTurn, false}, FireModeCase{EFullBodyMode_AimStand, true},
                      FireModeCase{EFullBodyMode_AimMove, true}));

TEST_F(OnFootFiringTest, AShownShotTakesNoRoundAndNoRequestFiresNothing)
{
    Character* const shooter = Armed(2, 7);
    Controller(shooter).FireWeapon();
    // The sum covers both ways of firing, so without a request neither a real nor a shown shot
    // goes out.
    EXPECT_EQ(m_fire.m_shots + m_fire.m_shown, 0) << "no fire request";
    shooter->RequestFireAt(0, 0.0f, 0.0f);
    Controller(shooter).FireWeapon();
    EXPECT_EQ(m_fire.m_shots, 0);
    EXPECT_EQ(m_fire.m_shown, 1);
    EXPECT_EQ(shooter->GetHeldWeapon()->GetRoundsInClip(), 7u);
    m_manager->RemoveCharacter(shooter);
}

TEST_F(OnFootFiringTest, TheShotgunsShotAsksForThePump)
{
    Character* const shooter = Armed(12, 12);
    shooter->RequestFireAt(0, 1.0f, 0.0f);
    Controller(shooter).FireWeapon();
    // The shot asks for posture 7 here, where the weapon of type 3 asks for 4.
    EXPECT_EQ(Controller(shooter).GetPostureRequest(), 7);
    m_manager->RemoveCharacter(shooter);
}

TEST_F(OnFootFiringTest, AReloadRefillsTheClipAndKeepsTheOverlayBusyAgainstShots)
{
    Character* const shooter = Armed(3, 2);
    // Both requests go into the same step, so the reload starts with the weapon already asked for.
    Step([&] {
        shooter->RequestWeaponOut();
        shooter->RequestReload();
    });
    // The clip goes from 2 to 32 rounds within the step that starts the reload and not when its
    // animation ends. This is why the countdown, and not the number of rounds, has to hold back
    // the next shot.
    EXPECT_EQ(shooter->GetHeldWeapon()->GetRoundsInClip(), 32u);
    EXPECT_EQ(shooter->GetBody().m_clipHandles[OnFootAnimController::kOverlayHandle].m_animation, 86);
    EXPECT_GT(Controller(shooter).GetOverlayCountdown(), 0);
    EXPECT_EQ(Controller(shooter).GetReloadCountdown(), Controller(shooter).GetOverlayCountdown() - 1)
        << "both set together; the reload's runs down at the end of the step";
    // The clip is full and the fire request is a real one, so only the running reload can stop
    // this shot.
    Step([&] {
        shooter->RequestWeaponOut();
        shooter->RequestFireAt(0, 1.0f, 0.0f);
    });
    EXPECT_EQ(m_fire.m_shots, 0) << "no shot while the reload plays";
    m_manager->RemoveCharacter(shooter);
}

TEST_F(OnFootFiringTest, OnlyAWeaponThatCanFireAsksForTheFirePostureOnTheMove)
{
    for (const uint32_t rounds : {10u, 0u})
    {
        Character* const walker = Armed(3, rounds);
        // The requests are repeated with the steps so that the character keeps walking with the
        // weapon out. The last step adds the fire request to the same walk.
        const auto walk = [&] {
            walker->RequestWeaponOut();
            Walk(walker, {0.0f, 0.0f, 4.0f, 0.0f});
        };
        ASSERT_GT(StepsUntilMode(walker, EFullBodyMode_Move, 30, walk), 0);
        Step([&] {
            walk();
            walker->RequestFireAt(0, 1.0f, 0.0f);
        });
        EXPECT_EQ(Mode(walker), EFullBodyMode_Move);
        // The fire request is the same in both rounds of the loop. With 10 rounds the posture is
        // 4, with an empty clip 3, and the walking goes on in both.
        EXPECT_EQ(Controller(walker).GetPostureRequest(), rounds > 0 ? 4 : 3) << rounds << " rounds in the clip";
        m_manager->RemoveCharacter(walker);
    }
}

TEST_F(OnFootFiringTest, AShotCharacterFlinchesOnLayer2)
{
    Character* const target = Person();
    Step();
    // TakeShot wants a pointer for the shot, and the address of any local object serves for that
    // here.
    const int dummyShot = 0;
    target->TakeShot(0.1f, At(target), &dummyShot, 0, nullptr);
    Step();
    const int32_t clip = target->GetBody().m_clipHandles[OnFootAnimController::kLayer2Handle].m_animation;
    // Which flinch plays is drawn, so any of the three clips from 35 to 37 is right.
    EXPECT_TRUE(clip >= 35 && clip <= 37) << clip;
    m_manager->RemoveCharacter(target);
}

TEST(OnFootClipTables, ReloadAndRecoilClipsByWeaponType)
{
    // The position in the list is the weapon type. Type 3, for example, reloads with 86 and
    // recoils with 89, the clips the tests above find on the character. Numbers outside 0 to 14
    // give -1.
    const int32_t reload[] = {81, 80, 81, 86, 82, 83, 84, 80, 80, 86, 82, 82, 83, 84, 85};
    const int32_t recoil[] = {90, 90, 90, 89, 89, 90, 90, 90, 90, 89, 89, 89, 90, 90, 89};
    for (int32_t type = 0; type < 15; ++type)
    {
        EXPECT_EQ(OnFootAnimController::ReloadClipOf(type), reload[type]) << type;
        EXPECT_EQ(OnFootAnimController::RecoilClipOf(type), recoil[type]) << type;
    }
    EXPECT_EQ(OnFootAnimController::ReloadClipOf(15), -1);
    EXPECT_EQ(OnFootAnimController::RecoilClipOf(-1), -1);
}
} // namespace

namespace
{
/// Answers the given randoms in turn, then the last again; counts the draws.
struct FixedRandoms
{
    std::vector<float> m_values;
    int m_calls = 0;
    float operator()()
    {
        // The index stops at the last value, so a short list can serve any number of draws. The
        // list must hold at least one value, as size() - 1 would wrap round on an empty one.
        const float value = m_values[std::min<size_t>(m_calls, m_values.size() - 1)];
        ++m_calls;
        return value;
    }
};

TEST(OnFootFidgets, AFidgetIsDrawnUntilTheMaskAllowsOneAndAtMostNineTimes)
{
    FixedRandoms free{{0.5f}};
    // A draw is scaled to the nine fidgets and cut down to a whole number: 0.5 gives 4.5 and so
    // fidget 4, and 0.99 gives 8.91 and so 8.
    EXPECT_EQ(OnFootAnimController::DrawFidget(0u, free), 4);
    FixedRandoms skipping{{0.5f, 0.5f, 0.99f}};
    // Bit 4 bars fidget 4, so both draws of 0.5 are refused and the third is taken. The count is
    // read from this object afterwards, so DrawFidget has to draw from it and not from a copy.
    EXPECT_EQ(OnFootAnimController::DrawFidget(1u << 4, skipping), 8);
    EXPECT_EQ(skipping.m_calls, 3);
    FixedRandoms refused{{0.1f}};
    EXPECT_EQ(OnFootAnimController::DrawFidget(0x1ffu, refused), -1) << "every fidget excluded";
    EXPECT_EQ(refused.m_calls, OnFootAnimController::kFidgetDraws);
}

/// One kind of character at rest: who it is, what its type's mask excludes, and what it may play.
struct FidgetCase
{
    const char* m_name;
    int32_t m_baseGroup;
    int32_t m_list;
    int32_t m_fullBodyClip;
    // Bit n set means that fidget n must not play.
    uint32_t m_excluded;
    // This picks the order of the gesture clips: the second and third phrase swap clips 16 and 20.
    bool m_nowEra;
    /// Whether it talks (four times in ten) and gestures with the phrase.
    bool m_talks;
    bool m_gestures;
};

class FidgetTable : public ::testing::TestWithParam<FidgetCase>
{
};

TEST_P(FidgetTable, TalkersSayAPhraseFourTimesInTenAndTheRestFidgetWithinTheirMask)
{
    const FidgetCase& c = GetParam();
    OnFootAnimController::FidgetContext context;
    context.m_baseGroup = c.m_baseGroup;
    context.m_list = c.m_list;
    context.m_fullBodyClip = c.m_fullBodyClip;
    context.m_excluded = c.m_excluded;
    context.m_nowEra = c.m_nowEra;
    const std::array<int32_t, 6> now{15, 16, 20, 17, 18, 19};
    const std::array<int32_t, 6> then{15, 20, 16, 17, 18, 19};
    const std::array<int32_t, 6>& order = c.m_nowEra ? now : then;
    // The fixed seed gives the same 4000 rests on each run, so the share of phrases measured below
    // doesn't vary.
    RandomGenerator random(RandomGenerator::kDefaultSeed);
    constexpr int kRests = 4000;
    int said = 0;
    for (int rest = 0; rest < kRests; ++rest)
    {
        // The phrase stays -1 unless the second callback runs, which tells a rest with a phrase
        // from one with a fidget. The clip can't tell them apart, as a talker without gestures
        // gives -1 too.
        int32_t phrase = -1;
        const int32_t clip = OnFootAnimController::ChooseFidgetClip(
            context, [&random] { return random.NextUnitFloat(); },
            [&] {
                // Counting up and wrapping at six takes the phrases in turn, so all the gestures
                // of the order come up.
                phrase = said % 6;
                ++said;
                return phrase;
            });
        if (phrase >= 0)
        {
            EXPECT_EQ(clip, c.m_gestures ? order[size_t(phrase)] : -1) << "phrase " << phrase;
            continue;
        }
        if (clip < 0)
        {
            // With no mask the first draw is always accepted. With five of the nine barred, nine
            // refusals in a row have a chance of (5/9)^9, about one in 200, so some rests do end
            // without a clip.
            EXPECT_NE(c.m_excluded, 0u) << "only a mask refuses nine draws in a row";
            continue;
        }
        ASSERT_GE(clip, OnFootAnimController::kFirstFidgetClip);
        ASSERT_LE(clip, OnFootAnimController::kFirstFidgetClip + 8);
        EXPECT_EQ(c.m_excluded & (1u << (clip - OnFootAnimController::kFirstFidgetClip)), 0u) << "fidget " << clip;
    }
    // Over 4000 rests the share has a standard deviation of about 0.008, so the tolerance of 0.03
    // is nearly four times the usual scatter.
    if (c.m_talks)
        EXPECT_NEAR(float(said) / float(kRests), 0.4f, 0.03f);
    else
        EXPECT_EQ(said, 0);
}

// The cases differ in few values at a time. Group 19 stops talking when the full-body clip is 77,
// the armed stand, and group 7 talks with list 4 but not with list 5. Mask 0x1f0 bars fidgets 4 to
// 8 and leaves 0 to 3.
INSTANTIATE_TEST_SUITE_P(OnFootFidgets, FidgetTable,
                         ::testing::Values(FidgetCase{"TalkerGroup19Then", 19, 5, 2, 0u, false, true, true},
                                           FidgetCase{"TalkerGroup113Now", 113, 5, 2, 0u, true, true, true},
                                           FidgetCase{"KerbTalkerWithoutGestures", 7, 4, 2, 0u, false, true, false},
                                           FidgetCase{"TalkerArmedOnlyFidgets", 19, 5, 77, 0u, false, false, false},
                                           FidgetCase{"OtherGroupOnlyFidgets", 7, 5, 2, 0u, true, false, false},
                                           FidgetCase{"MaskLeavesTheFirstFour", 8, 5, 2, 0x1f0u, false, false, false},
                                           FidgetCase{"TalkerWithAMask", 19, 5, 2, 0x0f0u, true, true, true}),
                         [](const ::testing::TestParamInfo<FidgetCase>& param) {
                             return std::string(param.param.m_name);
                         });

TEST(OnFootFlinches, ARepeatedFlinchMovesOnByOne)
{
    struct Case
    {
        int32_t m_drawn;
        int32_t m_last;
        int32_t m_played;
    } cases[] = {{2, 2, 1}, {0, 0, 1}, {1, 1, 0}, {2, 0, 2}, {1, -1, 1}};
    // A repeat is replaced by a neighbour: 2 becomes 1, 1 becomes 0, and 0, with nothing below it,
    // becomes 1. A draw that differs from the last one stands, and so does any draw after -1,
    // which no drawn number can equal.
    for (const Case& c : cases)
        EXPECT_EQ(OnFootAnimController::NextFlinch(c.m_drawn, c.m_last), c.m_played)
            << c.m_drawn << " after " << c.m_last;
}
} // namespace
