// The avoid node on a seated driver's real car and the behaviour manager's shared pilots and avoid
// targets: the target's strength and squared range, a stopped node withdrawing its target while a
// second node on the same pair keeps it until its own stop, and destruction giving back both.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "missions/nodes/vehicles/AiAvoidNode.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class AiAvoidTest : public LinkedCharacterNodeTest
{
protected:
    void SetUp() override
    {
        LinkedCharacterNodeTest::SetUp();
        m_behaviours = std::make_unique<AiBehaviourManagerService>();
        ServiceTable[EWorldService_AiBehaviourManager] = m_behaviours.get();
    }
    // The system goes first, because nodes still running give their pilots and targets back to the
    // behaviour manager when destroyed. Only then is the table entry cleared and the manager
    // freed.
    void TearDown() override
    {
        m_system.reset();
        ServiceTable[EWorldService_AiBehaviourManager] = nullptr;
        m_behaviours.reset();
        LinkedCharacterNodeTest::TearDown();
    }
    // Actor numbers 1 and 2 are the driver and the point of BuildAvoid, so a change to its actor
    // order has to be made here too.
    static MissionRecordSpec Avoid(float strength, float range)
    {
        return NodeRecord("MNTYPE_AI_AVOID", {ActorProperty("Chaser", 1), ActorProperty("Anti-Target", 2),
                                              ScalarProperty("Strength", strength), ScalarProperty("Range", range)});
    }
    /// The car (actor 0), its driver (actor 1) and a point (actor 2) to keep away from.
    bool BuildAvoid(std::vector<MissionRecordSpec> nodes)
    {
        if (Build({VehicleRecord(ESystemTestModel_Car),
                   CharacterAt(0, 0, 0, {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)}),
                   PointRecord(0, 0, 300)},
                  std::move(nodes), {}, {}) == nullptr)
            return false;
        // Linking needs the built actors, so a failed build returns before it.
        LinkActors();
        return true;
    }

    std::unique_ptr<AiBehaviourManagerService> m_behaviours;
};

// The stored range of 12 reaches the target as 12 * 12 = 144. Both expected floats are exact in
// binary, so plain equality holds.
TEST_F(AiAvoidTest, TheStartGivesTheTargetItsStrengthAndSquaredRange)
{
    ASSERT_TRUE(BuildAvoid({Avoid(0.75f, 12.0f)}));
    Node(0)->Start();
    auto* const avoid = Node<AiAvoidNode>(0);
    ASSERT_NE(avoid->GetPilot(), nullptr);
    ASSERT_NE(avoid->GetAvoidTarget(), nullptr);
    EXPECT_EQ(avoid->GetAvoidTarget()->GetTargetRef().m_strength, 0.75f);
    EXPECT_EQ(avoid->GetAvoidTarget()->GetTargetRef().m_rangeSq, 144.0f);
    for (int i = 0; i < 250; ++i)
        WorldTick();
    EXPECT_TRUE(Node(0)->IsRegistered()) << "an avoid node runs until it is stopped";
}

// Three equal nodes cover two cases: node 0 takes and drops the target alone, then nodes 1 and 2
// share one pilot and one target by reference count.
TEST_F(AiAvoidTest, AStoppedNodeWithdrawsItsTargetAndASecondKeepsItUntilItsOwnStop)
{
    ASSERT_TRUE(BuildAvoid({Avoid(1.0f, 10.0f), Avoid(1.0f, 10.0f), Avoid(1.0f, 10.0f)}));
    Node(0)->Start();
    ASSERT_EQ(m_behaviours->GetAvoidTargetCount(), 1u);
    Node(0)->Stop();
    EXPECT_EQ(m_behaviours->GetAvoidTargetCount(), 0u);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);

    Node(1)->Start();
    Node(2)->Start();
    AiAvoidTarget* const target = Node<AiAvoidNode>(1)->GetAvoidTarget();
    ASSERT_NE(target, nullptr);
    // The same chaser and anti-target give the same object, not a second one, so its count goes to
    // 2.
    EXPECT_EQ(Node<AiAvoidNode>(2)->GetAvoidTarget(), target);
    EXPECT_EQ(target->GetReferences(), 2);
    Node(1)->Stop();
    EXPECT_EQ(m_behaviours->GetAvoidTargetCount(), 1u);
    // The pointer can still be read here because node 2 holds a reference. After the last stop
    // only the manager's counts are checked.
    EXPECT_EQ(target->GetReferences(), 1);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 1u);
    Node(2)->Stop();
    EXPECT_EQ(m_behaviours->GetAvoidTargetCount(), 0u);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
}

TEST_F(AiAvoidTest, DestroyingARunningNodeGivesThePilotAndTargetBack)
{
    ASSERT_TRUE(BuildAvoid({Avoid(1.0f, 10.0f)}));
    Node(0)->Start();
    WorldTick();
    ASSERT_EQ(m_behaviours->GetAvoidTargetCount(), 1u);
    // No Stop comes before this, so the counts can fall to zero only through the mission's own
    // teardown. The manager outlives it and can still be asked.
    m_system->DeactivateMission(*m_mission, false);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
    EXPECT_EQ(m_behaviours->GetAvoidTargetCount(), 0u);
}
} // namespace
