#pragma once

#include <cstdint>

/// What CreateTextureObject is given: the target's size and format and the keys under which its
/// colour and depth textures are registered.
struct TextureObjectDescriptor
{
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_unused = 0;
    uint8_t m_format = 0;
    uint32_t m_colourKey = 0;
    uint32_t m_depthKey = 0;
};

/// A render target the views can draw into: the registry keys of its render-target pair and of
/// its colour and depth textures. The back buffer is one too.
struct TextureObject
{
    uint64_t m_targetKey = 0;
    uint64_t m_colourKey = 0;
    uint64_t m_depthKey = 0;
};
