// Reading a static region's quadtree (the content builder's regions, damaged ones refused) and the
// box gathering over it.
#include "StaticRegionTestScene.h"

#include "physics/collision/CollisionQuadtreeGather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A normal region of 16 m cells, 8 per side: the grid starts at -80, so the region's root cell
// (the one holding the centre) spans 0-16 on both axes and its loose cell -8-24.
constexpr float kQuadtreeCell = 16.0f;
constexpr int32_t kQuadtreeCellsPerSide = 8;
constexpr float kQuadtreeCentre = 8.0f;

using ItemKey = std::pair<uint16_t, uint16_t>;

// Runs the gathering from the root and returns the (shape set, instance) pairs it lists. They are
// sorted so that a test can compare them without depending on the order in which nodes are
// visited. The default mask 3 has both kind bits set, 1 for ranged and 2 for unranged instances,
// and without a body no group test is made.
std::vector<ItemKey> Gather(const StaticRegion& region, float minX, float minZ, float maxX, float maxZ,
                            PhysicsBody* body = nullptr, uint32_t kindMask = 3)
{
    std::vector<PairItem> items(kStaticCandidateCapacity);
    int32_t count = 0;
    GatherStaticCandidates(region, CollisionQuadtree::kRootNode, QuadtreeBoxQuery{body, minX, minZ, maxX, maxZ, kindMask},
                           items.data(), count, kStaticCandidateCapacity);
    std::vector<ItemKey> keys;
    for (int32_t index = 0; index < count; ++index)
    {
        // For a static item the second pointer leads to the quadtree item, not to a body, so this
        // cast is valid only for what the static gathering lists.
        const auto* const item = static_cast<const QuadtreeItem*>(items[size_t(index)].m_second);
        keys.emplace_back(item->m_shapeSetId, item->m_instance);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Looks at the instance alone and ignores the shape set, which is enough where every item of a
// region has its own instance.
bool Has(const std::vector<ItemKey>& keys, uint16_t instance)
{
    return std::any_of(keys.begin(), keys.end(), [&](const ItemKey& key) { return key.second == instance; });
}

/// A chain root -> depth 1 -> depth 2 -> depth 3 with one item in each of the three lower nodes:
/// instance 0 at depth 1, 1 at depth 2, 2 at depth 3 (cell 0-2 on both axes, loose -1-3).
class ChainRegion : public ::testing::Test
{
protected:
    // The instances go into the block in the order of their indices, 0 to 2, because the items
    // refer to them by position. The bytes are only written here; each test attaches them itself,
    // so it can damage a copy first.
    void SetUp() override
    {
        m_scene.Block().Add({4.0f, 0.0f, 4.0f, true, false});
        m_scene.Block().Add({2.0f, 0.0f, 2.0f, true, false});
        m_scene.Block().Add({1.0f, 0.0f, 1.0f, true, false});
        m_bytes = MakeWriter().Write();
    }

    // Cells shrink from 16 m to 8, 4 and 2 m, and each loose cell reaches half a cell further on
    // every side. Instance 0 covers 1-7 on both axes: the 8 m cell's loose -4-12 holds it, the 4 m
    // cells' -2-6 and 2-10 do not. Instance 1 covers 0.5-3.5, which fits -2-6 but neither -1-3 nor
    // 1-5. Instance 2 covers 0.8-1.2 and goes down to the depth limit.
    static StaticRegionWriter MakeWriter()
    {
        StaticRegionWriter writer = StaticRegionWriter::Normal(kQuadtreeCell, kQuadtreeCellsPerSide, kQuadtreeCentre, kQuadtreeCentre);
        writer.SetMaxDepth(3);
        writer.AddItem({ETestShapeSet_Solid, 0, 4.0f, 4.0f, 3.0f});
        writer.AddItem({ETestShapeSet_Solid, 1, 2.0f, 2.0f, 1.5f});
        writer.AddItem({ETestShapeSet_Solid, 2, 1.0f, 1.0f, 0.2f});
        return writer;
    }

    StaticRegionTestScene m_scene;
    std::vector<uint8_t> m_bytes;
};

// Checks the header, the node order, the loose bounds and finally a gathering over the whole
// region, so a change in the layout shows up here before the damage cases below become hard to
// read.
TEST_F(ChainRegion, WriterRegionReadsBackAsTheTreeItDescribes)
{
    ASSERT_EQ(m_scene.AttachBytes(m_bytes), EQuadtreeCheck_Sound);
    const StaticRegion& region = m_scene.Region();
    ASSERT_TRUE(region.IsPresent());
    EXPECT_FALSE(region.IsSingleCell());
    EXPECT_EQ(region.GetKey(), static_cast<const void*>(region.m_quadtree.m_description));

    const CollisionQuadtree& tree = region.m_quadtree;
    // The root counts although it holds no item: one root and three nodes with an item each.
    ASSERT_EQ(tree.m_nodeCount, 4u);
    ASSERT_EQ(tree.m_itemCount, 3u);
    EXPECT_EQ(tree.m_rootSize, kQuadtreeCell);
    EXPECT_EQ(tree.m_originX, -80.0f);
    // Preorder: node n is at depth n and holds instance n - 1.
    for (int32_t index = 0; index < 4; ++index)
    {
        const QuadtreeNode& node = tree.GetNode(index);
        EXPECT_EQ(node.m_level, index);
        EXPECT_EQ(node.GetItemCount(), index == 0 ? 0u : 1u);
        if (index > 0)
        {
            EXPECT_EQ(tree.GetItems(node)->m_instance, index - 1);
        }
    }
    // At depth 3 the cell is 16 / 8 = 2 m wide, and half of that on each side turns 0-2 into -1-3.
    const QuadtreeBounds deepest = tree.GetLooseBounds(tree.GetNode(3));
    EXPECT_FLOAT_EQ(deepest.m_minX, -1.0f);
    EXPECT_FLOAT_EQ(deepest.m_maxX, 3.0f);
    EXPECT_FLOAT_EQ(deepest.m_minZ, -1.0f);
    EXPECT_FLOAT_EQ(deepest.m_maxZ, 3.0f);

    const std::vector<ItemKey> all = Gather(region, -100.0f, -100.0f, 100.0f, 100.0f);
    EXPECT_EQ(all, (std::vector<ItemKey>{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(ChainRegion, RegionWithoutInstanceBlockIsRefused)
{
    // The bytes are copied into 32-bit words to give the region four-byte alignment. The word
    // count is rounded up, while the bounds below still get the exact byte count, so padding is
    // not taken for data.
    std::vector<uint32_t> words((m_bytes.size() + 3) / 4);
    std::memcpy(words.data(), m_bytes.data(), m_bytes.size());
    StaticRegion region{};
    const StaticRegionOwner owner{nullptr, &m_scene.World(), nullptr};
    // The bytes themselves are sound, so the empty instance table is the sole reason for the
    // refusal.
    EXPECT_EQ(region.Initialise(owner, DataBounds(words.data(), m_bytes.size()), StaticInstanceTable{nullptr, nullptr}),
              EQuadtreeCheck_NoInstances);
    EXPECT_FALSE(region.IsPresent());
}

// Byte positions in a region: description first, nodes right after it.
constexpr size_t kCellSizeAt = offsetof(StaticRegionDescription, m_cellSize);
constexpr size_t kHeaderAt = offsetof(StaticRegionDescription, m_quadtree);
// This is where the offset of the nodes is stored, while kNodesAt below is where the nodes
// themselves begin. Damage to the first redirects the reader; damage at the second changes a node.
constexpr size_t kNodesOffsetAt = kHeaderAt + offsetof(QuadtreeHeader, m_nodes);
constexpr size_t kRootSizeAt = kHeaderAt + offsetof(QuadtreeHeader, m_rootSize);
constexpr size_t kOriginXAt = kHeaderAt + offsetof(QuadtreeHeader, m_originX);
constexpr size_t kNodeCountAt = kHeaderAt + offsetof(QuadtreeHeader, m_nodeCount);
constexpr size_t kItemCountAt = kHeaderAt + offsetof(QuadtreeHeader, m_itemCount);
constexpr size_t kNodesAt = sizeof(StaticRegionDescription);

// Overwrites sizeof(T) bytes in place, without needing alignment at that position. T has to match
// the width of the field, which is why the integer cases name it: a plain literal would be an int
// and spill over into the field after a 16-bit one. The caller keeps the position inside the
// bytes.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// The counterpart of Put, for damage that depends on the written value, such as raising the item
// count by one.
template <typename T>
T Read(const std::vector<uint8_t>& bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// Turns a node index and an offset inside the node into a byte position. It relies on the nodes
// lying directly behind the description, as the writer places them.
size_t NodeField(int32_t node, size_t field)
{
    return kNodesAt + size_t(node) * sizeof(QuadtreeNode) + field;
}

// Slots are two bytes apart, so ChildSlot(2, 1) lies two bytes behind the start of node 2's
// children.
size_t ChildSlot(int32_t node, int32_t slot)
{
    return NodeField(node, offsetof(QuadtreeNode, m_children) + size_t(slot) * sizeof(uint16_t));
}

// Leaves the node with one child in slot 0 and zeroes the other slots, so links from the written
// tree cannot trigger a different check.
void SetChildren(std::vector<uint8_t>& bytes, int32_t node, uint16_t first)
{
    for (int32_t slot = 0; slot < QuadtreeNode::kChildCount; ++slot)
        Put<uint16_t>(bytes, ChildSlot(node, slot), slot == 0 ? first : 0);
}

// One way to spoil the chain region and the check that must catch it. The name also becomes part
// of the test's name, so it has to be unique and made of letters, digits or underscores.
struct DamageCase
{
    std::string m_name;
    std::function<void(std::vector<uint8_t>&)> m_damage;
    EQuadtreeCheck m_expected;
};

class DamagedRegion : public ChainRegion, public ::testing::WithParamInterface<DamageCase>
{
};

// The damage is done to a copy of the fixture's bytes. Besides the reported reason, the test asks
// that a refused region leaves nothing behind: neither the region nor its tree may look attached.
TEST_P(DamagedRegion, IsRefusedAndTheSlotStaysFree)
{
    std::vector<uint8_t> bytes = m_bytes;
    GetParam().m_damage(bytes);
    EXPECT_EQ(m_scene.AttachBytes(bytes), GetParam().m_expected);
    EXPECT_FALSE(m_scene.Region().IsPresent());
    EXPECT_TRUE(m_scene.Region().m_quadtree.IsEmpty());
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Each case is built to fail one particular check. The wrapping offset 0xFFFFFFF0 lies 16 bytes
// below the 32-bit limit, so an end computed in 32 bits would come out small and seem to fit. The
// spoiled item range asks for two items from index 2, ending at 4 where there are three. Child 4
// is one past nodes 0-3. Node 2 under the root as well as node 1 is deeper than both, so only the
// shared-child check can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRegion,
    ::testing::Values(
        DamageCase{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }, EQuadtreeCheck_Truncated},
        DamageCase{"ShorterThanDescription", [](std::vector<uint8_t>& b) { b.resize(40); }, EQuadtreeCheck_Truncated},
        DamageCase{"WrongTag", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }, EQuadtreeCheck_WrongTag},
        DamageCase{"ZeroCellSize", [](std::vector<uint8_t>& b) { Put(b, kCellSizeAt, 0.0f); }, EQuadtreeCheck_BadGeometry},
        DamageCase{"NaNRootSize", [](std::vector<uint8_t>& b) { Put(b, kRootSizeAt, kNaN); }, EQuadtreeCheck_BadGeometry},
        DamageCase{"InfiniteOrigin", [](std::vector<uint8_t>& b) { Put(b, kOriginXAt, kInfinity); },
                   EQuadtreeCheck_BadGeometry},
        DamageCase{"NoNodes", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kNodeCountAt, 0); },
                   EQuadtreeCheck_NodesOutside},
        DamageCase{"NodesPastTheEnd", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kNodeCountAt, 9); },
                   EQuadtreeCheck_NodesOutside},
        DamageCase{"MisalignedNodes", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kNodesOffsetAt, kNodesAt + 1); },
                   EQuadtreeCheck_NodesOutside},
        DamageCase{"NodeOffsetWraps",
                   [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kNodesOffsetAt, 0xFFFFFFF0u); },
                   EQuadtreeCheck_NodesOutside},
        DamageCase{"ItemsPastTheEnd",
                   [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kItemCountAt, Read<uint32_t>(b, kItemCountAt) + 1); },
                   EQuadtreeCheck_ItemsOutside},
        DamageCase{"NodeItemsRunPastTheItems",
                   [](std::vector<uint8_t>& b) { Put<uint16_t>(b, NodeField(3, 0), uint16_t((2u << 12) | 2u)); },
                   EQuadtreeCheck_ItemRangeOutside},
        DamageCase{"LevelDeeperThanTheCaches",
                   [](std::vector<uint8_t>& b) { Put<uint16_t>(b, NodeField(3, offsetof(QuadtreeNode, m_level)), 16); },
                   EQuadtreeCheck_LevelTooDeep},
        DamageCase{"ChildPastTheNodes", [](std::vector<uint8_t>& b) { Put<uint16_t>(b, ChildSlot(3, 2), 4); },
                   EQuadtreeCheck_ChildOutside},
        DamageCase{"NodeIsItsOwnChild", [](std::vector<uint8_t>& b) { Put<uint16_t>(b, ChildSlot(2, 1), 2); },
                   EQuadtreeCheck_ChildNotDeeper},
        DamageCase{"TwoNodeCycle",
                   [](std::vector<uint8_t>& b) {
                       // Node 1 at depth 1 leads to node 2 at depth 2, which is allowed; the link
                       // back from depth 2 to depth 1 is not. Since depth must grow with every
                       // link, no cycle can pass and a descent has to end.
                       SetChildren(b, 1, 2);
                       SetChildren(b, 2, 1);
                   },
                   EQuadtreeCheck_ChildNotDeeper},
        DamageCase{"ChildAtItsParentsDepth",
                   [](std::vector<uint8_t>& b) { Put<uint16_t>(b, NodeField(2, offsetof(QuadtreeNode, m_level)), 1); },
                   EQuadtreeCheck_ChildNotDeeper},
        DamageCase{"ChildUnderTwoParents", [](std::vector<uint8_t>& b) { Put<uint16_t>(b, ChildSlot(0, 3), 2); },
                   EQuadtreeCheck_SharedChild},
        DamageCase{"ChildTwiceInOneNode", [](std::vector<uint8_t>& b) { Put<uint16_t>(b, ChildSlot(1, 3), 2); },
                   EQuadtreeCheck_SharedChild},
        DamageCase{"ItemNamesAMissingInstance",
                   [](std::vector<uint8_t>& b) {
                       // The items follow the four nodes directly.
                       const size_t items = kNodesAt + 4 * sizeof(QuadtreeNode);
                       // The third item is made to name instance 3, while the block holds only 0
                       // to 2.
                       Put<uint16_t>(b, items + 2 * sizeof(QuadtreeItem) + offsetof(QuadtreeItem, m_instance), 3);
                   },
                   EQuadtreeCheck_InstanceOutside}),
    [](const ::testing::TestParamInfo<DamageCase>& entry) { return entry.param.m_name; });

// The loose margin: the depth-3 node's cell is 0-2 on both axes and its loose cell -1-3.
struct MarginCase
{
    std::string m_name;
    float m_minX;
    float m_minZ;
    float m_maxX;
    float m_maxZ;
    // Whether instance 2, the only item of the depth-3 node, must be listed.
    bool m_visitsDeepest;
};

class LooseMargin : public ChainRegion, public ::testing::WithParamInterface<MarginCase>
{
};

// Gathering compares the box with a node's loose cell and not with the item's own extent. Instance
// 2 covers only 0.8-1.2, yet a box at x 2.6-2.9 still lists it, because that box reaches the
// margin between 2 and 3.
TEST_P(LooseMargin, BoxesInTheHalfCellMarginVisitTheNode)
{
    ASSERT_EQ(m_scene.AttachBytes(m_bytes), EQuadtreeCheck_Sound);
    const MarginCase& c = GetParam();
    const std::vector<ItemKey> found = Gather(m_scene.Region(), c.m_minX, c.m_minZ, c.m_maxX, c.m_maxZ);
    EXPECT_EQ(Has(found, 2), c.m_visitsDeepest);
    // The shallower nodes' loose cells hold every one of these boxes.
    EXPECT_TRUE(Has(found, 0) && Has(found, 1));
}

// The edge itself belongs to the loose cell: a box starting at exactly 3.0 is a visit, one
// starting at 3.1 is not. On the low side a box ending at -0.4 reaches past -1, and one ending at
// -1.1 stays short of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooseMargin,
    ::testing::Values(MarginCase{"InsideTheCell", 0.5f, 0.5f, 1.5f, 1.5f, true},
                      MarginCase{"OnlyInTheUpperXMargin", 2.6f, 0.5f, 2.9f, 1.5f, true},
                      MarginCase{"OnlyInTheLowerZMargin", 0.5f, -0.9f, 1.5f, -0.4f, true},
                      MarginCase{"TouchingTheLooseEdge", 3.0f, 0.5f, 3.5f, 1.5f, true},
                      MarginCase{"JustBeyondTheMargin", 3.1f, 0.5f, 3.5f, 1.5f, false},
                      MarginCase{"BelowTheMargin", 0.5f, -2.0f, 1.5f, -1.1f, false}),
    [](const ::testing::TestParamInfo<MarginCase>& entry) { return entry.param.m_name; });

// With a depth limit of 4 the smallest cell is 16 / 16 = 1 m. Instance 1 covers x 9.9-21.9, which
// the 8 m cell 8-16 with its loose 4-20 cannot hold, so it stays in the root with its loose -8-24.
TEST(StaticRegionWriter, ItemsGoToTheDeepestLooseCellThatHoldsThem)
{
    StaticRegionTestScene scene;
    for (int32_t i = 0; i < 3; ++i)
        scene.Block().Add({1.0f, 0.0f, 1.0f, true, false});
    StaticRegionWriter writer = StaticRegionWriter::Normal(kQuadtreeCell, kQuadtreeCellsPerSide, kQuadtreeCentre, kQuadtreeCentre);
    writer.SetMaxDepth(4);
    writer.AddItem({ETestShapeSet_Solid, 0, 1.0f, 1.0f, 0.1f});   // fits a 1 m cell: depth 4
    writer.AddItem({ETestShapeSet_Solid, 1, 15.9f, 0.5f, 6.0f});  // too wide for any child: the root
    writer.AddItem({ETestShapeSet_Solid, 2, 1.2f, 1.2f, 0.3f});   // the same 1 m cell (loose 0.5-2.5)
    ASSERT_EQ(scene.Attach(writer), EQuadtreeCheck_Sound);
    const CollisionQuadtree& tree = scene.Region().m_quadtree;
    // The empty depths 1-3 between the root and the item node are left out.
    ASSERT_EQ(tree.m_nodeCount, 2u);
    EXPECT_EQ(tree.GetNode(0).GetItemCount(), 1u);
    EXPECT_EQ(tree.GetItems(tree.GetNode(0))->m_instance, 1);
    // A link may skip depths, here from 0 straight to 4; the reader only asks that the child is
    // deeper.
    const QuadtreeNode& leaf = tree.GetNode(tree.GetNode(0).m_children[0]);
    EXPECT_EQ(leaf.m_level, 4);
    EXPECT_EQ(leaf.GetItemCount(), 2u);
}

// All sixteen items fit the same 4 m cell at depth 2, so the node's capacity and not its size
// decides where the last one goes.
TEST(StaticRegionWriter, FifteenItemsFillANodeAndTheSixteenthGoesToItsParent)
{
    StaticRegionTestScene scene;
    StaticRegionWriter writer = StaticRegionWriter::Normal(kQuadtreeCell, kQuadtreeCellsPerSide, kQuadtreeCentre, kQuadtreeCentre);
    writer.SetMaxDepth(2);
    for (uint16_t i = 0; i < 16; ++i)
    {
        scene.Block().Add({1.0f, 0.0f, 1.0f, true, false});
        writer.AddItem({ETestShapeSet_Solid, i, 1.0f + 0.1f * float(i % 4), 1.0f, 0.2f});
    }
    ASSERT_EQ(scene.Attach(writer), EQuadtreeCheck_Sound);
    const CollisionQuadtree& tree = scene.Region().m_quadtree;
    // In preorder the last node of a single chain is its deepest one.
    const QuadtreeNode& leaf = tree.GetNode(int32_t(tree.m_nodeCount) - 1);
    EXPECT_EQ(leaf.m_level, 2);
    EXPECT_EQ(leaf.GetItemCount(), QuadtreeNode::kMaxItems);

    // A box inside the full node's loose cell lists all fifteen items of that node, plus the
    // sixteenth from the node above.
    std::vector<PairItem> items(16);
    int32_t count = 0;
    const QuadtreeBoxQuery query{nullptr, 1.0f, 1.0f, 1.5f, 1.5f, 3};
    // This call looks at one node without descending. Capacity 16 leaves a place to spare, so the
    // count of 15 comes from the node and not from a full list.
    EXPECT_TRUE(GatherNodeItems(scene.Region(), int32_t(tree.m_nodeCount) - 1, query, items.data(), count, 16));
    EXPECT_EQ(count, 15);
    EXPECT_EQ(Gather(scene.Region(), 1.0f, 1.0f, 1.5f, 1.5f).size(), 16u);
}

// The writer refuses the whole region by returning no bytes; it neither drops nor clips the item
// that does not fit.
TEST(StaticRegionWriter, RefusesItemsOutsideTheRootsLooseCell)
{
    StaticRegionWriter writer = StaticRegionWriter::Normal(kQuadtreeCell, kQuadtreeCellsPerSide, kQuadtreeCentre, kQuadtreeCentre);
    writer.AddItem({ETestShapeSet_Solid, 0, 23.0f, 8.0f, 1.5f});  // reaches 24.5, the loose cell ends at 24
    EXPECT_TRUE(writer.Write().empty());
    // Each of these items covers -2-18, too wide for the 8 m cells' loose -4-12 and 4-20. The root
    // takes fifteen of them and has no parent for the sixteenth.
    StaticRegionWriter crowded = StaticRegionWriter::Normal(kQuadtreeCell, kQuadtreeCellsPerSide, kQuadtreeCentre, kQuadtreeCentre);
    for (uint16_t i = 0; i < 16; ++i)
        crowded.AddItem({ETestShapeSet_Solid, i, 8.0f, 8.0f, 10.0f});  // sixteen items that only the root holds
    EXPECT_TRUE(crowded.Write().empty());
}

TEST(StaticRegionWriter, SingleCellRegionsCarryTheirMarkers)
{
    StaticRegionTestScene scene;
    scene.Block().Add({101.0f, 0.0f, 51.0f, true, false});
    StaticRegionWriter writer = StaticRegionWriter::SingleCell(4.0f, 100.0f, 50.0f);
    writer.AddItem({ETestShapeSet_Solid, 0, 101.0f, 51.0f, 0.5f});
    ASSERT_EQ(scene.Attach(writer), EQuadtreeCheck_Sound);
    EXPECT_TRUE(scene.Region().IsSingleCell());
    // The origin lies ten 4 m cells below the given x: 100 - 10 * 4 = 60.
    EXPECT_EQ(scene.Region().m_quadtree.m_originX, 60.0f);
    EXPECT_EQ(Gather(scene.Region(), 100.5f, 50.5f, 101.5f, 51.5f), (std::vector<ItemKey>{{0, 0}}));
}

// Box filters: one ranged and one unranged instance in one node.
struct FilterCase
{
    std::string m_name;
    bool m_withBody;
    int32_t m_rangedGroupPair;    // body group against group 0
    int32_t m_unrangedGroupPair;  // body group against group 6
    // Bit 1 lets ranged instances through and bit 2 unranged ones; other bits select neither.
    uint32_t m_kindMask;
    bool m_rangedInactive;
    bool m_expectRanged;
    bool m_expectUnranged;
};

class BoxFilters : public ::testing::TestWithParam<FilterCase>
{
};

// Both items lie in the query box, so whatever is absent from the list was removed by a filter.
// The group pairs and the inactive flag are set before gathering, since they are looked up while
// the items are listed.
TEST_P(BoxFilters, DecideWhichItemsAreGathered)
{
    const FilterCase& c = GetParam();
    StaticRegionTestScene scene;
    scene.Block().Add({1.0f, 0.0f, 1.0f, true, false});
    scene.Block().Add({1.5f, 0.0f, 1.5f, false, false});
    StaticRegionWriter writer = StaticRegionWriter::Normal(kQuadtreeCell, kQuadtreeCellsPerSide, kQuadtreeCentre, kQuadtreeCentre);
    writer.AddItem({ETestShapeSet_Solid, 0, 1.0f, 1.0f, 0.5f});
    writer.AddItem({ETestShapeSet_Solid, 1, 1.5f, 1.5f, 0.5f});
    ASSERT_EQ(scene.Attach(writer), EQuadtreeCheck_Sound);
    const int32_t group = scene.Body().m_collisionGroup;
    scene.World().SetGroupPair(group, 0, c.m_rangedGroupPair);
    scene.World().SetGroupPair(group, 6, c.m_unrangedGroupPair);
    scene.SetInactive(0, c.m_rangedInactive);

    std::vector<PairItem> items(4);
    int32_t count = 0;
    // Without a body there is no group to look up, so the group pairs have no say.
    PhysicsBody* const body = c.m_withBody ? &scene.Body() : nullptr;
    GatherStaticCandidates(scene.Region(), 0, QuadtreeBoxQuery{body, 0.0f, 0.0f, 2.0f, 2.0f, c.m_kindMask},
                           items.data(), count, 4);
    bool ranged = false;
    bool unranged = false;
    for (int32_t index = 0; index < count; ++index)
    {
        // Every listed entry is checked, not just counted: it carries the querying body, possibly
        // null, its region, a zero skip counter and a kind of 2 for the ranged or 6 for the
        // unranged instance.
        const PairItem& item = items[size_t(index)];
        const uint16_t instance = static_cast<const QuadtreeItem*>(item.m_second)->m_instance;
        EXPECT_EQ(item.m_first, body);
        EXPECT_EQ(item.m_region, &scene.Region());
        EXPECT_EQ(item.m_skipCounter, 0);
        EXPECT_TRUE(item.IsStaticItem());
        EXPECT_EQ(item.m_kind, instance == 0 ? 2 : 6);
        (instance == 0 ? ranged : unranged) = true;
    }
    EXPECT_EQ(ranged, c.m_expectRanged);
    EXPECT_EQ(unranged, c.m_expectUnranged);
}

// A group pair of 0 drops the item, but only when a body asks: NoBodyNoGroupTest sets both pairs
// to 0 and still expects both items. MaskNone passes 4, which shares no bit with either kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxFilters,
    ::testing::Values(FilterCase{"Everything", true, 2, 2, 3, false, true, true},
                      FilterCase{"RangedGroupOff", true, 0, 2, 3, false, false, true},
                      FilterCase{"UnrangedGroupOff", true, 2, 0, 3, false, true, false},
                      FilterCase{"NoBodyNoGroupTest", false, 0, 0, 3, false, true, true},
                      FilterCase{"InactiveInstance", true, 2, 2, 3, true, false, true},
                      FilterCase{"MaskRangedOnly", true, 2, 2, 1, false, true, false},
                      FilterCase{"MaskUnrangedOnly", true, 2, 2, 2, false, false, true},
                      FilterCase{"MaskNone", false, 2, 2, 4, false, false, false}),
    [](const ::testing::TestParamInfo<FilterCase>& entry) { return entry.param.m_name; });

// Three items match but only two places are left. The count must stop at the capacity, because the
// vector has no room behind it, and the entry that does not fit is left out.
TEST_F(ChainRegion, GatheringStopsAtTheListsCapacity)
{
    ASSERT_EQ(m_scene.AttachBytes(m_bytes), EQuadtreeCheck_Sound);
    std::vector<PairItem> items(3);
    int32_t count = 1;  // one place already taken
    GatherStaticCandidates(m_scene.Region(), 0, QuadtreeBoxQuery{nullptr, 0.0f, 0.0f, 2.0f, 2.0f, 3}, items.data(),
                           count, 3);
    EXPECT_EQ(count, 3);
}
} // namespace
