#pragma once

#include "platform/graphics/GraphicsFormats.h"
#include "platform/image/DxtDecoder.h"

#include <cstdint>

/// How textures of one format are stored and uploaded (OpenGL enumerations as uint32_t).
struct GlTextureFormat
{
    uint32_t m_internalFormat = 0;
    uint32_t m_uploadFormat = 0;     ///< for glTexImage2D / glGetTexImage
    uint32_t m_uploadType = 0;
    bool m_compressed = false;       ///< uploaded with glCompressedTexImage2D as stored
    bool m_decodeDxt = false;        ///< DXT blocks decoded to R, G, B, A bytes on upload
    EDxtBlockKind m_dxtKind = EDxtBlockKind_Dxt1;
    bool m_depthStencil = false;
    bool m_swizzled = false;         ///< m_swizzle applies
    int32_t m_swizzle[4] = {0, 0, 0, 0};   ///< GL_TEXTURE_SWIZZLE_RGBA
};

/// The storage of a texture format; false for formats the backend cannot make. With
/// `nativeS3tc` false, DXT formats are decoded in software to RGBA8.
bool GlTextureFormatOf(EFormat format, bool nativeS3tc, GlTextureFormat& glFormat);
