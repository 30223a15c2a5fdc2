// The draw of the static sets: the child order, exterior sets nearest first, the wide set's big
// cells, an interior walked from the camera's rooms through its portals (the depth limit, the
// point behind the camera, the outside hidden), and how each instance is handed to the view.
#include "core/registry/ServiceTable.h"
#include "render/services/DrawRequest.h"
#include "render/services/OcclusionCuller.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tests/support/world/StaticSetSender.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PortalDrawPass.h"
#include "world/static/PortalVisibility.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kDrawQuarterTurn = 1.5707964f;
constexpr uint32_t kDrawInteriorId = 0xFFFDFFFDu;
constexpr uint32_t kDrawWideId = 0xFFFEFFFEu;

/// What reached the view, in order: lit models one by one, batched ones as the list handed them on.
struct DrawnModel
{
    uint32_t m_model;
    uint32_t m_flags;
    float m_distance;
    uint32_t m_roomBit;
    bool m_lit;
    DrawLightInstance m_light;
};

class DrawPassOutput final : public StaticDrawOutput
{
public:
    void DrawLit(const DrawRequest& request, const DrawLightInstance& light) override
    {
        m_drawn.push_back({request.m_handle, request.m_flags, request.m_instanceDepth, request.m_occluderMask, true, light});
    }
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            m_drawn.push_back({records[i].m_request.m_handle, records[i].m_request.m_flags, records[i].m_distance,
                               records[i].m_roomBit, false, {}});
    }
    bool IsBoxVisible(const Vector4 (&)[8]) override { return true; }

    const DrawnModel* Find(uint32_t model) const
    {
        for (const DrawnModel& drawn : m_drawn)
            if (drawn.m_model == model)
                return &drawn;
        return nullptr;
    }

    std::vector<DrawnModel> m_drawn;
};

/// Model (table, index) as the view receives it.
constexpr uint32_t DrawModel(uint32_t table, uint32_t index)
{
    return table << 16 | index;
}

/// The camera at `eye` looking at `target`.
Matrix44 DrawCamera(const Vector4& eye, const Vector4& target)
{
    Matrix44 camera;
    camera.MakeLookAt(eye, target, {0.0f, 1.0f, 0.0f, 0.0f});
    return camera;
}

/// The sets a test loads, kept by a real portal visibility service, drawn by one pass.
class DrawPassFixture : public ::testing::Test
{
protected:
    DrawPassFixture() { m_portals.SetPhysicsWorld(nullptr); }

    void Send(uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(m_sender.Send(tag, version, bytes, m_portals));
    }

    /// An exterior set whose models are of table `table` (index = placement), needing no region.
    void AddExterior(uint32_t setId, uint32_t table, float rootSize, float originX, float originZ,
                     const std::vector<std::array<float, 3>>& positions, const std::vector<StaticSetBytes::TreeNode>& nodes)
    {
        std::vector<PackedPlacement> placements;
        for (uint32_t i = 0; i < positions.size(); ++i)
            placements.push_back(StaticSetBytes::Place(positions[i][0], positions[i][1], positions[i][2], table, i));
        Send(LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(setId, placements));
        Send(LevelChunkKinds::kScnd, 3, StaticSetBytes::Tree(setId, rootSize, originX, originZ, nodes));
    }

    /// A one-node exterior set over [originX, +size] x [originZ, +size] with one model at its middle.
    void AddSquare(uint32_t setId, uint32_t table, float size, float originX, float originZ, uint16_t level = 0)
    {
        StaticSetBytes::TreeNode root;
        root.m_level = level;
        root.m_placements = {0};
        const float half = size * 0.5f;
        AddExterior(setId, table, size, originX, originZ, {{originX + half, 0.0f, originZ + half}}, {root});
    }

    /// The interior: models of table 9 (index = placement) and its rooms.
    void AddInterior(const std::vector<std::array<float, 3>>& positions, const std::vector<StaticSetBytes::Room>& rooms,
                     std::array<uint16_t, InstanceBlock::kBoundCount> bounds = {})
    {
        std::vector<PackedPlacement> placements;
        for (uint32_t i = 0; i < positions.size(); ++i)
            placements.push_back(StaticSetBytes::Place(positions[i][0], positions[i][1], positions[i][2], 9, i));
        Send(LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(kDrawInteriorId, placements, bounds));
        Send(LevelChunkKinds::kIrdt, 3, StaticSetBytes::Rooms(kDrawInteriorId, 0.0f, 0.0f, 40.0f, rooms));
    }

    /// One draw from `eye` towards `target`, 90 degrees wide on a square view, at night (no shadow
    /// stretch) unless `day`.
    void Draw(const Vector4& eye, const Vector4& target, bool day = false)
    {
        m_output.m_drawn.clear();
        ViewCuller culler;
        culler.Setup(DrawCamera(eye, target), kDrawQuarterTurn, 1.0f, !day, TimeOfDay::kFixedShadowVector);
        const VisibilitySet* sets[PortalVisibility::kMaxSets] = {};
        for (uint32_t i = 0; i < m_portals.GetSetCount(); ++i)
            sets[i] = &m_portals.GetSet(i);
        m_pass.Draw(m_output, culler, kDrawQuarterTurn, 1.0f, sets, m_portals.GetSetCount(), m_portals.GetCurrentInterior());
    }

    StaticSetSender m_sender;
    PortalVisibility m_portals;
    PortalDrawPass m_pass;
    DrawPassOutput m_output;
};

/// A room of the interior: a box of half extents (hx, hy, hz) at (x, y, z), its placements and portals.
StaticSetBytes::Room DrawRoom(const std::array<float, 6>& box, std::vector<uint16_t> placements,
                              std::vector<RoomPortal> portals = {})
{
    StaticSetBytes::Room room;
    room.m_boxes = {StaticSetBytes::Box(box[0], box[1], box[2], box[3], box[4], box[5])};
    room.m_placements = std::move(placements);
    room.m_portals = std::move(portals);
    return room;
}

/// A 4 x 4 portal across -z at depth z (x and y centred on 0 and 2) into `target`, wound to lead
/// away from a camera nearer the origin.
RoomPortal DrawPortalAhead(float z, uint32_t target)
{
    return StaticSetBytes::Portal({{{-2.0f, 0.0f, z}, {-2.0f, 4.0f, z}, {2.0f, 4.0f, z}, {2.0f, 0.0f, z}}}, target);
}

struct ChildOrderCase
{
    const char* m_name;
    float m_fx;
    float m_fz;
    std::array<uint8_t, 4> m_order;
};

class ChildOrderTest : public ::testing::TestWithParam<ChildOrderCase>
{
};
} // namespace

TEST_P(ChildOrderTest, NearestChildFirstFarthestLast)
{
    const ChildOrderCase& test = GetParam();
    uint8_t order[4] = {};
    PortalDrawPass::PickChildOrder(test.m_fx, test.m_fz, order);
    EXPECT_EQ((std::array<uint8_t, 4>{order[0], order[1], order[2], order[3]}), test.m_order);
}

INSTANTIATE_TEST_SUITE_P(PortalDraw, ChildOrderTest,
                         ::testing::Values(ChildOrderCase{"WestSouthMostlyWest", -0.9f, -0.1f, {3, 1, 2, 0}},
                                           ChildOrderCase{"WestSouthMostlySouth", -0.1f, -0.9f, {3, 2, 1, 0}},
                                           ChildOrderCase{"WestNorthMostlyWest", -0.9f, 0.1f, {1, 3, 0, 2}},
                                           ChildOrderCase{"WestNorthMostlyNorth", -0.1f, 0.9f, {1, 0, 3, 2}},
                                           ChildOrderCase{"EastSouthMostlyEast", 0.9f, -0.1f, {2, 0, 3, 1}},
                                           ChildOrderCase{"EastSouthMostlySouth", 0.1f, -0.9f, {2, 3, 0, 1}},
                                           ChildOrderCase{"EastNorthMostlyEast", 0.9f, 0.1f, {0, 2, 1, 3}},
                                           ChildOrderCase{"EastNorthMostlyNorth", 0.1f, 0.9f, {0, 1, 2, 3}}),
                         [](const ::testing::TestParamInfo<ChildOrderCase>& entry) { return std::string(entry.param.m_name); });

TEST(PortalDrawLevels, EachLevelTakesTheRangeOfItsCellSize)
{
    float ranges[PortalDrawPass::kLevelCount] = {};
    PortalDrawPass::FillLevelRanges(ranges);
    // 768, 384, 192 | 96, 48, 24 | 12 and finer.
    const float expected[PortalDrawPass::kLevelCount] = {300, 300, 300, 225, 225, 225, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75};
    for (uint32_t level = 0; level < PortalDrawPass::kLevelCount; ++level)
        EXPECT_EQ(ranges[level], expected[level]) << "level " << level;
}

TEST_F(DrawPassFixture, ExteriorSetsAreDrawnNearestFirstAndWalkTheirNodesInTheChildOrder)
{
    // Three one-cell sets straight ahead (-z), loaded far, near, middle.
    AddSquare(0x100, 1, 16.0f, -8.0f, -248.0f);
    AddSquare(0x200, 2, 16.0f, -8.0f, -88.0f);
    AddSquare(0x300, 3, 16.0f, -8.0f, -168.0f);
    ASSERT_EQ(m_portals.GetSetCount(), 3u);
    Draw({0.0f, 2.0f, 0.0f, 1.0f}, {0.0f, 2.0f, -1.0f, 1.0f});
    ASSERT_EQ(m_output.m_drawn.size(), 3u);
    EXPECT_EQ(m_output.m_drawn[0].m_model, DrawModel(2, 0));
    EXPECT_EQ(m_output.m_drawn[1].m_model, DrawModel(3, 0));
    EXPECT_EQ(m_output.m_drawn[2].m_model, DrawModel(1, 0));
    for (const DrawnModel& drawn : m_output.m_drawn)
    {
        EXPECT_FALSE(drawn.m_lit) << "all beyond 40 m";
        EXPECT_EQ(drawn.m_roomBit, 1u);
        EXPECT_NE(drawn.m_flags & PortalDrawPass::kStaticFlag, 0u);
        EXPECT_NE(drawn.m_flags & ViewCuller::kFlagNight, 0u);
    }

    // Looking the other way nothing of them is drawn.
    Draw({0.0f, 2.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 1.0f, 1.0f});
    EXPECT_TRUE(m_output.m_drawn.empty());
}

TEST_F(DrawPassFixture, AQuadtreeWalksItsVisibleNodesNearestChildFirstAndSkipsActivatedPlacements)
{
    // A 128 m root over [0, 128]^2 with its four 64 m children, one model each at their middles;
    // the camera stands south-west of it looking north-east.
    std::vector<StaticSetBytes::TreeNode> nodes(5);
    nodes[0].m_children = {1, 2, 3, 4};
    for (uint16_t slot = 0; slot < 4; ++slot)
    {
        StaticSetBytes::TreeNode& child = nodes[1 + slot];
        child.m_level = 1;
        child.m_cellX = slot & 1;
        child.m_cellZ = slot >> 1;
        child.m_placements = {slot};
    }
    AddExterior(0x400, 4, 128.0f, 0.0f, 0.0f,
                {{32.0f, 0.0f, 32.0f}, {96.0f, 0.0f, 32.0f}, {32.0f, 0.0f, 96.0f}, {96.0f, 0.0f, 96.0f}}, nodes);
    m_portals.GetSet(0).SetActivated(3, true);
    Draw({-60.0f, 20.0f, -50.0f, 1.0f}, {64.0f, 0.0f, 64.0f, 1.0f});
    ASSERT_EQ(m_output.m_drawn.size(), 3u);
    // Looking more along +x than +z: child 0 first, then 2 (the nearer of the pair across x), then 1.
    EXPECT_EQ(m_output.m_drawn[0].m_model, DrawModel(4, 0));
    EXPECT_EQ(m_output.m_drawn[1].m_model, DrawModel(4, 2));
    EXPECT_EQ(m_output.m_drawn[2].m_model, DrawModel(4, 1));
    EXPECT_EQ(m_output.Find(DrawModel(4, 3)), nullptr) << "activated: a prop now";
}

TEST_F(DrawPassFixture, AWideSetDrawsItsBigCellsWhereverTheCameraLooks)
{
    AddSquare(kDrawWideId, 5, 512.0f, -256.0f, 100.0f);
    AddSquare(0x600, 6, 16.0f, -8.0f, 100.0f);
    Draw({0.0f, 2.0f, 0.0f, 1.0f}, {0.0f, 2.0f, -1.0f, 1.0f});
    ASSERT_EQ(m_output.m_drawn.size(), 1u) << "the ordinary set behind the camera is culled";
    EXPECT_EQ(m_output.m_drawn[0].m_model, DrawModel(5, 0));
    EXPECT_EQ(m_output.m_drawn[0].m_flags, PortalDrawPass::kWideCellFlags | PortalDrawPass::kStaticFlag);
    EXPECT_EQ(m_output.m_drawn[0].m_distance, PortalDrawPass::kWideCellDistance);
    EXPECT_FALSE(m_output.m_drawn[0].m_lit);
}

TEST_F(DrawPassFixture, InsideAnInteriorWithTheOutsideHiddenOnlyExteriorsReachingTheCameraAreDrawn)
{
    // One room round the camera without portals; two exterior squares ahead: one 26 m from the
    // camera's ground position, the other 31 m.
    AddInterior({{0.0f, 0.0f, 3.0f}}, {StaticSetBytes::Room{}, DrawRoom({0.0f, 2.0f, 0.0f, 5.0f, 3.0f, 5.0f}, {0})});
    AddSquare(0x700, 7, 64.0f, -70.0f, -90.0f);
    AddSquare(0x800, 8, 64.0f, 6.0f, -95.0f);
    ASSERT_NE(m_portals.GetCurrentInterior(), nullptr);
    Draw({0.0f, 1.5f, 0.0f, 1.0f}, {0.0f, 1.5f, -1.0f, 1.0f});

    EXPECT_LT(m_pass.GetRoomDistance(0), 0) << "the outside is not seen";
    const DrawnModel* near = m_output.Find(DrawModel(7, 0));
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->m_flags, PortalDrawPass::kSeenFromInsideFlags | PortalDrawPass::kStaticFlag);
    EXPECT_EQ(m_output.Find(DrawModel(8, 0)), nullptr) << "31 m away";
    const DrawnModel* inside = m_output.Find(DrawModel(9, 0));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->m_roomBit, 2u);
    EXPECT_TRUE(inside->m_lit);
}

TEST_F(DrawPassFixture, APortalToTheOutsideShowsEveryExteriorAtItsOwnDetail)
{
    StaticSetBytes::Room outside;
    outside.m_portals = {};
    AddInterior({{0.0f, 0.0f, 3.0f}},
                {outside, DrawRoom({0.0f, 2.0f, 0.0f, 5.0f, 3.0f, 5.0f}, {0}, {DrawPortalAhead(-5.0f, 0)})});
    AddSquare(0x700, 7, 64.0f, -70.0f, -90.0f);
    AddSquare(0x800, 8, 64.0f, 6.0f, -95.0f);
    Draw({0.0f, 1.5f, 0.0f, 1.0f}, {0.0f, 1.5f, -1.0f, 1.0f});

    EXPECT_EQ(m_pass.GetRoomDistance(0), 5) << "seen through the doorway 5 m ahead";
    EXPECT_EQ(m_pass.GetVisitedMask(), 3u);
    const DrawnModel* near = m_output.Find(DrawModel(7, 0));
    const DrawnModel* far = m_output.Find(DrawModel(8, 0));
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_NE(near->m_flags & 0x7, 0u) << "a detail level of its own";
    EXPECT_NE(near->m_flags, PortalDrawPass::kSeenFromInsideFlags | PortalDrawPass::kStaticFlag);
}

TEST_F(DrawPassFixture, APortalCycleStopsAtTheDepthLimit)
{
    // Room 1 and room 2 lead into each other through the same doorway, both facing the camera.
    AddInterior({{0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -9.0f}},
                {StaticSetBytes::Room{}, DrawRoom({0.0f, 2.0f, -2.0f, 5.0f, 3.0f, 3.0f}, {0}, {DrawPortalAhead(-5.0f, 2)}),
                 DrawRoom({0.0f, 2.0f, -10.0f, 5.0f, 3.0f, 5.0f}, {1}, {DrawPortalAhead(-5.0f, 1)})});
    OcclusionCuller occlusion;
    ServiceTable[EService_OcclusionCuller] = &occlusion;
    Draw({0.0f, 1.5f, 0.0f, 1.0f}, {0.0f, 1.5f, -1.0f, 1.0f});
    ServiceTable[EService_OcclusionCuller] = nullptr;

    EXPECT_EQ(m_pass.GetDeepestDepth(), PortalDrawPass::kMaxPortalDepth);
    EXPECT_EQ(m_pass.GetVisitedMask(), 0x7u) << "rooms 1 and 2 (and the outside's bit, always set)";
    EXPECT_EQ(m_pass.GetRoomDistance(1), 0);
    EXPECT_EQ(m_pass.GetRoomDistance(2), 5);
    EXPECT_EQ(occlusion.GetVisibilityCuller().GetMask(), 0x7u) << "the visited rooms go to the occlusion culler";
    EXPECT_GT(occlusion.GetVisibilityCuller().GetClipCount(), 0) << "and the portals as clip volumes";
    EXPECT_NE(m_output.Find(DrawModel(9, 0)), nullptr);
    const DrawnModel* beyond = m_output.Find(DrawModel(9, 1));
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->m_roomBit, 4u);
}

TEST_F(DrawPassFixture, RoomsLeadingIntoEachOtherSeveralWaysAreWalkedABoundedNumberOfTimes)
{
    // Two doorways each way between rooms 1 and 2: walked whole to the depth limit, that is two to
    // the twentieth walks.
    AddInterior({{0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -9.0f}},
                {StaticSetBytes::Room{},
                 DrawRoom({0.0f, 2.0f, -2.0f, 5.0f, 3.0f, 3.0f}, {0}, {DrawPortalAhead(-5.0f, 2), DrawPortalAhead(-5.0f, 2)}),
                 DrawRoom({0.0f, 2.0f, -10.0f, 5.0f, 3.0f, 5.0f}, {1},
                          {DrawPortalAhead(-5.0f, 1), DrawPortalAhead(-5.0f, 1)})});
    Draw({0.0f, 1.5f, 0.0f, 1.0f}, {0.0f, 1.5f, -1.0f, 1.0f});

    EXPECT_LE(m_pass.GetPortalWalks(), PortalDrawPass::kMaxPortalWalks);
    EXPECT_EQ(m_pass.GetDeepestDepth(), PortalDrawPass::kMaxPortalDepth) << "the first way in still reaches the limit";
    EXPECT_EQ(m_pass.GetVisitedMask(), 0x7u);
    EXPECT_EQ(m_pass.GetRoomDistance(2), 5);
    EXPECT_NE(m_output.Find(DrawModel(9, 1)), nullptr);
}

TEST_F(DrawPassFixture, TheRoomBehindTheCameraCountsWhenTheCameraStandsJustOutsideIt)
{
    // Room 1 spans z in [0, 10]; the camera looks along -z from just outside it.
    AddInterior({{0.0f, 0.0f, 5.0f}}, {StaticSetBytes::Room{}, DrawRoom({0.0f, 2.0f, 5.0f, 5.0f, 3.0f, 5.0f}, {0})});
    Draw({0.0f, 1.5f, -0.3f, 1.0f}, {0.0f, 1.5f, -1.3f, 1.0f});
    EXPECT_EQ(m_pass.GetVisitedMask(), 3u) << "half a metre behind lies in room 1";
    EXPECT_GE(m_pass.GetRoomDistance(0), 0) << "the camera itself stands outside";
    EXPECT_NE(m_output.Find(DrawModel(9, 0)), nullptr);

    Draw({0.0f, 1.5f, -0.6f, 1.0f}, {0.0f, 1.5f, -1.6f, 1.0f});
    EXPECT_EQ(m_pass.GetVisitedMask(), 1u);
    EXPECT_EQ(m_output.Find(DrawModel(9, 0)), nullptr);
}

TEST_F(DrawPassFixture, NearInstancesAreLitAloneFarOnesAndAlwaysBatchedRangesGoToTheBatch)
{
    // Placement 0 lies in the always-batched range [D, E).
    AddInterior({{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}}, {StaticSetBytes::Room{}, DrawRoom({0, 0, 0, 1, 1, 1}, {})},
                {0, 0, 0, 0, 1});
    const VisibilitySet& set = *m_portals.GetCurrentInterior();
    DrawPassOutput output;
    ViewCuller culler;
    culler.Setup(DrawCamera({0, 1, 0, 1}, {0, 1, -1, 1}), kDrawQuarterTurn, 1.0f, false, TimeOfDay::kFixedShadowVector);

    struct SubmitCase
    {
        uint32_t m_placement;
        float m_distance;
        uint32_t m_room;
        bool m_lit;
        uint32_t m_flags;
        uint32_t m_roomBit;
    };
    const SubmitCase cases[] = {
        {1, 39.9f, 0, true, 0x804, 1},   // 0x20 dropped beyond 30 m
        {1, 40.0f, 0, false, 0x804, 1},
        {1, 30.0f, 3, true, 0x824, 8},
        {0, 10.0f, 33, false, 0x824, 2},   // always batched; rooms past 31 share bits
    };
    for (const SubmitCase& test : cases)
    {
        output.m_drawn.clear();
        m_pass.Begin(output, culler, kDrawQuarterTurn, 1.0f);
        m_pass.Submit(set, test.m_placement, 0x24, test.m_distance, test.m_room);
        m_pass.End();
        ASSERT_EQ(output.m_drawn.size(), 1u) << test.m_distance;
        EXPECT_EQ(output.m_drawn[0].m_lit, test.m_lit) << test.m_distance;
        EXPECT_EQ(output.m_drawn[0].m_flags, test.m_flags) << test.m_distance;
        EXPECT_EQ(output.m_drawn[0].m_roomBit, test.m_roomBit) << test.m_distance;
        EXPECT_EQ(output.m_drawn[0].m_model, DrawModel(9, test.m_placement));
    }
}

TEST_F(DrawPassFixture, ALitInstanceFadesTowardsTheAmbientColourFrom35To40Metres)
{
    class BrightLights final : public LightGatherer
    {
    public:
        const Vector4& GetAmbientColour() const override { return m_ambient; }
        void FillInstanceLighting(const Vector4&, DrawLightInstance& light) const override
        {
            light.m_ambientColour = {1.0f, 1.0f, 1.0f, 1.0f};
            light.m_direction = {0.0f, -1.0f, 0.0f, 0.0f};
            light.m_colour = {0.8f, 0.6f, 0.4f, 1.0f};
            light.m_mode = DrawLightInstance::kModeAdded;
        }
        Vector4 m_ambient{0.2f, 0.2f, 0.2f, 1.0f};
    };
    BrightLights lights;
    ServiceTable[EWorldService_LightGatherer] = static_cast<LightGatherer*>(&lights);
    AddInterior({{0.0f, 0.0f, 1.0f}}, {StaticSetBytes::Room{}, DrawRoom({0, 0, 0, 1, 1, 1}, {})});
    const VisibilitySet& set = *m_portals.GetCurrentInterior();
    DrawPassOutput output;
    ViewCuller culler;
    culler.Setup(DrawCamera({0, 1, 0, 1}, {0, 1, -1, 1}), kDrawQuarterTurn, 1.0f, false, TimeOfDay::kFixedShadowVector);
    m_pass.Begin(output, culler, kDrawQuarterTurn, 1.0f);
    for (const float distance : {20.0f, 35.0f, 37.5f, 39.9f})
        m_pass.Submit(set, 0, 0x4, distance, 1);
    m_pass.End();
    ServiceTable[EWorldService_LightGatherer] = nullptr;

    ASSERT_EQ(output.m_drawn.size(), 4u);
    const float kept[] = {1.0f, 1.0f, 0.5f, 0.02f};   // (1 - t) of each distance
    for (size_t i = 0; i < 4; ++i)
    {
        const DrawLightInstance& light = output.m_drawn[i].m_light;
        EXPECT_NEAR(light.m_ambientColour.x, 0.2f + 0.8f * kept[i], 1e-4f) << i;
        EXPECT_NEAR(light.m_colour.x, 0.8f * kept[i], 1e-4f) << i;
        EXPECT_NEAR(light.m_colour.z, 0.4f * kept[i], 1e-4f) << i;
        EXPECT_EQ(light.m_mode, DrawLightInstance::kModeAdded);
    }
}
