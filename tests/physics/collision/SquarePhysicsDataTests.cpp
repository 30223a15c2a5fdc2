/*
 * Packs the square's archive, streams both entries back through ChunkArchive and checks that the
 * physics readers accept them and that they agree with each other. SetUp leaves the entries loaded
 * in m_buffers, so a test finds one by its tag and works on its bytes in place. The region's items
 * reach their shape sets through the blob registered in the world's slot, and their places through
 * m_block. Attaching the region does not need the blob, but looking up an item's shapes does.
 */
#include "tests/physics/collision/SquarePhysicsData.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsResult.h"
#include "physics/collision/ShapeSet.h"
#include "physics/collision/StaticRegion.h"

#include "tests/support/FileSystemTestScope.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/physics/collision/StaticRegionTestScene.h"
#include "tests/support/PollUntil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{
using namespace SquarePhysicsData;

constexpr uint32_t kCollisionRegionTag = ChunkKind::kCollisionRegion;

// Copies the bytes instead of casting the pointer, so the address needs no alignment.
uint32_t ReadU32(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

/// The square's archive put in the data folder and opened through the game's file slots, each
/// entry loaded into its own buffer; a world, and the square's instances as a block.
class SquareArchiveTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so the tests can rely on two loaded
    // entries, a filled instance block and a created world.
    void SetUp() override
    {
        ASSERT_TRUE(m_scope.IsReady());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(BuildArchive(bytes, error)) << error;
        m_scope.Put("Square/Square.chunk", bytes);
        ASSERT_TRUE(m_archive.OpenStreamed(kArchivePath)) << ChunkArchiveErrorText(m_archive.LastError());
        ASSERT_EQ(m_archive.EntryCount(), 2u);
        for (uint32_t i = 0; i < m_archive.EntryCount(); ++i)
        {
            // Rounds the byte size up to whole 64-bit words, which also aligns the data to 8
            // bytes: 20 bytes give (20 + 7) / 8 = 3 words, or 24 bytes. When m_buffers grows, the
            // inner vectors are moved and keep their storage, so addresses handed to the archive
            // stay valid.
            std::vector<uint64_t>& buffer = m_buffers.emplace_back((m_archive.EntryBufferSize(i) + 7) / 8, 0u);
            auto* data = reinterpret_cast<uint8_t*>(buffer.data());
            ASSERT_EQ(m_archive.LoadEntry(i, data, uint32_t(buffer.size() * 8), true), data)
                << ChunkArchiveErrorText(m_archive.LastError());
            // LoadEntry has only started the read; the bytes may be used once PollRead answers
            // Done. Starting at Busy means that nothing but an answer from PollRead can satisfy
            // the assertion.
            EChunkRead state = EChunkRead_Busy;
            PollUntil("a streamed entry read", [&] { return (state = m_archive.PollRead(data)) != EChunkRead_Busy; });
            ASSERT_EQ(state, EChunkRead_Done);
        }
        // Added in the order of Placements(), so that an instance's index in the block equals the
        // index the region's items name. Each one is ranged and not a prop.
        for (const Placement& placement : Placements())
            m_block.Add({placement.m_x, placement.m_y, placement.m_z, true, false});
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
    }

    /// The entry of the tag, or -1.
    int64_t Find(uint32_t tag) const
    {
        // The first entry with the tag wins. The signed 64-bit result has room for any 32-bit
        // index beside -1, so callers check the sign before they narrow it.
        for (uint32_t i = 0; i < m_archive.EntryCount(); ++i)
        {
            if (m_archive.EntryTag(i) == tag)
                return i;
        }
        return -1;
    }

    /// Resolves the blob of the physics data entry in place; null when it is refused.
    PhysicsDataBlob* ResolveBlob(uint32_t index)
    {
        const uint8_t* data = m_archive.EntryData(index);
        // The blob offset is the second word of the entry, after the slot index.
        const uint32_t offset = ReadU32(data + 4);
        PhysicsDataBlob* blob = nullptr;
        // Checked before the subtraction below, which would not give a usable length for an offset
        // past the end. An offset equal to the size passes and leaves Resolve a length of zero.
        if (offset > m_archive.EntrySize(index))
            return nullptr;
        PhysicsDataBlob::Resolve(const_cast<uint8_t*>(data) + offset, m_archive.EntrySize(index) - offset, blob);
        return blob;
    }

    // Attaches the entry as a static region over the square's instances, with no array of inactive
    // bits, and returns the world's result code.
    int32_t AddRegion(uint32_t index)
    {
        return AddStaticRegion(*m_world.Get(), m_archive.EntryBounds(index),
                               StaticInstanceTable{nullptr, &m_block});
    }

    // Members are destroyed in reverse order, so the world goes before the buffers its region and
    // blob point into, and the file system scope outlasts the archive opened through it.
    FileSystemTestScope m_scope{EPlatformBackend_Null};
    ChunkArchive m_archive;
    std::vector<std::vector<uint64_t>> m_buffers;
    ScopedPhysicsWorld m_world;
    TestInstanceBlock m_block;
};

TEST_F(SquareArchiveTest, IsAPackedArchiveOfThePhysicsDataAndTheCollisionRegion)
{
    EXPECT_TRUE(m_archive.IsPacked());
    const int64_t physics = Find(ChunkKind::kPhysicsData);
    const int64_t region = Find(kCollisionRegionTag);
    ASSERT_GE(physics, 0);
    ASSERT_GE(region, 0);
    EXPECT_EQ(m_archive.EntryVersion(uint32_t(physics)), kPhysicsDataVersion);
    EXPECT_EQ(m_archive.EntryVersion(uint32_t(region)), kCollisionRegionVersion);
    EXPECT_EQ(m_archive.EntryName(uint32_t(physics)), kPhysicsDataName);
    EXPECT_EQ(m_archive.EntryName(uint32_t(region)), kCollisionRegionName);

    // Slot index, then the blob's offset from the start of the data.
    const uint8_t* data = m_archive.EntryData(uint32_t(physics));
    EXPECT_EQ(ReadU32(data), kBlobSlot);
    EXPECT_EQ(ReadU32(data + 4), kPhysicsDataHeaderBytes);
    EXPECT_EQ(ReadU32(m_archive.EntryData(uint32_t(region))), StaticRegionDescription::kTag);
}

TEST_F(SquareArchiveTest, TheBlobResolvesWithTheSquaresShapeSets)
{
    PhysicsDataBlob* blob = ResolveBlob(uint32_t(Find(ChunkKind::kPhysicsData)));
    ASSERT_NE(blob, nullptr);
    ASSERT_EQ(blob->GetShapeSetCount(), uint32_t(EShapeSet_Count));
    struct Expected
    {
        EShapeSet m_set;
        std::vector<ECollisionShapeKind> m_kinds;
    };
    // The kinds are compared by position, so the order within a set matters: the kiosk's enclosing
    // box has to come before the two shapes it encloses.
    const Expected expected[] = {
        {EShapeSet_Ground, {ECollisionShapeKind_Box}},
        {EShapeSet_LampPost, {ECollisionShapeKind_Cylinder}},
        {EShapeSet_Bollard, {ECollisionShapeKind_Sphere}},
        {EShapeSet_Kiosk, {ECollisionShapeKind_Box, ECollisionShapeKind_Box, ECollisionShapeKind_Cylinder}},
        {EShapeSet_Crate, {ECollisionShapeKind_Box}},
    };
    for (const Expected& set : expected)
    {
        SCOPED_TRACE(int(set.m_set));
        const ShapeSet* shapes = blob->GetShapeSet(set.m_set);
        ASSERT_NE(shapes, nullptr);
        ASSERT_EQ(shapes->GetCount(), set.m_kinds.size());
        for (size_t i = 0; i < set.m_kinds.size(); ++i)
            EXPECT_EQ(shapes->GetShape(int32_t(i))->GetKind(), set.m_kinds[i]) << i;
        EXPECT_GT(shapes->GetBoundRadius(), 0.0f);
    }
}

TEST_F(SquareArchiveTest, TheRegionAttachesAndEveryItemNamesAShapeSetOfTheRegisteredBlob)
{
    PhysicsDataBlob* blob = ResolveBlob(uint32_t(Find(ChunkKind::kPhysicsData)));
    ASSERT_NE(blob, nullptr);
    // The slot comes from the entry's own first word, not from the constant, so the test follows
    // the data: the items find the blob only if both entries name the same slot.
    ASSERT_EQ(RegisterDataBlob(*m_world.Get(), blob, ReadU32(m_archive.EntryData(uint32_t(Find(ChunkKind::kPhysicsData))))),
              EPhysicsResult_Success);
    const uint32_t regionEntry = uint32_t(Find(kCollisionRegionTag));
    ASSERT_EQ(AddRegion(regionEntry), EPhysicsResult_Success);

    // The world is new, so the first region attached is at index 0.
    const StaticRegion& region = m_world->m_broadphase->m_regions[0];
    ASSERT_TRUE(region.IsPresent());
    // A region is identified by the address of its data, which shows that it uses the loaded
    // buffer and not a copy.
    EXPECT_EQ(region.GetKey(), m_archive.EntryData(regionEntry));
    ASSERT_EQ(region.m_quadtree.m_itemCount, Placements().size());
    std::set<uint32_t> instances;
    for (uint32_t i = 0; i < region.m_quadtree.m_itemCount; ++i)
    {
        const QuadtreeItem& item = region.m_quadtree.m_items[i];
        ASSERT_LT(item.m_instance, Placements().size());
        // The item's instance number leads back to the placement, and that tells which shape set
        // the item must resolve to.
        const EShapeSet set = Placements()[item.m_instance].m_shapeSet;
        EXPECT_EQ(ShapeSetId::GetSlot(item.m_shapeSetId), int32_t(kBlobSlot));
        EXPECT_EQ(region.GetItemShapeSet(item), blob->GetShapeSet(set)) << "instance " << item.m_instance;
        instances.insert(item.m_instance);
    }
    // The item count equals the number of placements and each index is in range, so as many
    // distinct indices mean that none is missing or repeated.
    EXPECT_EQ(instances.size(), Placements().size()) << "each instance is listed once";
}

TEST_F(SquareArchiveTest, WithoutTheBlobInItsSlotTheItemsNameNothing)
{
    // Attaching succeeds although no blob is registered; the gap shows only when an item's shape
    // set is asked for.
    ASSERT_EQ(AddRegion(uint32_t(Find(kCollisionRegionTag))), EPhysicsResult_Success);
    const StaticRegion& region = m_world->m_broadphase->m_regions[0];
    ASSERT_GT(region.m_quadtree.m_itemCount, 0u);
    EXPECT_EQ(region.GetItemShapeSet(region.m_quadtree.m_items[0]), nullptr);
}

TEST_F(SquareArchiveTest, DamagedEntriesAreRefusedByTheirReaders)
{
    const uint32_t physics = uint32_t(Find(ChunkKind::kPhysicsData));
    const uint32_t region = uint32_t(Find(kCollisionRegionTag));
    // The damage is done to the loaded bytes in m_buffers, which SetUp loads anew for each test.
    auto* physicsData = const_cast<uint8_t*>(m_archive.EntryData(physics));
    auto* regionData = const_cast<uint8_t*>(m_archive.EntryData(region));

    // A blob offset past the entry, and a blob whose tag is broken.
    const uint32_t offset = ReadU32(physicsData + 4);
    const uint32_t pastEnd = m_archive.EntrySize(physics) + 4;
    std::memcpy(physicsData + 4, &pastEnd, sizeof(pastEnd));
    EXPECT_EQ(ResolveBlob(physics), nullptr);
    // The good offset goes back first, so that the next refusal can come only from the broken tag.
    std::memcpy(physicsData + 4, &offset, sizeof(offset));
    physicsData[offset + PhysicsDataBlob::kTagOffset] ^= 0xFF;
    EXPECT_EQ(ResolveBlob(physics), nullptr);

    // A region without its tag, and a region over too few instances.
    TestInstanceBlock fewer;
    fewer.Add({0.0f, 0.0f, 0.0f, true, false});
    // Runs while the region's bytes are still intact, so the refusal is due to the single
    // instance, not to the data.
    EXPECT_EQ(AddStaticRegion(*m_world.Get(), m_archive.EntryBounds(region), StaticInstanceTable{nullptr, &fewer}),
              EPhysicsResult_Failure);
    regionData[0] ^= 0xFF;
    EXPECT_EQ(AddRegion(region), EPhysicsResult_Failure);
    // Neither refused attempt may leave a region behind.
    EXPECT_FALSE(m_world->m_broadphase->m_regions[0].IsPresent());
}
} // namespace
