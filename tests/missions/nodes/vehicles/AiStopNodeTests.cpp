// The AI stop node on mission characters: a living character's pilot is halted (success), a dead
// or missing character fails; the node finishes at once either way.
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/nodes/vehicles/AiStopNode.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct StopCase
{
    const char* m_name;
    bool m_character;
    float m_health;
    int32_t m_success;
    int32_t m_failure;
};

class AiStopTest : public CharacterNodeTest, public ::testing::WithParamInterface<StopCase>
{
protected:
    void SetUp() override
    {
        CharacterNodeTest::SetUp();
        ServiceTable[EWorldService_AiBehaviourManager] = &m_behaviours;
    }
    void TearDown() override
    {
        ServiceTable[EWorldService_AiBehaviourManager] = nullptr;
        CharacterNodeTest::TearDown();
    }

    AiBehaviourManagerService m_behaviours;
};

TEST_P(AiStopTest, ALivingCharacterIsHaltedAndADeadOrMissingOneFails)
{
    const StopCase& row = GetParam();
    const MissionPropertySpec character = ActorProperty("Character", row.m_character ? 0 : 5);
    ASSERT_NE(Build({CharacterAt(0.0f, 0.0f, 0.0f)},
                    {NodeRecord("MNTYPE_AI_STOP", {character, LogicWires(0)}), StartSink(), StartSink()}, {},
                    {{{1, 2}, {3, 3}}}),
              nullptr);
    Character(0)->SetHealth(row.m_health);
    // The character's pilot, as a go-to node would hold it.
    AiPilot* const pilot = m_behaviours.GetPilot(Character(0));
    ASSERT_NE(pilot, nullptr);
    Node(0)->Start();
    EXPECT_EQ(Node<TallyNode>(1)->GetCount(), row.m_success);
    EXPECT_EQ(Node<TallyNode>(2)->GetCount(), row.m_failure);
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_EQ(m_behaviours.GetPilotCount(), 1u) << "the pilot stays with its holder";
    m_behaviours.ReleaseChase(pilot, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Characters, AiStopTest,
                         ::testing::Values(StopCase{"Living", true, 0.5f, 1, 0}, StopCase{"Dead", true, 0.0f, 0, 1},
                                           StopCase{"Missing", false, 0.5f, 0, 1}),
                         [](const ::testing::TestParamInfo<StopCase>& row) { return std::string(row.param.m_name); });
} // namespace
