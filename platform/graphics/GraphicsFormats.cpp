/*
 * Works out how much memory an image of a given format takes, and how many mip levels it can have.
 * GetFormatBlockBytes decides the path: a non-zero answer marks a block-compressed format,
 * measured in 4x4 blocks, and anything else is measured in texels. Row pitch times row count gives
 * the bytes of one tightly packed level, which is 0 for an unknown format because its pitch is 0.
 */
#include "platform/graphics/GraphicsFormats.h"

#include <algorithm>

namespace
{
constexpr uint32_t kBlockTexels = 4;          ///< a compressed block is 4x4 texels
constexpr uint32_t kSmallBlockBytes = 8;      ///< DXT1
constexpr uint32_t kLargeBlockBytes = 16;     ///< DXT2-DXT5
constexpr uint32_t kBitsPerByte = 8;
}

bool IsBlockCompressedFormat(EFormat format)
{
    return GetFormatBlockBytes(format) != 0;
}

uint32_t GetFormatBlockBytes(EFormat format)
{
    switch (format)
    {
    case EFormat_Dxt1: return kSmallBlockBytes;
    case EFormat_Dxt2:
    case EFormat_Dxt3:
    case EFormat_Dxt4:
    case EFormat_Dxt5: return kLargeBlockBytes;
    default: return 0;
    }
}

uint32_t GetFormatBitsPerPixel(EFormat format)
{
    switch (format)
    {
    case EFormat_R8G8B8: return 24;
    case EFormat_A8R8G8B8:
    case EFormat_X8R8G8B8:
    case EFormat_A2B10G10R10:
    case EFormat_A8B8G8R8:
    case EFormat_X8B8G8R8:
    case EFormat_G16R16:
    case EFormat_A2R10G10B10:
    case EFormat_D32:
    case EFormat_D24S8:
    case EFormat_D24X8:
    case EFormat_Index32: return 32;
    case EFormat_R5G6B5:
    case EFormat_X1R5G5B5:
    case EFormat_A1R5G5B5:
    case EFormat_A4R4G4B4:
    case EFormat_A8R3G3B2:
    case EFormat_X4R4G4B4:
    case EFormat_A8L8:
    case EFormat_D16Lockable:
    case EFormat_D15S1:
    case EFormat_D16:
    case EFormat_Index16: return 16;
    case EFormat_R3G3B2:
    case EFormat_A8:
    case EFormat_L8: return 8;
    default: return 0;
    }
}

uint32_t GetFormatRowPitch(EFormat format, uint32_t width)
{
    const uint32_t blockBytes = GetFormatBlockBytes(format);
    // Partly filled blocks are stored whole, so the division rounds up: a DXT1 row 5 texels wide
    // takes 2 blocks, 16 bytes. The minimum of one block only matters for width 0.
    if (blockBytes != 0)
        return std::max(1u, (width + kBlockTexels - 1) / kBlockTexels) * blockBytes;
    // The division is exact because every size in the table is a whole number of bytes.
    return width * (GetFormatBitsPerPixel(format) / kBitsPerByte);
}

uint32_t GetFormatRowCount(EFormat format, uint32_t height)
{
    if (IsBlockCompressedFormat(format))
        return std::max(1u, (height + kBlockTexels - 1) / kBlockTexels);
    return height;
}

bool IsDepthFormat(EFormat format)
{
    switch (format)
    {
    case EFormat_D16Lockable:
    case EFormat_D32:
    case EFormat_D15S1:
    case EFormat_D24S8:
    case EFormat_D24X8:
    case EFormat_D16: return true;
    default: return false;
    }
}

uint32_t GetFullMipCount(uint32_t width, uint32_t height)
{
    uint32_t size = std::max(width, height);
    uint32_t levels = 1;
    // The larger side sets the length: 300x200 halves 8 times, rounding down, and gives 9 levels.
    // A 0x0 size still answers 1.
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}
