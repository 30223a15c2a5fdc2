// Each node type byte of the race nodes makes its class in a mission, from its pool.
#include "missions/files/MissionNodeTypes.h"
#include "missions/nodes/race/CountdownIntroNode.h"
#include "missions/nodes/race/HudLapCounterNodes.h"
#include "tests/missions/nodes/race/RaceNodeFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One row per type name: the object type its byte has to map to, and a check that the node built
// from that name really is the class.
struct TypeCase
{
    const char* m_name;
    int32_t m_objectType;
    bool (*m_isClass)(MissionNode*);
};

// A null node gives false, and a class derived from `Class` would pass too. Being a plain
// function, each instance fits the row's function pointer.
template <typename Class>
bool Is(MissionNode* node)
{
    return dynamic_cast<Class*>(node) != nullptr;
}

class RaceNodeTypeTest : public RaceNodeTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(RaceNodeTypeTest, TheTypeByteMakesItsClass)
{
    const TypeCase& row = GetParam();
    // The result stays signed so that a negative one fails here; narrowed first, -1 would pass as
    // type byte 255.
    const int32_t byte = FindMissionNodeType(row.m_name);
    ASSERT_GE(byte, 0);
    EXPECT_EQ(MissionNodeTypeToClass(uint8_t(byte)), row.m_objectType);
    ASSERT_NE(Build({LogicNode(row.m_name)}), nullptr);
    MissionNode* const node = Node(0);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(row.m_isClass(node));
}

// Test names drop the seven characters of "MNTYPE_", leaving for example COUNTDOWN_INTRO.
INSTANTIATE_TEST_SUITE_P(
    Types, RaceNodeTypeTest,
    ::testing::Values(TypeCase{"MNTYPE_COUNTDOWN_INTRO", CountdownIntroNode::kObjectType, &Is<CountdownIntroNode>},
                      TypeCase{"MNTYPE_HUD_LAP_COUNTER_CONTROL", HudLapCounterControlNode::kObjectType,
                               &Is<HudLapCounterControlNode>},
                      TypeCase{"MNTYPE_HUD_LAP_COUNTER_WATCH", HudLapCounterWatchNode::kObjectType,
                               &Is<HudLapCounterWatchNode>}),
    [](const ::testing::TestParamInfo<TypeCase>& row) { return std::string(row.param.m_name).substr(7); });
} // namespace
