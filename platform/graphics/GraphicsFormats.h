#pragma once

#include <cstdint>

// Surface formats, usages, pools, lock flags and resource types, in the device's own numbers:
// the stored display options keep format numbers, and DDS images name their formats by FourCC.

/// A four-character code as the device and DDS files read it: first character in the low byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

/// A surface, texture or index format.
enum EFormat : uint32_t
{
    EFormat_Unknown = 0,
    EFormat_R8G8B8 = 20,
    EFormat_A8R8G8B8 = 21,      ///< 32-bit; bytes B, G, R, A in memory
    EFormat_X8R8G8B8 = 22,      ///< as A8R8G8B8 with the alpha byte ignored
    EFormat_R5G6B5 = 23,
    EFormat_X1R5G5B5 = 24,
    EFormat_A1R5G5B5 = 25,
    EFormat_A4R4G4B4 = 26,
    EFormat_R3G3B2 = 27,
    EFormat_A8 = 28,
    EFormat_A8R3G3B2 = 29,
    EFormat_X4R4G4B4 = 30,
    EFormat_A2B10G10R10 = 31,
    EFormat_A8B8G8R8 = 32,
    EFormat_X8B8G8R8 = 33,
    EFormat_G16R16 = 34,
    EFormat_A2R10G10B10 = 35,
    EFormat_L8 = 50,            ///< 8-bit luminance
    EFormat_A8L8 = 51,
    EFormat_D16Lockable = 70,
    EFormat_D32 = 71,
    EFormat_D15S1 = 73,
    EFormat_D24S8 = 75,         ///< 24-bit depth, 8-bit stencil
    EFormat_D24X8 = 77,
    EFormat_D16 = 80,
    EFormat_VertexData = 100,
    EFormat_Index16 = 101,
    EFormat_Index32 = 102,
    EFormat_Dxt1 = MakeFourCC('D', 'X', 'T', '1'),   ///< 8 bytes per 4x4 block, 1-bit alpha
    EFormat_Dxt2 = MakeFourCC('D', 'X', 'T', '2'),   ///< 16 bytes per block, premultiplied explicit alpha
    EFormat_Dxt3 = MakeFourCC('D', 'X', 'T', '3'),   ///< 16 bytes per block, explicit alpha
    EFormat_Dxt4 = MakeFourCC('D', 'X', 'T', '4'),   ///< 16 bytes per block, premultiplied interpolated alpha
    EFormat_Dxt5 = MakeFourCC('D', 'X', 'T', '5'),   ///< 16 bytes per block, interpolated alpha
};

/// The first and last display-format numbers an adapter's modes are enumerated over.
inline constexpr EFormat kFirstDisplayFormat = EFormat_R8G8B8;
inline constexpr EFormat kLastDisplayFormat = EFormat_A2R10G10B10;

/// Usage bits of buffers, textures and format checks.
enum EUsage : uint32_t
{
    EUsage_None = 0,
    EUsage_RenderTarget = 0x1,
    EUsage_DepthStencil = 0x2,
    EUsage_WriteOnly = 0x8,
    EUsage_Dynamic = 0x200,
    EUsage_AutoGenMipMap = 0x400,
    EUsage_QueryFilter = 0x20000,   ///< CheckDeviceFormat only: can the format be filtered
};

/// Where a resource lives. Managed resources survive a device reset; default-pool ones must be
/// released before it and made again after it.
enum EPool : uint32_t
{
    EPool_Default = 0,
    EPool_Managed = 1,
    EPool_SystemMemory = 2,
    EPool_Scratch = 3,
};

/// Lock flags of buffers and textures.
enum ELockFlags : uint32_t
{
    ELockFlags_None = 0,
    ELockFlags_ReadOnly = 0x10,
    ELockFlags_NoOverwrite = 0x1000,   ///< the caller promises not to touch data the device may still use
    ELockFlags_Discard = 0x2000,       ///< the whole old contents are given up; the new ones are undefined
};

/// Kinds of device resources (texture kinds, format-check targets).
enum EResourceType : uint32_t
{
    EResourceType_Surface = 1,
    EResourceType_Texture = 3,
    EResourceType_CubeTexture = 5,
    EResourceType_VertexBuffer = 6,
    EResourceType_IndexBuffer = 7,
};

/// Multisample types: 0 none, 1 non-maskable (quality levels only), else the sample count.
enum EMultisampleType : uint32_t
{
    EMultisampleType_None = 0,
    EMultisampleType_NonMaskable = 1,
    EMultisampleType_2Samples = 2,
    EMultisampleType_4Samples = 4,
    EMultisampleType_8Samples = 8,
    EMultisampleType_16Samples = 16,
};
inline constexpr uint32_t kMaxMultisampleType = 16;

/// The six faces of a cube texture, in the order DDS files store them.
enum ECubeFace : uint32_t
{
    ECubeFace_PositiveX = 0,
    ECubeFace_NegativeX = 1,
    ECubeFace_PositiveY = 2,
    ECubeFace_NegativeY = 3,
    ECubeFace_PositiveZ = 4,
    ECubeFace_NegativeZ = 5,
};
inline constexpr uint32_t kCubeFaceCount = 6;

/// Whether the format stores 4x4 blocks (DXT1-DXT5).
bool IsBlockCompressedFormat(EFormat format);
/// Bytes of one 4x4 block of a block-compressed format, else 0.
uint32_t GetFormatBlockBytes(EFormat format);
/// Bits per pixel of an uncompressed format; 0 for block-compressed and unknown formats.
uint32_t GetFormatBitsPerPixel(EFormat format);
/// Bytes of one row (of blocks, for block-compressed formats) of an image of the given width;
/// 0 for unknown formats.
uint32_t GetFormatRowPitch(EFormat format, uint32_t width);
/// Rows (of blocks, for block-compressed formats) of an image of the given height.
uint32_t GetFormatRowCount(EFormat format, uint32_t height);
/// Whether the format is a depth(-stencil) format.
bool IsDepthFormat(EFormat format);
/// Width or height of a mip level: the top size halved per level, at least 1.
inline constexpr uint32_t GetMipSize(uint32_t topSize, uint32_t level)
{
    return level >= 32 || (topSize >> level) == 0 ? 1u : topSize >> level;
}
/// Mip levels of a full chain down to 1x1.
uint32_t GetFullMipCount(uint32_t width, uint32_t height);
