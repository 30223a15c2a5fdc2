// Points, paths, event markers and mission locations: what they read from their records and what
// they register with the progress tree.
#include "world/seams/MissionProgressTree.h"
#include "missions/entities/PathInstance.h"
#include "missions/entities/PlacedInstances.h"
#include "tests/missions/entities/EntityFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
/// Keeps what the instances register.
class RecordingTree final : public MissionProgressTree
{
public:
    // The point is copied when it arrives, but the text behind its m_filmName is not, so the tests
    // read that name while the mission is still up.
    void RegisterMarker(const MissionStartPoint& point) override { m_markers.push_back(point); }
    void SetMarkerMatrix(int32_t missionId, const Matrix44& matrix) override
    {
        m_locations.push_back({missionId, matrix});
    }
    std::vector<MissionStartPoint> m_markers;
    std::vector<std::pair<int32_t, Matrix44>> m_locations;
};

// Puts a recording tree in place of the progress tree before a mission is activated. A test then
// reads through m_tree what the instances registered while they were being made.
class PlacedInstanceTest : public EntityMissionTest
{
protected:
    void SetUp() override
    {
        EntityMissionTest::SetUp();
        auto tree = std::make_unique<RecordingTree>();
        // The raw pointer has to be taken before the move, because the tree's owner afterwards is
        // the installed service and the local unique_ptr is empty.
        m_tree = tree.get();
        InstallMissionProgressTree(std::move(tree));
    }
    void TearDown() override
    {
        // The base fixture is taken down first, while the tree is still installed. After
        // DestroyMissionProgressTree, m_tree must not be used.
        EntityMissionTest::TearDown();
        DestroyMissionProgressTree();
    }
    RecordingTree* m_tree = nullptr;
};

} // namespace

TEST(MissionEventMarker, IconTypesGiveMarkerIcons)
{
    // Pairs of icon type and expected marker icon. The numbers do not run in step, as with 3
    // giving 8 and 8 giving 3, and the types 9, 0 and -1 give icon 0.
    const std::pair<int32_t, int32_t> icons[] = {{2, 1},  {3, 8},  {7, 2}, {8, 3}, {10, 4},
                                                 {13, 5}, {14, 7}, {9, 0}, {0, 0}, {-1, 0}};
    for (const auto& [iconType, icon] : icons)
        EXPECT_EQ(MissionEventMarker::IconOf(iconType), icon) << iconType;
}

TEST_F(PlacedInstanceTest, MarkersAndLocationsRegisterTheirOwnMission)
{
    MissionSpec spec;
    spec.m_id = 41;
    // The place of a record in this list is the index GetInstance takes below: 0 is the marker, 1
    // the location and 2 the point. Just one of the three may reach each list of the tree.
    spec.m_actors = {
        MissionRecordSpec{106,
                          0,
                          0,
                          0,
                          {MatrixProperty(3.0f, 0.5f, 7.0f),
                           Property("Sub Mission ID", EPropertyType_Enum, ValueBytes<int32_t>(12)),
                           Property("Icon Type", EPropertyType_Enum, ValueBytes<int32_t>(13))}},
        MissionRecordSpec{115, 0, 0, 1, {MatrixProperty(-5.0f, 0.5f, 9.0f)}},
        MissionRecordSpec{105, 0, 0, 2, {MatrixProperty(1.0f, 2.0f, 3.0f)}},
    };
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(m_tree->m_markers.size(), 1u);
    // The mission id comes from the spec and the sub mission from the record. The icon is the
    // translated one: "Icon Type" 13 becomes 5, as in the table of the test above.
    const MissionStartPoint& marker = m_tree->m_markers[0];
    EXPECT_EQ(marker.m_missionId, 41);
    EXPECT_EQ(marker.m_subMissionId, 12);
    EXPECT_EQ(marker.m_icon, 5);
    EXPECT_FLOAT_EQ(marker.m_position.z, 7.0f);
    EXPECT_EQ(marker.m_filmName, nullptr) << "no film named";
    ASSERT_EQ(m_tree->m_locations.size(), 1u);
    EXPECT_EQ(m_tree->m_locations[0].first, 41);
    // Row 3 of a matrix holds the translation, so this is the x of the location record and not
    // that of the marker or the point.
    EXPECT_FLOAT_EQ(m_tree->m_locations[0].second.m_rows[3].x, -5.0f);

    // The result of QueryInterface is cast without a check, so the kind asked for and the type in
    // the cast must name the same interface.
    auto* const locatable =
        static_cast<LocatableInterface*>(mission->Actors().GetInstance(0)->QueryInterface(EInterfaceKind_Locatable));
    ASSERT_NE(locatable, nullptr);
    EXPECT_FLOAT_EQ(locatable->GetPosition().x, 3.0f);
    auto* const point = static_cast<PlacedPointSource*>(mission->Actors().GetInstance(2));
    EXPECT_FLOAT_EQ(point->GetPoint().y, 2.0f);
}

TEST_F(PlacedInstanceTest, AnEmptyFilmNameRegistersNone)
{
    MissionSpec spec;
    spec.m_id = 42;
    spec.m_actors = {
        MissionRecordSpec{106, 0, 0, 0, {MissionPropertySpec{"FMV Filename", EPropertyType_String, {}, ""}}},
        MissionRecordSpec{106, 0, 0, 1, {MissionPropertySpec{"FMV Filename", EPropertyType_String, {}, "INTRO"}}}};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    // Neither record has a matrix or an icon type, and both still register a marker. The film name
    // decides m_filmName alone, not whether there is a marker.
    ASSERT_EQ(m_tree->m_markers.size(), 2u);
    EXPECT_EQ(m_tree->m_markers[0].m_filmName, nullptr);
    ASSERT_NE(m_tree->m_markers[1].m_filmName, nullptr);
    EXPECT_STREQ(m_tree->m_markers[1].m_filmName, "INTRO");
}

TEST(PathInstance, StepsFromPoints)
{
    PathInstance path;
    // Two points make one step, from z 0 to z 10: the length is 10 and its inverse 1 / 10 = 0.1.
    const Vector4 two[] = {{0, 0, 0, 1}, {0, 0, 10, 1}};
    path.SetPoints(two, 2);
    EXPECT_EQ(path.GetStepCount(), 1u);
    EXPECT_FLOAT_EQ(path.GetTotalLength(), 10.0f);
    EXPECT_FLOAT_EQ(path.GetInverseLength(), 0.1f);
    // The argument is a share of the path and not a distance: 0.5 on a path of length 10 gives z
    // 5.
    const Vector4 middle = path.GetPositionAt(0.5f);
    EXPECT_NEAR(middle.z, 5.0f, 1e-4f);
    EXPECT_NEAR(middle.x, 0.0f, 1e-4f);

    // A step of no length keeps the previous turn (the identity first), and never gives NaN.
    const Vector4 repeated[] = {{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, -3, 1}, {1, 0, -3, 1}};
    // Setting points again replaces the earlier path. The four points make three steps of lengths
    // 0, 4 and 0, so a step of no length is met both before and after a real one.
    path.SetPoints(repeated, 4);
    ASSERT_EQ(path.GetStepCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        for (float value : path.GetSteps()[i].m_rotation)
            EXPECT_FALSE(std::isnan(value)) << i;
    EXPECT_FLOAT_EQ(path.GetSteps()[0].m_rotation[3], 1.0f);
    EXPECT_EQ(path.GetSteps()[0].m_length, 0.0f);
    // The middle step runs from z 1 to z -3, so it looks along -z.
    EXPECT_NEAR(path.GetSteps()[1].GetForward().z, -1.0f, 1e-5f);
    EXPECT_NEAR(path.GetSteps()[2].GetForward().z, -1.0f, 1e-5f) << "the previous turn";
    EXPECT_NEAR(path.GetEndPosition().z, -3.0f, 1e-4f);
}

TEST_F(PlacedInstanceTest, APathReadsAtMost32PointsAndOnlyThoseItsValueHolds)
{
    std::vector<Vector4> forty;
    // The points lie one unit apart along x, so the number of steps and the total length come out
    // as the same figure.
    for (int32_t i = 0; i < 40; ++i)
        forty.push_back(Vector4{float(i), 0.0f, 0.0f, 1.0f});
    const std::vector<Vector4> three(forty.begin(), forty.begin() + 3);
    MissionSpec spec;
    spec.m_id = 43;
    // The first argument of PathProperty is the count that is claimed, the second the points
    // really stored. 40 of 40 is cut to 32 points, which is 31 steps; 200 claimed with three
    // stored gives 2 steps; the last record has no path at all.
    spec.m_actors = {
        MissionRecordSpec{10, 0, 0, 0, {PathProperty(40, forty)}},
        MissionRecordSpec{10, 0, 0, 1, {PathProperty(200, three)}},
        MissionRecordSpec{10, 0, 0, 2, {}},
    };
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    const auto* const capped = static_cast<const PathInstance*>(mission->Actors().GetInstance(0));
    EXPECT_EQ(capped->GetStepCount(), 31u);
    EXPECT_FLOAT_EQ(capped->GetTotalLength(), 31.0f);
    const auto* const short_ = static_cast<const PathInstance*>(mission->Actors().GetInstance(1));
    EXPECT_EQ(short_->GetStepCount(), 2u) << "a count byte beyond the value reads the points held";
    const auto* const empty = static_cast<const PathInstance*>(mission->Actors().GetInstance(2));
    EXPECT_EQ(empty->GetStepCount(), 0u);
    // With no length to divide by, the inverse is 0 and not infinity.
    EXPECT_EQ(empty->GetInverseLength(), 0.0f);
}
