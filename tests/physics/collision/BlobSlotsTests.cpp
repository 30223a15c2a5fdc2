/*
 * Checks the table that maps a 16-bit shape-set id to a blob slot and to a set inside that blob.
 * Blobs are registered and unregistered through the world, and the results are read back through
 * the broadphase, which owns the slots. CountedBlob supplies sets that can be told apart by
 * radius, and the static-region scene shows what a release does to bodies already made from a
 * blob's shapes.
 */
#include "physics/collision/BlobSlots.h"

#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsResult.h"

#include "tests/physics/collision/BroadphaseTestScene.h"

#include "tools/content/PhysicsBlobWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
/// A resolved blob of `count` one-sphere sets whose radii are 1, 2, 3 ... so that each set is known.
class CountedBlob
{
public:
    explicit CountedBlob(int count)
    {
        PhysicsBlobWriter writer;
        for (int i = 0; i < count; ++i)
        {
            PhysicsBlobShapeSet set;
            set.m_shapes.push_back(PhysicsBlobShape::Sphere(static_cast<float>(i + 1), Matrix44::Identity(), 0));
            writer.AddShapeSet(set);
        }
        const std::vector<uint8_t> bytes = writer.Write();
        // Rounds the byte count up to whole words, so 10 bytes take 3 words, and the word storage
        // gives the 4-byte alignment that a byte vector does not promise. Resolve still gets the
        // unrounded size.
        m_words.assign((bytes.size() + 3) / 4, 0u);
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
        EXPECT_TRUE(PhysicsDataBlob::Resolve(m_words.data(), bytes.size(), m_blob));
    }
    PhysicsDataBlob* Get() const { return m_blob; }

private:
    std::vector<uint32_t> m_words;
    PhysicsDataBlob* m_blob = nullptr;
};

TEST(BlobSlots, AnIdNamesItsSlotByTheTopFiveBitsAndItsSetByTheLowEleven)
{
    BroadphaseScene scene(4);
    CountedBlob blob(5);
    ASSERT_EQ(RegisterDataBlob(scene.World(), blob.Get(), 3), EPhysicsResult_Success);
    const Broadphase& phase = scene.Phase();
    // 0x1803 splits into 0x1803 >> 11 = 3 for the slot and 0x1803 & 0x7FF = 3 for the set. Set 3
    // is the fourth one written, hence the radius of 4 below.
    EXPECT_EQ(phase.GetShapeSet(0x1803), blob.Get()->GetShapeSet(3));
    EXPECT_EQ(phase.GetShapeSet(0x1803)->GetShape(0)->GetRadius(), 4.0f);
    EXPECT_EQ(phase.GetShapeSet(0x1800)->GetShape(0)->GetRadius(), 1.0f);
    EXPECT_EQ(phase.GetShapeSet(0x1805), nullptr) << "beyond the blob's sets";
    EXPECT_EQ(phase.GetShapeSet(0x2003), nullptr) << "slot 4 is empty";
    EXPECT_EQ(phase.GetShapeSet(0x0003), nullptr) << "slot 0 is empty";

    ASSERT_EQ(RegisterDataBlob(scene.World(), blob.Get(), 31), EPhysicsResult_Success);
    EXPECT_EQ(phase.GetShapeSet(0xF801), blob.Get()->GetShapeSet(1)) << "the last slot";

    EXPECT_EQ(UnregisterDataBlob(scene.World(), 3), EPhysicsResult_Success);
    EXPECT_EQ(phase.GetShapeSet(0x1803), nullptr);
}

TEST(BlobSlots, ASlotNumberBeyondTheTableIsRefusedAndNothingIsWritten)
{
    BroadphaseScene scene(4);
    CountedBlob blob(1);
    const Broadphase& phase = scene.Phase();
    ScratchBlockPool* const pool = phase.m_blockPool;
    // 32 is the first number past the table, and 0xFFFFFFFF would turn into -1 if it were read as
    // a signed 32-bit index, so a signed upper-bound check alone would let it through.
    for (const uint32_t slot : {32u, 33u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        EXPECT_EQ(RegisterDataBlob(scene.World(), blob.Get(), slot), EPhysicsResult_Failure) << slot;
        EXPECT_EQ(UnregisterDataBlob(scene.World(), slot), EPhysicsResult_Failure) << slot;
    }
    for (int32_t slot = 0; slot < BlobSlots::kSlotCount; ++slot)
        EXPECT_EQ(phase.m_blobSlots.m_slots[slot], nullptr);
    EXPECT_EQ(phase.m_iteration.m_state, 0) << "the fields after the slots are untouched";
    EXPECT_EQ(phase.m_blockPool, pool);
}

TEST(BlobSlots, StaticItemBodiesDoNotOutliveTheBlobTheirShapesCameFrom)
{
    BroadphaseRegionScene scene(4);
    const uint32_t instance = scene.AddInstance(5.0f, 0.0f, 5.0f);
    StaticRegionWriter writer = StaticRegionWriter::Normal(32.0f, 4, 16.0f, 16.0f);
    writer.AddItem(RegionItem(instance, 5.0f, 5.0f));
    ASSERT_EQ(scene.Attach(writer), EPhysicsResult_Success);
    Broadphase& phase = scene.Phase();
    phase.BeginQuery(nullptr, EBroadphaseQueryFlag_StaticItems, {4.5f, 0.0f, 4.5f, 0.0f}, {5.5f, 0.0f, 5.5f, 0.0f},
                     nullptr, nullptr, false);
    PairItem* item = phase.FirstCandidate(nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    // Copied by value so that the lookups after the release and the new registration ask about the
    // very same item.
    const PairItem found = *item;
    ASSERT_NE(phase.GetItemBody(found), nullptr);

    ASSERT_EQ(UnregisterDataBlob(scene.World(), 0), EPhysicsResult_Success);
    EXPECT_EQ(phase.GetItemBody(found), nullptr) << "no record keeps a shape set of the released blob";
    // The item names its shape set by id 0, which is slot 0 and set 0, so filling that slot again
    // is enough to get a body for it.
    ASSERT_EQ(RegisterDataBlob(scene.World(), scene.Blob(), 0), EPhysicsResult_Success);
    EXPECT_NE(phase.GetItemBody(found), nullptr);
}
} // namespace
