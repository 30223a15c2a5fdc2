#pragma once

#include "render/device/DdsData.h"

#include <cstdint>
#include <functional>
#include <vector>

/// The shape of a DDS image to write.
struct DdsImageShape
{
    uint32_t m_width = 1;
    uint32_t m_height = 1;
    uint32_t m_levelCount = 1;
    uint32_t m_format = 0;         ///< a FourCC (DXT1-DXT5), or 0 for 32-bit ARGB
    bool m_cubeMap = false;
    bool m_linearSize = false;     ///< store the first level's size with the linear-size flag instead of its pitch
};

/// Writes DDS images in the layout the texture loader reads: magic, 124-byte header, then the
/// levels of each face. The texel bytes of each level come from `fill` (face, level, bytes, count);
/// without one they are 0.
class DdsDataWriter
{
public:
    using LevelFill = std::function<void(uint32_t face, uint32_t level, uint8_t* bytes, uint64_t count)>;

    static std::vector<uint8_t> Write(const DdsImageShape& shape, const LevelFill& fill = {});

    /// The layout the loader will find for an image of that shape (no checks).
    static DdsImageInfo Describe(const DdsImageShape& shape);
};
