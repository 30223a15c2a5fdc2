// The marker state an objective takes from its mission's place in the progress tree.
#include "missions/nodes/hud/ObjectiveControlNode.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "world/seams/MissionProgressTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace
{
/// A tree holding one mission node of a kind, its marker shown or not.
class OneNodeTree final : public MissionProgressTree
{
public:
    OneNodeTree(int32_t missionId, int32_t kind, bool shown) : m_missionId(missionId), m_kind(kind), m_shown(shown) {}
    // A mission the tree does not hold has kind -1, which matches none of the kinds in the rows.
    int32_t GetMissionKind(int32_t missionId) const override { return missionId == m_missionId ? m_kind : -1; }
    bool IsMarkerShown(int32_t missionId) const override { return missionId == m_missionId && m_shown; }

private:
    int32_t m_missionId;
    int32_t m_kind;
    bool m_shown;
};

struct MarkerRow
{
    const char* m_name;
    int32_t m_kind;
    bool m_shown;
    // When false, the tree's node is filed under the next mission id, so the objective's own
    // mission is not found in it.
    bool m_ownMission;
    // 1 for a marker shown, 2 for one hidden, 0 for no state.
    int32_t m_state;
};

// GoogleTest finds this by argument lookup and prints a failing row by its name instead of its raw
// bytes.
void PrintTo(const MarkerRow& row, std::ostream* out)
{
    *out << row.m_name;
}

// Only kind 3 gives a state. Kinds 2 and 5 give 0 although their markers are shown, and so does
// kind 3 under another mission's id.
const MarkerRow kMarkerRows[] = {
    {"SecondLookShown", 3, true, true, 1}, {"SecondLookHidden", 3, false, true, 2},
    {"FirstLookShown", 2, true, true, 0},  {"ThirdLookShown", 5, true, true, 0},
    {"NotInTheTree", 3, true, false, 0},
};

class ObjectiveMarkerStateTest : public LogicNodeTest, public ::testing::WithParamInterface<MarkerRow>
{
};
} // namespace

TEST_P(ObjectiveMarkerStateTest, OnlyAMarkerOfTheSecondLookGivesAStateShownOrHidden)
{
    const MarkerRow& row = GetParam();
    // The tree goes in before Build because the node is never started here: its marker state must
    // already be settled once the mission is built.
    InstallMissionProgressTree(
        std::make_unique<OneNodeTree>(row.m_ownMission ? kMissionId : kMissionId + 1, row.m_kind, row.m_shown));
    ASSERT_NE(Build({LogicNode("MNTYPE_OBJECTIVE_CONTROL",
                               {ActorProperty("Actor", 0), LogicEnum("Activity", 1), LogicEnum("Display Type", 5)})},
                    {}, {MissionRecordSpec{105, 0, 0, 0, {MatrixProperty(0.0f, 0.5f, 424.0f)}}}),
              nullptr);
    const auto* const node = Node<ObjectiveControlNode>(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetBlip().m_markerState, row.m_state);
}

INSTANTIATE_TEST_SUITE_P(Marker, ObjectiveMarkerStateTest, ::testing::ValuesIn(kMarkerRows),
                         [](const ::testing::TestParamInfo<MarkerRow>& param) {
                             return std::string(param.param.m_name);
                         });
