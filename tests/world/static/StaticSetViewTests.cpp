// The checked views of a static set's chunks: instance block ranges, quadtree and room table heads,
// the room look-up, and the refusals of damaged data.
#include "tests/support/world/StaticSetBytes.h"
#include "world/static/InstanceBlock.h"
#include "world/static/QuadTree.h"
#include "world/static/RoomTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
/// Chunk bytes kept 16-aligned, as a loader's buffer is.
class ViewBytes
{
public:
    // The storage is zeroed and at least 9 bytes longer than the data: 21 bytes get 4 words, 32
    // bytes in all. Bounds reports the true size, so the views are still judged by the shorter
    // length.
    explicit ViewBytes(const std::vector<uint8_t>& bytes) : m_size(bytes.size()), m_storage(new uint64_t[bytes.size() / 8 + 2]())
    {
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
    }
    DataBounds Bounds() const { return DataBounds(m_storage.get(), m_size); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(m_storage.get()); }

private:
    size_t m_size;
    std::unique_ptr<uint64_t[]> m_storage;
};

// Each placement's x equals its index, so a test can tell from the position which one it was
// given.
std::vector<PackedPlacement> ViewPlacements(uint32_t count)
{
    std::vector<PackedPlacement> placements;
    for (uint32_t i = 0; i < count; ++i)
        placements.push_back(StaticSetBytes::Place(float(i), 0.0f, 0.0f));
    return placements;
}

// A sound tree of three nodes with three list entries: the root has entries 0 and 1, node a has
// entry 2 and node b has none. The refusal cases overwrite single fields of it by offset, so a
// change to its shape can alter which check they meet.
std::vector<uint8_t> ViewTree()
{
    StaticSetBytes::TreeNode root;
    root.m_placements = {0, 1};
    root.m_children = {1, 0, 2, 0};
    StaticSetBytes::TreeNode a;
    a.m_level = 1;
    a.m_placements = {2};
    StaticSetBytes::TreeNode b;
    b.m_level = 2;
    b.m_cellZ = 1;
    return StaticSetBytes::Tree(0x00120034, 64.0f, 0.0f, 0.0f, {root, a, b});
}

// A sound table with three rooms, three listed placements, two portals and three boxes. The
// refusal cases depend on these totals: they write a 4 for the hall's placements or a 3 for a
// portal target, each just too large here. The side room's second box overlaps the hall's, which
// the room look-up test needs.
std::vector<uint8_t> ViewRooms()
{
    using namespace StaticSetBytes;
    Room outside;
    outside.m_portals = {Portal({{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}}, 1)};
    Room hall;
    hall.m_placements = {0, 1};
    hall.m_portals = {Portal({{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}}, 0)};
    hall.m_boxes = {Box(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f)};
    Room side;
    side.m_placements = {2};
    side.m_boxes = {Box(10.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), Box(1.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f)};
    return Rooms(0xFFFDFFFD, 100.0f, 200.0f, 50.0f, {outside, hall, side});
}

/// Writes a 32-bit word into bytes.
std::vector<uint8_t> WithWord(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    ChunkBytes b;
    b.m_bytes = std::move(bytes);
    b.U32(at, value);
    return b.m_bytes;
}

// The same for a 16-bit field, such as a block bound or a node's level or child; a 32-bit write
// would also change the field beside it.
std::vector<uint8_t> WithHalf(std::vector<uint8_t> bytes, size_t at, uint16_t value)
{
    ChunkBytes b;
    b.m_bytes = std::move(bytes);
    b.U16(at, value);
    return b.m_bytes;
}

// Start and size of the nodes in the bytes of ViewTree. Node n begins at kViewNode + n *
// kViewNodeBytes; the cases below find its level 2 bytes in and its children from byte 8, two
// bytes each.
constexpr size_t kViewNode = StaticSetBytes::kTreeNodes;
constexpr size_t kViewNodeBytes = sizeof(QuadTreeNode);
} // namespace

TEST(InstanceBlockView, RangesFollowTheFiveBounds)
{
    // The five bounds A to E are 2, 4, 6, 8 and 10, with 12 as the count.
    const ViewBytes bytes(StaticSetBytes::Block(7, ViewPlacements(12), {2, 4, 6, 8, 10}));
    InstanceBlock block;
    ASSERT_EQ(block.Attach(bytes.Bounds()), EStaticDataCheck_Sound);
    EXPECT_EQ(block.GetSetId(), 7u);
    EXPECT_EQ(block.GetCount(), 12u);
    // Character i is the expected answer for placement i. The kinds are not exclusive: 6 and 7 are
    // both prop and animated, while 4 and 5 are props only.
    const std::string inRanges = "110000001100";   // [0, A) and [D, E)
    const std::string props = "000011110000";      // [B, D)
    const std::string animated = "001100110011";   // [A, B), [C, D), [E, count)
    for (uint32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(block.IsIndexInRanges(i), inRanges[i] == '1') << i;
        EXPECT_EQ(block.IsPropIndex(i), props[i] == '1') << i;
        EXPECT_EQ(block.IsAnimationIndex(i), animated[i] == '1') << i;
    }
    // Starts at a value no placement has, so the check for 3 shows that Contains wrote the index.
    uint32_t index = 99;
    // The last byte of placement 3, at 16 bytes each: any address within a placement counts, not
    // only its start.
    EXPECT_TRUE(block.Contains(bytes.Data() + StaticSetBytes::kBlockPlacements + 3 * 16 + 15, index));
    EXPECT_EQ(index, 3u);
    // The first byte after the last placement is already outside, and so is the block's head,
    // tested next.
    EXPECT_FALSE(block.Contains(bytes.Data() + StaticSetBytes::kBlockPlacements + 12 * 16, index));
    EXPECT_FALSE(block.Contains(bytes.Data(), index));
    EXPECT_FLOAT_EQ(block.GetPlacement(5).GetPosition().x, 5.0f);
}

TEST(QuadTreeView, HeadAndNodesReadInPlace)
{
    const ViewBytes bytes(ViewTree());
    QuadTree tree;
    ASSERT_EQ(tree.Attach(bytes.Bounds()), EStaticDataCheck_Sound);
    EXPECT_EQ(tree.GetSetId(), 0x00120034u) << "high half from the word at 36, low from 32";
    EXPECT_EQ(tree.GetNodeCount(), 3u);
    EXPECT_EQ(tree.GetEntryCount(), 3u);
    // The size halves with each level: 64, 32, 16.
    EXPECT_FLOAT_EQ(tree.GetCellSize(2), 16.0f);
    EXPECT_EQ(tree.GetNode(0).GetInstanceCount(), 2u);
    // Goes from node to list entry to placement. The root uses entries 0 and 1, so node 1 starts
    // at entry 2, which names placement 2.
    EXPECT_EQ(tree.GetPlacementIndex(tree.GetNode(1).GetFirstEntry()), 2u);
    // The limit is exclusive. The highest index named is 2, so a block of three placements is
    // enough and one of two is not.
    EXPECT_TRUE(tree.NamesPlacementsBelow(3));
    EXPECT_FALSE(tree.NamesPlacementsBelow(2));
}

TEST(RoomTableView, FindRoomAtGivesTheNextRoomWhoseBoxHoldsThePoint)
{
    const ViewBytes bytes(ViewRooms());
    RoomTable rooms;
    ASSERT_EQ(rooms.Attach(bytes.Bounds()), EStaticDataCheck_Sound);
    EXPECT_EQ(rooms.GetSetId(), 0xFFFDFFFDu);
    EXPECT_EQ(rooms.GetRoomCount(), 3u);
    EXPECT_EQ(rooms.GetRoomPlacement(2, 0), 2u);
    // Portals lie in one table in room order, so portal 0 is the outside's and leads to the hall.
    EXPECT_EQ(rooms.GetPortal(0).m_target, 1u);
    // (1.5, 0, 0) lies in the hall's box and in the side room's second box.
    EXPECT_EQ(rooms.FindRoomAt({1.5f, 0.0f, 0.0f, 1.0f}, 0), 1u);
    // The second argument is the room to search after. From the hall the search goes on to the
    // side room, whose second box spans x from -1 to 3.
    EXPECT_EQ(rooms.FindRoomAt({1.5f, 0.0f, 0.0f, 1.0f}, 1), 2u);
    // The search does not wrap round: after the last room the answer is 0, the outside, although
    // the hall holds the point too.
    EXPECT_EQ(rooms.FindRoomAt({1.5f, 0.0f, 0.0f, 1.0f}, 2), 0u);
    // Inside the side room's first box, which spans x from 9 to 11 and y and z from -1 to 1.
    EXPECT_EQ(rooms.FindRoomAt({10.5f, 0.5f, -0.5f, 1.0f}, 0), 2u);
    EXPECT_EQ(rooms.FindRoomAt({10.5f, 1.5f, 0.0f, 1.0f}, 0), 0u) << "above the box";
    // Every ordered comparison with NaN is false, so the box test has to be one that fails for it;
    // a test that only looks for coordinates beyond a face would let it in.
    EXPECT_EQ(rooms.FindRoomAt({NAN, 0.0f, 0.0f, 1.0f}, 0), 0u);
}

namespace
{
// Chooses which view the test attaches to a case's bytes.
enum class ViewKind
{
    Block,
    Tree,
    Rooms,
};

// One set of bytes and the verdict Attach has to give on it.
struct ViewRefusalCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* m_name;
    ViewKind m_kind;
    // A function rather than the bytes, so large blocks such as the one with 4129 placements are
    // built only when their test runs.
    std::function<std::vector<uint8_t>()> m_bytes;
    EStaticDataCheck m_expected;
};

class ViewRefusalTest : public ::testing::TestWithParam<ViewRefusalCase>
{
};

// Ten placements with rising bounds. The cases overwrite its head: a 1 at byte 16 makes the bounds
// fall, an 11 at byte 20 puts a bound above the count, and an 11 at byte 8 claims one more
// placement than the data holds.
std::vector<uint8_t> SoundBlock()
{
    return StaticSetBytes::Block(1, ViewPlacements(10), {1, 2, 3, 4, 5});
}
} // namespace

// The sound cases run through here as well, so the same check shows that good data leaves the view
// attached and refused data leaves it empty.
TEST_P(ViewRefusalTest, DamagedDataIsRefusedAndLeavesTheViewEmpty)
{
    const ViewRefusalCase& c = GetParam();
    const ViewBytes bytes(c.m_bytes());
    switch (c.m_kind)
    {
    case ViewKind::Block:
    {
        InstanceBlock block;
        EXPECT_EQ(block.Attach(bytes.Bounds()), c.m_expected);
        EXPECT_EQ(block.IsAttached(), c.m_expected == EStaticDataCheck_Sound);
        break;
    }
    case ViewKind::Tree:
    {
        QuadTree tree;
        EXPECT_EQ(tree.Attach(bytes.Bounds()), c.m_expected);
        EXPECT_EQ(tree.IsAttached(), c.m_expected == EStaticDataCheck_Sound);
        break;
    }
    case ViewKind::Rooms:
    {
        RoomTable rooms;
        EXPECT_EQ(rooms.Attach(bytes.Bounds()), c.m_expected);
        EXPECT_EQ(rooms.IsAttached(), c.m_expected == EStaticDataCheck_Sound);
        break;
    }
    }
    // Each verdict used in the table needs its own description; one that falls through to the
    // default text fails here, even if Attach answered correctly.
    EXPECT_STRNE(DescribeStaticDataCheck(c.m_expected), "unknown fault");
}

// Where there is a limit, cases sit on both sides of it: 4128 placements pass and 4129 do not,
// while 80 rooms get past the room limit and fail only because the table overruns the data. Some
// cases also fix the order of the checks. In TreeSelfChild node 1 names itself, which is also a
// child that is not deeper, yet the expected verdict is the shared child.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ViewRefusalTest,
    ::testing::Values(
        ViewRefusalCase{"BlockSound", ViewKind::Block, SoundBlock, EStaticDataCheck_Sound},
        ViewRefusalCase{"BlockOf4128", ViewKind::Block,
                        [] { return StaticSetBytes::Block(1, ViewPlacements(4128)); }, EStaticDataCheck_Sound},
        ViewRefusalCase{"BlockOf4129", ViewKind::Block,
                        [] { return StaticSetBytes::Block(1, ViewPlacements(4129)); }, EStaticDataCheck_TooManyPlacements},
        ViewRefusalCase{"BlockShortHead", ViewKind::Block, [] { return std::vector<uint8_t>(21, 0); },
                        EStaticDataCheck_Truncated},
        ViewRefusalCase{"BlockBoundsFall", ViewKind::Block, [] { return WithHalf(SoundBlock(), 16, 1); },
                        EStaticDataCheck_BoundsOutOfOrder},
        ViewRefusalCase{"BlockBoundPastCount", ViewKind::Block, [] { return WithHalf(SoundBlock(), 20, 11); },
                        EStaticDataCheck_BoundsOutOfOrder},
        ViewRefusalCase{"BlockCountPastData", ViewKind::Block, [] { return WithHalf(SoundBlock(), 8, 11); },
                        EStaticDataCheck_PlacementsOutside},
        ViewRefusalCase{"BlockOffsetPastData", ViewKind::Block, [] { return WithWord(SoundBlock(), 0, 1000); },
                        EStaticDataCheck_PlacementsOutside},
        ViewRefusalCase{"BlockMisaligned", ViewKind::Block, [] { return WithWord(SoundBlock(), 0, 30); },
                        EStaticDataCheck_PlacementsOutside},
        ViewRefusalCase{"TreeSound", ViewKind::Tree, ViewTree, EStaticDataCheck_Sound},
        ViewRefusalCase{"TreeShortHead", ViewKind::Tree, [] { return std::vector<uint8_t>(37, 0); },
                        EStaticDataCheck_Truncated},
        ViewRefusalCase{"TreeNodesPastData", ViewKind::Tree, [] { return WithWord(ViewTree(), 8, 50); },
                        EStaticDataCheck_NodeOutside},
        ViewRefusalCase{"TreeNoNodes", ViewKind::Tree, [] { return WithWord(ViewTree(), 8, 0); },
                        EStaticDataCheck_NodeOutside},
        ViewRefusalCase{"TreeChildPastNodes", ViewKind::Tree,
                        [] { return WithHalf(ViewTree(), kViewNode + 8 + 2, 3); }, EStaticDataCheck_NodeOutside},
        ViewRefusalCase{"TreeLevel16", ViewKind::Tree,
                        [] { return WithHalf(ViewTree(), kViewNode + 2 * kViewNodeBytes + 2, 16); },
                        EStaticDataCheck_LevelTooDeep},
        ViewRefusalCase{"TreeChildNotDeeper", ViewKind::Tree,
                        [] { return WithHalf(ViewTree(), kViewNode + 2 * kViewNodeBytes + 2, 0); },
                        EStaticDataCheck_ChildNotDeeper},
        ViewRefusalCase{"TreeSelfChild", ViewKind::Tree,
                        [] { return WithHalf(ViewTree(), kViewNode + kViewNodeBytes + 8, 1); },
                        EStaticDataCheck_SharedChild},
        ViewRefusalCase{"TreeSharedChild", ViewKind::Tree,
                        [] { return WithHalf(ViewTree(), kViewNode + 8 + 2, 2); }, EStaticDataCheck_SharedChild},
        ViewRefusalCase{"TreeEntriesPastList", ViewKind::Tree,
                        [] { return WithHalf(ViewTree(), kViewNode + kViewNodeBytes, uint16_t(3u << 12 | 1u)); },
                        EStaticDataCheck_IndexListOutside},
        ViewRefusalCase{"TreeListPastData", ViewKind::Tree, [] { return WithWord(ViewTree(), 12, 1000); },
                        EStaticDataCheck_IndexListOutside},
        ViewRefusalCase{"TreeStrideBelowFour", ViewKind::Tree, [] { return WithWord(ViewTree(), 16, 3); },
                        EStaticDataCheck_IndexListOutside},
        ViewRefusalCase{"TreeRootSizeZero", ViewKind::Tree, [] { return WithWord(ViewTree(), 20, 0); },
                        EStaticDataCheck_BadGeometry},
        ViewRefusalCase{"RoomsSound", ViewKind::Rooms, ViewRooms, EStaticDataCheck_Sound},
        ViewRefusalCase{"RoomsShortHead", ViewKind::Rooms, [] { return std::vector<uint8_t>(47, 0); },
                        EStaticDataCheck_Truncated},
        ViewRefusalCase{"Rooms81", ViewKind::Rooms, [] { return WithWord(ViewRooms(), 16, 81); },
                        EStaticDataCheck_TooManyRooms},
        ViewRefusalCase{"RoomsTablePastData", ViewKind::Rooms, [] { return WithWord(ViewRooms(), 16, 80); },
                        EStaticDataCheck_TableOutside},
        ViewRefusalCase{"RoomsPortalsPastData", ViewKind::Rooms, [] { return WithWord(ViewRooms(), 32, 1000); },
                        EStaticDataCheck_TableOutside},
        ViewRefusalCase{"RoomsBoxesPastData", ViewKind::Rooms, [] { return WithWord(ViewRooms(), 40, 1000); },
                        EStaticDataCheck_TableOutside},
        ViewRefusalCase{"RoomInstancesPastList", ViewKind::Rooms,
                        [] { return WithWord(ViewRooms(), RoomTable::kHeaderBytes + 24 + 0, 4); },
                        EStaticDataCheck_RangeOutside},
        ViewRefusalCase{"RoomPortalsPastTable", ViewKind::Rooms,
                        [] { return WithWord(ViewRooms(), RoomTable::kHeaderBytes + 24 + 12, 2); },
                        EStaticDataCheck_RangeOutside},
        ViewRefusalCase{"RoomBoxesPastTable", ViewKind::Rooms,
                        [] { return WithWord(ViewRooms(), RoomTable::kHeaderBytes + 48 + 16, 3); },
                        EStaticDataCheck_RangeOutside},
        ViewRefusalCase{"PortalTargetPastRooms", ViewKind::Rooms,
                        [] {
                            const std::vector<uint8_t> sound = ViewRooms();
                            uint32_t portals = 0;
                            // The word at byte 36 gives the offset of the portal table, so the
                            // case follows it instead of assuming where the table starts. memcpy
                            // reads it without needing the byte buffer to be aligned.
                            std::memcpy(&portals, sound.data() + 36, 4);
                            // The first portal's target lies 48 bytes into its record. With three
                            // rooms the valid targets are 0 to 2, so 3 is the smallest one that
                            // must be refused.
                            return WithWord(sound, portals + 48, 3);
                        },
                        EStaticDataCheck_PortalTargetOutside}),
    [](const ::testing::TestParamInfo<ViewRefusalCase>& entry) { return std::string(entry.param.m_name); });
