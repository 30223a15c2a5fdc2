// The props' hit decision on plain model descriptions: what each break and knock mode does by
// strength, thresholds, forced and accumulating impacts, the damage ring, chain walks, the bend cap,
// and the model descriptions read from PROP tables.
#include "tools/content/PropTableWriter.h"
#include "world/static/PropHit.h"
#include "world/static/PropModelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Models and impacts are built by hand and passed to DecidePropHit, which returns the action and
// writes the result, the continue flag and the applied threshold back into the impact. A damage
// ring passed alongside carries summed strength from one hit on an object to the next. Chain
// walks, bending and vehicle push weights are checked as separate functions. The table tests go
// through bytes instead: a writer builds a table, DescribePropModel reads one model out of it by
// id, and the description is compared with what was written.
PropDescription MakeHitModel(uint8_t breakMode, uint8_t knockMode, uint32_t pieces, uint8_t flags = EPropPhysicsFlag_Hittable)
{
    PropDescription model;
    model.m_entryFlags = flags;
    model.m_entryBreakMode = breakMode;
    model.m_knockMode = knockMode;
    model.m_pieceCount = pieces;
    // Applying an empty override copies the entry values into the live ones, such as m_breakMode.
    // Without it the break mode set above would not reach the decision.
    model.ApplyOverride(PhysicsOverride{});
    return model;
}

PropImpact MakeHitImpact(float strength)
{
    PropImpact impact;
    // Init comes first so that fields a test leaves alone have defined values; the strength and
    // impulse are set on top.
    impact.Init();
    impact.m_strength = strength;
    impact.m_impulse = {10.0f, 0.0f, 0.0f, 0.0f};
    return impact;
}

struct PropHitCase
{
    const char* m_name;
    uint8_t m_breakMode;
    uint8_t m_knockMode;
    uint32_t m_pieces;
    float m_strength;
    // Forbids bending for this impact, so a model that would bend goes loose instead.
    bool m_noBend;
    // Whether the prop already has a physics body from an earlier hit. Above the bend limit this
    // changes the action: a bent body is freed and a hinged one released, where a bending prop
    // without a body goes loose.
    bool m_hasBody;
    EPropHitAction m_action;
    // Expected m_result: 0 when the prop is neither knocked nor shattered by the decision, 1 when
    // it is knocked, bent, hinged or released, 2 when it shatters.
    uint32_t m_result;
    // Expected m_continues: in these cases 1 for a bend, a freed bent body and effects only,
    // otherwise 0.
    uint8_t m_continues;
};

class PropHitModeTest : public ::testing::TestWithParam<PropHitCase>
{
};

// The break mode is looked at before the knock mode. Mode 1 shatters only above the bend limit and
// with pieces: 0.9 exceeds 0.8 and shatters, 0.5 falls through to the knock mode and bends. Mode 2
// shatters at any strength that passes the threshold, and 0.3 against 0.3 passes, so the threshold
// is inclusive. Mode 3 does neither, even at 5.0.
TEST_P(PropHitModeTest, DecidesByModeAndStrength)
{
    const PropHitCase& c = GetParam();
    const PropDescription model = MakeHitModel(c.m_breakMode, c.m_knockMode, c.m_pieces);
    PropImpact impact = MakeHitImpact(c.m_strength);
    impact.m_noBend = c.m_noBend ? 1 : 0;
    PropDamageRing ring;
    // Only the address matters: it identifies the hit object in the damage ring.
    int object = 0;
    EXPECT_EQ(DecidePropHit(model, impact, &object, c.m_hasBody, ring), c.m_action);
    EXPECT_EQ(impact.m_result, c.m_result);
    EXPECT_EQ(impact.m_continues, c.m_continues);
}

// Threshold class 0: damage threshold 0.3, bend limit 0.8.
const PropHitCase kPropHitCases[] = {
    {"KnockLoose", 0, 0, 0, 0.5f, false, false, EPropHitAction_Loose, 1, 0},
    {"BendBelowLimit", 0, 1, 0, 0.5f, false, false, EPropHitAction_Bend, 1, 1},
    {"BendForbiddenGoesLoose", 0, 1, 0, 0.5f, true, false, EPropHitAction_Loose, 1, 0},
    {"BendAboveLimitGoesLoose", 0, 1, 0, 0.9f, false, false, EPropHitAction_Loose, 1, 0},
    {"BentBodyAboveLimitIsFreed", 0, 1, 0, 0.9f, false, true, EPropHitAction_FreeBentBody, 0, 1},
    {"HingeBelowLimit", 0, 2, 0, 0.5f, false, false, EPropHitAction_Hinge, 1, 0},
    {"HingedBodyAboveLimitIsReleased", 0, 2, 0, 0.9f, false, true, EPropHitAction_ReleaseHinged, 1, 0},
    {"ShatterAboveBendLimit", 1, 1, 2, 0.9f, false, false, EPropHitAction_Shatter, 2, 0},
    {"BelowBendLimitBendsInstead", 1, 1, 2, 0.5f, false, false, EPropHitAction_Bend, 1, 1},
    {"NoPiecesKnocksInstead", 1, 0, 0, 0.9f, false, false, EPropHitAction_Loose, 1, 0},
    {"ShatterWhenItHasPieces", 2, 1, 2, 0.3f, false, false, EPropHitAction_Shatter, 2, 0},
    {"ShatterModeWithoutPiecesKnocks", 2, 0, 0, 0.3f, false, false, EPropHitAction_Loose, 1, 0},
    {"ModeThreeOnlyStartsEffects", 3, 0, 2, 5.0f, false, false, EPropHitAction_EffectsOnly, 0, 1},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Modes, PropHitModeTest, ::testing::ValuesIn(kPropHitCases),
                         [](const ::testing::TestParamInfo<PropHitCase>& caseInfo) { return std::string(caseInfo.param.m_name); });

TEST(PropHitDecision, StrengthJustBelowTheThresholdIsIgnoredUnlessForced)
{
    const PropDescription model = MakeHitModel(0, 0, 0);
    PropDamageRing ring;
    int object = 0;
    PropImpact weak = MakeHitImpact(0.29f);
    EXPECT_EQ(DecidePropHit(model, weak, &object, false, ring), EPropHitAction_None);
    EXPECT_EQ(weak.m_result, 0u);
    EXPECT_EQ(weak.m_continues, 1);
    // The threshold is written back even when the hit is ignored.
    EXPECT_FLOAT_EQ(weak.m_appliedThreshold, 0.3f);
    PropImpact forced = MakeHitImpact(0.29f);
    forced.m_forced = 1;
    EXPECT_EQ(DecidePropHit(model, forced, &object, false, ring), EPropHitAction_Loose);
    // A forced impact skips the threshold altogether, so even zero strength knocks the prop loose.
    PropImpact zero = MakeHitImpact(0.0f);
    zero.m_forced = 1;
    EXPECT_EQ(DecidePropHit(model, zero, &object, false, ring), EPropHitAction_Loose);
}

TEST(PropHitDecision, UnhittableNoBreakAndFlagTwoModelsHoldStillAndOnlyANoBreakModelStartsEffects)
{
    PropDamageRing ring;
    int object = 0;
    PropImpact impact = MakeHitImpact(5.0f);
    // With flags 0 the model is not hittable, and strength 5.0, far over the threshold, makes no
    // difference.
    EXPECT_EQ(DecidePropHit(MakeHitModel(0, 0, 0, 0), impact, &object, false, ring), EPropHitAction_None);
    const uint8_t noBreak = EPropPhysicsFlag_Hittable | EPropPhysicsFlag_NoBreak;
    EXPECT_EQ(DecidePropHit(MakeHitModel(0, 0, 0, noBreak), impact, &object, false, ring), EPropHitAction_EffectsOnly);
    EXPECT_EQ(impact.m_result, 0u);
    EXPECT_EQ(impact.m_continues, 1);
    const uint8_t flag2 = EPropPhysicsFlag_Hittable | EPropPhysicsFlag_NeedsFlag2Impact;
    EXPECT_EQ(DecidePropHit(MakeHitModel(0, 0, 0, flag2), impact, &object, false, ring), EPropHitAction_None);
    // The same impact gets through once it carries this permission; nothing else about it or the
    // model changes.
    impact.m_allowFlag2 = 1;
    EXPECT_EQ(DecidePropHit(MakeHitModel(0, 0, 0, flag2), impact, &object, false, ring), EPropHitAction_Loose);
}

TEST(PropHitDecision, AccumulatingImpactsAddUpOnlyOnAccumulatingModels)
{
    PropDamageRing ring;
    int object = 0;
    PropImpact first = MakeHitImpact(0.2f);
    first.m_accumulate = 1;
    EXPECT_EQ(DecidePropHit(MakeHitModel(0, 0, 0), first, &object, false, ring), EPropHitAction_None);
    // The impact asks to accumulate but the model does not, so nothing is stored. Otherwise the
    // next call would start from 0.2 and already pass.
    EXPECT_EQ(ring.GetCount(), 0u);
    const uint8_t accumulates = EPropPhysicsFlag_Hittable | EPropPhysicsFlag_AccumulatesDamage;
    const PropDescription model = MakeHitModel(0, 0, 0, accumulates);
    EXPECT_EQ(DecidePropHit(model, first, &object, false, ring), EPropHitAction_None);
    PropImpact second = first;
    // 0.2 alone is under the 0.3 threshold, but the ring adds it to the first hit's 0.2, and 0.4
    // passes. The sum stays in the ring after the prop has been knocked loose.
    EXPECT_EQ(DecidePropHit(model, second, &object, false, ring), EPropHitAction_Loose);
    EXPECT_FLOAT_EQ(ring.Find(&object), 0.4f);
}

TEST(PropDamageRingTest, KeepsTheSevenMostRecentObjects)
{
    PropDamageRing ring;
    // Only the addresses are used as keys; the values are never read.
    int objects[9] = {};
    for (int i = 0; i < 8; ++i)
        ring.Add(&objects[i], 1.0f + float(i));
    EXPECT_EQ(ring.GetCount(), 7u);
    // Eight objects went into seven places, so the first was dropped. Find gives 0 for an object
    // that is not held.
    EXPECT_EQ(ring.Find(&objects[0]), 0.0f);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(ring.Find(&objects[i]), 1.0f + float(i)) << i;
    // A held object adds to its sum without dropping anyone.
    EXPECT_EQ(ring.Add(&objects[1], 0.5f), 2.5f);
    EXPECT_EQ(ring.GetCount(), 7u);
    EXPECT_EQ(ring.Find(&objects[2]), 3.0f);
    // A new one drops the oldest.
    ring.Add(&objects[8], 1.0f);
    // objects[1] was added to a moment ago and is dropped all the same: adding to a held sum does
    // not renew its place, so age counts from the first Add.
    EXPECT_EQ(ring.Find(&objects[1]), 0.0f);
    EXPECT_EQ(ring.Find(&objects[8]), 1.0f);
}

// Runs the chain walk over a plain array of next indices and returns the visited ones in order, so
// that a test can compare the whole path.
std::vector<uint32_t> WalkPropChainOf(const std::vector<uint32_t>& next, uint32_t first)
{
    std::vector<uint32_t> visited;
    WalkPropChain(
        first, uint32_t(next.size()), [&](uint32_t i) { return next[i]; }, [&](uint32_t i) { visited.push_back(i); });
    return visited;
}

TEST(PropChainWalk, FollowsTheChainBackToItsFirst)
{
    // From 0 the links run 2, 3 and back to 0. The first index ends the walk and is not visited
    // itself, so a piece linked only to itself, as below, gives an empty list.
    EXPECT_EQ(WalkPropChainOf({2, 1, 3, 0}, 0), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(WalkPropChainOf({0, 1}, 1), (std::vector<uint32_t>{}));
}

TEST(PropChainWalk, EndsOnBrokenChains)
{
    // A loop that never returns to the first stops after count steps.
    EXPECT_EQ(WalkPropChainOf({1, 2, 1}, 0), (std::vector<uint32_t>{1, 2, 1}));
    // An index past the count ends the walk.
    EXPECT_EQ(WalkPropChainOf({1, 4000, 0}, 0), (std::vector<uint32_t>{1}));
}

TEST(PropBend, StepIsTheImpulseScaledAndCapped)
{
    // The impulse (30, 40, 0) has length 50 and gives 0.2 rad, so the scale is 0.004 per unit. An
    // impulse of 1000 would give 4 rad and is capped.
    EXPECT_NEAR(PropBendStep({30.0f, 40.0f, 0.0f, 0.0f}), 0.2f, 1e-6f);
    EXPECT_NEAR(PropBendStep({1000.0f, 0.0f, 0.0f, 0.0f}), PropPhysics::kBendCap, 1e-6f);
}

TEST(PropBend, TotalBendStopsAtTwentyDegreesWithThePivotInPlace)
{
    Matrix44 placement = Matrix44::Identity();
    placement.m_rows[3] = {5.0f, 2.0f, -3.0f, 1.0f};
    const Vector4 pivot{5.0f, 0.0f, -3.0f, 1.0f};
    const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
    Matrix44 current = BendPropMatrix(placement, placement, pivot, axis, 0.2f);
    EXPECT_NEAR(PropRotationAngle(placement, current), 0.2f, 1e-4f);
    // Together with the first bend these ask for 0.8 rad. The original placement is passed each
    // time because the cap applies to the total angle from it, not to one step.
    for (int i = 0; i < 3; ++i)
        current = BendPropMatrix(placement, current, pivot, axis, 0.2f);
    EXPECT_NEAR(PropRotationAngle(placement, current), PropPhysics::kBendCap, 1e-3f);
    // The origin 2 m above the pivot stays 2 m from it.
    const float dx = current.m_rows[3].x - pivot.x;
    const float dy = current.m_rows[3].y - pivot.y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 2.0f, 1e-4f);
    EXPECT_NEAR(current.m_rows[3].z, -3.0f, 1e-5f);
    // Keeping the distance would also hold for a prop that never moved, so this checks that the
    // origin has really swung sideways.
    EXPECT_GT(std::fabs(dx), 0.5f);
}

// The table number forms the upper 16 bits of a model id and the model's index the lower 16.
constexpr uint32_t kPropHitTable = 3;

PropDescription DescribeOne(const PropTableWriter& writer, uint32_t id, bool& found)
{
    // The bytes outlive the call, so a description can still be used afterwards, for instance to
    // read its pieces. The next call overwrites them, so finish with one description before asking
    // for another.
    static std::vector<uint8_t> bytes;
    bytes = writer.Write();
    PropDescription out;
    found = DescribePropModel(DataBounds(bytes.data(), bytes.size()), id, out);
    return out;
}

TEST(PropModelTableTest, MassClassesAndBadMasses)
{
    const struct
    {
        uint8_t m_class;
        float m_own;
        float m_mass;
    } cases[] = {{0, 0.0f, 10.0f},  {1, 0.0f, 800.0f}, {2, 0.0f, 10000.0f}, {3, 55.0f, 55.0f},
                 {3, 0.0f, 10.0f},  {3, -4.0f, 10.0f}, {3, std::numeric_limits<float>::quiet_NaN(), 10.0f},
                 {3, std::numeric_limits<float>::infinity(), 10.0f}};
    for (const auto& c : cases)
    {
        PropTableWriter writer(kPropHitTable);
        PropTableModel model;
        model.m_modelId = kPropHitTable << 16 | 7;
        model.m_massClass = c.m_class;
        model.m_ownMass = c.m_own;
        writer.AddModel(model);
        bool found = false;
        const PropDescription d = DescribeOne(writer, kPropHitTable << 16 | 7, found);
        ASSERT_TRUE(found);
        EXPECT_EQ(d.m_mass, c.m_mass) << int(c.m_class) << " " << c.m_own;
    }
}

TEST(PropModelTableTest, FindsEntriesByIdAndMissesOthers)
{
    PropTableWriter writer(kPropHitTable);
    // The ids are added out of order, and only index 5 gets threshold class 1, so its values show
    // which entry was found.
    for (uint32_t index : {9u, 2u, 5u})
    {
        PropTableModel model;
        model.m_modelId = kPropHitTable << 16 | index;
        model.m_thresholdClass = index == 5 ? 1 : 0;
        writer.AddModel(model);
    }
    bool found = false;
    const PropDescription d = DescribeOne(writer, kPropHitTable << 16 | 5, found);
    ASSERT_TRUE(found);
    // Class 1 has threshold 0 and bend limit 0.5, where class 0 has 0.3 and 0.8.
    EXPECT_EQ(d.m_threshold, 0.0f);
    EXPECT_EQ(d.m_bendLimit, 0.5f);
    // Index 4 lies between the existing 2 and 5, so a lookup that settled for a neighbour would
    // fail here.
    DescribeOne(writer, kPropHitTable << 16 | 4, found);
    EXPECT_FALSE(found);
}

TEST(PropModelTableTest, RecordsPastTheDataLeaveTheModelPiecelessOrUnhittable)
{
    PropTableWriter writer(kPropHitTable);
    PropTableModel shatters;
    shatters.m_modelId = kPropHitTable << 16 | 1;
    shatters.m_breakMode = 2;
    PropTablePiece piece;
    piece.m_mass = 40;   // no such mass record
    shatters.m_pieces.push_back(piece);
    writer.AddModel(shatters);
    PropTableModel good;
    good.m_modelId = kPropHitTable << 16 | 3;
    good.m_knockMode = EPropKnockMode_Hinge;
    good.m_hasJoint = true;
    good.m_limits = 0;
    PropTablePiece fine;
    fine.m_mass = writer.AddMass({{1.0f, 1.0f, 1.0f, 0.0f}, 25.0f});
    fine.m_kind = 2;
    fine.m_massClass = 3;
    good.m_pieces.push_back(fine);
    writer.AddModel(good);

    bool found = false;
    // The bad mass record costs the model its pieces but not its entry. With no pieces, break mode
    // 2 then knocks the prop instead of shattering it.
    EXPECT_EQ(DescribeOne(writer, kPropHitTable << 16 | 1, found).m_pieceCount, 0u);
    EXPECT_TRUE(found);
    const PropDescription hinged = DescribeOne(writer, kPropHitTable << 16 | 3, found);
    EXPECT_TRUE(hinged.HasFlag(EPropPhysicsFlag_Hittable));
    EXPECT_TRUE(hinged.m_hasJoint);
    // Limits of 0 leave the lower limit at -1e30, in practice unlimited.
    EXPECT_EQ(hinged.m_joint.m_lowerLimit, -1e30f);
    ASSERT_EQ(hinged.m_pieceCount, 1u);
    PropPiece out;
    ASSERT_TRUE(hinged.GetPiece(0, out));
    // Piece mass class 3 takes the mass from the record added above, 25.
    EXPECT_EQ(out.m_mass, 25.0f);

    // A bending model in a table with no joint records cannot be hit; a loose one still can.
    PropTableWriter jointless(kPropHitTable);
    PropTableModel bends;
    bends.m_modelId = kPropHitTable << 16 | 2;
    bends.m_knockMode = EPropKnockMode_Bend;
    jointless.AddModel(bends);
    PropTableModel loose;
    loose.m_modelId = kPropHitTable << 16 | 4;
    jointless.AddModel(loose);
    EXPECT_FALSE(DescribeOne(jointless, kPropHitTable << 16 | 2, found).HasFlag(EPropPhysicsFlag_Hittable));
    EXPECT_TRUE(DescribeOne(jointless, kPropHitTable << 16 | 4, found).HasFlag(EPropPhysicsFlag_Hittable));
}

TEST(PropModelTableTest, AnOverrideReplacesOnlyItsMaskedValues)
{
    PropDescription model = MakeHitModel(1, 0, 0);
    PhysicsOverride override;
    override.m_mask = PhysicsOverride::EMask_Threshold | PhysicsOverride::EMask_BreakMode;
    override.m_threshold = 2.0f;
    override.m_breakMode = 3;
    override.m_mass = 99.0f;
    model.ApplyOverride(override);
    EXPECT_EQ(model.m_threshold, 2.0f);
    EXPECT_EQ(model.m_breakMode, 3);
    // The override carries a mass of 99, but its mask does not name the mass, so the model's 10
    // stays.
    EXPECT_EQ(model.m_mass, 10.0f);
    // An override starts from the entry values and not from the previous override, so an empty one
    // undoes it.
    model.ApplyOverride(PhysicsOverride{});
    EXPECT_EQ(model.m_threshold, 0.3f);
    EXPECT_EQ(model.m_breakMode, 1);
}
} // namespace

// Classes 3, 9 and 10 push with factor 3 and the others tested with 1. Forcing depends on the
// level alone: 6 forces for a car as well, 5 does not. The first case has class 3 and level 6 but
// is no vehicle, so it keeps the default weight.
TEST(PropPushWeight, AMotorbikePushesThreeTimesAndPhysicsLevelSixForcesTheHit)
{
    struct Case
    {
        // Only printed when a check fails, so unlike the parameterised case names it may contain
        // spaces.
        const char* m_name;
        bool m_vehicle;
        VehicleClass m_class;
        int32_t m_level;
        float m_factor;
        bool m_forced;
    };
    const Case cases[] = {
        {"not a vehicle", false, 3, 6, 1.0f, false},      {"car", true, 1, 0, 1.0f, false},
        {"motorbike 3", true, 3, 0, 3.0f, false},         {"motorbike 9", true, 9, 2, 3.0f, false},
        {"motorbike 10", true, 10, 0, 3.0f, false},       {"car at level 6", true, 1, 6, 1.0f, true},
        {"motorbike at level 6", true, 3, 6, 3.0f, true}, {"class 4 at level 5", true, 4, 5, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        const PropPushWeight weight = c.m_vehicle ? PropPushWeight::OfVehicle(c.m_class, c.m_level) : PropPushWeight{};
        EXPECT_EQ(weight.m_factor, c.m_factor) << c.m_name;
        EXPECT_EQ(weight.m_forced, c.m_forced) << c.m_name;
    }
}
