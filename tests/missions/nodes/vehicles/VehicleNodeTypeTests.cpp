// Each node type byte of the vehicle nodes built so far makes its class in a mission, from its
// pool; the two path bytes make one class.
#include "missions/files/MissionNodeTypes.h"
#include "missions/nodes/vehicles/AiAvoidNode.h"
#include "missions/nodes/vehicles/AiConvoyNode.h"
#include "missions/nodes/vehicles/AiDrivingNodes.h"
#include "missions/nodes/vehicles/AiGotoNode.h"
#include "missions/nodes/vehicles/AiNegotiatorNode.h"
#include "missions/nodes/vehicles/AiStopNode.h"
#include "missions/nodes/vehicles/HelicopterPathMoveNode.h"
#include "missions/nodes/vehicles/VehiclePathMoveNode.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A row ties a type name from the records to its byte, to the object type that byte maps to and to
// a check on the built node.
struct VehicleTypeCase
{
    const char* m_name;
    uint8_t m_byte;
    int32_t m_objectType;
    // A class cannot be a run-time value, so the row carries a pointer to the IsVehicleNode
    // instantiation that tests for its class.
    bool (*m_isClass)(MissionNode*);
};

template <typename Class>
bool IsVehicleNode(MissionNode* node)
{
    // A null node gives false, and a class derived from Class would pass too.
    return dynamic_cast<Class*>(node) != nullptr;
}

class VehicleNodeTypeTest : public LogicNodeTest, public ::testing::WithParamInterface<VehicleTypeCase>
{
};

TEST_P(VehicleNodeTypeTest, TheTypeByteMakesItsClass)
{
    const VehicleTypeCase& row = GetParam();
    // The byte is widened before the comparison. It is unsigned, so 180 stays 180 instead of
    // turning negative.
    EXPECT_EQ(FindMissionNodeType(row.m_name), int32_t(row.m_byte));
    EXPECT_EQ(MissionNodeTypeToClass(row.m_byte), row.m_objectType);
    // Without a mission, Node(0) would have nothing to look in, so a failed build ends the test
    // here.
    ASSERT_NE(Build({LogicNode(row.m_name)}), nullptr);
    MissionNode* const node = Node(0);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(row.m_isClass(node));
}

// The name generator cuts the seven characters of "MNTYPE_", so "MNTYPE_AI_STOP" is listed as
// "AI_STOP". What is left must be unique among the rows and hold just letters, digits and
// underscores, as googletest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(
    Types, VehicleNodeTypeTest,
    ::testing::Values(
        VehicleTypeCase{"MNTYPE_VEHICLEPATHMOVE", 180, VehiclePathMoveNode::kObjectType,
                        &IsVehicleNode<VehiclePathMoveNode>},
        VehicleTypeCase{"MNTYPE_AI_PATH", 194, VehiclePathMoveNode::kObjectType, &IsVehicleNode<VehiclePathMoveNode>},
        VehicleTypeCase{"MNTYPE_AI_STOP", 196, AiStopNode::kObjectType, &IsVehicleNode<AiStopNode>},
        VehicleTypeCase{"MNTYPE_AI_GOTO", 163, AiGotoNode::kObjectType, &IsVehicleNode<AiGotoNode>},
        VehicleTypeCase{"MNTYPE_AI_CONVOY", 130, AiConvoyNode::kObjectType, &IsVehicleNode<AiConvoyNode>},
        VehicleTypeCase{"MNTYPE_AI_CHASE", 164, AiChaseNode::kObjectType, &IsVehicleNode<AiChaseNode>},
        VehicleTypeCase{"MNTYPE_AI_WANDER", 166, AiWanderNode::kObjectType, &IsVehicleNode<AiWanderNode>},
        VehicleTypeCase{"MNTYPE_AI_RACETRACK", 195, AiRaceTrackNode::kObjectType, &IsVehicleNode<AiRaceTrackNode>},
        VehicleTypeCase{"MNTYPE_AI_AVOID", 165, AiAvoidNode::kObjectType, &IsVehicleNode<AiAvoidNode>},
        VehicleTypeCase{"MNTYPE_HELICOPTERPATHMOVE", 213, HelicopterPathMoveNode::kObjectType,
                        &IsVehicleNode<HelicopterPathMoveNode>},
        VehicleTypeCase{"MNTYPE_AI_NEGOTIATOR", 193, AiNegotiatorNode::kObjectType, &IsVehicleNode<AiNegotiatorNode>}),
    [](const ::testing::TestParamInfo<VehicleTypeCase>& row) { return std::string(row.param.m_name).substr(7); });
} // namespace
