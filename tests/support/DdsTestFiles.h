#pragma once

#include "platform/graphics/GraphicsFormats.h"

#include <cstdint>
#include <functional>
#include <vector>

/// Writes DDS cube maps for the tests: the 128-byte header, then each face's levels, largest
/// first. The texel bytes come from `fill`(face, level, byte offset within the level).
struct DdsCubeFile
{
    EFormat m_format = EFormat_A8R8G8B8;
    uint32_t m_edge = 4;
    uint32_t m_levels = 1;
    /// Header fields the damaged-file cases change.
    uint32_t m_magic = MakeFourCC('D', 'D', 'S', ' ');
    uint32_t m_headerSize = 124;
    uint32_t m_pixelFormatSize = 32;
    uint32_t m_height = 0;   ///< 0: the edge
    uint32_t m_caps2 = 0x200 | 0xFC00;
    uint32_t m_fourCc = 0;   ///< non-zero: written instead of the format's
    uint32_t m_bitCount = 32;
    uint32_t m_redMask = 0x00FF0000;

    std::function<uint8_t(uint32_t face, uint32_t level, size_t offset)> m_fill =
        [](uint32_t face, uint32_t level, size_t offset) { return uint8_t(face * 40 + level * 7 + offset); };

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> bytes(128, 0);
        auto put = [&](size_t offset, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes[offset + i] = uint8_t(value >> (8 * i));
        };
        const bool compressed = IsBlockCompressedFormat(m_format);
        put(0, m_magic);
        put(4, m_headerSize);
        put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);   // caps, height, width, pixel format, mip count
        put(12, m_height != 0 ? m_height : m_edge);
        put(16, m_edge);
        put(28, m_levels);
        put(76, m_pixelFormatSize);
        if (compressed || m_fourCc != 0)
        {
            put(80, 0x4);
            put(84, m_fourCc != 0 ? m_fourCc : uint32_t(m_format));
        }
        else
        {
            const bool alpha = m_format == EFormat_A8R8G8B8;
            put(80, 0x40 | (alpha ? 0x1 : 0));
            put(88, m_bitCount);
            put(92, m_redMask);
            put(96, 0x0000FF00);
            put(100, 0x000000FF);
            put(104, alpha ? 0xFF000000 : 0);
        }
        put(108, 0x1000 | 0x8 | 0x400000);   // texture, complex, mip map
        put(112, m_caps2);
        for (uint32_t face = 0; face < kCubeFaceCount; ++face)
        {
            for (uint32_t level = 0; level < m_levels; ++level)
            {
                const uint32_t edge = GetMipSize(m_edge, level);
                const size_t levelBytes = size_t(GetFormatRowPitch(m_format, edge)) * GetFormatRowCount(m_format, edge);
                for (size_t offset = 0; offset < levelBytes; ++offset)
                    bytes.push_back(m_fill(face, level, offset));
            }
        }
        return bytes;
    }
};
