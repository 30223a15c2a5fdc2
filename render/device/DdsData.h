#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>

// DDS images as they arrive inside model texture data: the 4-byte magic "DDS ", the 124-byte
// header, then every level of the mip chain from the largest down (for a cube map, the whole chain
// of each of the six faces in turn). Everything here is outside input: the header's sizes, counts
// and flags are checked against the bytes before any level is touched.

/// Byte offsets and flags of the header, counted from the start of the image (the magic included).
namespace DdsLayout
{
inline constexpr uint32_t kMagicOffset = 0;
inline constexpr uint32_t kHeaderSizeOffset = 4;
inline constexpr uint32_t kFlagsOffset = 8;
inline constexpr uint32_t kHeightOffset = 12;
inline constexpr uint32_t kWidthOffset = 16;
inline constexpr uint32_t kPitchOrLinearSizeOffset = 20;
inline constexpr uint32_t kMipCountOffset = 28;
inline constexpr uint32_t kPixelFormatSizeOffset = 76;
inline constexpr uint32_t kPixelFormatFlagsOffset = 80;
inline constexpr uint32_t kFourCCOffset = 84;
inline constexpr uint32_t kBitCountOffset = 88;
inline constexpr uint32_t kRedMaskOffset = 92;
inline constexpr uint32_t kGreenMaskOffset = 96;
inline constexpr uint32_t kBlueMaskOffset = 100;
inline constexpr uint32_t kAlphaMaskOffset = 104;
inline constexpr uint32_t kCapsOffset = 108;
inline constexpr uint32_t kCaps2Offset = 112;
inline constexpr uint32_t kDataOffset = 128;        ///< the first level starts here

inline constexpr uint32_t kHeaderSize = 124;        ///< the header's own size field
inline constexpr uint32_t kPixelFormatSize = 32;

// Header flags.
inline constexpr uint32_t kFlagCaps = 0x1;
inline constexpr uint32_t kFlagHeight = 0x2;
inline constexpr uint32_t kFlagWidth = 0x4;
inline constexpr uint32_t kFlagPitch = 0x8;
inline constexpr uint32_t kFlagPixelFormat = 0x1000;
inline constexpr uint32_t kFlagMipCount = 0x20000;
inline constexpr uint32_t kFlagLinearSize = 0x80000;

// Pixel-format flags.
inline constexpr uint32_t kPixelAlpha = 0x1;
inline constexpr uint32_t kPixelFourCC = 0x4;
inline constexpr uint32_t kPixelRgb = 0x40;

// Caps.
inline constexpr uint32_t kCapsComplex = 0x8;
inline constexpr uint32_t kCapsTexture = 0x1000;
inline constexpr uint32_t kCapsMipMap = 0x400000;
inline constexpr uint32_t kCaps2CubeMap = 0x200;
inline constexpr uint32_t kCaps2AllFaces = 0xFC00;  ///< +X, -X, +Y, -Y, +Z, -Z present

inline constexpr uint32_t kCubeFaceCount = 6;
inline constexpr uint32_t kUncompressedBitCount = 32;   ///< images without a FourCC are 32-bit ARGB
inline constexpr uint32_t kDxt1BlockBytes = 8;          ///< a 4x4 block of DXT1
inline constexpr uint32_t kDxtBlockBytes = 16;          ///< a 4x4 block of DXT2 to DXT5
inline constexpr uint32_t kBlockSide = 4;               ///< texels
}

/// Why an image was refused.
enum [[nodiscard]] EDdsResult
{
    EDdsResult_Ok,
    EDdsResult_TooShort,          ///< fewer bytes than magic and header
    EDdsResult_BadMagic,          ///< does not start with "DDS "
    EDdsResult_BadHeaderSize,     ///< the header's size field is not 124
    EDdsResult_BadDimensions,     ///< width or height 0
    EDdsResult_BadMipCount,       ///< more levels than the largest side allows
    EDdsResult_UnsupportedFormat, ///< a FourCC other than DXT1-DXT5, or an uncompressed image not 32 bits a texel
    EDdsResult_BadLinearSize,     ///< the linear-size flag with a size other than the first level's
    EDdsResult_PartialCubeMap,    ///< a cube map without all six faces
    EDdsResult_DataTooShort,      ///< the levels run past the end of the bytes
};

/// A short English description of a result, for diagnostics.
const char* DescribeDdsResult(EDdsResult result);

/// One level of an image as it is stored: rows of row bytes (block rows for compressed formats).
struct DdsLevelLayout
{
    uint32_t m_width = 0;     ///< texels
    uint32_t m_height = 0;    ///< texels
    uint64_t m_rows = 0;      ///< stored rows: texel rows, or rows of 4x4 blocks
    uint64_t m_rowBytes = 0;
    /// Rows times row bytes; UINT64_MAX when that does not fit (no image can hold such a level).
    uint64_t GetBytes() const;
};

/// What a checked image holds.
struct DdsImageInfo
{
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    /// The header's mip count when above 1, else 1; a cube map has 1 without the mip-count flag.
    uint32_t m_levelCount = 1;
    uint32_t m_format = 0;          ///< EFormat number: the FourCC, or A8R8G8B8 without one
    uint32_t m_blockBytes = 0;      ///< bytes of a 4x4 block for compressed formats, else 0
    uint32_t m_headerFlags = 0;
    uint32_t m_headerMipCount = 0;  ///< as stored
    bool m_cubeMap = false;
    uint64_t m_imageBytes = 0;      ///< magic, header and every level of every face

    bool IsCompressed() const { return m_blockBytes != 0; }
    uint32_t GetFaceCount() const { return m_cubeMap ? DdsLayout::kCubeFaceCount : 1; }
    /// Size and stored rows of a level; levels halve down to 1 texel a side.
    DdsLevelLayout GetLevel(uint32_t level) const;
    /// The bytes of one face's chain from level 0 to the last level (UINT64_MAX when too many).
    uint64_t GetChainBytes() const;
    /// Byte offset of a level of a face from the start of the image.
    uint64_t GetLevelOffset(uint32_t face, uint32_t level) const;
};

/// Reads and checks the header of an image against its bytes: the magic, the header size, the
/// dimensions, the mip count (no more levels than the largest side allows), the format, the
/// linear size when flagged, the six faces of a cube map, and that every level of every face lies
/// inside the bytes. `info` is filled only on EDdsResult_Ok.
EDdsResult ReadDdsImage(const DataBounds& image, DdsImageInfo& info);

/// How many of the largest levels a texture of width x height with levelCount levels drops so
/// that it fits in maxTextureSize: the steps from the largest side down to the maximum, but never
/// so many that the small side falls below 4 texels, nor all the levels there are. 0 when the
/// image fits or has a single level.
uint32_t ComputeDdsMipSkip(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t maxTextureSize);
