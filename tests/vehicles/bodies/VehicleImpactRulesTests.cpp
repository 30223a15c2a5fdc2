/*
 * Checks the arithmetic that turns a vehicle hit into its consequences, from occupant harm, stun
 * and fire to detached pieces and shot lids, along with the walks over a model's node table. The
 * rules are plain functions of their arguments, so the tests need no fixture and share no changing
 * state. Rules with many branches run from a table: a parameterised test calls the rule once per
 * row and compares it with the row's expected result. The node walks run on model bytes written
 * and bound in memory, in one test with a size field altered first.
 */
#include "tests/vehicles/bodies/PartsTestModel.h"
#include "tools/content/VehicleModelWriter.h"
#include "vehicles/VehicleModelResource.h"
#include "vehicles/bodies/VehicleImpactRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr float kImpactRuleNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kImpactRuleInfinity = std::numeric_limits<float>::infinity();

template <typename Case>
std::string ImpactRuleCaseName(const testing::TestParamInfo<Case>& info)
{
    // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
    // within a suite, so m_name must keep to that in each table.
    return info.param.m_name;
}

// --- Occupant harm ---------------------------------------------------------------------------------

struct OccupantHarmCase
{
    const char* m_name;
    float m_velocityChange;
    float m_mass;
    float m_expected;
};

class OccupantHarmTable : public testing::TestWithParam<OccupantHarmCase>
{
};

// 20 × 0.022222 = 0.44444 of the most, 0.05, gives 0.022222. The share is capped at 1, so 90
// (1.99998 uncapped) and 1000 both end at 0.05. At exactly 10 there is no harm, yet 10.5 already
// gives about 0.01167, so harm starts with a jump.
const OccupantHarmCase kOccupantHarmCases[] = {
    {"TenHarmsNobody", 10.0f, 1260.0f, 0.0f},
    {"JustAboveTen", 10.5f, 1260.0f, 10.5f * 0.022222f * 0.05f},
    {"TwentyGivesEach0_022222Share", 20.0f, 1260.0f, 20.0f * 0.022222f * 0.05f},
    {"NinetyGivesTheMost", 90.0f, 1260.0f, 0.05f},
    {"FarAboveStaysAtTheMost", 1000.0f, 1260.0f, 0.05f},
    {"ItDividesByTheMass", 20.0f, 2000.0f, 20.0f * 0.022222f * 0.05f},
    {"ZeroMassCountsAsTheDefault", 20.0f, 0.0f, 20.0f * 0.022222f * 0.05f},
    {"NegativeMassCountsAsTheDefault", 20.0f, -5.0f, 20.0f * 0.022222f * 0.05f},
    {"NanMassCountsAsTheDefault", 20.0f, kImpactRuleNan, 20.0f * 0.022222f * 0.05f},
};

TEST_P(OccupantHarmTable, HarmFollowsTheVelocityChange)
{
    const OccupantHarmCase& c = GetParam();
    // An unusable mass makes the rule divide by the default, so the impulse must be built with the
    // default too: for mass 0, 20 × default ÷ default is 20 again.
    const float mass = std::isfinite(c.m_mass) && c.m_mass > 0.0f ? c.m_mass : kImpactDefaultMass;
    EXPECT_NEAR(OccupantImpactHarm(c.m_velocityChange * mass, c.m_mass), c.m_expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(VehicleImpactRules, OccupantHarmTable, testing::ValuesIn(kOccupantHarmCases),
                         ImpactRuleCaseName<OccupantHarmCase>);

TEST(VehicleImpactRules, TwentyMetresPerSecondHarmIs0_022222OfTheMostTimesTwenty)
{
    // h = 20: min(20 × 0.022222, 1) × 0.05 = 0.022222.
    EXPECT_NEAR(OccupantImpactHarm(20.0f * 1260.0f, 1260.0f), 0.022222f, 1e-6f);
}

TEST(VehicleImpactRules, ABrokenImpulseHarmsNobody)
{
    // NaN counts as no hit at all, while an infinite impulse is held by the cap and gives the full
    // 0.05.
    EXPECT_EQ(OccupantImpactHarm(kImpactRuleNan, 1260.0f), 0.0f);
    EXPECT_EQ(OccupantImpactHarm(kImpactRuleInfinity, 1260.0f), 0.05f);
}

// --- Control stun ------------------------------------------------------------------------------------

struct ImpactStunCase
{
    const char* m_name;
    int32_t m_surface;
    float m_speed;
    float m_forwardDot;
    int32_t m_level;
    float m_stunTotal;
    float m_expected;
};

class ImpactStunTable : public testing::TestWithParam<ImpactStunCase>
{
};

// Where a stun is expected it is 0.075 times the speed: 6 gives 0.45 and 10 gives 0.75. The dot
// rows bracket the angle limit, -0.967 stunning and -0.966 not. A NaN speed must end as no stun,
// not as a NaN time.
const ImpactStunCase kImpactStunCases[] = {
    {"HeadOnAtSixIntoSurface9", 9, 6.0f, -1.0f, 1, 0.0f, 0.45f},
    {"HeadOnIntoSurface22", 22, 6.0f, -1.0f, 1, 0.0f, 0.45f},
    {"WithinFifteenDegrees", 9, 10.0f, -0.967f, 8, 0.0f, 0.75f},
    {"OutsideFifteenDegrees", 9, 10.0f, -0.966f, 8, 0.0f, 0.0f},
    {"OtherSurface", 10, 6.0f, -1.0f, 1, 0.0f, 0.0f},
    {"FiveIsNotEnough", 9, 5.0f, -1.0f, 1, 0.0f, 0.0f},
    {"NotAtLevel5", 9, 6.0f, -1.0f, 5, 0.0f, 0.0f},
    {"NotWhileAStunRuns", 9, 6.0f, -1.0f, 1, 0.1f, 0.0f},
    {"FromBehindIsNotHeadOn", 9, 6.0f, 1.0f, 1, 0.0f, 0.0f},
    {"NanSpeedStunsNot", 9, kImpactRuleNan, -1.0f, 1, 0.0f, 0.0f},
};

TEST_P(ImpactStunTable, OnlyAHardHeadOnHitStuns)
{
    const ImpactStunCase& c = GetParam();
    EXPECT_NEAR(ImpactStunTime(c.m_surface, c.m_speed, c.m_forwardDot, c.m_level, c.m_stunTotal), c.m_expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(VehicleImpactRules, ImpactStunTable, testing::ValuesIn(kImpactStunCases),
                         ImpactRuleCaseName<ImpactStunCase>);

// --- Fire ------------------------------------------------------------------------------------------------

struct ImpactFireCase
{
    const char* m_name;
    float m_damage;
    float m_speed;
    float m_cooldown;
    bool m_expected;
};

class ImpactFireTable : public testing::TestWithParam<ImpactFireCase>
{
};

// With the factor the test passes, the limit lies above 41.8 and no higher than 42. Damage has to
// reach the full 1.0: at 0.999 even a speed of 100 starts nothing.
const ImpactFireCase kImpactFireCases[] = {
    {"FortyTwoStartsIt", 1.0f, 42.0f, 0.0f, true},
    {"FortyOnePointEightDoesNot", 1.0f, 41.8f, 0.0f, false},
    {"NotWhileTheCooldownRuns", 1.0f, 42.0f, 0.25f, false},
    {"ACooldownBelowZeroIsOver", 1.0f, 42.0f, -0.01f, true},
    {"NotBelowFullDamage", 0.999f, 100.0f, 0.0f, false},
};

TEST_P(ImpactFireTable, FireNeedsFullDamageAndAHardEnoughHit)
{
    const ImpactFireCase& c = GetParam();
    EXPECT_EQ(ImpactStartsFire(c.m_damage, 1.0f, 1.790519f, c.m_speed, c.m_cooldown), c.m_expected);
}

INSTANTIATE_TEST_SUITE_P(VehicleImpactRules, ImpactFireTable, testing::ValuesIn(kImpactFireCases),
                         ImpactRuleCaseName<ImpactFireCase>);

// --- Where and how hard ----------------------------------------------------------------------------------

struct SideWeightCase
{
    const char* m_name;
    Vector4 m_direction;
    float m_pointZ;
    float m_boxLength;
    float m_expectedFactor;
};

class SideWeightTable : public testing::TestWithParam<SideWeightCase>
{
};

// Half of the 4.4 box is 2.2, and the sideways rows fit a factor falling from 2 at the middle to 1
// at the end: at 1.1 it is 2 − 1.1 / 2.2 = 1.5. Points past the end, such as -3, stay at 1. A
// length of 0 leaves nothing to divide by and takes the end's factor.
const SideWeightCase kSideWeightCases[] = {
    {"SidewaysAtTheMiddleDoubles", {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 4.4f, 2.0f},
    {"SidewaysFromTheOtherSideDoubles", {-1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 4.4f, 2.0f},
    {"SidewaysAtTheFrontBumperStays", {1.0f, 0.0f, 0.0f, 0.0f}, 2.2f, 4.4f, 1.0f},
    {"SidewaysBeyondTheBoxStays", {1.0f, 0.0f, 0.0f, 0.0f}, -3.0f, 4.4f, 1.0f},
    {"SidewaysHalfwayToTheEnd", {1.0f, 0.0f, 0.0f, 0.0f}, 1.1f, 4.4f, 1.5f},
    {"HeadOnStays", {0.0f, 0.0f, -1.0f, 0.0f}, 0.0f, 4.4f, 1.0f},
    {"NoLengthCountsAsAnEnd", {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 1.0f},
};

TEST_P(SideWeightTable, SidewaysHitsNearTheMiddleCountMore)
{
    const SideWeightCase& c = GetParam();
    EXPECT_NEAR(SideWeightedImpactSpeed(10.0f, c.m_direction, c.m_pointZ, c.m_boxLength), 10.0f * c.m_expectedFactor,
                1e-5f);
}

INSTANTIATE_TEST_SUITE_P(VehicleImpactRules, SideWeightTable, testing::ValuesIn(kSideWeightCases),
                         ImpactRuleCaseName<SideWeightCase>);

// With a = x / width + 0.5, the expected ratio is (1 − (1 − a)³) × a. The two sides give a = 0 and
// a = 1, and the curve puts the middle below a half.
TEST(VehicleImpactRules, SideRatioRunsFromSideAToSideB)
{
    const float width = 1.8f;
    EXPECT_NEAR(SideRatioOfPoint({-0.9f, 0.0f, 0.0f, 1.0f}, width), 0.0f, 1e-6f);
    EXPECT_NEAR(SideRatioOfPoint({0.9f, 0.0f, 0.0f, 1.0f}, width), 1.0f, 1e-6f);
    // a = 0.5: (1 − 0.5³) × 0.5.
    EXPECT_NEAR(SideRatioOfPoint({0.0f, 0.0f, 0.0f, 1.0f}, width), 0.4375f, 1e-6f);
    // a = 0.75: (1 − 0.25³) × 0.75.
    EXPECT_NEAR(SideRatioOfPoint({0.45f, 0.0f, 0.0f, 1.0f}, width), (1.0f - 0.015625f) * 0.75f, 1e-6f);
    EXPECT_LT(SideRatioOfPoint({-0.45f, 0.0f, 0.0f, 1.0f}, width), SideRatioOfPoint({0.45f, 0.0f, 0.0f, 1.0f}, width));
}

TEST(VehicleImpactRules, SideRatioOfABoxWithoutWidthIsTheMiddle)
{
    // Exactly 0.5, not the 0.4375 the curve gives at the centre, since without a width there is no
    // position to put on it. A NaN x takes the same way out.
    EXPECT_EQ(SideRatioOfPoint({0.3f, 0.0f, 0.0f, 1.0f}, 0.0f), 0.5f);
    EXPECT_EQ(SideRatioOfPoint({0.0f, 0.0f, 0.0f, 1.0f}, 0.0f), 0.5f);
    EXPECT_EQ(SideRatioOfPoint({kImpactRuleNan, 0.0f, 0.0f, 1.0f}, 1.8f), 0.5f);
}

TEST(VehicleImpactRules, AWorldPointIsMovedOntoTheBoxInItsDirection)
{
    // These are full sizes, so the halves are 1, 0.75 and 2. The point (3, 0, 4) has direction
    // (0.6, 0, 0.8), which scaled by the halves gives (0.6, 0, 1.6); its distance of 5 drops out.
    const Vector4 box{2.0f, 1.5f, 4.0f, 0.0f};
    const Vector4 front = BoxPointInDirection({0.0f, 0.0f, 10.0f, 1.0f}, box);
    EXPECT_NEAR(front.z, 2.0f, 1e-6f);
    EXPECT_NEAR(front.x, 0.0f, 1e-6f);
    const Vector4 diagonal = BoxPointInDirection({3.0f, 0.0f, 4.0f, 1.0f}, box);
    EXPECT_NEAR(diagonal.x, 2.0f * 0.6f / 2.0f, 1e-6f);
    EXPECT_NEAR(diagonal.z, 4.0f * 0.8f / 2.0f, 1e-6f);
    // A point at the centre keeps its (zero) direction: the centre, not a NaN.
    const Vector4 centre = BoxPointInDirection({0.0f, 0.0f, 0.0f, 1.0f}, box);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    EXPECT_EQ(centre.z, 0.0f);
}

TEST(VehicleImpactRules, AnOpenDoorPieceTakes7500TimesTheHitButALidDoesNot)
{
    // The limit itself counts as open, whichever way the piece swings. Just below it the strength
    // passes through unchanged, and a lid is not multiplied even at twice the angle.
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    EXPECT_EQ(SwingingPieceStrength(10.0f, false, quarter), 75000.0f);
    EXPECT_EQ(SwingingPieceStrength(10.0f, false, -quarter), 75000.0f);
    EXPECT_EQ(SwingingPieceStrength(10.0f, false, quarter * 0.99f), 10.0f);
    EXPECT_EQ(SwingingPieceStrength(10.0f, true, quarter * 2.0f), 10.0f);
}

TEST(VehicleImpactRules, ASwingingPieceComesOffPastItsDetachSum)
{
    // h[37] = 0.756957: (1 − 0.756957) × 1.5, and for the body part (1 − 0.756957 / 2) × 1.5.
    EXPECT_NEAR(SwingingPieceDetachSum(1.0f, 0.756957f, false), (1.0f - 0.756957f) * 1.5f, 1e-6f);
    EXPECT_NEAR(SwingingPieceDetachSum(1.0f, 0.756957f, true), (1.0f - 0.3784785f) * 1.5f, 1e-6f);
    EXPECT_NEAR(SwingingPieceDetachSum(0.0f, 0.756957f, false), 1.5f, 1e-6f);
}

TEST(VehicleImpactRules, DebrisStrengthStepsDownFrom25)
{
    // The strength falls at the step, from 24 × 0.06 = 1.44 to 25 × 0.04 = 1.0; 25 itself already
    // takes the smaller factor.
    EXPECT_NEAR(ImpactDebrisStrength(24.0f), 24.0f * 0.06f, 1e-6f);
    EXPECT_NEAR(ImpactDebrisStrength(25.0f), 25.0f * 0.04f, 1e-6f);
}

// --- Node walks ---------------------------------------------------------------------------------------------

/// The parts test car's model bytes with the subtree size of one node changed.
std::vector<uint8_t> ImpactRuleModelBytes(int32_t node, uint16_t subtreeSize)
{
    std::vector<uint8_t> bytes = WriteVehicleModel(PartsTest::CarModel());
    VehicleModelResource model;
    EXPECT_TRUE(model.Bind(bytes.data(), bytes.size()));
    // GetNode points into the bound bytes, so the difference to their start is the node's place in
    // the buffer, to which the field's offset is added.
    const size_t offset = size_t(reinterpret_cast<const uint8_t*>(model.GetNode(node)) - bytes.data()) +
                          offsetof(VehicleModelNode, m_subtreeSize);
    bytes[offset] = uint8_t(subtreeSize & 0xFF);
    bytes[offset + 1] = uint8_t(subtreeSize >> 8);
    return bytes;
}

TEST(VehicleImpactRules, NodeWalksSkipSubtreesAndEndAtTheTableEnd)
{
    const std::vector<uint8_t> bytes = WriteVehicleModel(PartsTest::CarModel());
    VehicleModelResource model;
    ASSERT_TRUE(model.Bind(bytes.data(), bytes.size()));
    const int32_t count = int32_t(model.GetNodeCount());
    ASSERT_GT(count, 2);
    // The root's subtree is the whole table: skipping it ends the walk.
    EXPECT_EQ(NextNodeAfterSubtree(model, 0), -1);
    // The size counts the node itself, so index plus size is the first node outside the subtree.
    EXPECT_EQ(NextNodeAfterSubtree(model, 1), 1 + model.GetNode(1)->m_subtreeSize);
    EXPECT_EQ(NextNodeInTable(model, 0), 1);
    EXPECT_EQ(NextNodeInTable(model, count - 1), -1);
    EXPECT_EQ(NextNodeInTable(model, -1), -1);
    EXPECT_EQ(NextNodeAfterSubtree(model, count), -1);
}

TEST(VehicleImpactRules, ADamagedSubtreeSizeEndsTheWalk)
{
    // Followed blindly, a size of 0 would lead back to the same node and loop for ever, and 0xFFFF
    // would lead past the table.
    for (const uint16_t size : {uint16_t(0), uint16_t(0xFFFF)})
    {
        const std::vector<uint8_t> bytes = ImpactRuleModelBytes(PartsTest::kLeftDoorNode, size);
        VehicleModelResource model;
        if (!model.Bind(bytes.data(), bytes.size()))
            continue; // The model check may refuse it whole: then no walk runs at all.
        EXPECT_EQ(NextNodeAfterSubtree(model, PartsTest::kLeftDoorNode), -1) << size;
    }
}

// --- Shots ------------------------------------------------------------------------------------------------------

TEST(VehicleImpactRules, ShotsOnThePlayersCarCount0_35)
{
    // A third argument of 1 or 2 cuts the shot to 0.35, while 3 and 8 count in full. In the last
    // check 2.0 and 0.5 multiply to 1.
    EXPECT_NEAR(WeaponHitDamageStep(1.0f, 1.0f, 1), 0.35f / 30.0f, 1e-7f);
    EXPECT_NEAR(WeaponHitDamageStep(1.0f, 1.0f, 2), 0.35f / 30.0f, 1e-7f);
    EXPECT_NEAR(WeaponHitDamageStep(1.0f, 1.0f, 3), 1.0f / 30.0f, 1e-7f);
    EXPECT_NEAR(WeaponHitDamageStep(2.0f, 0.5f, 8), 1.0f / 30.0f, 1e-7f);
}

struct LidShotCase
{
    const char* m_name;
    int32_t m_state;
    int32_t m_shots;
    float m_shotX;
    bool m_sideB;
    ELidShotAction m_expected;
};

class LidShotTable : public testing::TestWithParam<LidShotCase>
{
};

// From state 0 the fourth shot swings the lid from either side. From state 3 the ninth tears it
// off if the shot's x suits the hinge: at -0.5 a side A hinge holds and a side B hinge gives way.
// State 2 is left alone even after 12.
const LidShotCase kLidShotCases[] = {
    {"ThreeShotsLeaveItShut", 0, 3, 0.5f, false, ELidShotAction_None},
    {"FourShotsSwingIt", 0, 4, 0.5f, false, ELidShotAction_Swing},
    {"FourShotsFromTheLeftSwingIt", 0, 4, -0.5f, false, ELidShotAction_Swing},
    {"EightShotsLeaveItHanging", 3, 8, 0.5f, false, ELidShotAction_None},
    {"NineShotsTearItOff", 3, 9, 0.5f, false, ELidShotAction_Detach},
    {"NineFromTheLeftKeepItOnItsSideAHinge", 3, 9, -0.5f, false, ELidShotAction_None},
    {"NineFromTheLeftTearItOffItsSideBHinge", 3, 9, -0.5f, true, ELidShotAction_Detach},
    {"NeverFromTheHingedState", 2, 12, 0.5f, false, ELidShotAction_None},
};

TEST_P(LidShotTable, LidsOpenAfterFourShotsAndComeOffAfterNine)
{
    const LidShotCase& c = GetParam();
    float damage = 0.0f;
    // Summed shot by shot, so the limits must hold for a total that carries the rounding of
    // repeated additions.
    for (int32_t i = 0; i < c.m_shots; ++i)
        damage += kWeaponDamageStep;
    EXPECT_EQ(LidShotAction(c.m_state, damage, c.m_shotX, c.m_sideB), c.m_expected);
}

INSTANTIATE_TEST_SUITE_P(VehicleImpactRules, LidShotTable, testing::ValuesIn(kLidShotCases),
                         ImpactRuleCaseName<LidShotCase>);
} // namespace
