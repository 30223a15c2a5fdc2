// The wall's occluder archive the renderer's tests load, as the content library's writers write it:
// a package whose "OCGD" entry the game reads, with its one occluder inside the wall.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "render/services/OccluderData.h"
#include "tests/render/services/WallOccluderData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

TEST(WallOccluderData, ThePackageHoldsOneSoundSetWhoseOccluderLiesInsideTheWall)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WallOccluderData::BuildArchive(bytes, error)) << error;
    // The outer archive is streamed; its first entry, read whole, is the package image.
    ASSERT_EQ(ChunkArchive::ChunkHeaderVersion(bytes.data(), bytes.size()), 3);
    std::vector<uint64_t> outerImage((bytes.size() + 7) / 8);
    std::memcpy(outerImage.data(), bytes.data(), bytes.size());
    ChunkArchive outer;
    ASSERT_TRUE(outer.AttachImage(outerImage.data(), bytes.size()));
    ASSERT_EQ(outer.EntryCount(), 1u);
    EXPECT_EQ(outer.EntryName(0), WallOccluderData::kPackageName);
    std::vector<uint64_t> packageImage((outer.EntrySize(0) + 7) / 8);
    std::memcpy(packageImage.data(), outer.EntryData(0), outer.EntrySize(0));
    ChunkArchive package;
    ASSERT_TRUE(package.AttachImage(packageImage.data(), outer.EntrySize(0)));
    ASSERT_EQ(package.EntryCount(), 1u);
    EXPECT_EQ(package.EntryTag(0), ChunkKind::kOccluders);

    OccluderEntry entry;
    ASSERT_EQ(OccluderData::Read(package.EntryData(0), package.EntrySize(0), package.EntryVersion(0), entry),
              EOccluderData_Ok);
    ASSERT_NE(entry.m_bounds, nullptr);
    float bounds[4];
    std::memcpy(bounds, entry.m_bounds, sizeof(bounds));
    EXPECT_EQ(bounds[0], WallOccluderData::kAreaCentreX);
    EXPECT_EQ(bounds[2], WallOccluderData::kAreaCentreZ);
    ASSERT_EQ(entry.m_count, 1u);

    // Every corner, in the wall's own frame (turned back by its yaw about its base's middle), lies
    // inside the wall: the occluder hides nothing the wall does not.
    Vector4 corners[4];
    OccluderData::OutlineCorners(entry.m_occluders[0], corners);
    const float c = std::cos(WallOccluderData::kWallYaw);
    const float s = std::sin(WallOccluderData::kWallYaw);
    for (const Vector4& corner : corners)
    {
        const float dx = corner.x - WallOccluderData::kWallX;
        const float dz = corner.z - WallOccluderData::kWallZ;
        const float along = dx * c - dz * s;    // the wall's local x axis is (c, 0, −s)
        const float across = dx * s + dz * c;   // its local z axis is (s, 0, c)
        EXPECT_LE(std::fabs(along), WallOccluderData::kWallHalfWidth - WallOccluderData::kOccluderInset + 1e-4f);
        EXPECT_LE(std::fabs(across), WallOccluderData::kWallHalfThickness);
        EXPECT_GE(corner.y, 0.0f);
        EXPECT_LE(corner.y, WallOccluderData::kWallHeight - WallOccluderData::kOccluderInset + 1e-4f);
        EXPECT_EQ(corner.w, 1.0f);
    }
}
