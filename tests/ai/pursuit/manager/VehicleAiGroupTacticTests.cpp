// A drawn tactic hands its steps to the arrived members as timed orders: approach slots driven hard
// then the step's own slot; a member moves on after its time at a slot, finishes after its last,
// and a member that stays away from its slot too long ends the tactic for the whole group. The
// groups are stepped alone, so the members report what the test sets.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/manager/VehicleAiGroupPreset.h"
#include "tests/ai/pursuit/manager/VehicleAiTestDoubles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
/// A car driving north at 20 m/s, standing still for the test's purposes.
class FastTarget final : public PositionedObject
{
public:
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    float GetHeading() const override { return 0.0f; }
    float GetSpeed() const override { return 20.0f; }
    void GetVelocity(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 20.0f, 0.0f}; }
};

uint32_t FixedSeed()
{
    return 4242;
}

class VehicleAiGroupTacticTest : public ::testing::Test, protected VehicleAiManagerFixture
{
protected:
    VehicleAiGroupTacticTest() { VehicleAiManagerService::SetSeedSource(&FixedSeed); }
    ~VehicleAiGroupTacticTest() override { VehicleAiManagerService::SetSeedSource(nullptr); }

    /// The members pursuing the fast target, standing at the given points.
    VehicleAiGroup& Pursue(uint8_t flags, const std::vector<Vector4>& at)
    {
        m_target.SetObject(&m_car);
        m_target.m_flags = flags;
        for (const Vector4& position : at)
        {
            AiControlRecord& record = Driver(position);
            EXPECT_TRUE(m_manager->RegisterVehicle(&record, 0));
            EXPECT_NE(m_manager->SetPursuit(&record, &m_target, 0), nullptr);
            m_ais.push_back(m_manager->FindAiOfVehicle(&record, 0));
        }
        VehicleAiGroup& group = *m_manager->FindGroup(&m_target, 0);
        group.SetFelony(1.0f);
        group.SetIntensities(0.5f, 0.5f, 0.0f);
        return group;
    }
    /// The target's place as the group sees it: a quarter second ahead.
    static Vector4 Slot(uint32_t slot) { return FormationSlotPosition(slot, {0.0f, 0.0f, 5.0f, 1.0f}, 0.0f, 20.0f); }

    FastTarget m_car;
    AiPursuitTargetRef m_target;
    std::vector<VehicleAi*> m_ais;
};

TEST_F(VehicleAiGroupTacticTest, AFastTargetGivesTheArrivedMemberItsStepsInTurn)
{
    VehicleAiGroup& group = Pursue(EPursuitTargetFlag_TacticWhenFast, {Slot(1)});
    VehicleAi& ai = *m_ais[0];
    ai.SetArrivalState(1);
    group.Update();
    ASSERT_TRUE(group.IsTacticRunning());
    EXPECT_EQ(group.GetLastPreset(), 1);
    EXPECT_EQ(group.GetTacticCount(), 1);
    EXPECT_EQ(group.GetMemberCount(), 0u) << "the member left the member list for the tactic";
    const VehicleAiGroup::TacticMember& member = *group.GetTacticMember(0);
    // From the middle of ring 0 to the middle of ring 0, then its own slot three rings ahead.
    ASSERT_EQ(member.m_orderCount, 2u);
    EXPECT_EQ(member.m_orders[0].m_slot, 1u);
    EXPECT_EQ(member.m_orders[0].m_duration, 10u);
    EXPECT_EQ(member.m_orders[1].m_slot, 10u);
    EXPECT_EQ(member.m_orders[1].m_timeLimit, 240u);
    EXPECT_EQ(member.m_orders[1].m_duration, 0u);
    EXPECT_EQ(ai.GetOrder().m_destination.z, Slot(1).z);
    EXPECT_EQ(ai.GetOrder().m_driveScale, 2.0f);
    EXPECT_EQ(ai.GetOrder().m_heading, 0.0f);

    // Ten steps at the slot are its duration; the eleventh moves it on.
    for (int step = 0; step < 10; ++step)
        group.Update();
    EXPECT_EQ(group.GetTacticMember(0)->m_current, 0u);
    group.Update();
    EXPECT_EQ(group.GetTacticMember(0)->m_current, 1u);
    EXPECT_EQ(ai.GetOrder().m_destination.z, Slot(10).z);
    EXPECT_NEAR(ai.GetOrder().m_destination.z, 5.0f + 4.0f + 10.0f, 1e-4f);

    // One step at its last slot finishes the member's orders: it rejoins the others, plans kept.
    const uint32_t resets = ai.GetPlanResets();
    group.Update();
    EXPECT_FALSE(group.IsTacticRunning());
    EXPECT_EQ(group.GetMemberCount(), 1u);
    EXPECT_EQ(group.GetTacticCount(), 0);
    EXPECT_EQ(ai.GetPlanResets(), resets);
}

TEST_F(VehicleAiGroupTacticTest, AMemberGivingUpEndsTheTacticForAll)
{
    VehicleAiGroup& group = Pursue(EPursuitTargetFlag_Tactics, {Slot(1), Slot(0)});
    for (VehicleAi* ai : m_ais)
        ai->SetArrivalState(1);
    group.Update();
    ASSERT_TRUE(group.IsTacticRunning());
    EXPECT_GE(group.GetLastPreset(), 6) << "two free members draw a two-step preset";
    EXPECT_LE(group.GetLastPreset(), 9);
    ASSERT_EQ(group.GetTacticMemberCount(), 2u);
    EXPECT_EQ(group.GetTacticCount(), 2);
    const std::vector<uint32_t> resets{m_ais[0]->GetPlanResets(), m_ais[1]->GetPlanResets()};

    // Each member keeps to its approach slots, but once on its own slot never gets there.
    int32_t steps = 0;
    uint32_t runningBefore = 0;
    while (group.IsTacticRunning() && steps < 2000)
    {
        runningBefore = group.GetTacticMemberCount();
        for (uint32_t i = 0; i < group.GetTacticMemberCount(); ++i)
        {
            const VehicleAiGroup::TacticMember& member = *group.GetTacticMember(i);
            member.m_ai->SetArrivalState(member.m_current + 1 < member.m_orderCount ? 1 : 0);
        }
        group.Update();
        ++steps;
    }
    ASSERT_FALSE(group.IsTacticRunning());
    EXPECT_EQ(runningBefore, 2u) << "both were still running when one gave up";
    EXPECT_EQ(group.GetMemberCount(), 2u);
    EXPECT_EQ(group.GetTacticCount(), 0);
    for (size_t i = 0; i < m_ais.size(); ++i)
        EXPECT_EQ(m_ais[i]->GetPlanResets(), resets[i] + 1) << "member " << i << " dropped its plans";
    EXPECT_EQ(group.GetAlive(), 2);
    EXPECT_GT(steps, 240) << "no one gives up sooner than its time limit";
}

TEST_F(VehicleAiGroupTacticTest, ATacticEndsWhenTheTargetNoLongerAllowsOne)
{
    VehicleAiGroup& group = Pursue(EPursuitTargetFlag_TacticWhenFast, {Slot(1)});
    m_ais[0]->SetArrivalState(1);
    group.Update();
    ASSERT_TRUE(group.IsTacticRunning());
    m_target.m_flags = 0;
    group.Update();
    EXPECT_FALSE(group.IsTacticRunning());
    EXPECT_EQ(group.GetMemberCount(), 1u);
}

TEST(VehicleAiGroupSteps, AStepsOwnSlotFollowsItsSideAndValues)
{
    struct Case
    {
        const char* name;
        PresetStep step;
        uint32_t slot;
        float drive;
        uint32_t limit;
        uint32_t duration;
        int32_t kind;
    };
    const Case cases[] = {
        {"middle", {1, 1, 1, 0, 3, 0}, 10, 2.0f, 240, 0, 1},
        {"side 0 crosses over", {4, 0, 1, 1, 1, 2}, 11, 1.0f, 600, TimedOrder::kForever, 5},
        {"side 2 crosses over", {4, 2, 1, 0, 0, 2}, 9, 1.0f, 240, TimedOrder::kForever, 1},
        {"without p2 to the middle", {5, 0, 0, 1, 0, 3}, 13, 1.0f, 600, TimedOrder::kForever, 1},
    };
    for (const Case& c : cases)
    {
        std::array<TimedOrder, kMaxTimedOrders> orders{};
        const uint32_t n = StepOrders(1, c.step, orders.data(), orders.size());
        ASSERT_GT(n, 0u) << c.name;
        const TimedOrder& own = orders[n - 1];
        EXPECT_EQ(own.m_slot, c.slot) << c.name;
        EXPECT_EQ(own.m_driveScale, c.drive) << c.name;
        EXPECT_EQ(own.m_steerScale, c.drive == 2.0f ? 1.0f : 1.5f) << c.name;
        EXPECT_EQ(own.m_timeLimit, c.limit) << c.name;
        EXPECT_EQ(own.m_duration, c.duration) << c.name;
        EXPECT_EQ(StepOrderKind(c.step), c.kind) << c.name;
        for (uint32_t k = 0; k + 1 < n; ++k)
        {
            EXPECT_EQ(orders[k].m_driveScale, 2.0f) << c.name;
            EXPECT_EQ(orders[k].m_timeLimit, TimedOrder::kForever) << c.name;
            EXPECT_EQ(orders[k].m_duration, 10u) << c.name;
        }
    }
    // Placeholders take the caller's values.
    const PresetStep filled = ResolveStep({2, 4, 3, 3, 3, 0}, StepChoice{2, 0, 1, 1});
    EXPECT_EQ(filled.m_side, 2);
    EXPECT_EQ(filled.m_p2, 0);
    EXPECT_EQ(filled.m_p3, 1);
    EXPECT_EQ(filled.m_p4, 1);
}
} // namespace
