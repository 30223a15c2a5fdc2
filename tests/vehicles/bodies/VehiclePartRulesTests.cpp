/*
 * Checks the rules that answer questions about a vehicle's nodes from a kind, an id and flag bits.
 * The yes/no rules share one signature, so a table of rows feeds a single parameterised test that
 * calls whichever rule the row points to. A second table maps node ids to wheel numbers the same
 * way. Hinge axes, hinge limits and list numbers return richer values and have plain tests of
 * their own. No state passes between the tests, so rows can be added or moved freely as long as
 * the names stay unique.
 */
#include "vehicles/bodies/VehiclePartRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>

namespace
{
using PartRuleFunction = bool (*)(uint16_t, uint16_t, uint32_t);

/// One rule over a node: expected answers for ids inside and just outside its ranges.
struct PartRuleCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // characters GoogleTest accepts in names, without spaces or dashes.
    const char* m_name;
    PartRuleFunction m_rule;
    uint16_t m_kind;
    // Has a meaning only together with the kind: id 66 is wreck exempt under kind 1 but not under
    // kind 8.
    uint16_t m_id;
    // A row that passes 0 here and still expects true shows that kind and id decide by themselves.
    uint32_t m_flags;
    bool m_expected;
};

std::string PartRuleCaseName(const testing::TestParamInfo<PartRuleCase>& info)
{
    return info.param.m_name;
}

constexpr uint32_t kPartRuleBreakable = 1u << 0;
constexpr uint32_t kPartRuleDetachable = 1u << 1;
// Not enough by itself: id 90 counts as hinged with this bit and bit 0 together, and not with this
// bit alone.
constexpr uint32_t kPartRuleHingeBit = 1u << 18;
constexpr uint32_t kPartRuleFront = 1u << 22;
constexpr uint32_t kPartRuleRear = 1u << 23;

class VehiclePartRuleTable : public testing::TestWithParam<PartRuleCase>
{
};

// Many rows come in pairs on either side of a limit, so that a range moved by one id fails: body
// 69 is exempt and 70 is not, light 83 is a siren lamp and 84 is not. Other rows show which test
// wins: id 67 has bit 0 set but lies among the exempt ids, so it is not breakable, and a wheel of
// kind 2 is not detachable even with bit 1 set.
const PartRuleCase kPartRuleCases[] = {
    {"WreckExemptBody66", &IsWreckExempt, 1, 66, 0, true},
    {"WreckExemptBody69", &IsWreckExempt, 1, 69, 0, true},
    {"WreckExemptBody70IsNot", &IsWreckExempt, 1, 70, 0, false},
    {"WreckExemptLight72", &IsWreckExempt, 8, 72, 0, true},
    {"WreckExemptLight77", &IsWreckExempt, 8, 77, 0, true},
    {"WreckExemptLight66IsNot", &IsWreckExempt, 8, 66, 0, false},
    {"BreakableNeedsBit0", &IsBreakablePart, 1, 10, 0, false},
    {"BreakableWithBit0", &IsBreakablePart, 1, 10, kPartRuleBreakable, true},
    {"BreakableNever45", &IsBreakablePart, 1, 45, kPartRuleBreakable, false},
    {"BreakableNever61", &IsBreakablePart, 1, 61, kPartRuleBreakable, false},
    {"BreakableNever65", &IsBreakablePart, 1, 65, kPartRuleBreakable, false},
    {"BreakableNever87", &IsBreakablePart, 1, 87, kPartRuleBreakable, false},
    {"BreakableNever89", &IsBreakablePart, 1, 89, kPartRuleBreakable, false},
    {"BreakableNeverWreckExempt", &IsBreakablePart, 1, 67, kPartRuleBreakable, false},
    {"BreakableLight61WithBit0", &IsBreakablePart, 8, 61, kPartRuleBreakable, true},
    {"DetachableNeverWheel", &IsDetachablePart, 2, 1, kPartRuleDetachable, false},
    {"DetachableNever58", &IsDetachablePart, 1, 58, kPartRuleDetachable, false},
    {"DetachableNever88", &IsDetachablePart, 1, 88, kPartRuleDetachable, false},
    {"DetachableByBit1", &IsDetachablePart, 1, 90, kPartRuleDetachable, true},
    {"DetachableById1", &IsDetachablePart, 1, 1, 0, true},
    {"DetachableById3IsNot", &IsDetachablePart, 1, 3, 0, false},
    {"DetachableById7", &IsDetachablePart, 1, 7, 0, true},
    {"DetachableById36", &IsDetachablePart, 1, 36, 0, true},
    {"DetachableById37IsNot", &IsDetachablePart, 1, 37, 0, false},
    {"DetachableById41", &IsDetachablePart, 1, 41, 0, true},
    {"DetachableById57", &IsDetachablePart, 1, 57, 0, true},
    {"DetachableLightById4IsNot", &IsDetachablePart, 8, 4, 0, false},
    {"HingedNeverWheel", &IsHingedPart, 2, 4, 0, false},
    {"HingedNever84", &IsHingedPart, 1, 84, kPartRuleHingeBit | kPartRuleBreakable, false},
    {"HingedNever60", &IsHingedPart, 1, 60, kPartRuleHingeBit | kPartRuleBreakable, false},
    {"HingedByBitsWithBreakable", &IsHingedPart, 1, 90, kPartRuleHingeBit | kPartRuleBreakable, true},
    {"HingedBitsAloneAreNot", &IsHingedPart, 1, 90, kPartRuleHingeBit, false},
    {"HingedById5", &IsHingedPart, 1, 5, 0, true},
    {"HingedById6IsNot", &IsHingedPart, 1, 6, 0, false},
    {"HingedById52", &IsHingedPart, 1, 52, 0, true},
    {"FrontByBit22", &IsFrontPart, 3, 200, kPartRuleFront, true},
    {"FrontBody2", &IsFrontPart, 1, 2, 0, true},
    {"FrontLight50", &IsFrontPart, 8, 50, 0, true},
    {"FrontBody112", &IsFrontPart, 1, 112, 0, true},
    {"FrontWheel2IsNot", &IsFrontPart, 2, 2, 0, false},
    {"FrontBody3IsNot", &IsFrontPart, 1, 3, 0, false},
    {"RearByBit23", &IsRearPart, 3, 200, kPartRuleRear, true},
    {"RearBody10", &IsRearPart, 1, 10, 0, true},
    {"RearBody13", &IsRearPart, 1, 13, 0, true},
    {"RearBody14IsNot", &IsRearPart, 1, 14, 0, false},
    {"RearLight79", &IsRearPart, 8, 79, 0, true},
    {"RearBody57", &IsRearPart, 1, 57, 0, true},
    {"RearBody113", &IsRearPart, 1, 113, 0, true},
    {"SirenLamp80", &IsSirenLamp, 8, 80, 0, true},
    {"SirenLamp83", &IsSirenLamp, 8, 83, 0, true},
    {"SirenLamp84IsNot", &IsSirenLamp, 8, 84, 0, false},
    {"SirenBody80IsNot", &IsSirenLamp, 1, 80, 0, false},
    {"HeavyHinge1", &IsHeavyHingePart, 1, 1, 0, true},
    {"HeavyHinge31", &IsHeavyHingePart, 1, 31, 0, true},
    {"HeavyHinge57", &IsHeavyHingePart, 1, 57, 0, true},
    {"HeavyHinge58IsNot", &IsHeavyHingePart, 1, 58, 0, false},
    {"HeavyHinge30IsNot", &IsHeavyHingePart, 1, 30, 0, false},
    {"Redirected2", &IsDamageRedirected, 1, 2, 0, true},
    {"Redirected37", &IsDamageRedirected, 1, 37, 0, true},
    {"Redirected35IsNot", &IsDamageRedirected, 1, 35, 0, false},
    {"ShapeCarrying57", &IsShapeCarryingPart, 1, 57, 0, true},
    {"ShapeCarrying58IsNot", &IsShapeCarryingPart, 1, 58, 0, false},
    {"ShapeCarrying60IsNot", &IsShapeCarryingPart, 1, 60, 0, false},
    {"ShapeCarrying61", &IsShapeCarryingPart, 1, 61, 0, true},
    {"ShapeCarryingLightIsNot", &IsShapeCarryingPart, 8, 31, 0, false},
};

// GoogleTest joins rows and test body by the suite name when it registers the tests, so this may
// stand before the TEST_P below. The last argument replaces the default numbering, giving names
// that end in, for example, WreckExemptBody66.
INSTANTIATE_TEST_SUITE_P(NodeRules, VehiclePartRuleTable, testing::ValuesIn(kPartRuleCases), PartRuleCaseName);

struct WheelIndexCase
{
    uint16_t m_id;
    int32_t m_wheel;
};

class VehicleWheelIndexTable : public testing::TestWithParam<WheelIndexCase>
{
};

// The ids do not rise with the wheel number: 28, 30, 27, 29 give wheels 0 to 3, and 43 comes
// before 42. Ids 0 and 139 also give 0, the same answer as the real wheel 28, so a result of 0
// does not prove that the node is a wheel.
const WheelIndexCase kWheelIndexCases[] = {{28, 0}, {30, 1}, {27, 2}, {29, 3}, {43, 4},
                                           {42, 5}, {137, 6}, {138, 7}, {0, 0},  {139, 0}};

std::string WheelIndexCaseName(const testing::TestParamInfo<WheelIndexCase>& entry)
{
    // Built from the id, because three rows share wheel 0 and names made from the wheel would
    // collide.
    return "Node" + std::to_string(entry.param.m_id);
}

INSTANTIATE_TEST_SUITE_P(WheelIds, VehicleWheelIndexTable, testing::ValuesIn(kWheelIndexCases), WheelIndexCaseName);
} // namespace

TEST_P(VehiclePartRuleTable, AnswersAsTheRuleSays)
{
    const PartRuleCase& entry = GetParam();
    // A failure prints just the two bools; the row's name in the test's title tells which rule and
    // id were asked.
    EXPECT_EQ(entry.m_rule(entry.m_kind, entry.m_id, entry.m_flags), entry.m_expected);
}

TEST_P(VehicleWheelIndexTable, MapsTheNodeIdToItsWheel)
{
    EXPECT_EQ(WheelIndexOfNode(GetParam().m_id), GetParam().m_wheel);
}

TEST(VehiclePartRules, HingeAxesFollowTheNodeIds)
{
    // Compares with exact equality, so the function must return these very float values and not
    // ones that are merely close. The w component is not looked at.
    const auto axisIs = [](uint16_t id, float x, float y, float z) {
        const Vector4 axis = HingeAxisOfNode(id);
        return axis.x == x && axis.y == y && axis.z == z;
    };
    EXPECT_TRUE(axisIs(31, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(axisIs(56, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(axisIs(32, -1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(axisIs(58, -1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(axisIs(4, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(axisIs(144, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(axisIs(5, 0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(axisIs(143, 0.0f, 0.0f, 1.0f));
    // The diagonal case: 0.5774 is 1 / sqrt(3) to four places, which makes the axis about one unit
    // long. Since the comparison is exact, a more precise constant in the function would fail
    // here.
    EXPECT_TRUE(axisIs(6, 0.5774f, 0.5774f, 0.5774f));
}

TEST(VehiclePartRules, HingeLimitsFollowTheNodeIdAndLooseFlag)
{
    constexpr float kRulesPi = std::numbers::pi_v<float>;
    // Id 39 may turn a full circle either way. The lower limit is asked with the flag off and the
    // upper one with it on, so each call checks one end.
    EXPECT_FLOAT_EQ(HingeLimitsOfNode(39, false).m_lower, -2.0f * kRulesPi);
    EXPECT_FLOAT_EQ(HingeLimitsOfNode(39, true).m_upper, 2.0f * kRulesPi);
    EXPECT_FLOAT_EQ(HingeLimitsOfNode(115, false).m_upper, kRulesPi / 2.0f);
    // With the flag set, id 31 swings 45 degrees to either side, and the third value equals the
    // lower limit.
    const HingeLimits loose = HingeLimitsOfNode(31, true);
    EXPECT_FLOAT_EQ(loose.m_lower, -kRulesPi / 4.0f);
    EXPECT_FLOAT_EQ(loose.m_upper, kRulesPi / 4.0f);
    EXPECT_FLOAT_EQ(loose.m_third, -kRulesPi / 4.0f);
    // Without the flag both limits of the same id are zero, so the range shrinks to a single
    // angle.
    const HingeLimits fixed = HingeLimitsOfNode(31, false);
    EXPECT_EQ(fixed.m_lower, 0.0f);
    EXPECT_EQ(fixed.m_upper, 0.0f);
}

TEST(VehiclePartRules, NodeListsByKind)
{
    EXPECT_EQ(NodeListOfKind(1), 0);
    EXPECT_EQ(NodeListOfKind(2), 1);
    EXPECT_EQ(NodeListOfKind(8), 2);
    EXPECT_EQ(NodeListOfKind(31), 3);
    // Kind 3 gets list 0, the same as kind 1, so the list number cannot be turned back into a
    // kind.
    EXPECT_EQ(NodeListOfKind(3), 0);
}
