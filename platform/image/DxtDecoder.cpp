/*
 * Unpacks S3TC blocks into plain RGBA texels on the CPU. DecodeDxtLevel checks the input size,
 * then walks the level block by block; DecodeBlock builds a small palette from each block's end
 * values and looks up every texel by its index bits. The size functions treat a partial block as a
 * whole one, and the decoder uses the same arithmetic to find each block. There is no shared
 * state.
 */
#include "platform/image/DxtDecoder.h"

#include <algorithm>
#include <array>

namespace
{
constexpr uint32_t kBlockEdge = 4;   ///< texels along each side of a block
constexpr size_t kColourBlockBytes = 8;
constexpr size_t kAlphaBlockBytes = 8;
constexpr size_t kBytesPerTexel = 4;

using Rgba = std::array<uint8_t, 4>;

uint16_t ReadU16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t ReadU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Reads six bytes, lowest first: the loop starts at the last byte so that bytes[0] ends up in the
// low bits.
uint64_t ReadU48(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 5; i >= 0; --i)
    {
        value = (value << 8) | bytes[i];
    }
    return value;
}

/// 5:6:5 to eight bits a channel, the top bits repeated into the low ones.
Rgba Expand565(uint16_t packed)
{
    const uint32_t red = (packed >> 11) & 0x1F;
    const uint32_t green = (packed >> 5) & 0x3F;
    const uint32_t blue = packed & 0x1F;
    return Rgba{static_cast<uint8_t>((red << 3) | (red >> 2)), static_cast<uint8_t>((green << 2) | (green >> 4)),
                static_cast<uint8_t>((blue << 3) | (blue >> 2)), 255};
}

/// (a * weightA + b * weightB) / total per colour channel, rounded to nearest.
Rgba Blend(const Rgba& a, const Rgba& b, uint32_t weightA, uint32_t weightB)
{
    const uint32_t total = weightA + weightB;
    Rgba result{};
    for (int channel = 0; channel < 3; ++channel)
    {
        // Adding half the total before dividing does the rounding: 255 and 0 weighted 2 to 1 give
        // (510 + 1) / 3 = 170.
        result[channel] = static_cast<uint8_t>((a[channel] * weightA + b[channel] * weightB + total / 2) / total);
    }
    result[3] = 255;
    return result;
}

/// The four colours of a colour block. The three-colour mode with transparent black exists
/// only in DXT1; the other kinds always use four colours.
std::array<Rgba, 4> ColourPalette(const uint8_t* block, bool allowThreeColourMode)
{
    const uint16_t packed0 = ReadU16(block);
    const uint16_t packed1 = ReadU16(block + 2);
    const Rgba colour0 = Expand565(packed0);
    const Rgba colour1 = Expand565(packed1);
    // The order of the two packed values selects the mode, so they are compared before expansion.
    // Equal values fall into the three-colour mode when it is allowed.
    if (packed0 > packed1 || !allowThreeColourMode)
    {
        return {colour0, colour1, Blend(colour0, colour1, 2, 1), Blend(colour0, colour1, 1, 2)};
    }
    return {colour0, colour1, Blend(colour0, colour1, 1, 1), Rgba{0, 0, 0, 0}};
}

/// The eight alpha values of an interpolated alpha block.
std::array<uint8_t, 8> AlphaPalette(const uint8_t* block)
{
    const uint32_t alpha0 = block[0];
    const uint32_t alpha1 = block[1];
    std::array<uint8_t, 8> palette{static_cast<uint8_t>(alpha0), static_cast<uint8_t>(alpha1)};
    // Six values between the two ends when the first is the larger; otherwise four, plus the
    // two extremes 0 and 255.
    const uint32_t steps = alpha0 > alpha1 ? 7 : 5;
    // With ends 255 and 0 there are 7 steps, and entry 2 is (255 * 6 + 3) / 7 = 219. With ends 0
    // and 255 there are 5 steps, and entry 2 is (255 + 2) / 5 = 51.
    for (uint32_t step = 1; step < steps; ++step)
    {
        palette[step + 1] = static_cast<uint8_t>((alpha0 * (steps - step) + alpha1 * step + steps / 2) / steps);
    }
    if (alpha0 <= alpha1)
    {
        // The five-step loop stops at entry 5, leaving these two to be set here.
        palette[6] = 0;
        palette[7] = 255;
    }
    return palette;
}

/// Decodes one block into its 16 texels, row by row.
void DecodeBlock(EDxtBlockKind kind, const uint8_t* block, std::array<Rgba, 16>& texels)
{
    // In the 16-byte kinds the alpha half comes first and the colour half follows.
    const uint8_t* colourBlock = kind == EDxtBlockKind_Dxt1 ? block : block + kAlphaBlockBytes;
    const std::array<Rgba, 4> palette = ColourPalette(colourBlock, kind == EDxtBlockKind_Dxt1);
    const uint32_t indices = ReadU32(colourBlock + 4);
    for (uint32_t texel = 0; texel < 16; ++texel)
    {
        // Two bits per texel, the first texel in the lowest bits: texel 5 (second row, second
        // column) uses bits 10 and 11. This also sets alpha, which is final for DXT1 and
        // overwritten below for the other kinds.
        texels[texel] = palette[(indices >> (2 * texel)) & 0x3];
    }
    if (kind == EDxtBlockKind_Dxt3)
    {
        for (uint32_t texel = 0; texel < 16; ++texel)
        {
            // Two texels share a byte, the even one in the low half. Multiplying by 17 spreads
            // 0-15 over 0-255, so 8 becomes 136.
            const uint32_t nibble = (block[texel / 2] >> ((texel % 2) * 4)) & 0xF;
            texels[texel][3] = static_cast<uint8_t>(nibble * 17);
        }
    }
    else if (kind == EDxtBlockKind_Dxt5)
    {
        const std::array<uint8_t, 8> alphas = AlphaPalette(block);
        const uint64_t alphaIndices = ReadU48(block + 2);
        for (uint32_t texel = 0; texel < 16; ++texel)
        {
            // Three bits per texel can straddle bytes (texel 5 uses bits 15 to 17), which is why
            // all 48 bits are read as one number.
            texels[texel][3] = alphas[(alphaIndices >> (3 * texel)) & 0x7];
        }
    }
}
} // namespace

size_t DxtBlockBytes(EDxtBlockKind kind)
{
    return kind == EDxtBlockKind_Dxt1 ? kColourBlockBytes : kColourBlockBytes + kAlphaBlockBytes;
}

size_t DxtRowPitch(EDxtBlockKind kind, uint32_t width)
{
    // Widening to size_t before adding keeps a huge width from wrapping. A width of 5 gives 2
    // blocks, and 0 still gives 1.
    const size_t blocksAcross = std::max<size_t>(1, (size_t(width) + kBlockEdge - 1) / kBlockEdge);
    return blocksAcross * DxtBlockBytes(kind);
}

size_t DxtLevelBytes(EDxtBlockKind kind, uint32_t width, uint32_t height)
{
    const size_t blocksDown = std::max<size_t>(1, (size_t(height) + kBlockEdge - 1) / kBlockEdge);
    return DxtRowPitch(kind, width) * blocksDown;
}

bool DecodeDxtLevel(EDxtBlockKind kind, const uint8_t* blocks, size_t blockBytes, uint32_t width, uint32_t height,
                    uint8_t* rgba)
{
    // The output size cannot be checked here: rgba must have room for width * height * 4 bytes.
    if (blocks == nullptr || rgba == nullptr || blockBytes < DxtLevelBytes(kind, width, height))
    {
        return false;
    }
    const size_t blockSize = DxtBlockBytes(kind);
    const size_t rowPitch = DxtRowPitch(kind, width);
    // Reused for each block; DecodeBlock overwrites all 16 entries, so nothing carries over.
    std::array<Rgba, 16> texels{};
    for (uint32_t blockY = 0; blockY < height; blockY += kBlockEdge)
    {
        for (uint32_t blockX = 0; blockX < width; blockX += kBlockEdge)
        {
            DecodeBlock(kind, blocks + (blockY / kBlockEdge) * rowPitch + (blockX / kBlockEdge) * blockSize, texels);
            // Blocks of a level narrower or lower than four texels keep only their top-left part.
            const uint32_t across = std::min(kBlockEdge, width - blockX);
            // For a height of 6 the second row of blocks contributes only 2 rows, so writing stays
            // within the output.
            const uint32_t down = std::min(kBlockEdge, height - blockY);
            for (uint32_t y = 0; y < down; ++y)
            {
                // The output is addressed by texel, not by block: at width 6, the second row of
                // the block at (4, 4) starts at (5 * 6 + 4) * 4 = 136.
                uint8_t* row = rgba + (size_t(blockY + y) * width + blockX) * kBytesPerTexel;
                for (uint32_t x = 0; x < across; ++x)
                {
                    std::copy(texels[y * kBlockEdge + x].begin(), texels[y * kBlockEdge + x].end(),
                              row + x * kBytesPerTexel);
                }
            }
        }
    }
    return true;
}
