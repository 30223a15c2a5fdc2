/*
 * Builds compressed blocks by hand, decodes them with DecodeDxtLevel and compares single texels
 * with values worked out beforehand. The two Append helpers write the bit layout of a block into a
 * byte vector, Decode runs the decoder into a prefilled buffer, and TexelAt picks one texel out of
 * the result. For the 16-byte kinds the alpha half has to be appended before the colour half,
 * because that is the order in which a block stores them. Levels whose sides are not divisible by
 * four and input that is too short are covered as well.
 */
#include "platform/image/DxtDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
using Texel = std::array<uint8_t, 4>;

constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kBlue565 = 0x001F;
constexpr uint16_t kWhite565 = 0xFFFF;
constexpr uint16_t kBlack565 = 0x0000;

/// Appends a colour block: two 5:6:5 end colours and a 2-bit palette index per texel.
void AppendColourBlock(std::vector<uint8_t>& bytes, uint16_t colour0, uint16_t colour1,
                       const std::array<uint8_t, 16>& indices)
{
    // Both end colours are stored low byte first, so 0xF800 becomes the bytes 00 F8.
    bytes.push_back(uint8_t(colour0));
    bytes.push_back(uint8_t(colour0 >> 8));
    bytes.push_back(uint8_t(colour1));
    bytes.push_back(uint8_t(colour1 >> 8));
    // Texel 0 takes the lowest two bits. A row with the indices 0, 1, 2, 3 packs to 0 + 4 + 32 +
    // 192 = 0xE4, so one byte holds one row.
    uint32_t packed = 0;
    for (int texel = 0; texel < 16; ++texel)
        packed |= uint32_t(indices[texel] & 3) << (2 * texel);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(packed >> (8 * i)));
}

/// Appends an interpolated alpha block: two end values and a 3-bit index per texel.
void AppendAlphaBlock(std::vector<uint8_t>& bytes, uint8_t alpha0, uint8_t alpha1,
                      const std::array<uint8_t, 16>& indices)
{
    bytes.push_back(alpha0);
    bytes.push_back(alpha1);
    // Sixteen 3-bit indices take 48 bits, more than a 32-bit word holds. The six low bytes are
    // then written, lowest first.
    uint64_t packed = 0;
    for (int texel = 0; texel < 16; ++texel)
        packed |= uint64_t(indices[texel] & 7) << (3 * texel);
    for (int i = 0; i < 6; ++i)
        bytes.push_back(uint8_t(packed >> (8 * i)));
}

constexpr std::array<uint8_t, 16> kIndexPerColumn = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
// Texel t has index t % 8, so a block uses each of the eight alpha palette entries twice.
constexpr std::array<uint8_t, 16> kIndexPerTexel8 = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};

Texel TexelAt(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    // Rows follow each other without padding: at width 6, texel (4, 1) starts at byte (6 + 4) * 4
    // = 40.
    const size_t at = (size_t(y) * width + x) * 4;
    return Texel{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

std::vector<uint8_t> Decode(EDxtBlockKind kind, const std::vector<uint8_t>& blocks, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0xCD);
    // EXPECT and not ASSERT, because a failing gtest ASSERT returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(DecodeDxtLevel(kind, blocks.data(), blocks.size(), width, height, rgba.data()));
    return rgba;
}
} // namespace

TEST(DxtDecoder, FourColourBlocksInterpolateAThirdOfTheWay)
{
    std::vector<uint8_t> blocks;
    // Red (0xF800) is the larger number, which selects the four-colour palette. Index 2 is two
    // parts red to one part blue, 2 * 255 / 3 = 170, and index 3 is the reverse.
    AppendColourBlock(blocks, kRed565, kBlue565, kIndexPerColumn);
    const std::vector<uint8_t> rgba = Decode(EDxtBlockKind_Dxt1, blocks, 4, 4);
    // Each column uses one index; every row reads the same.
    const std::array<Texel, 4> expected = {Texel{255, 0, 0, 255}, Texel{0, 0, 255, 255}, Texel{170, 0, 85, 255},
                                           Texel{85, 0, 170, 255}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(TexelAt(rgba, 4, x, y), expected[x]) << x << "," << y;
}

TEST(DxtDecoder, Dxt1ThreeColourModeHasAHalfwayColourAndTransparentBlack)
{
    std::vector<uint8_t> blocks;
    // The smaller first colour selects the three-colour mode.
    AppendColourBlock(blocks, kBlue565, kRed565, kIndexPerColumn);
    const std::vector<uint8_t> rgba = Decode(EDxtBlockKind_Dxt1, blocks, 4, 4);
    EXPECT_EQ(TexelAt(rgba, 4, 0, 2), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(TexelAt(rgba, 4, 1, 2), (Texel{255, 0, 0, 255}));
    // Halfway between 0 and 255 is 127.5, which is expected to round up.
    EXPECT_EQ(TexelAt(rgba, 4, 2, 2), (Texel{128, 0, 128, 255}));
    EXPECT_EQ(TexelAt(rgba, 4, 3, 2), (Texel{0, 0, 0, 0}));
}

TEST(DxtDecoder, Dxt3HasFourBitAlphaAndNeverTheThreeColourMode)
{
    std::vector<uint8_t> blocks;
    // Alpha nibbles 0, 1, ... 15 in texel order, low nibble first.
    for (int i = 0; i < 8; ++i)
        blocks.push_back(uint8_t((2 * i) | ((2 * i + 1) << 4)));
    // Black is the smaller number, an order that would select the three-colour mode in a DXT1
    // block.
    AppendColourBlock(blocks, kBlack565, kWhite565, kIndexPerColumn);
    const std::vector<uint8_t> rgba = Decode(EDxtBlockKind_Dxt3, blocks, 4, 4);
    // A nibble n widens to n * 17, so 15 becomes 255.
    for (uint32_t texel = 0; texel < 16; ++texel)
        EXPECT_EQ(TexelAt(rgba, 4, texel % 4, texel / 4)[3], texel * 17) << texel;
    // Index 3 is two thirds of the way to white, not transparent black.
    EXPECT_EQ(TexelAt(rgba, 4, 3, 0), (Texel{170, 170, 170, 3 * 17}));
    // Texel (2, 3) is number 3 * 4 + 2 = 14, and its index 2 lies a third of the way to white.
    EXPECT_EQ(TexelAt(rgba, 4, 2, 3), (Texel{85, 85, 85, 14 * 17}));
}

TEST(DxtDecoder, Dxt5AlphaPalettesOfBothOrders)
{
    struct Case
    {
        uint8_t m_alpha0;
        uint8_t m_alpha1;
        std::array<uint8_t, 8> m_palette;
    };
    // Steps round to the nearest value: between 255 and 0, index 2 is 6 * 255 / 7 = 218.6, so 219.
    // Equal ends follow the four-step rule, which is why indices 6 and 7 of the last case give 0
    // and 255.
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},   // six steps between
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},    // four steps, then 0 and 255
        {40, 40, {40, 40, 40, 40, 40, 40, 0, 255}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> blocks;
        AppendAlphaBlock(blocks, c.m_alpha0, c.m_alpha1, kIndexPerTexel8);
        AppendColourBlock(blocks, kWhite565, kWhite565, kIndexPerColumn);
        const std::vector<uint8_t> rgba = Decode(EDxtBlockKind_Dxt5, blocks, 4, 4);
        for (uint32_t texel = 0; texel < 16; ++texel)
        {
            EXPECT_EQ(TexelAt(rgba, 4, texel % 4, texel / 4)[3], c.m_palette[texel % 8])
                << int(c.m_alpha0) << "/" << int(c.m_alpha1) << " texel " << texel;
        }
    }
}

TEST(DxtDecoder, LevelsNotAMultipleOfFourKeepTheTopLeftOfTheirBlocks)
{
    // 6 x 2 texels: two blocks across, one down; the second block is red on its left half.
    std::vector<uint8_t> blocks;
    // The one 0 given also zeroes the other fifteen indices, so the whole block is white.
    AppendColourBlock(blocks, kWhite565, kBlack565, {0});
    // Index 1 is blue and sits just where the level does not reach, so a blue texel in the result
    // means the wrong part of the block was copied.
    AppendColourBlock(blocks, kRed565, kBlue565, {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // Block counts round up: 6 x 2 texels are 2 x 1 blocks of 8 bytes. The other kind has 16 bytes
    // a block, hence a pitch of 32, and a single texel still takes a whole block.
    EXPECT_EQ(DxtLevelBytes(EDxtBlockKind_Dxt1, 6, 2), 16u);
    EXPECT_EQ(DxtRowPitch(EDxtBlockKind_Dxt5, 6), 32u);
    EXPECT_EQ(DxtLevelBytes(EDxtBlockKind_Dxt5, 1, 1), 16u);
    const std::vector<uint8_t> rgba = Decode(EDxtBlockKind_Dxt1, blocks, 6, 2);
    ASSERT_EQ(rgba.size(), 6u * 2 * 4) << "wrote past the level";
    for (uint32_t y = 0; y < 2; ++y)
    {
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(TexelAt(rgba, 6, x, y), (Texel{255, 255, 255, 255}));
        EXPECT_EQ(TexelAt(rgba, 6, 4, y), (Texel{255, 0, 0, 255}));
        EXPECT_EQ(TexelAt(rgba, 6, 5, y), (Texel{255, 0, 0, 255}));
    }
}

TEST(DxtDecoder, RefusesTooFewBytesAndWritesNothing)
{
    std::vector<uint8_t> blocks;
    AppendColourBlock(blocks, kRed565, kBlue565, kIndexPerColumn);
    std::vector<uint8_t> rgba(8 * 4 * 4, 0xCD);
    // An 8 x 4 level needs two 8-byte blocks and there is one. The same 8 bytes are also only half
    // of a DXT5 block.
    EXPECT_FALSE(DecodeDxtLevel(EDxtBlockKind_Dxt1, blocks.data(), blocks.size(), 8, 4, rgba.data()));
    EXPECT_FALSE(DecodeDxtLevel(EDxtBlockKind_Dxt5, blocks.data(), blocks.size(), 4, 4, rgba.data()));
    EXPECT_FALSE(DecodeDxtLevel(EDxtBlockKind_Dxt1, nullptr, 0, 4, 4, rgba.data()));
    for (uint8_t byte : rgba)
        ASSERT_EQ(byte, 0xCD);
}
