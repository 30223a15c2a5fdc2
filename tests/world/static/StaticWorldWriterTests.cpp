// The builder's writers of static world data refuse what the game would refuse, and what they
// write the game's checked views take.
#include "tools/content/RoomTableWriter.h"
#include "tools/content/SceneQuadTreeWriter.h"
#include "tools/content/StaticInstanceBlockWriter.h"
#include "world/static/InstanceBlock.h"
#include "world/static/QuadTree.h"
#include "world/static/RoomTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
/// Data copied to 8-aligned storage, as a loader's buffer holds it.
struct StaticWriterData
{
    // The division drops the remainder and the added 1 makes up for it, so 12 bytes get two words
    // and an empty vector still gets one.
    explicit StaticWriterData(const std::vector<uint8_t>& bytes)
        : m_storage(new uint64_t[bytes.size() / 8 + 1]), m_size(bytes.size())
    {
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
    }
    // Gives the exact byte size, not the rounded storage, so the unwritten tail is never offered
    // as data. The bounds point into m_storage and hold only while this object lives.
    DataBounds Bounds() const { return DataBounds(reinterpret_cast<const uint8_t*>(m_storage.get()), m_size); }

    std::unique_ptr<uint64_t[]> m_storage;
    size_t m_size;
};
} // namespace

TEST(StaticWorldWriters, AnInstanceBlockPastItsActivationBitsOrWithBoundsOutOfOrderIsRefused)
{
    StaticInstanceBlockSpec spec;
    spec.m_setId = 7;
    spec.m_placements.resize(3);
    std::vector<uint8_t> out;
    std::string error;
    // Bounds may repeat but not fall, and the last may not pass the three placements. The value 2
    // stands here once, so reading it back as EBound_C tells that bound from its neighbours.
    spec.m_bounds = {1, 1, 2, 3, 3};
    ASSERT_TRUE(StaticInstanceBlockWriter::Write(spec, out, error)) << error;
    InstanceBlock block;
    StaticWriterData data(out);
    ASSERT_EQ(block.Attach(data.Bounds()), EStaticDataCheck_Sound);
    EXPECT_EQ(block.GetCount(), 3u);
    EXPECT_EQ(block.GetBound(InstanceBlock::EBound_C), 2u);
    spec.m_bounds = {2, 1, 2, 3, 3};
    EXPECT_FALSE(StaticInstanceBlockWriter::Write(spec, out, error));
    // These are in order, but the last bound reaches 4 with only three placements.
    spec.m_bounds = {0, 0, 0, 0, 4};
    EXPECT_FALSE(StaticInstanceBlockWriter::Write(spec, out, error));
    spec.m_bounds = {};
    spec.m_placements.resize(StaticInstanceBlockWriter::kMaxPlacements + 1);
    EXPECT_FALSE(StaticInstanceBlockWriter::Write(spec, out, error));
    // A bare false would not tell which rule refused the block, so the message is checked too.
    EXPECT_NE(error.find("4128"), std::string::npos) << error;
}

TEST(StaticWorldWriters, AQuadtreeListsEveryPlacementOnceAndRefusesAnOverfullRootOrAStrayPlacement)
{
    std::mt19937 random(57);
    // Matches the root, which starts at 100 and is 768 wide: 100 + 768 = 868, with the upper end
    // left out.
    std::uniform_real_distribution<float> coordinate(100.0f, 868.0f);
    std::uniform_real_distribution<float> reach(0.5f, 40.0f);
    SceneQuadTreeWriter writer(768.0f, 100.0f, 100.0f, 0x00020003);
    const uint32_t count = 3000;
    // Every tenth item draws a reach between 0.5 and 40, so the tree has to place small and large
    // items together.
    for (uint32_t i = 0; i < count; ++i)
        writer.AddItem({i, coordinate(random), coordinate(random), i % 10 == 0 ? reach(random) : 0.5f});
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(writer.Write(out, error)) << error;
    StaticWriterData data(out);
    QuadTree tree;
    ASSERT_EQ(tree.Attach(data.Bounds()), EStaticDataCheck_Sound);
    EXPECT_EQ(tree.GetSetId(), 0x00020003u);
    ASSERT_EQ(tree.GetEntryCount(), count);
    // Equal totals are not enough: one placement listed twice and another missed would still give
    // 3000 entries. Counting per placement finds that.
    std::vector<int> listed(count, 0);
    for (uint32_t n = 0; n < tree.GetNodeCount(); ++n)
    {
        const QuadTreeNode& node = tree.GetNode(n);
        EXPECT_LE(node.GetInstanceCount(), SceneQuadTreeWriter::kMaxItemsPerNode);
        for (uint32_t e = 0; e < node.GetInstanceCount(); ++e)
            ++listed[tree.GetPlacementIndex(node.GetFirstEntry() + e)];
    }
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(listed[i], 1) << i;

    // Sixteen placements as wide as the root all belong to it.
    SceneQuadTreeWriter crowded(64.0f, 0.0f, 0.0f, 1);
    // A centre of 32 with a reach of 32 spans 0 to 64, the whole root, so splitting cannot bring
    // the root down to the 15 it may hold.
    for (uint32_t i = 0; i < 16; ++i)
        crowded.AddItem({i, 32.0f, 32.0f, 32.0f});
    EXPECT_FALSE(crowded.Write(out, error));
    EXPECT_NE(error.find("more than 15"), std::string::npos) << error;
    SceneQuadTreeWriter stray(64.0f, 0.0f, 0.0f, 1);
    // The root runs from 0 up to but not including 64, so a centre exactly on the far edge is
    // already outside.
    stray.AddItem({0, 64.0f, 10.0f, 1.0f});
    EXPECT_FALSE(stray.Write(out, error));
    EXPECT_NE(error.find("outside the root"), std::string::npos) << error;
}

TEST(StaticWorldWriters, ARoomTableTheGameWouldRefuseIsNotWritten)
{
    RoomTableSpec spec;
    spec.m_setId = 0xFFFDFFFDu;
    spec.m_rooms.resize(2);
    Matrix44 box = Matrix44::Identity();
    spec.m_rooms[1].m_boxes.push_back(box);
    spec.m_rooms[1].m_placements = {0, 1};
    // Room 0 stands for everything outside the boxes; its portal leads to room 1, the only room
    // with a box.
    spec.m_rooms[0].m_portals.push_back({{}, 1});
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(RoomTableWriter::Write(spec, out, error)) << error;
    StaticWriterData data(out);
    RoomTable table;
    ASSERT_EQ(table.Attach(data.Bounds()), EStaticDataCheck_Sound);
    // The first point lies within the identity box of room 1. The second, at x = 1.5, is in no box
    // and falls back to room 0.
    EXPECT_EQ(table.FindRoomAt(Vector4(0.5f, 0.5f, -0.5f, 1.0f), 0), 1u);
    EXPECT_EQ(table.FindRoomAt(Vector4(1.5f, 0.0f, 0.0f, 1.0f), 0), 0u);

    // Each refused table starts as a copy of the accepted one, so its single change is the only
    // possible cause.
    RoomTableSpec target = spec;
    // With two rooms the valid targets are 0 and 1, so 2 is the first one out of range.
    target.m_rooms[1].m_portals.push_back({{}, 2});
    EXPECT_FALSE(RoomTableWriter::Write(target, out, error));
    RoomTableSpec outsideBox = spec;
    // Room 0 is the answer when no box matches, so it may not have a box itself.
    outsideBox.m_rooms[0].m_boxes.push_back(box);
    EXPECT_FALSE(RoomTableWriter::Write(outsideBox, out, error));
    RoomTableSpec many = spec;
    many.m_rooms.resize(RoomTableWriter::kMaxRooms + 1);
    EXPECT_FALSE(RoomTableWriter::Write(many, out, error));
    RoomTableSpec wide = spec;
    wide.m_rooms[1].m_placements.push_back(uint16_t(RoomTableWriter::kMaxPlacement + 1));
    EXPECT_FALSE(RoomTableWriter::Write(wide, out, error));
}
