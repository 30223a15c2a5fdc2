/*
 * Checks the reader that finds the faces and mip levels inside a DDS cube image. Both groups of
 * cases build an image in memory with DdsCubeFile and hand its bytes to ReadDdsCubeLayout. Sound
 * images must yield sizes and offsets that lead back to the bytes the writer placed, while damaged
 * ones must be refused with a particular reason and leave no layout behind. No graphics device
 * takes part.
 */
#include "tests/support/DdsTestFiles.h"

#include "platform/image/DdsCubeLayout.h"

#include <gtest/gtest.h>

namespace
{
struct WellFormedCase
{
    const char* m_name;
    EFormat m_format;
    uint32_t m_edge;
    uint32_t m_levels;
    // Zero asks for all the levels in the file, and a number above the stored count is cut down to
    // it: 9 asked of 1 gives 1.
    uint32_t m_levelsAsked;
    std::vector<size_t> m_levelBytes;   ///< per level of the file
    uint32_t m_levelsUsed;
};

class DdsCubeLayoutWellFormed : public testing::TestWithParam<WellFormedCase>
{
};

// Compressed sizes count 4 x 4 blocks, rounded up, at 8 bytes for DXT1 and 16 for DXT3 and DXT5.
// The 16 x 16 DXT5 face has 4 x 4 blocks, so its first level takes 256 bytes.
const WellFormedCase kWellFormed[] = {
    // 8x8 DXT1: 2x2 blocks, then single blocks for 4x4, 2x2 and 1x1.
    {"Dxt1FullChain", EFormat_Dxt1, 8, 4, 0, {32, 8, 8, 8}, 4},
    {"Dxt5TwoOfThree", EFormat_Dxt5, 16, 3, 2, {256, 64, 16}, 2},
    {"Dxt3MoreAskedThanStored", EFormat_Dxt3, 4, 1, 9, {16}, 1},
    {"Argb", EFormat_A8R8G8B8, 4, 3, 0, {64, 16, 4}, 3},
    {"Xrgb", EFormat_X8R8G8B8, 2, 2, 0, {16, 4}, 2},
};
} // namespace

TEST_P(DdsCubeLayoutWellFormed, FindsEveryFaceAndLevelWhereTheWriterPutIt)
{
    const WellFormedCase& c = GetParam();
    DdsCubeFile file;
    file.m_format = c.m_format;
    file.m_edge = c.m_edge;
    file.m_levels = c.m_levels;
    const std::vector<uint8_t> bytes = file.Build();

    DdsCubeLayout layout;
    ASSERT_EQ(ReadDdsCubeLayout(bytes.data(), bytes.size(), c.m_levelsAsked, layout), EDdsCubeResult_Ok);
    EXPECT_EQ(layout.m_format, c.m_format);
    EXPECT_EQ(layout.m_edge, c.m_edge);
    EXPECT_EQ(layout.m_fileLevelCount, c.m_levels);
    EXPECT_EQ(layout.m_levelCount, c.m_levelsUsed);
    EXPECT_EQ(layout.IsCompressed(), IsBlockCompressedFormat(c.m_format));
    size_t faceBytes = 0;
    for (uint32_t level = 0; level < c.m_levels; ++level)
    {
        EXPECT_EQ(layout.m_levelBytes[level], c.m_levelBytes[level]) << "level " << level;
        faceBytes += c.m_levelBytes[level];
    }
    // A face spans all levels stored in the file, even those not asked for. In Dxt5TwoOfThree that
    // is 256 + 64 + 16 = 336 bytes; a step of only the two levels used, 320, would miss the start
    // of the second face.
    EXPECT_EQ(layout.m_faceBytes, faceBytes);
    EXPECT_EQ(128 + 6 * faceBytes, bytes.size());
    // Every level of every face starts with the bytes the writer put there.
    for (uint32_t face = 0; face < kCubeFaceCount; ++face)
    {
        for (uint32_t level = 0; level < c.m_levels; ++level)
        {
            const size_t offset = layout.Offset(face, level);
            // Two bytes are read below, so the second must lie inside the image too. ASSERT stops
            // the test before a wrong offset reads past the end.
            ASSERT_LT(offset + 1, bytes.size());
            EXPECT_EQ(bytes[offset], file.m_fill(face, level, 0)) << "face " << face << " level " << level;
            EXPECT_EQ(bytes[offset + 1], file.m_fill(face, level, 1));
            EXPECT_EQ(layout.LevelEdge(level), GetMipSize(c.m_edge, level));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DdsCubeLayoutWellFormed, testing::ValuesIn(kWellFormed),
                         [](const testing::TestParamInfo<WellFormedCase>& entry) { return entry.param.m_name; });

namespace
{
struct DamagedCase
{
    const char* m_name;
    // Changes the description before the image is built, whereas m_cut shortens the finished
    // bytes.
    std::function<void(DdsCubeFile&)> m_damage;
    size_t m_cut;   ///< bytes removed from the end
    EDdsCubeResult m_expected;
};

class DdsCubeLayoutDamaged : public testing::TestWithParam<DamagedCase>
{
};

// The undamaged image has 128 + 6 * 84 = 632 bytes. Cutting 84 removes one whole face, and cutting
// 6 * 84 + 64 leaves 64 bytes, half of the magic and header. FiveFaces keeps the cube flag but
// sets only five of the six face bits. TooManyLevels asks for four where an edge of 4 allows
// three: 4, 2 and 1.
const DamagedCase kDamaged[] = {
    {"BadMagic", [](DdsCubeFile& f) { f.m_magic = MakeFourCC('D', 'D', 'S', '!'); }, 0, EDdsCubeResult_BadMagic},
    {"HeaderSize", [](DdsCubeFile& f) { f.m_headerSize = 120; }, 0, EDdsCubeResult_BadHeader},
    {"PixelFormatSize", [](DdsCubeFile& f) { f.m_pixelFormatSize = 0; }, 0, EDdsCubeResult_BadHeader},
    {"FlatTexture", [](DdsCubeFile& f) { f.m_caps2 = 0; }, 0, EDdsCubeResult_NotACube},
    {"FiveFaces", [](DdsCubeFile& f) { f.m_caps2 = 0x200 | 0x7C00; }, 0, EDdsCubeResult_NotACube},
    {"Volume", [](DdsCubeFile& f) { f.m_caps2 |= 0x200000; }, 0, EDdsCubeResult_NotACube},
    {"NotSquare", [](DdsCubeFile& f) { f.m_height = 8; }, 0, EDdsCubeResult_BadSize},
    {"ZeroEdge", [](DdsCubeFile& f) { f.m_edge = 0; f.m_levels = 0; }, 0, EDdsCubeResult_BadSize},
    {"HugeEdge", [](DdsCubeFile& f) { f.m_edge = 1u << 20; f.m_levels = 0; }, 0, EDdsCubeResult_BadSize},
    {"TooManyLevels", [](DdsCubeFile& f) { f.m_levels = 4; }, 0, EDdsCubeResult_BadMipCount},
    {"Dx10", [](DdsCubeFile& f) { f.m_fourCc = MakeFourCC('D', 'X', '1', '0'); }, 0,
     EDdsCubeResult_UnsupportedFormat},
    {"SixteenBit", [](DdsCubeFile& f) { f.m_bitCount = 16; }, 0, EDdsCubeResult_UnsupportedFormat},
    {"BlueFirstMasks", [](DdsCubeFile& f) { f.m_redMask = 0x000000FF; }, 0, EDdsCubeResult_UnsupportedFormat},
    {"LastByteMissing", [](DdsCubeFile&) {}, 1, EDdsCubeResult_Truncated},
    {"LastFaceMissing", [](DdsCubeFile&) {}, 84, EDdsCubeResult_Truncated},
    {"HeaderOnlyHalf", [](DdsCubeFile&) {}, 6 * 84 + 64, EDdsCubeResult_TooShort},
};
} // namespace

TEST_P(DdsCubeLayoutDamaged, IsRefusedWithItsReason)
{
    const DamagedCase& c = GetParam();
    // A sound 4x4 A8R8G8B8 cube with three levels (84 bytes a face), then the damage.
    DdsCubeFile file;
    file.m_edge = 4;
    file.m_levels = 3;
    c.m_damage(file);
    // Sizes that cannot exist come with no texels (m_levels 0): the header alone is refused.
    std::vector<uint8_t> bytes = file.Build();
    // The cut must not exceed the size of the image, or the unsigned subtraction would wrap to a
    // huge length.
    bytes.resize(bytes.size() - c.m_cut);

    DdsCubeLayout layout;
    // A value no case uses, so the check for 0 proves that the reader resets the layout even when
    // it refuses the file.
    layout.m_edge = 99;
    EXPECT_EQ(ReadDdsCubeLayout(bytes.data(), bytes.size(), 0, layout), c.m_expected);
    EXPECT_EQ(layout.m_edge, 0u) << "a refused file left a layout behind";
}

INSTANTIATE_TEST_SUITE_P(Files, DdsCubeLayoutDamaged, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamagedCase>& entry) { return entry.param.m_name; });

// A null pointer with length zero must get the same answer as a header cut short.
TEST(DdsCubeLayout, RefusesNoBytes)
{
    DdsCubeLayout layout;
    EXPECT_EQ(ReadDdsCubeLayout(nullptr, 0, 0, layout), EDdsCubeResult_TooShort);
}
