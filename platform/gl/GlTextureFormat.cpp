/*
 * Maps a surface format to the OpenGL storage, transfer format and swizzle that hold it.
 * GlTextureFormatOf starts from a cleared record and fills what its case needs, and DxtFormat
 * picks between blocks as stored and decoded RGBA8. GlTexture then chooses its upload and
 * read-back path from m_compressed and m_decodeDxt, of which at most one is set.
 */
#include "platform/gl/GlTextureFormat.h"

#include <epoxy/gl.h>

namespace
{
void SetSwizzle(GlTextureFormat& format, GLint red, GLint green, GLint blue, GLint alpha)
{
    format.m_swizzled = true;
    format.m_swizzle[0] = red;
    format.m_swizzle[1] = green;
    format.m_swizzle[2] = blue;
    format.m_swizzle[3] = alpha;
}

bool DxtFormat(EDxtBlockKind kind, GLenum compressedFormat, bool nativeS3tc, GlTextureFormat& format)
{
    format.m_dxtKind = kind;
    if (nativeS3tc)
    {
        // The upload format and type stay 0 here, because compressed uploads pass the internal
        // format instead.
        format.m_internalFormat = compressedFormat;
        format.m_compressed = true;
        return true;
    }
    format.m_internalFormat = GL_RGBA8;
    format.m_uploadFormat = GL_RGBA;
    format.m_uploadType = GL_UNSIGNED_BYTE;
    format.m_decodeDxt = true;
    return true;
}
} // namespace

bool GlTextureFormatOf(EFormat format, bool nativeS3tc, GlTextureFormat& glFormat)
{
    glFormat = GlTextureFormat{};
    switch (format)
    {
    case EFormat_A8R8G8B8:
    case EFormat_X8R8G8B8:
        // The bytes B, G, R, A in memory are one little-endian ARGB word.
        glFormat.m_internalFormat = GL_RGBA8;
        glFormat.m_uploadFormat = GL_BGRA;
        glFormat.m_uploadType = GL_UNSIGNED_INT_8_8_8_8_REV;
        if (format == EFormat_X8R8G8B8)
        {
            // Alpha reads as one whatever the fourth byte of a texel holds.
            SetSwizzle(glFormat, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        }
        return true;
    case EFormat_L8:
        glFormat.m_internalFormat = GL_R8;
        glFormat.m_uploadFormat = GL_RED;
        glFormat.m_uploadType = GL_UNSIGNED_BYTE;
        // One stored byte feeds three channels: 255 samples as (1, 1, 1, 1) and 0 as (0, 0, 0, 1).
        SetSwizzle(glFormat, GL_RED, GL_RED, GL_RED, GL_ONE);
        return true;
    case EFormat_D24S8:
        glFormat.m_internalFormat = GL_DEPTH24_STENCIL8;
        glFormat.m_uploadFormat = GL_DEPTH_STENCIL;
        glFormat.m_uploadType = GL_UNSIGNED_INT_24_8;
        glFormat.m_depthStencil = true;
        return true;
    case EFormat_Dxt1:
        // Direct3D's DXT1 keeps the 1-bit alpha of the three-colour mode.
        return DxtFormat(EDxtBlockKind_Dxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, nativeS3tc, glFormat);
    // DXT2 has the block layout of DXT3 and differs only in its premultiplied colour, so both
    // share one decoder kind; DXT4 and DXT5 pair up likewise.
    case EFormat_Dxt2:
    case EFormat_Dxt3:
        return DxtFormat(EDxtBlockKind_Dxt3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, nativeS3tc, glFormat);
    case EFormat_Dxt4:
    case EFormat_Dxt5:
        return DxtFormat(EDxtBlockKind_Dxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, nativeS3tc, glFormat);
    default:
        return false;
    }
}
