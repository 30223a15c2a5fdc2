/*
 * Checks the way from DDS bytes to a texture on the null device. LoadDdsTexture makes flat
 * textures and leaves out top levels above a maximum size; CreateTextureFromDds sends an image to
 * it or to the cube loader by its kind. Results are checked through the texture's description, the
 * bytes the null texture holds and the device's call log. Refusals are told apart from device
 * failures by the optional EDdsResult.
 */
#include "HandlePoolsTestDevice.h"

#include "platform/null/NullDeviceTexture.h"
#include "render/device/DdsDataWriter.h"
#include "render/device/DdsLoader.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
uint8_t LevelByte(uint32_t face, uint32_t level, uint64_t index)
{
    // Face 5, level 1, index 0 gives 250 + 13 + 0 + 1 = 264, stored as 8. The pattern ties a byte
    // to its source level, so a texture built from the wrong level is noticed.
    return uint8_t(face * 50 + level * 13 + index * 3 + 1);
}

void FillLevels(uint32_t face, uint32_t level, uint8_t* bytes, uint64_t count)
{
    for (uint64_t index = 0; index < count; ++index)
        bytes[index] = LevelByte(face, level, index);
}

class DdsLoaderTest : public GpuDeviceTest
{
  protected:
    GraphicsResourceFactory& Factory() { return Device().GetResourceFactory(); }

    /// Level `level` of the texture holds level `sourceLevel` of the image, row by row.
    static void ExpectLevelHolds(const NullDeviceTexture& texture, uint32_t level, const DdsImageInfo& image,
                                 uint32_t sourceLevel)
    {
        const DdsLevelLayout layout = image.GetLevel(sourceLevel);
        const std::span<const uint8_t> bytes = texture.GetLevelBytes(level);
        // Image rows are packed at m_rowBytes, while texture rows start a pitch apart, so the two
        // offsets are worked out separately and padding is not compared. For compressed formats a
        // row is a row of blocks: a 1024x4 Dxt5 level is one row of 256 * 16 = 4096 bytes.
        const uint32_t pitch = texture.GetLevelPitch(level);
        for (uint64_t row = 0; row < layout.m_rows; ++row)
        {
            for (uint64_t column = 0; column < layout.m_rowBytes; ++column)
            {
                // The pattern is asked for face 0, so this helper suits flat textures. A failed
                // assertion leaves the helper, but the calling test goes on.
                ASSERT_EQ(bytes[row * pitch + column], LevelByte(0, sourceLevel, row * layout.m_rowBytes + column))
                    << "level " << level << " row " << row;
            }
        }
    }
};

struct LoaderSkipCase
{
    const char* m_name;
    DdsImageShape m_shape;
    uint32_t m_maximum;
    uint32_t m_width; ///< of the texture made
    uint32_t m_height;
    uint32_t m_levels;
    // Top levels of the image left out; together with m_levels it makes up the image's own level
    // count.
    uint32_t m_skipped;
};

class DdsLoaderSkipTest : public DdsLoaderTest, public testing::WithParamInterface<LoaderSkipCase>
{
};

TEST_P(DdsLoaderSkipTest, MakesTheTextureFromTheLevelsThatFit)
{
    const LoaderSkipCase& c = GetParam();
    const std::vector<uint8_t> image = DdsDataWriter::Write(c.m_shape, FillLevels);
    DeviceRef<DeviceTexture> texture;
    // Starts as a refusal, so finding Ok later proves that the loader wrote its answer on success
    // too.
    EDdsResult refusal = EDdsResult_TooShort;
    ASSERT_EQ(LoadDdsTexture(Factory(), DataBounds(image.data(), image.size()), c.m_maximum, texture.Out(), &refusal),
              kDeviceOk);
    EXPECT_EQ(refusal, EDdsResult_Ok);
    ASSERT_NE(texture.Get(), nullptr);
    SurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(0, desc), kDeviceOk);
    EXPECT_EQ(desc.m_width, c.m_width);
    EXPECT_EQ(desc.m_height, c.m_height);
    EXPECT_EQ(desc.m_pool, EPool_Managed);
    EXPECT_EQ(desc.m_format, EFormat(c.m_shape.m_format != 0 ? c.m_shape.m_format : uint32_t(EFormat_A8R8G8B8)));
    EXPECT_EQ(texture->GetLevelCount(), c.m_levels);

    const DdsImageInfo info = DdsDataWriter::Describe(c.m_shape);
    // The reference cast throws if the device made another texture type; it is needed to get at
    // the stored bytes.
    const auto& null = dynamic_cast<const NullDeviceTexture&>(*texture.Get());
    ExpectLevelHolds(null, 0, info, c.m_skipped);
    // Matching the last levels as well as the first shows that the whole chain moved by m_skipped
    // and lost nothing at its small end.
    ExpectLevelHolds(null, c.m_levels - 1, info, info.m_levelCount - 1);
}

// A maximum of 512 halves 2048 twice and leaves 12 - 2 = 10 levels. At 2048x8 the small side
// reaches 4 after one step, so the texture stays 1024 wide despite the same maximum.
INSTANTIATE_TEST_SUITE_P(
    Images, DdsLoaderSkipTest,
    testing::Values(
        LoaderSkipCase{"Dxt1_2048Square12LevelsMax512", {2048, 2048, 12, EFormat_Dxt1, false, true}, 512, 512, 512, 10, 2},
        LoaderSkipCase{"Dxt5_2048x8Max512", {2048, 8, 12, EFormat_Dxt5, false, true}, 512, 1024, 4, 11, 1},
        LoaderSkipCase{"Dxt1_4096x2Max2048", {4096, 2, 13, EFormat_Dxt1, false, true}, 2048, 4096, 2, 13, 0},
        LoaderSkipCase{"Argb256Square9LevelsMax64", {256, 256, 9, 0, false, false}, 64, 64, 64, 7, 2},
        LoaderSkipCase{"ArgbFitsKeepsAll", {64, 32, 7, 0, false, false}, 2048, 64, 32, 7, 0},
        LoaderSkipCase{"OneLevelIsNeverShrunk", {1024, 1024, 1, EFormat_Dxt3, false, true}, 256, 1024, 1024, 1, 0}),
    [](const testing::TestParamInfo<LoaderSkipCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(DdsLoaderTest, ACubeMapGoesToTheCubeLoaderWithExactlyItsBytes)
{
    std::vector<uint8_t> image = DdsDataWriter::Write({8, 8, 2, 0, true, false}, FillLevels);
    // 128 + 6 * (256 + 64) = 2048 bytes, taken before the padding is added, so the logged size can
    // be checked against the image alone.
    const size_t imageBytes = image.size();
    image.resize(imageBytes + 100, 0xEE); // what follows the image in its data is not handed on
    DeviceRef<DeviceTexture> texture;
    // The maximum of 4 is below the side of 8, so a flat image would be a candidate for dropping a
    // level here.
    ASSERT_EQ(CreateTextureFromDds(Factory(), DataBounds(image.data(), image.size()), 4, texture.Out()), kDeviceOk);
    ASSERT_NE(texture.Get(), nullptr);
    EXPECT_EQ(texture->GetKind(), EResourceType_CubeTexture);
    EXPECT_EQ(texture->GetLevelCount(), 2u); // the maximum texture size does not apply to cubes
    const std::vector<RecordedCall> calls = Log().Filter(EGraphicsCall_CreateCubeTexture);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Word(0), imageBytes);
    EXPECT_EQ(calls[0].Word(1), 2u);
    const auto& null = dynamic_cast<const NullDeviceTexture&>(*texture.Get());
    EXPECT_EQ(null.GetLevelBytes(1, 5)[0], LevelByte(5, 1, 0));
}

TEST_F(DdsLoaderTest, AFlatImageGoesToTheTwoDimensionalLoader)
{
    const std::vector<uint8_t> image = DdsDataWriter::Write({16, 16, 5, EFormat_Dxt1, false, true}, FillLevels);
    DeviceRef<DeviceTexture> texture;
    // A maximum of 8 drops the 16x16 level and leaves four of the five.
    ASSERT_EQ(CreateTextureFromDds(Factory(), DataBounds(image.data(), image.size()), 8, texture.Out()), kDeviceOk);
    EXPECT_EQ(texture->GetKind(), EResourceType_Texture);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateCubeTexture), 0u);
}

TEST_F(DdsLoaderTest, ARefusedImageMakesNoTextureAndSaysWhy)
{
    std::vector<uint8_t> image = DdsDataWriter::Write({16, 16, 5, EFormat_Dxt1, false, true}, FillLevels);
    image.resize(image.size() - 1);
    DeviceRef<DeviceTexture> texture;
    // Starts as Ok so that the reason found afterwards must have come from the call.
    EDdsResult refusal = EDdsResult_Ok;
    EXPECT_EQ(CreateTextureFromDds(Factory(), DataBounds(image.data(), image.size()), 2048, texture.Out(), &refusal),
              kDeviceFail);
    EXPECT_EQ(refusal, EDdsResult_DataTooShort);
    EXPECT_EQ(texture.Get(), nullptr);
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateTexture) + Log().Count(EGraphicsCall_CreateCubeTexture), 0u);

    // This cube image is sound; LoadDdsTexture refuses it because it makes flat textures only.
    // Choosing by kind is left to CreateTextureFromDds.
    const std::vector<uint8_t> cube = DdsDataWriter::Write({4, 4, 1, 0, true, false}, FillLevels);
    EXPECT_EQ(LoadDdsTexture(Factory(), DataBounds(cube.data(), cube.size()), 2048, texture.Out(), &refusal),
              kDeviceFail);
    EXPECT_EQ(texture.Get(), nullptr);
}

TEST_F(DdsLoaderTest, TheDevicesAnswerIsPassedOnWhenTheTextureCannotBeMade)
{
    const std::vector<uint8_t> image = DdsDataWriter::Write({16, 16, 1, 0, false, false}, FillLevels);
    // Queued before the load so that the texture creation inside it gets this answer. The image
    // itself is sound, so the error can only be the device's.
    Graphics().QueueResult(EGraphicsCall_CreateTexture, kDeviceOutOfVideoMemory);
    DeviceRef<DeviceTexture> texture;
    EXPECT_EQ(LoadDdsTexture(Factory(), DataBounds(image.data(), image.size()), 2048, texture.Out()),
              kDeviceOutOfVideoMemory);
    EXPECT_EQ(texture.Get(), nullptr);
}
}
