#pragma once

#include <cstdint>

/// An image framebuffers can take: a renderbuffer, or a level of a 2-D texture.
struct GlAttachment
{
    uint32_t m_name = 0;
    bool m_renderbuffer = false;
    uint32_t m_level = 0;
    bool m_depthStencil = false;
    bool m_multisampled = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};
