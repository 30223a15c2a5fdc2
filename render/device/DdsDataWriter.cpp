/*
 * Builds a complete DDS image in memory from a requested shape. Describe turns the shape into a
 * DdsImageInfo, and Write takes the buffer size, the first level's sizes and the offset of each
 * level from it. The header words go to fixed offsets in a zeroed buffer, then the optional
 * callback fills in the texels face by face.
 */
#include "render/device/DdsDataWriter.h"

#include "core/files/FourCC.h"
#include "platform/graphics/GraphicsFormats.h"

namespace
{
// Stores the lowest byte first, whatever the byte order of the host: 0x00FF0000 becomes 00 00 FF
// 00. There is no bounds check, so offset + 4 must not pass the end of the buffer.
void PutWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value)
{
    for (uint32_t i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

constexpr uint32_t kRedMask = 0x00FF0000;
constexpr uint32_t kGreenMask = 0x0000FF00;
constexpr uint32_t kBlueMask = 0x000000FF;
constexpr uint32_t kAlphaMask = 0xFF000000;
}

DdsImageInfo DdsDataWriter::Describe(const DdsImageShape& shape)
{
    DdsImageInfo info;
    info.m_width = shape.m_width;
    info.m_height = shape.m_height;
    // A count of 0 still means one stored level, while m_headerMipCount keeps the 0 that Write
    // puts in the header.
    info.m_levelCount = shape.m_levelCount > 1 ? shape.m_levelCount : 1;
    info.m_headerMipCount = shape.m_levelCount;
    info.m_format = shape.m_format != 0 ? shape.m_format : uint32_t(EFormat_A8R8G8B8);
    // 0 block bytes goes with the uncompressed format; a non-zero format other than DXT1 gets
    // kDxtBlockBytes, with no check that it is a DXT code.
    info.m_blockBytes = shape.m_format == EFormat_Dxt1 ? DdsLayout::kDxt1BlockBytes
                        : shape.m_format != 0          ? DdsLayout::kDxtBlockBytes
                                                       : 0;
    info.m_cubeMap = shape.m_cubeMap;
    // Computed last, because the chain size and face count derive from the fields set above.
    info.m_imageBytes = DdsLayout::kDataOffset + info.GetChainBytes() * info.GetFaceCount();
    return info;
}

std::vector<uint8_t> DdsDataWriter::Write(const DdsImageShape& shape, const LevelFill& fill)
{
    const DdsImageInfo info = Describe(shape);
    std::vector<uint8_t> bytes(size_t(info.m_imageBytes), 0);

    using namespace DdsLayout;
    const DdsLevelLayout top = info.GetLevel(0);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
    // This flag says how the word at kPitchOrLinearSizeOffset is to be read, so both must follow
    // m_linearSize.
    flags |= shape.m_linearSize ? kFlagLinearSize : kFlagPitch;
    if (shape.m_levelCount > 1)
        flags |= kFlagMipCount;
    uint32_t caps = kCapsTexture;
    if (shape.m_levelCount > 1)
        caps |= kCapsComplex | kCapsMipMap;
    if (shape.m_cubeMap)
        caps |= kCapsComplex;

    PutWord(bytes, kMagicOffset, fourCC("DDS "));
    PutWord(bytes, kHeaderSizeOffset, kHeaderSize);
    PutWord(bytes, kFlagsOffset, flags);
    PutWord(bytes, kHeightOffset, shape.m_height);
    PutWord(bytes, kWidthOffset, shape.m_width);
    PutWord(bytes, kPitchOrLinearSizeOffset, shape.m_linearSize ? uint32_t(top.GetBytes()) : uint32_t(top.m_rowBytes));
    PutWord(bytes, kMipCountOffset, shape.m_levelCount);
    PutWord(bytes, kPixelFormatSizeOffset, kPixelFormatSize);
    if (shape.m_format != 0)
    {
        PutWord(bytes, kPixelFormatFlagsOffset, kPixelFourCC);
        PutWord(bytes, kFourCCOffset, shape.m_format);
    }
    else
    {
        PutWord(bytes, kPixelFormatFlagsOffset, kPixelRgb | kPixelAlpha);
        PutWord(bytes, kBitCountOffset, kUncompressedBitCount);
        PutWord(bytes, kRedMaskOffset, kRedMask);
        PutWord(bytes, kGreenMaskOffset, kGreenMask);
        PutWord(bytes, kBlueMaskOffset, kBlueMask);
        PutWord(bytes, kAlphaMaskOffset, kAlphaMask);
    }
    PutWord(bytes, kCapsOffset, caps);
    PutWord(bytes, kCaps2Offset, shape.m_cubeMap ? kCaps2CubeMap | kCaps2AllFaces : 0);

    if (fill)
    {
        for (uint32_t face = 0; face < info.GetFaceCount(); ++face)
        {
            for (uint32_t level = 0; level < info.m_levelCount; ++level)
                fill(face, level, bytes.data() + info.GetLevelOffset(face, level), info.GetLevel(level).GetBytes());
        }
    }
    return bytes;
}
