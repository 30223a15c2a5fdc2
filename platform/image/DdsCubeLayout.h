#pragma once

#include "platform/graphics/GraphicsFormats.h"

#include <cstddef>
#include <cstdint>

/// Why a DDS file was refused as a cube map.
enum [[nodiscard]] EDdsCubeResult
{
    EDdsCubeResult_Ok,
    EDdsCubeResult_TooShort,            ///< fewer bytes than the header
    EDdsCubeResult_BadMagic,            ///< does not start with "DDS "
    EDdsCubeResult_BadHeader,           ///< header or pixel-format record of the wrong size
    EDdsCubeResult_NotACube,            ///< a 2-D or volume texture, or not all six faces
    EDdsCubeResult_BadSize,             ///< faces not square, zero or beyond the largest edge
    EDdsCubeResult_BadMipCount,         ///< more levels than the edge can halve into
    EDdsCubeResult_UnsupportedFormat,   ///< neither DXT1-5 nor 32-bit (A|X)RGB
    EDdsCubeResult_Truncated,           ///< the faces' texels run past the end of the bytes
};

/// Where the texels of a cube map stored in a DDS file lie. Faces come in the file's order
/// +X, -X, +Y, -Y, +Z, -Z, each with its levels largest first; rows are stored top first.
struct DdsCubeLayout
{
    static constexpr uint32_t kFaceCount = 6;
    static constexpr uint32_t kMaxLevels = 15;
    /// The largest face edge accepted, in texels.
    static constexpr uint32_t kMaxEdge = 16384;

    EFormat m_format = EFormat_Unknown;   ///< A8R8G8B8, X8R8G8B8 or DXT1-DXT5
    uint32_t m_edge = 0;         ///< texels along a side of level 0
    uint32_t m_levelCount = 0;   ///< levels to use (at most those the file holds)
    uint32_t m_fileLevelCount = 0;
    size_t m_faceBytes = 0;      ///< bytes of one face with all the file's levels
    size_t m_levelOffsets[kMaxLevels] = {};   ///< from the start of a face
    size_t m_levelBytes[kMaxLevels] = {};

    /// Offset from the start of the file of a level of a face.
    size_t Offset(uint32_t face, uint32_t level) const;
    uint32_t LevelEdge(uint32_t level) const;
    bool IsCompressed() const;
};

/// Reads the header of a DDS cube map of `size` bytes and checks that all the texels are
/// there. `levelsAsked` 0 keeps every level of the file; otherwise at most that many.
EDdsCubeResult ReadDdsCubeLayout(const uint8_t* bytes, size_t size, uint32_t levelsAsked, DdsCubeLayout& layout);
