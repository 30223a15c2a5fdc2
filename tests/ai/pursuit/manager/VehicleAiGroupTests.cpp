// The pursuit groups' tables and choices: when a tactic may be drawn, which presets fit the free
// members, where the formation slots lie, and how a group goes at its target.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/manager/VehicleAiGroupPreset.h"
#include "tests/ai/pursuit/manager/VehicleAiTestDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// Checks the pursuit group at two levels. The table cases call the stateless choices directly,
// giving tactic chance, preset weight, slot position, slot order and approach mode, with expected
// values worked out by hand. The member cases then send registered vehicles through the manager's
// SetPursuit, update, and read the orders that the group left in each vehicle's AI. Registration
// has to come before the pursuit, and an update before any order is read.
TEST(VehicleAiGroupTables, TacticChanceRisesFromNothingAtLowFelonyToCertainty)
{
    // The values fit the fifth power of (felony - 0.2) / 0.8: felony 0.6 gives 0.5, and 0.5^5 =
    // 0.03125. At 0.2 the base is 0, and 0.0 checks that a negative base is held at 0.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.6f, 0.03125f}, {1.0f, 1.0f}};
    for (const auto& [felony, chance] : cases)
        EXPECT_NEAR(TacticProbability(felony), chance, 1e-6f) << felony;
}

TEST(VehicleAiGroupTables, OnlyPresetsWithOneStepPerFreeMemberWeigh)
{
    struct Case
    {
        uint32_t freeMembers;
        uint32_t first;
        uint32_t last;
    };
    // Preset indices are inclusive ranges, so the order of the preset table matters: 1 to 5 suit
    // one free member, 6 to 9 suit two. Preset 0 is in neither range and must weigh nothing for
    // both counts.
    const Case cases[] = {{1, 1, 5}, {2, 6, 9}};
    const auto& presets = GetGroupPresets();
    for (const Case& c : cases)
        for (uint32_t i = 0; i < kPresetCount; ++i)
        {
            const bool fits = i >= c.first && i <= c.last;
            EXPECT_EQ(PresetWeight(presets[i], c.freeMembers, 1.0f, 0.5f, 0.5f) > 0.0f, fits)
                << "preset " << i << " for " << c.freeMembers;
        }
    // With three free members no preset has the right number of steps, so every weight is 0 even
    // at full felony.
    for (uint32_t i = 0; i < kPresetCount; ++i)
        EXPECT_EQ(PresetWeight(presets[i], 3, 1.0f, 0.5f, 0.5f), 0.0f);
}

TEST(VehicleAiGroupTables, DrawnPresetsMatchTheFreeMembers)
{
    VehicleAiGroup group;
    group.Bind(nullptr, 77);
    group.SetFelony(1.0f);
    group.SetIntensities(0.5f, 0.5f, 0.0f);
    // The test fixes only the range a draw may fall in, not which preset comes out, so it draws
    // many times and mixes both member counts on one group.
    for (int draw = 0; draw < 40; ++draw)
    {
        const int32_t two = group.DrawPreset(2);
        EXPECT_TRUE(two >= 6 && two <= 9) << two;
        const int32_t one = group.DrawPreset(1);
        EXPECT_TRUE(one >= 1 && one <= 5) << one;
    }
    // With no preset weighing anything the draw has to report -1, which a caller must check before
    // using it as an index.
    EXPECT_EQ(group.DrawPreset(4), -1) << "all weights 0";
}

TEST(VehicleAiGroupTables, FormationSlotsLieAboutTheTargetByItsHeading)
{
    const Vector4 target{100.0f, 0.0f, 200.0f, 1.0f};
    struct Case
    {
        uint32_t slot;
        float heading;
        float x;
        float z;
    };
    const float quarter = 0.5f * std::numbers::pi_v<float>;
    // Slots run three to a ring, so slot = ring * 3 + side. Sides 0, 1 and 2 lie at +2.5, 0 and
    // -2.5 m across, and rings 0 to 4 at -10, -2.5, 1, 4 and 7 m along the heading. Slot 11 is
    // ring 3, side 2: x 100 - 2.5 = 97.5, z 200 + 4 = 204. A quarter turn makes +x forward, so
    // slot 0 goes to x 100 - 10 = 90, z 200 - 2.5 = 197.5.
    const Case cases[] = {
        {0, 0.0f, 102.5f, 190.0f},   {1, 0.0f, 100.0f, 190.0f},     {2, 0.0f, 97.5f, 190.0f},
        {3, 0.0f, 102.5f, 197.5f},   {7, 0.0f, 100.0f, 201.0f},     {11, 0.0f, 97.5f, 204.0f},
        {13, 0.0f, 100.0f, 207.0f},  {14, 0.0f, 97.5f, 207.0f},     {0, quarter, 90.0f, 197.5f},
        {1, quarter, 90.0f, 200.0f}, {13, quarter, 107.0f, 200.0f}, {8, quarter, 101.0f, 202.5f},
    };
    for (const Case& c : cases)
    {
        const Vector4 at = FormationSlotPosition(c.slot, target, c.heading, 0.0f);
        EXPECT_NEAR(at.x, c.x, 1e-4f) << "slot " << c.slot << " heading " << c.heading;
        EXPECT_NEAR(at.z, c.z, 1e-4f) << "slot " << c.slot << " heading " << c.heading;
    }
    // Speed moves every slot forward by half a second of travel.
    EXPECT_NEAR(FormationSlotPosition(1, target, 0.0f, 10.0f).z, 195.0f, 1e-4f);
    // The stored table must agree with the same numbering: 12 = 4 * 3 + 0.
    const auto& slots = GetFormationSlots();
    EXPECT_EQ(slots[12].m_ring, 4);
    EXPECT_EQ(slots[12].m_side, 0);
}

TEST(VehicleAiGroupTables, ApproachOrdersLeadRingByRingAndChangeSidesThroughTheMiddle)
{
    struct Case
    {
        uint32_t from;
        int32_t behaviour;
        int32_t side;
        std::vector<uint32_t> slots;
    };
    // In these cases the last slot is (behaviour - 1) * 3 + side: behaviour 4 on side 2 ends at 3
    // * 3 + 2 = 11, behaviour 3 on side 1 at 2 * 3 + 1 = 7. The starting slot is not part of the
    // list.
    const Case cases[] = {
        {7, 4, 2, {2, 5, 8, 11}}, // from the middle: out to the side at ring 0, then forward
        {8, 2, 0, {5, 1, 0, 3}},  // across: inward on its own side, through slot 1
        {5, 4, 2, {8, 11}},       // already on the side: on from its own ring
        {11, 1, 2, {8, 5, 2}},    // back toward ring 0 on its side
        {12, 3, 1, {9, 6, 3, 7}}, // to the middle: inward on its own side, then the approach slot
    };
    for (const Case& c : cases)
    {
        // Only the first n entries are compared; the rest of the array keeps its zeros, which
        // would otherwise read as slot 0.
        std::array<uint32_t, 8> out{};
        const uint32_t n = ApproachSlots(c.from, c.behaviour, c.side, out.data(), out.size());
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + n), c.slots) << "from " << c.from;
    }
}

TEST(VehicleAiGroupTables, TheApproachFollowsTheTargetsKindFlagsAndSpeed)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        uint8_t flags;
        float speed;
        int32_t mode;
        bool tactic;
    };
    // Speeds 0, 6 and 20 fall into three bands: at rest, moving and fast. Flags settle the mode at
    // rest, while a tactic needs both the fast band and its own flag. A point is followed only
    // with Chase set and CloseIn clear.
    const Case cases[] = {
        {"object at rest", EAiTargetKind_Object, 0, 0.0f, EApproachMode_Follow, false},
        {"object at rest, ram", EAiTargetKind_Object, EPursuitTargetFlag_RamAtRest, 0.0f, EApproachMode_CloseIn, false},
        {"object moving slowly", EAiTargetKind_Object, 0, 6.0f, EApproachMode_CloseIn, false},
        {"fast object with tactics", EAiTargetKind_Object, EPursuitTargetFlag_TacticWhenFast, 20.0f,
         EApproachMode_Formation, true},
        {"point, chase and close in", EAiTargetKind_Point, EPursuitTargetFlag_Chase | EPursuitTargetFlag_CloseIn, 0.0f,
         EApproachMode_CloseIn, false},
        {"point, chase", EAiTargetKind_Point, EPursuitTargetFlag_Chase, 0.0f, EApproachMode_Follow, false},
        {"point without chase", EAiTargetKind_Point, 0, 0.0f, EApproachMode_CloseIn, false},
        {"forced", EAiTargetKind_Object, EPursuitTargetFlag_ForceCloseIn, 0.0f, EApproachMode_CloseIn, false},
    };
    for (const Case& c : cases)
    {
        // Kind and flags are written directly, so the choice is made with no object behind the
        // target.
        AiPursuitTargetRef target;
        target.m_kind = c.kind;
        target.m_flags = c.flags;
        const VehicleAiGroup::Approach approach = VehicleAiGroup::ChooseApproach(target, c.speed);
        EXPECT_EQ(approach.m_mode, c.mode) << c.name;
        EXPECT_EQ(approach.m_tacticAllowed, c.tactic) << c.name;
    }
}

/// A vehicle driving at a set speed.
class SpeedVehicle final : public LeastVehicleBody
{
public:
    // The speed is signed; the reversing case sets -20.
    float GetSpeed() const override { return m_speed; }
    float m_speed = 0.0f;
};

TEST(VehicleAiGroupTables, ACharacterDrivingAMovingVehicleIsChasedAsThatVehicle)
{
    struct Case
    {
        const char* name;
        bool seated;
        float speed;
        uint8_t flags;
        int32_t mode;
        bool tactic;
    };
    // A speed of 2 still counts as at rest, so the ram flag matters there, while 6 closes in
    // without any flag.
    const Case cases[] = {
        {"on foot", false, 0.0f, 0, EApproachMode_Follow, false},
        {"on foot, close in", false, 0.0f, EPursuitTargetFlag_CloseInEntity, EApproachMode_CloseIn, false},
        {"seated, stopped", true, 0.0f, 0, EApproachMode_Follow, false},
        {"seated, stopped, close in", true, 0.0f, EPursuitTargetFlag_CloseInEntity, EApproachMode_CloseIn, false},
        {"seated, creeping", true, 2.0f, 0, EApproachMode_Follow, false},
        {"seated, creeping, ram", true, 2.0f, EPursuitTargetFlag_RamAtRest, EApproachMode_CloseIn, false},
        {"seated, moving", true, 6.0f, 0, EApproachMode_CloseIn, false},
        {"seated, fast", true, 20.0f, 0, EApproachMode_Formation, false},
        {"seated, fast, tactics", true, 20.0f, EPursuitTargetFlag_TacticWhenFast, EApproachMode_Formation, true},
        {"seated, reversing fast", true, -20.0f, EPursuitTargetFlag_TacticWhenFast, EApproachMode_Formation, true},
    };
    for (const Case& c : cases)
    {
        SpeedVehicle vehicle;
        vehicle.m_speed = c.speed;
        // A null vehicle puts the character on foot.
        WheelCharacter character(c.seated ? &vehicle : nullptr);
        AiPursuitTargetRef target;
        target.SetEntity(&character);
        target.m_flags = c.flags;
        // The choice receives the magnitude while the vehicle itself still reports -20, so fast
        // reversing must come out like fast driving.
        const VehicleAiGroup::Approach approach = VehicleAiGroup::ChooseApproach(target, std::fabs(c.speed));
        EXPECT_EQ(approach.m_mode, c.mode) << c.name;
        EXPECT_EQ(approach.m_tacticAllowed, c.tactic) << c.name;
    }
}

/// A car driving north at 12 m/s from the origin.
class NorthboundCar final : public PositionedObject
{
public:
    // The position stays fixed, so any lead the group gives the car comes from its velocity: 12
    // m/s over a quarter second is 3 m.
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    float GetSpeed() const override { return 12.0f; }
    void GetVelocity(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 12.0f, 0.0f}; }
};

TEST(VehicleAiGroupMembers, AMemberJustAheadOfTheTargetBlocksItEvenBehindAnArrivedColumnHead)
{
    VehicleAiManagerFixture fixture;
    VehicleAiManagerService& manager = *fixture.m_manager;
    NorthboundCar car;
    AiPursuitTargetRef target;
    target.SetObject(&car);
    // The group sees the target a quarter second ahead, at z 3; ring 0's middle slot lies at z -1.
    AiControlRecord& head = fixture.Driver({0.0f, 0.0f, -1.0f, 1.0f});
    // Standing at z 8 puts it 8 - 3 = 5 m ahead of the predicted target, under the 6 m that half
    // of 12 m/s allows.
    AiControlRecord& ahead = fixture.Driver({0.0f, 0.0f, 8.0f, 1.0f});
    for (AiControlRecord* record : {&head, &ahead})
    {
        ASSERT_TRUE(manager.RegisterVehicle(record, 0));
        ASSERT_NE(manager.SetPursuit(record, &target, 0), nullptr);
    }
    // The arrival must be set before the group updates, since the update reads it to decide where
    // the next member goes.
    manager.FindAiOfVehicle(&head, 0)->SetArrivalState(1);
    manager.FindGroup(&target, 0)->Update();

    // The head has arrived at its slot, so the next member forms on it; but standing 5 m ahead of
    // the target (closer than half its speed), in its path, it holds there.
    const VehicleAi& blocker = *manager.FindAiOfVehicle(&ahead, 0);
    ASSERT_TRUE(blocker.HasOrder());
    // Its destination is the spot where it already stands, and its speed is 0.
    EXPECT_FLOAT_EQ(blocker.GetOrder().m_destination.z, 8.0f);
    EXPECT_FLOAT_EQ(blocker.GetOrder().m_targetPoint.x, 1000.0f);
    EXPECT_EQ(blocker.GetOrder().m_speed, 0.0f);
}

TEST(VehicleAiGroupMembers, ClosingInSendsEveryMemberToThePointAndLeavingEndsTheGroup)
{
    VehicleAiManagerFixture fixture;
    VehicleAiManagerService& manager = *fixture.m_manager;
    AiPursuitTargetRef target;
    target.SetPoint({424.0f, 0.0f, 300.0f, 1.0f});
    // For a point this pair of flags selects closing in, so both members get the point itself and
    // no formation slots.
    target.m_flags = EPursuitTargetFlag_Chase | EPursuitTargetFlag_CloseIn;
    AiControlRecord& first = fixture.Driver({0.0f, 0.0f, 0.0f, 1.0f});
    AiControlRecord& second = fixture.Driver({10.0f, 0.0f, 0.0f, 1.0f});
    for (AiControlRecord* record : {&first, &second})
    {
        ASSERT_TRUE(manager.RegisterVehicle(record, 2));
        ASSERT_NE(manager.SetPursuit(record, &target, 2), nullptr);
    }
    VehicleAiGroup* const group = manager.FindGroup(&target, 2);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetAlive(), 2);
    manager.Update();
    for (AiControlRecord* record : {&first, &second})
    {
        const VehicleAi& ai = *manager.FindAiOfVehicle(record, 2);
        ASSERT_TRUE(ai.HasOrder());
        EXPECT_EQ(ai.GetOrder().m_destination.x, 424.0f);
        EXPECT_EQ(ai.GetOrder().m_destination.z, 300.0f);
        EXPECT_EQ(ai.GetOrder().m_heading, 4.0f);
    }
    EXPECT_EQ(manager.GetPursuitGroup(&first, 2), group);
    // The two members leave by different ways, one by being released and one by only dropping the
    // pursuit; both must lower the alive count.
    ASSERT_TRUE(manager.ReleaseVehicle(&first, 2));
    ASSERT_TRUE(manager.LeavePursuit(&second, 2));
    EXPECT_EQ(group->GetAlive(), 0);
    // The emptied group lasts until this update, which is why its pointer could still be read
    // above. Afterwards the pointer must not be used.
    manager.Update();
    EXPECT_EQ(manager.GetTotalGroupCount(), 0u);
    EXPECT_EQ(manager.GetTotalTargetCount(), 0u);
    EXPECT_EQ(ObjectPool::FreeCount(EWorldPool_VehicleAiGroup), 6);
}
} // namespace
