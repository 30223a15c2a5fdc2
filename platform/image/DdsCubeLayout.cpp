/*
 * Checks the header of a DDS cube map and works out where each face's mip levels lie, without
 * copying or decoding any texels. ReadDdsCubeLayout runs a chain of tests in which later ones rely
 * on earlier ones, then fills the layout that Offset and LevelEdge answer from. A refused file
 * leaves that layout in its default state.
 */
#include "platform/image/DdsCubeLayout.h"

#include "platform/image/DxtDecoder.h"

#include <algorithm>

namespace
{
constexpr uint32_t kMagic = MakeFourCC('D', 'D', 'S', ' ');

// The file: a four-byte magic, then a 124-byte header whose pixel-format record is 32 bytes.
constexpr size_t kHeaderBytes = 128;
constexpr uint32_t kHeaderRecordBytes = 124;
constexpr uint32_t kPixelFormatRecordBytes = 32;
// Offsets count from the start of the file, magic included, so each is four more than the field's
// place within the header record.
constexpr size_t kOffsetHeaderSize = 4;
constexpr size_t kOffsetHeight = 12;
constexpr size_t kOffsetWidth = 16;
constexpr size_t kOffsetMipCount = 28;
constexpr size_t kOffsetPixelFormatSize = 76;
constexpr size_t kOffsetPixelFormatFlags = 80;
constexpr size_t kOffsetFourCc = 84;
constexpr size_t kOffsetBitCount = 88;
constexpr size_t kOffsetRedMask = 92;
constexpr size_t kOffsetGreenMask = 96;
constexpr size_t kOffsetBlueMask = 100;
constexpr size_t kOffsetAlphaMask = 104;
constexpr size_t kOffsetCaps2 = 112;

constexpr uint32_t kPixelFormatAlphaPixels = 0x1;
constexpr uint32_t kPixelFormatFourCc = 0x4;
constexpr uint32_t kCaps2Volume = 0x200000;
constexpr uint32_t kCaps2Cube = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;   ///< +X, -X, +Y, -Y, +Z, -Z
constexpr uint32_t kBytesPerArgbTexel = 4;
constexpr uint32_t kArgbBitCount = 32;

// Assembles the value byte by byte, so neither the host's byte order nor alignment matters. The
// caller must know that four bytes exist at the offset.
uint32_t ReadU32(const uint8_t* bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

/// The format of the pixel-format record; Unknown when it is none we draw.
EFormat ReadFormat(const uint8_t* bytes)
{
    const uint32_t flags = ReadU32(bytes, kOffsetPixelFormatFlags);
    if ((flags & kPixelFormatFourCc) != 0)
    {
        const uint32_t fourCc = ReadU32(bytes, kOffsetFourCc);
        // The DXT enumerators are compared with the FourCC directly, so a match needs only a cast.
        switch (fourCc)
        {
        case EFormat_Dxt1:
        case EFormat_Dxt2:
        case EFormat_Dxt3:
        case EFormat_Dxt4:
        case EFormat_Dxt5:
            return static_cast<EFormat>(fourCc);
        default:
            return EFormat_Unknown;
        }
    }
    if (ReadU32(bytes, kOffsetBitCount) != kArgbBitCount)
    {
        return EFormat_Unknown;
    }
    const uint32_t red = ReadU32(bytes, kOffsetRedMask);
    const uint32_t green = ReadU32(bytes, kOffsetGreenMask);
    const uint32_t blue = ReadU32(bytes, kOffsetBlueMask);
    const uint32_t alpha = ReadU32(bytes, kOffsetAlphaMask);
    // Masks left at zero by some writers mean the usual B, G, R, A byte order.
    if (red == 0 && green == 0 && blue == 0 && alpha == 0)
    {
        return EFormat_A8R8G8B8;
    }
    if (red != 0x00FF0000 || green != 0x0000FF00 || blue != 0x000000FF)
    {
        return EFormat_Unknown;
    }
    // Alpha counts only when both the flag and a full top-byte mask are present; otherwise the
    // fourth byte is padding.
    const bool hasAlpha = (flags & kPixelFormatAlphaPixels) != 0 && alpha == 0xFF000000;
    return hasAlpha ? EFormat_A8R8G8B8 : EFormat_X8R8G8B8;
}

size_t LevelBytes(EFormat format, uint32_t edge)
{
    switch (format)
    {
    case EFormat_Dxt1:
        return DxtLevelBytes(EDxtBlockKind_Dxt1, edge, edge);
    // Only the size matters here, and all four formats use 16-byte blocks, so one kind serves
    // them.
    case EFormat_Dxt2:
    case EFormat_Dxt3:
    case EFormat_Dxt4:
    case EFormat_Dxt5:
        return DxtLevelBytes(EDxtBlockKind_Dxt5, edge, edge);
    default:
        return size_t(edge) * edge * kBytesPerArgbTexel;
    }
}

// Counts halvings down to 1: an edge of 6 gives 3 levels (6, 3, 1), and kMaxEdge, 16384, gives 15,
// which is exactly kMaxLevels.
uint32_t FullChainLength(uint32_t edge)
{
    uint32_t levels = 1;
    while (edge > 1)
    {
        edge /= 2;
        ++levels;
    }
    return levels;
}
} // namespace

size_t DdsCubeLayout::Offset(uint32_t face, uint32_t level) const
{
    // For 8-texel DXT1 faces with four levels a face takes 56 bytes, so face 1, level 2 lies at
    // 128 + 56 + 40 = 224. Neither index is checked.
    return kHeaderBytes + face * m_faceBytes + m_levelOffsets[level];
}

uint32_t DdsCubeLayout::LevelEdge(uint32_t level) const
{
    return std::max<uint32_t>(1, m_edge >> level);
}

bool DdsCubeLayout::IsCompressed() const
{
    // Meaningful only after an Ok result, since the Unknown format of an empty layout also answers
    // true.
    return m_format != EFormat_A8R8G8B8 && m_format != EFormat_X8R8G8B8;
}

EDdsCubeResult ReadDdsCubeLayout(const uint8_t* bytes, size_t size, uint32_t levelsAsked, DdsCubeLayout& layout)
{
    layout = DdsCubeLayout{};
    // Must come before any read of the header; it also keeps the later size - kHeaderBytes from
    // wrapping.
    if (bytes == nullptr || size < kHeaderBytes)
    {
        return EDdsCubeResult_TooShort;
    }
    if (ReadU32(bytes, 0) != kMagic)
    {
        return EDdsCubeResult_BadMagic;
    }
    if (ReadU32(bytes, kOffsetHeaderSize) != kHeaderRecordBytes ||
        ReadU32(bytes, kOffsetPixelFormatSize) != kPixelFormatRecordBytes)
    {
        return EDdsCubeResult_BadHeader;
    }
    const uint32_t caps2 = ReadU32(bytes, kOffsetCaps2);
    if ((caps2 & kCaps2Cube) == 0 || (caps2 & kCaps2AllFaces) != kCaps2AllFaces || (caps2 & kCaps2Volume) != 0)
    {
        return EDdsCubeResult_NotACube;
    }
    const uint32_t width = ReadU32(bytes, kOffsetWidth);
    const uint32_t height = ReadU32(bytes, kOffsetHeight);
    if (width != height || width == 0 || width > DdsCubeLayout::kMaxEdge)
    {
        return EDdsCubeResult_BadSize;
    }
    const EFormat format = ReadFormat(bytes);
    if (format == EFormat_Unknown)
    {
        return EDdsCubeResult_UnsupportedFormat;
    }
    // A stored count of 0 means that only the base level is present.
    const uint32_t fileLevels = std::max<uint32_t>(1, ReadU32(bytes, kOffsetMipCount));
    // With the edge already limited, this bounds fileLevels to the size of the layout's level
    // arrays.
    if (fileLevels > FullChainLength(width))
    {
        return EDdsCubeResult_BadMipCount;
    }

    layout.m_format = format;
    layout.m_edge = width;
    layout.m_fileLevelCount = fileLevels;
    layout.m_levelCount = levelsAsked == 0 ? fileLevels : std::min(levelsAsked, fileLevels);
    size_t faceBytes = 0;
    // Walks all the file's levels, even those the caller did not ask for, because the next face
    // starts after the last of them. An 8-texel DXT1 face has levels of 32, 8, 8 and 8 bytes at
    // offsets 0, 32, 40 and 48. LevelEdge needs m_edge set by now.
    for (uint32_t level = 0; level < fileLevels; ++level)
    {
        layout.m_levelOffsets[level] = faceBytes;
        layout.m_levelBytes[level] = LevelBytes(format, layout.LevelEdge(level));
        faceBytes += layout.m_levelBytes[level];
    }
    layout.m_faceBytes = faceBytes;
    // The edge limit keeps this product far from overflowing.
    if (size - kHeaderBytes < faceBytes * DdsCubeLayout::kFaceCount)
    {
        // The fields are already filled at this point, so they are cleared again.
        layout = DdsCubeLayout{};
        return EDdsCubeResult_Truncated;
    }
    return EDdsCubeResult_Ok;
}
