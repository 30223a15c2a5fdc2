/*
 * Checks a DDS header against the bytes that hold it and works out where the mip levels lie.
 * ReadDdsImage gathers the fields in a local record and tests them in order, since the size checks
 * rely on the dimensions, level count and format being settled first. GetLevel is the one source
 * of level sizes; the chain total and the level offsets are sums of its results. Byte counts that
 * do not fit in 64 bits become UINT64_MAX, which the final size check then refuses.
 * ComputeDdsMipSkip works from plain numbers and needs no image.
 */
#include "render/device/DdsData.h"

#include "core/files/FourCC.h"
#include "platform/graphics/GraphicsFormats.h"

#include <algorithm>
#include <bit>

namespace
{
/// Bytes of a 4x4 block for the compressed formats textures can be made of; 0 for any other FourCC.
uint32_t BlockBytesOf(uint32_t format)
{
    if (format == EFormat_Dxt1)
        return DdsLayout::kDxt1BlockBytes;
    if (format == EFormat_Dxt2 || format == EFormat_Dxt3 || format == EFormat_Dxt4 || format == EFormat_Dxt5)
        return DdsLayout::kDxtBlockBytes;
    return 0;
}

uint32_t FloorLog2(uint32_t value)
{
    // A bit width counts from 1, hence the subtraction: 1000 needs 10 bits and gives 9. Zero is
    // handled apart because 0 − 1 would wrap to the largest uint32_t.
    return value == 0 ? 0 : uint32_t(std::bit_width(value)) - 1;
}

uint32_t ReadWord(const DataBounds& image, uint32_t offset)
{
    // The value starts at 0 so that it is defined whatever the read does. ReadDdsImage calls this
    // only after checking for 128 bytes, and the fields it reads end below that.
    uint32_t value = 0;
    image.ReadU32(offset, value);
    return value;
}
}

const char* DescribeDdsResult(EDdsResult result)
{
    switch (result)
    {
    case EDdsResult_Ok: return "ok";
    case EDdsResult_TooShort: return "shorter than a DDS header";
    case EDdsResult_BadMagic: return "not a DDS image";
    case EDdsResult_BadHeaderSize: return "header size is not 124";
    case EDdsResult_BadDimensions: return "width or height is 0";
    case EDdsResult_BadMipCount: return "more mip levels than the size allows";
    case EDdsResult_UnsupportedFormat: return "unsupported pixel format";
    case EDdsResult_BadLinearSize: return "linear size does not match the first level";
    case EDdsResult_PartialCubeMap: return "cube map without all six faces";
    case EDdsResult_DataTooShort: return "mip chain runs past the end of the data";
    }
    return "unknown";
}

uint64_t DdsLevelLayout::GetBytes() const
{
    uint64_t bytes = 0;
    // The builtin reports overflow instead of wrapping, so an enormous level cannot pass for a
    // small one.
    return __builtin_mul_overflow(m_rows, m_rowBytes, &bytes) ? UINT64_MAX : bytes;
}

DdsLevelLayout DdsImageInfo::GetLevel(uint32_t level) const
{
    DdsLevelLayout layout;
    layout.m_width = GetMipSize(m_width, level);
    layout.m_height = GetMipSize(m_height, level);
    if (IsCompressed())
    {
        // Sides that are not a multiple of 4 still take whole blocks.
        const uint64_t side = DdsLayout::kBlockSide;
        // Adding 3 before dividing rounds up, and the 64-bit type keeps that sum from wrapping. A
        // 10 x 6 DXT1 level has 2 block rows of 3 blocks, so 24 bytes a row and 48 in total.
        layout.m_rows = std::max<uint64_t>(1, (uint64_t(layout.m_height) + side - 1) / side);
        layout.m_rowBytes = std::max<uint64_t>(1, (uint64_t(layout.m_width) + side - 1) / side) * m_blockBytes;
    }
    else
    {
        layout.m_rows = layout.m_height;
        layout.m_rowBytes = uint64_t(layout.m_width) * (DdsLayout::kUncompressedBitCount / 8);
    }
    return layout;
}

uint64_t DdsImageInfo::GetChainBytes() const
{
    // An 8 x 8 DXT1 image with four levels adds up to 32 + 8 + 8 + 8 = 56 bytes, as the levels
    // below 4 texels still take a whole block.
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < m_levelCount; ++level)
    {
        if (__builtin_add_overflow(bytes, GetLevel(level).GetBytes(), &bytes))
            return UINT64_MAX;
    }
    return bytes;
}

uint64_t DdsImageInfo::GetLevelOffset(uint32_t face, uint32_t level) const
{
    // These sums are not checked for overflow, so the record should come from a successful
    // ReadDdsImage, with face and level below their counts. For a cube map of 56-byte chains whose
    // first level has 32 bytes, face 1 level 1 starts at 128 + 56 + 32 = 216.
    uint64_t offset = DdsLayout::kDataOffset + uint64_t(face) * GetChainBytes();
    for (uint32_t below = 0; below < level; ++below)
        offset += GetLevel(below).GetBytes();
    return offset;
}

EDdsResult ReadDdsImage(const DataBounds& image, DdsImageInfo& info)
{
    if (image.Size() < DdsLayout::kDataOffset)
        return EDdsResult_TooShort;
    if (ReadWord(image, DdsLayout::kMagicOffset) != fourCC("DDS "))
        return EDdsResult_BadMagic;
    if (ReadWord(image, DdsLayout::kHeaderSizeOffset) != DdsLayout::kHeaderSize)
        return EDdsResult_BadHeaderSize;

    // Working on a local copy leaves the caller's info untouched on every failure.
    DdsImageInfo read;
    read.m_headerFlags = ReadWord(image, DdsLayout::kFlagsOffset);
    read.m_height = ReadWord(image, DdsLayout::kHeightOffset);
    read.m_width = ReadWord(image, DdsLayout::kWidthOffset);
    if (read.m_width == 0 || read.m_height == 0)
        return EDdsResult_BadDimensions;

    const uint32_t caps2 = ReadWord(image, DdsLayout::kCaps2Offset);
    if ((caps2 & DdsLayout::kCaps2CubeMap) != 0)
    {
        if ((caps2 & DdsLayout::kCaps2AllFaces) != DdsLayout::kCaps2AllFaces)
            return EDdsResult_PartialCubeMap;
        read.m_cubeMap = true;
    }

    // A flat image counts the levels the header stores; a cube map has them only when the header
    // says it carries a mip count.
    read.m_headerMipCount = ReadWord(image, DdsLayout::kMipCountOffset);
    const bool countsLevels = !read.m_cubeMap || (read.m_headerFlags & DdsLayout::kFlagMipCount) != 0;
    // A stored count of 0 or 1 both mean a single level.
    read.m_levelCount = countsLevels && read.m_headerMipCount > 1 ? read.m_headerMipCount : 1;
    // Halving 256 x 64 down to one texel takes 8 steps, so at most 9 levels are possible.
    const uint32_t possibleLevels = FloorLog2(std::max(read.m_width, read.m_height)) + 1;
    if (read.m_levelCount > possibleLevels)
        return EDdsResult_BadMipCount;

    const uint32_t pixelFlags = ReadWord(image, DdsLayout::kPixelFormatFlagsOffset);
    if ((pixelFlags & DdsLayout::kPixelFourCC) != 0)
    {
        read.m_format = ReadWord(image, DdsLayout::kFourCCOffset);
        read.m_blockBytes = BlockBytesOf(read.m_format);
        if (read.m_blockBytes == 0)
            return EDdsResult_UnsupportedFormat;
    }
    else
    {
        // The texture is made 32-bit ARGB whatever the image says, so its rows must be 32-bit too.
        read.m_format = EFormat_A8R8G8B8;
        if (ReadWord(image, DdsLayout::kBitCountOffset) != DdsLayout::kUncompressedBitCount)
            return EDdsResult_UnsupportedFormat;
    }

    // This has to follow the format checks, because GetLevel chooses between blocks and texels by
    // m_blockBytes. Without the flag the field is not looked at.
    if ((read.m_headerFlags & DdsLayout::kFlagLinearSize) != 0 &&
        ReadWord(image, DdsLayout::kPitchOrLinearSizeOffset) != read.GetLevel(0).GetBytes())
        return EDdsResult_BadLinearSize;

    // Sizes that overflow are past the end of any data.
    const uint64_t available = image.Size() - DdsLayout::kDataOffset;
    const uint64_t chainBytes = read.GetChainBytes();
    // Dividing the available bytes avoids a product that could overflow. With 340 bytes for six
    // faces the limit is 56 a face, so chains of 56 pass. Extra bytes after the last level are
    // accepted.
    if (chainBytes > available / read.GetFaceCount())
        return EDdsResult_DataTooShort;
    read.m_imageBytes = DdsLayout::kDataOffset + chainBytes * read.GetFaceCount();
    info = read;
    return EDdsResult_Ok;
}

uint32_t ComputeDdsMipSkip(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t maxTextureSize)
{
    const uint32_t largest = std::max(width, height);
    if (largest <= maxTextureSize || levelCount <= 1)
        return 0;
    // Both step counts are signed because the one for the small side can be negative: a side of 2
    // gives 1 − 2 = −1.
    const int32_t toMaximum = int32_t(FloorLog2(largest)) - int32_t(FloorLog2(std::max(maxTextureSize, 1u)));
    // A block-compressed level needs 4 texels on its small side; an image whose small side is
    // already below that keeps all its levels.
    const int32_t toSmallSide = int32_t(FloorLog2(std::min(width, height))) - 2;
    // The smaller count wins. For 2048 x 16 with a maximum of 256 the large side asks for 3 steps
    // but the small side allows 2, which leaves 512 x 4.
    const int32_t skip = std::min(toMaximum, toSmallSide);
    if (skip <= 0)
        return 0;
    // At least one level has to remain, so a skip of 3 on an image with two levels becomes 1.
    return std::min(uint32_t(skip), levelCount - 1);
}
