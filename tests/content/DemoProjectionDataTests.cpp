// The demo city's projected ground meshes as the level's chunk check and look-ups read them, and the
// records that place them.
#include "tools/content/DemoProjectionData.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(DemoProjectionData, ARegionChunkPassesTheCheckAndReadsBackItsFourDiscs)
{
    const std::vector<uint8_t> chunk = DemoProjectionData::RegionChunk(DemoProjectionData::RegionKeyWord(1, 2));
    const DataBounds data(chunk.data(), chunk.size());
    ASSERT_TRUE(LevelChunkKinds::CheckPrjt(data));
    uint32_t key = 0;
    ASSERT_TRUE(data.ReadU32(0, key));
    // The first argument lands in the low half of the key word and the second in the high half:
    // (1, 2) gives 1 + (2 << 16) = 0x00020001.
    EXPECT_EQ(key, 0x00020001u);
    for (uint32_t mesh = 0; mesh < 4; ++mesh)
    {
        SCOPED_TRACE(mesh);
        ASSERT_TRUE(LevelChunkLookups::PrjtHasMesh(data, mesh));
        ASSERT_EQ(LevelChunkLookups::PrjtTriangleCount(data, mesh), 12u);
        uint8_t corners[3];
        int8_t rim[3];
        ASSERT_TRUE(LevelChunkLookups::PrjtTriangle(data, mesh, 0, corners));
        ASSERT_TRUE(LevelChunkLookups::PrjtVertex(data, mesh, corners[1], rim));
        // The coordinates are signed bytes, so 127 is the largest value they hold: meshes 0 and 3
        // use that whole range, meshes 1 and 2 about 0.4 and 0.7 of it (51 and 89). Whole steps
        // cannot hit the radius exactly, hence the tolerance of 1.
        const float expected = mesh == 0 ? 127.0f : mesh == 1 ? 51.0f : mesh == 2 ? 89.0f : 127.0f;
        EXPECT_NEAR(std::sqrt(float(rim[0]) * rim[0] + float(rim[2]) * rim[2]), expected, 1.0f);
    }
    EXPECT_FLOAT_EQ(LevelChunkLookups::PrjtBaseHeight(data, 0), DemoProjectionData::kLampHeadHeight);
    // Index 4 is the first one past the four meshes, so the look-up has to refuse it.
    EXPECT_FALSE(LevelChunkLookups::PrjtHasMesh(data, 4));
}

TEST(DemoProjectionData, TreeAndSignalRecordsCarryTheirMeshKeyAndReference)
{
    std::vector<uint8_t> tree = DemoProjectionData::TreeRecord({302, 10.0f, 0.0f, -400.0f});
    DemoProjectionData::SetRegionKey(tree, DemoProjectionData::RegionKeyBytes(1, 2));
    const auto* const header = reinterpret_cast<const PackedEntityRecord*>(tree.data());
    EXPECT_EQ(header->GetEntityClass(), 3u);
    EXPECT_EQ(header->GetTypeId(), 302u);
    uint16_t word = 0;
    // Copied out, as the field's place in the byte vector need not suit the alignment of a
    // uint16_t.
    std::memcpy(&word, &tree[DemoProjectionData::kTreeMeshAt], 2);
    EXPECT_EQ(word, 2u);
    std::memcpy(&word, &tree[DemoProjectionData::kTreeKeyAt], 2);
    // In a record the key is two single bytes, 1 and then 2, which read as 1 + 2 * 256 = 0x0201;
    // the chunk's key word gives each half 16 bits instead.
    EXPECT_EQ(word, 0x0201u);

    const std::vector<uint8_t> signal = DemoProjectionData::SignalRecord({-110.0f, 4.5f, -414.0f, 1.0f, 0.0f, 0, 3});
    EXPECT_EQ(reinterpret_cast<const PackedEntityRecord*>(signal.data())->GetEntityClass(), 5u);
    std::memcpy(&word, &signal[DemoProjectionData::kSignalIndexAt], 2);
    EXPECT_EQ(word, 3u);
}
