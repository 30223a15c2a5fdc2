/*
 * Checks that ReadDdsImage describes a DDS image held in memory correctly and refuses a damaged
 * one. Images come from DdsDataWriter, so a test starts from sound bytes and may then overwrite
 * header words or cut the data before reading. Round trips compare size, format, level offsets and
 * texels with what was written; damage cases compare the reason for refusal. The choice of how
 * many top mip levels to drop is tested on its own through ComputeDdsMipSkip, without any image
 * bytes.
 */
#include "render/device/DdsData.h"
#include "render/device/DdsDataWriter.h"

#include "core/files/FourCC.h"
#include "platform/graphics/GraphicsFormats.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
/// Every texel byte of an image tells its face, level and position.
uint8_t PatternByte(uint32_t face, uint32_t level, uint64_t index)
{
    // The cast keeps the low eight bits. Face 1, level 2, index 3 gives 97 + 62 + 21 + 1 = 181.
    // Because 7 is odd, the values within a level repeat only after 256 bytes, so a shifted row or
    // a wrong level offset shows up.
    return uint8_t(face * 97 + level * 31 + index * 7 + 1);
}

void FillPattern(uint32_t face, uint32_t level, uint8_t* bytes, uint64_t count)
{
    for (uint64_t index = 0; index < count; ++index)
        bytes[index] = PatternByte(face, level, index);
}

// Stores the value low byte first, whatever the byte order of the host: 0x7C00 becomes 00 7C 00
// 00. The vector must already hold offset + 4 bytes, because the index is not checked.
void PutWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value)
{
    for (uint32_t i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

// Reads a word back in the byte order PutWord uses, so that a test can change one flag and keep
// the others.
uint32_t GetWord(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i)
        value |= uint32_t(bytes[offset + i]) << (8 * i);
    return value;
}

// The bounds come from the vector's present size, so a test that shortens the vector also shortens
// what the reader may look at.
EDdsResult Read(const std::vector<uint8_t>& bytes, DdsImageInfo& info)
{
    return ReadDdsImage(DataBounds(bytes.data(), bytes.size()), info);
}

// ---------------------------------------------------------------------------------------------
// Mip skipping by the maximum texture size.

struct SkipCase
{
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_levels;
    // Longest side wanted, in texels; the answer is the number of top levels to leave out to get
    // there.
    uint32_t m_maximum;
    uint32_t m_expectedSkip;
};

class DdsMipSkipTest : public testing::TestWithParam<SkipCase>
{
};

TEST_P(DdsMipSkipTest, DropsTheLevelsAboveTheMaximumWithoutShrinkingTheSmallSideBelowFour)
{
    const SkipCase& c = GetParam();
    EXPECT_EQ(ComputeDdsMipSkip(c.m_width, c.m_height, c.m_levels, c.m_maximum), c.m_expectedSkip);
}

// Each dropped level halves both sides: 2048 against 512 takes two steps, 2048 to 1024 to 512. The
// small side limits the steps: 4096x4 drops nothing because 4 would become 2. At least one level
// has to stay, so two levels against 256 drop just one. 3000 against 1024 drops one level and
// leaves 1500.
INSTANTIATE_TEST_SUITE_P(Sizes, DdsMipSkipTest,
                         testing::Values(SkipCase{2048, 2048, 12, 512, 2}, // 512x512 with 10 levels
                                         SkipCase{2048, 8, 10, 512, 1},    // small side stops at 4: 1024x4
                                         SkipCase{4096, 2, 13, 2048, 0}, // small side already below 4: no negative skip
                                         SkipCase{4096, 1, 13, 256, 0}, SkipCase{4096, 4, 13, 2048, 0},
                                         SkipCase{2048, 1024, 12, 1024, 1}, SkipCase{3000, 3000, 12, 1024, 1},
                                         SkipCase{1024, 1024, 1, 256, 0},   // one level: nothing to drop
                                         SkipCase{1024, 1024, 11, 2048, 0}, // fits
                                         SkipCase{2048, 2048, 12, 2048, 0}, SkipCase{2048, 2048, 2, 256, 1}),
                         [](const testing::TestParamInfo<SkipCase>& entry) {
                             // GoogleTest needs a unique name for each case of a suite, so all
                             // five numbers go into it.
                             return TestNames::Join("Width", entry.param.m_width, "Height", entry.param.m_height,
                                                    "Levels", entry.param.m_levels, "Maximum", entry.param.m_maximum,
                                                    "ExpectedSkip", entry.param.m_expectedSkip);
                         }); // never every level there is

// ---------------------------------------------------------------------------------------------
// Well-formed images as the writer makes them.

struct ShapeCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* m_name;
    DdsImageShape m_shape;
    uint32_t m_expectedBytes; ///< of the whole image
};

class DdsRoundTripTest : public testing::TestWithParam<ShapeCase>
{
};

TEST_P(DdsRoundTripTest, ReadsBackWhatTheWriterWrote)
{
    const ShapeCase& c = GetParam();
    const std::vector<uint8_t> bytes = DdsDataWriter::Write(c.m_shape, FillPattern);
    ASSERT_EQ(bytes.size(), c.m_expectedBytes);

    DdsImageInfo info;
    ASSERT_EQ(Read(bytes, info), EDdsResult_Ok);
    // A format of 0 in the shape stands for uncompressed texels, which are read back as
    // EFormat_A8R8G8B8. The expected format is therefore taken from Describe and not from the
    // shape.
    const DdsImageInfo expected = DdsDataWriter::Describe(c.m_shape);
    EXPECT_EQ(info.m_width, c.m_shape.m_width);
    EXPECT_EQ(info.m_height, c.m_shape.m_height);
    EXPECT_EQ(info.m_levelCount, expected.m_levelCount);
    EXPECT_EQ(info.m_format, expected.m_format);
    EXPECT_EQ(info.m_cubeMap, c.m_shape.m_cubeMap);
    EXPECT_EQ(info.m_imageBytes, bytes.size());

    for (uint32_t face = 0; face < info.GetFaceCount(); ++face)
    {
        for (uint32_t level = 0; level < info.m_levelCount; ++level)
        {
            const uint64_t offset = info.GetLevelOffset(face, level);
            const uint64_t count = info.GetLevel(level).GetBytes();
            // The vector's index is unchecked, so a wrong offset must end the test here, before
            // the loop reads past the image.
            ASSERT_LE(offset + count, bytes.size());
            for (uint64_t index = 0; index < count; ++index)
                ASSERT_EQ(bytes[offset + index], PatternByte(face, level, index))
                    << "face " << face << " level " << level;
        }
    }
}

// Sizes are written out by hand so they check the writer as well: a 128-byte header, then the
// levels of each face. Dxt1 takes 8 bytes for a 4x4 block, Dxt3 and Dxt5 take 16, and part blocks
// count as whole ones. For Dxt5 at 6x10 that is 2x3 blocks, then 3x5 texels in 1x2 blocks: 128 +
// 16 * 8 = 256.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DdsRoundTripTest,
    testing::Values(
        ShapeCase{"Argb8x4ThreeLevels", {8, 4, 3, 0, false, false}, 128 + 8 * 4 * 4 + 4 * 2 * 4 + 2 * 1 * 4},
        ShapeCase{"Dxt1_16x16FullChain", {16, 16, 5, EFormat_Dxt1, false, true}, 128 + 8 * (16 + 4 + 1 + 1 + 1)},
        ShapeCase{"Dxt5NotAMultipleOfFour", {6, 10, 2, EFormat_Dxt5, false, true}, 128 + 16 * (2 * 3 + 1 * 2)},
        ShapeCase{"Dxt3OneLevelLinearSize", {8, 8, 1, EFormat_Dxt3, false, true}, 128 + 16 * 4},
        ShapeCase{"ArgbCubeTwoLevels", {4, 4, 2, 0, true, false}, 128 + 6 * (64 + 16)},
        ShapeCase{"Dxt1CubeOneLevel", {8, 8, 1, EFormat_Dxt1, true, true}, 128 + 6 * 32}),
    [](const testing::TestParamInfo<ShapeCase>& entry) { return std::string(entry.param.m_name); });

TEST(DdsDataTest, ImagesWithoutAFourCCBecome32BitArgb)
{
    const std::vector<uint8_t> bytes = DdsDataWriter::Write({4, 4, 1, 0, false, false});
    DdsImageInfo info;
    ASSERT_EQ(Read(bytes, info), EDdsResult_Ok);
    EXPECT_EQ(info.m_format, uint32_t(EFormat_A8R8G8B8));
    EXPECT_FALSE(info.IsCompressed());
    // Four texels of four bytes each.
    EXPECT_EQ(info.GetLevel(0).m_rowBytes, 16u);
}

TEST(DdsDataTest, AMipCountOfZeroOrOneMeansOneLevel)
{
    std::vector<uint8_t> bytes = DdsDataWriter::Write({4, 4, 1, 0, false, false});
    for (uint32_t stored : {0u, 1u})
    {
        PutWord(bytes, DdsLayout::kMipCountOffset, stored);
        DdsImageInfo info;
        ASSERT_EQ(Read(bytes, info), EDdsResult_Ok);
        EXPECT_EQ(info.m_levelCount, 1u);
    }
}

TEST(DdsDataTest, ACubeMapWithoutTheMipCountFlagHasOneLevelPerFace)
{
    std::vector<uint8_t> bytes = DdsDataWriter::Write({4, 4, 1, 0, true, false});
    // A 4x4 image may have three levels, so the count alone is plausible. Honouring it would need
    // 64 + 16 + 4 = 84 bytes per face where 64 were written, and the read would fail.
    PutWord(bytes, DdsLayout::kMipCountOffset, 3);
    DdsImageInfo info;
    ASSERT_EQ(Read(bytes, info), EDdsResult_Ok);
    EXPECT_EQ(info.m_levelCount, 1u);
    EXPECT_EQ(info.m_imageBytes, 128u + 6 * 64);
}

// ---------------------------------------------------------------------------------------------
// Damaged images are refused with a clear reason.

struct DamageCase
{
    const char* m_name;
    DdsImageShape m_shape;
    // Changes the bytes of a sound image in place. It gets the vector itself, so it can shorten
    // the image as well as overwrite it.
    std::function<void(std::vector<uint8_t>&)> m_damage;
    EDdsResult m_expected;
};

class DdsDamageTest : public testing::TestWithParam<DamageCase>
{
};

TEST_P(DdsDamageTest, IsRefused)
{
    const DamageCase& c = GetParam();
    std::vector<uint8_t> bytes = DdsDataWriter::Write(c.m_shape, FillPattern);
    c.m_damage(bytes);
    DdsImageInfo info;
    // A marker no shape here uses, so the last check can tell that a refused read did not write to
    // the caller's info.
    info.m_width = 12345;
    EXPECT_EQ(Read(bytes, info), c.m_expected) << DescribeDdsResult(c.m_expected);
    EXPECT_EQ(info.m_width, 12345u) << "a refused image leaves the answer untouched";
}

// Five levels is the full chain for 16x16: 16, 8, 4, 2, 1. A stored count of 6 is thus the
// smallest that is too large.
const DdsImageShape kArgb16{16, 16, 5, 0, false, false};
// The top level has 16x16 blocks of 8 bytes, 2048 in all, so linear sizes of 4096 and 8 miss on
// either side.
const DdsImageShape kDxt1_64{64, 64, 7, EFormat_Dxt1, false, true};
// One face is 8 * 8 * 4 = 256 bytes, which is just what the missing-face case cuts off.
const DdsImageShape kCube{8, 8, 1, 0, true, false};

// Each case should trip just the check it names, so the other header words have to stay plausible.
// HeaderCut leaves 127 bytes, one less than the header needs. FiveFaces sets five face bits in
// 0x7C00, where a whole cube map has six.
INSTANTIATE_TEST_SUITE_P(
    Damage, DdsDamageTest,
    testing::Values(
        DamageCase{"Empty", kArgb16, [](auto& b) { b.clear(); }, EDdsResult_TooShort},
        DamageCase{"HeaderCut", kArgb16, [](auto& b) { b.resize(127); }, EDdsResult_TooShort},
        DamageCase{"Magic", kArgb16, [](auto& b) { b[3] = '_'; }, EDdsResult_BadMagic},
        DamageCase{"HeaderSize", kArgb16, [](auto& b) { PutWord(b, DdsLayout::kHeaderSizeOffset, 120); },
                   EDdsResult_BadHeaderSize},
        DamageCase{"ZeroWidth", kArgb16, [](auto& b) { PutWord(b, DdsLayout::kWidthOffset, 0); },
                   EDdsResult_BadDimensions},
        DamageCase{"ZeroHeight", kDxt1_64, [](auto& b) { PutWord(b, DdsLayout::kHeightOffset, 0); },
                   EDdsResult_BadDimensions},
        DamageCase{"OneLevelTooMany", kArgb16, [](auto& b) { PutWord(b, DdsLayout::kMipCountOffset, 6); },
                   EDdsResult_BadMipCount},
        DamageCase{"HugeMipCount", kDxt1_64, [](auto& b) { PutWord(b, DdsLayout::kMipCountOffset, 0xFFFFFFFF); },
                   EDdsResult_BadMipCount},
        DamageCase{"UnknownFourCC", kDxt1_64, [](auto& b) { PutWord(b, DdsLayout::kFourCCOffset, fourCC("ATI2")); },
                   EDdsResult_UnsupportedFormat},
        DamageCase{"TwentyFourBitTexels", kArgb16, [](auto& b) { PutWord(b, DdsLayout::kBitCountOffset, 24); },
                   EDdsResult_UnsupportedFormat},
        DamageCase{"SixtyFourBitTexels", kArgb16, [](auto& b) { PutWord(b, DdsLayout::kBitCountOffset, 64); },
                   EDdsResult_UnsupportedFormat},
        DamageCase{"LinearSizeTooLarge", kDxt1_64,
                   [](auto& b) { PutWord(b, DdsLayout::kPitchOrLinearSizeOffset, 4096); }, EDdsResult_BadLinearSize},
        DamageCase{"LinearSizeTooSmall", kDxt1_64, [](auto& b) { PutWord(b, DdsLayout::kPitchOrLinearSizeOffset, 8); },
                   EDdsResult_BadLinearSize},
        DamageCase{"FiveFaces", kCube,
                   [](auto& b) { PutWord(b, DdsLayout::kCaps2Offset, DdsLayout::kCaps2CubeMap | 0x7C00); },
                   EDdsResult_PartialCubeMap},
        DamageCase{"LastByteMissing", kDxt1_64, [](auto& b) { b.pop_back(); }, EDdsResult_DataTooShort},
        DamageCase{"CubeFaceMissing", kCube, [](auto& b) { b.resize(b.size() - 8 * 8 * 4); }, EDdsResult_DataTooShort},
        DamageCase{"MoreLevelsThanData", kArgb16,
                   [](auto& b) {
                       // Both sides grow so that the stored five levels remain valid, as 32x32
                       // allows six. The top level alone now needs 32 * 32 * 4 = 4096 bytes, while
                       // the texels written come to 1364.
                       PutWord(b, DdsLayout::kWidthOffset, 32);
                       PutWord(b, DdsLayout::kHeightOffset, 32);
                   },
                   EDdsResult_DataTooShort},
        DamageCase{"HugeSides", kArgb16,
                   [](auto& b) {
                       // The top level would take 2^31 * 2^31 * 4 = 2^64 bytes, one more than a
                       // uint64_t can hold. The size reckoning has to cope with that and still
                       // report too little data.
                       PutWord(b, DdsLayout::kWidthOffset, 0x80000000u);
                       PutWord(b, DdsLayout::kHeightOffset, 0x80000000u);
                   },
                   EDdsResult_DataTooShort},
        DamageCase{"HugeCompressedSides", kDxt1_64,
                   [](auto& b) {
                       // With the flag left set, the stored linear size would no longer match the
                       // new sides and could be refused first. The other flags are kept.
                       PutWord(b, DdsLayout::kFlagsOffset,
                               GetWord(b, DdsLayout::kFlagsOffset) & ~DdsLayout::kFlagLinearSize);
                       // Rounding up to blocks as (side + 3) / 4 wraps to 0 in 32 bits for this
                       // side; the true count is 2^30.
                       PutWord(b, DdsLayout::kWidthOffset, 0xFFFFFFFFu);
                       PutWord(b, DdsLayout::kHeightOffset, 0xFFFFFFFFu);
                       // A side of 2^32 - 1 has exactly 32 levels, so the count passes and the
                       // refusal comes from the data size.
                       PutWord(b, DdsLayout::kMipCountOffset, 32);
                   },
                   EDdsResult_DataTooShort}),
    [](const testing::TestParamInfo<DamageCase>& entry) { return std::string(entry.param.m_name); });
}
