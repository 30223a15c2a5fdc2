// The convoy node on the behaviour manager's shared pilots: the leader at the stored speed and the
// followers at one and a half times it, start after start; each follower chasing the one before;
// and every pair given back at the stop.
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "missions/nodes/vehicles/AiConvoyNode.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class AiConvoyTest : public CharacterNodeTest
{
protected:
    void SetUp() override
    {
        CharacterNodeTest::SetUp();
        m_behaviours = std::make_unique<AiBehaviourManagerService>();
        ServiceTable[EWorldService_AiBehaviourManager] = m_behaviours.get();
    }
    void TearDown() override
    {
        m_system.reset();
        ServiceTable[EWorldService_AiBehaviourManager] = nullptr;
        m_behaviours.reset();
        CharacterNodeTest::TearDown();
    }
    /// Three chasers (actors 0-2, the second key left out so that the third follows the first)
    /// and the target (actor 3); the convoy is node 0.
    AiConvoyNode* BuildConvoy()
    {
        if (Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, -10), CharacterAt(0, 0, -20), PointRecord(0, 0, 300)},
                  {NodeRecord("MNTYPE_AI_CONVOY",
                              {ActorProperty("Chaser 01", 0), ActorProperty("Chaser 03", 1),
                               ActorProperty("Chaser 04", 2), ActorProperty("Target", 3),
                               ScalarProperty("Speed", 20.0f), ScalarProperty("Trigger Radius", 5.0f),
                               FlagsProperty(PilotSettings::kTrafficFollowFlag | MissionNode::kRestartableFlag)})}) ==
            nullptr)
            return nullptr;
        return Node<AiConvoyNode>(0);
    }
    /// The speeds of the three chasers' pilots.
    std::vector<float> Speeds(const AiConvoyNode& convoy) const
    {
        std::vector<float> speeds;
        for (int32_t n = 0; n < 3; ++n)
            speeds.push_back(convoy.GetPilot(n) != nullptr ? convoy.GetPilot(n)->GetRecord().m_speed : -1.0f);
        return speeds;
    }

    std::unique_ptr<AiBehaviourManagerService> m_behaviours;
};

TEST_F(AiConvoyTest, AConvoyStartedAgainAndAgainKeepsItsSpeeds)
{
    AiConvoyNode* const convoy = BuildConvoy();
    ASSERT_NE(convoy, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        convoy->Start();
        EXPECT_EQ(Speeds(*convoy), (std::vector<float>{20.0f, 30.0f, 30.0f})) << round;
        EXPECT_EQ(convoy->GetSpeed(), 20.0f) << round;
        convoy->Stop();
    }
}

TEST_F(AiConvoyTest, EachFollowerChasesTheOneBeforeAndTheStopGivesEveryPairBack)
{
    AiConvoyNode* const convoy = BuildConvoy();
    ASSERT_NE(convoy, nullptr);
    convoy->Start();
    convoy->Start();
    EXPECT_EQ(m_behaviours->GetPilotCount(), 3u);
    // The target and the first two chasers are chased.
    EXPECT_EQ(m_behaviours->GetChaseTargetCount(), 3u);
    for (int32_t n = 0; n < 3; ++n)
    {
        ASSERT_NE(convoy->GetPilot(n), nullptr);
        EXPECT_EQ(convoy->GetPilot(n)->GetReferences(), 1) << "a second start takes nothing more " << n;
        EXPECT_EQ(convoy->GetPilot(n)->GetRecord().m_trafficFollow, 0) << n;
    }
    convoy->Stop();
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
    EXPECT_EQ(m_behaviours->GetChaseTargetCount(), 0u);
}
} // namespace
