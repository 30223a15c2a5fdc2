/*
 * Creates 2-D and cube textures and moves their texels between system memory and OpenGL. Both
 * creators look up a format, call Allocate for the storage and level records, and hand the object
 * out only on success. For 2-D textures LockRect fills a staging buffer, through ReadBack when old
 * contents matter, and UnlockRect passes it to UploadLevel, which the cube loader uses too.
 * Surfaces from GetSurfaceLevel belong to the texture and share its reference count.
 */
#include "platform/gl/GlTexture.h"

#include "platform/gl/GlSurface.h"
#include "platform/image/DdsCubeLayout.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace
{
/// The unit textures are bound on for uploads and read-backs; the draw stages never use it, so
/// their bindings stay as the draw context left them.
constexpr GLenum kTransferUnit = GL_TEXTURE15;

// Allocate judges success by glGetError at its end, so errors left by earlier calls have to be
// emptied out first.
void ClearGlErrors()
{
    while (glGetError() != GL_NO_ERROR)
    {
    }
}

/// Binds a texture on the transfer unit for the length of a scope.
class TransferBinding
{
public:
    TransferBinding(GLenum target, GLuint name) : m_target(target)
    {
        glActiveTexture(kTransferUnit);
        glBindTexture(m_target, name);
    }
    // Texture 0 is left bound and the transfer unit stays the active one, so code that binds on
    // another unit must select that unit itself.
    ~TransferBinding() { glBindTexture(m_target, 0); }
    TransferBinding(const TransferBinding&) = delete;
    TransferBinding& operator=(const TransferBinding&) = delete;

private:
    GLenum m_target;
};
} // namespace

DeviceResult GlTexture::Create2D(std::shared_ptr<GlDeviceLink> link, uint32_t width, uint32_t height,
                                 uint32_t levels, uint32_t usage, EFormat format, EPool pool, uint32_t maxSize,
                                 GlTexture*& texture)
{
    texture = nullptr;
    GlTextureFormat glFormat;
    // Read before the link is moved into the new texture below, as the moved-from pointer is null.
    const bool nativeS3tc = link->m_nativeS3tc;
    if (width == 0 || height == 0 || width > maxSize || height > maxSize ||
        !GlTextureFormatOf(format, nativeS3tc, glFormat))
    {
        return kDeviceInvalidCall;
    }
    const bool renderTarget = (usage & EUsage_RenderTarget) != 0;
    // A depth-stencil format counts as a depth target even without the usage bit, so it too is
    // held to the default pool and a single level.
    const bool depthStencil = (usage & EUsage_DepthStencil) != 0 || glFormat.m_depthStencil;
    if ((renderTarget || depthStencil) && (pool != EPool_Default || IsBlockCompressedFormat(format)))
    {
        return kDeviceInvalidCall;
    }
    // If the full chain has 9 levels, a request for 0 or 12 levels gives 9 and a request for 3
    // gives 3.
    const uint32_t fullChain = GetFullMipCount(width, height);
    // Targets have one level; a chain longer than the size allows is cut to the full chain.
    const uint32_t levelCount =
        renderTarget || depthStencil ? 1 : (levels == 0 ? fullChain : std::min(levels, fullChain));
    GlTexture* made = new GlTexture(std::move(link), EResourceType_Texture, format, usage, pool);
    made->m_glFormat = glFormat;
    if (!made->Allocate(width, height, levelCount))
    {
        made->Release();
        return kDeviceOutOfVideoMemory;
    }
    texture = made;
    return kDeviceOk;
}

DeviceResult GlTexture::CreateCubeFromDds(std::shared_ptr<GlDeviceLink> link, const uint8_t* bytes, size_t size,
                                          uint32_t mipLevels, GlTexture*& texture)
{
    texture = nullptr;
    DdsCubeLayout layout;
    GlTextureFormat glFormat;
    // The order of the two tests matters: the format lookup uses layout.m_format, which the reader
    // on the left has to fill first.
    if (ReadDdsCubeLayout(bytes, size, mipLevels, layout) != EDdsCubeResult_Ok ||
        !GlTextureFormatOf(layout.m_format, link->m_nativeS3tc, glFormat))
    {
        return kDeviceInvalidCall;
    }
    GlTexture* made = new GlTexture(std::move(link), EResourceType_CubeTexture, layout.m_format, EUsage_None,
                                    EPool_Managed);
    made->m_glFormat = glFormat;
    if (!made->Allocate(layout.m_edge, layout.m_edge, layout.m_levelCount))
    {
        made->Release();
        return kDeviceOutOfVideoMemory;
    }
    {
        TransferBinding binding(GL_TEXTURE_CUBE_MAP, made->m_name);
        for (uint32_t face = 0; face < DdsCubeLayout::kFaceCount; ++face)
        {
            for (uint32_t level = 0; level < layout.m_levelCount; ++level)
            {
                // The six face targets are consecutive values in the order of the DDS faces, so
                // face 2 is the +Y target.
                made->UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, bytes + layout.Offset(face, level),
                                  layout.m_levelBytes[level]);
            }
        }
    }
    texture = made;
    return kDeviceOk;
}

GlTexture::~GlTexture()
{
    // The level surfaces hold no count of their own, so the texture deletes them. Each one handed
    // out added a reference to the texture, which keeps both alive until the callers have released
    // them.
    for (Level& level : m_levels)
    {
        delete level.m_surface;
    }
    if (m_name != 0 && m_link->m_alive)
    {
        glDeleteTextures(1, &m_name);
    }
}

uint32_t GlTexture::GetTarget() const
{
    return m_kind == EResourceType_CubeTexture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

bool GlTexture::Allocate(uint32_t width, uint32_t height, uint32_t levelCount)
{
    const GLenum target = GetTarget();
    ClearGlErrors();
    glGenTextures(1, &m_name);
    TransferBinding binding(target, m_name);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits the texture to the levels that exist: 3 levels give a maximum of 2. With OpenGL's
    // default of 1000, a shortened chain would be incomplete for mipmapped filtering.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levelCount - 1));
    // Samplers decide the filtering of draws; these apply only where no sampler is bound.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (m_glFormat.m_swizzled)
    {
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, m_glFormat.m_swizzle);
    }
    m_levels.resize(levelCount);
    const uint32_t faces = m_kind == EResourceType_CubeTexture ? kCubeFaceCount : 1;
    const GLenum firstTarget = m_kind == EResourceType_CubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D;
    for (uint32_t level = 0; level < levelCount; ++level)
    {
        m_levels[level].m_width = GetMipSize(width, level);
        m_levels[level].m_height = GetMipSize(height, level);
        const GLsizei levelWidth = GLsizei(m_levels[level].m_width);
        const GLsizei levelHeight = GLsizei(m_levels[level].m_height);
        for (uint32_t face = 0; face < faces; ++face)
        {
            if (m_glFormat.m_compressed)
            {
                // Compressed storage is given defined (zero) blocks.
                const std::vector<uint8_t> zeros(LevelBytes(level), 0);
                glCompressedTexImage2D(firstTarget + face, GLint(level), m_glFormat.m_internalFormat, levelWidth,
                                       levelHeight, 0, GLsizei(zeros.size()), zeros.data());
            }
            else
            {
                glTexImage2D(firstTarget + face, GLint(level), GLint(m_glFormat.m_internalFormat), levelWidth,
                             levelHeight, 0, m_glFormat.m_uploadFormat, m_glFormat.m_uploadType, nullptr);
            }
        }
        // These blocks have the same size as the staging copy, which lets ReadBack copy them
        // across whole.
        if (m_glFormat.m_decodeDxt)
        {
            m_levels[level].m_blocks.assign(LevelBytes(level), 0);
        }
    }
    return glGetError() == GL_NO_ERROR;
}

// Rows are counted in the format's own unit: a 16 by 16 DXT1 level is 4 rows of 4 blocks at 8
// bytes each, 128 bytes in all.
size_t GlTexture::LevelBytes(uint32_t level) const
{
    return size_t(LevelPitch(level)) * GetFormatRowCount(m_format, m_levels[level].m_height);
}

uint32_t GlTexture::LevelPitch(uint32_t level) const
{
    return GetFormatRowPitch(m_format, m_levels[level].m_width);
}

// The caller must already have the texture bound on the transfer unit. Storage exists since
// Allocate, so only sub-image calls are made, and the format flags choose between blocks as
// stored, decoded blocks and plain texels.
void GlTexture::UploadLevel(uint32_t target, uint32_t level, const uint8_t* bytes, size_t size)
{
    const GLsizei width = GLsizei(m_levels[level].m_width);
    const GLsizei height = GLsizei(m_levels[level].m_height);
    if (m_glFormat.m_compressed)
    {
        glCompressedTexSubImage2D(target, GLint(level), 0, 0, width, height, m_glFormat.m_internalFormat,
                                  GLsizei(size), bytes);
    }
    else if (m_glFormat.m_decodeDxt)
    {
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        // Both callers size the bytes from this level's own layout, so the blocks cover it; were
        // they short, the level would be uploaded as the cleared texels rather than left undefined.
        static_cast<void>(
            DecodeDxtLevel(m_glFormat.m_dxtKind, bytes, size, uint32_t(width), uint32_t(height), rgba.data()));
        glTexSubImage2D(target, GLint(level), 0, 0, width, height, m_glFormat.m_uploadFormat,
                        m_glFormat.m_uploadType, rgba.data());
        // The blocks are kept for later locks because the decoded texels cannot give them back
        // exactly. LockRect refuses cubes, so theirs are not stored.
        if (m_kind == EResourceType_Texture)
        {
            m_levels[level].m_blocks.assign(bytes, bytes + size);
        }
    }
    else
    {
        glTexSubImage2D(target, GLint(level), 0, 0, width, height, m_glFormat.m_uploadFormat,
                        m_glFormat.m_uploadType, bytes);
    }
    m_levels[level].m_written = true;
}

// Needs m_staging already sized for the whole level, as LockRect does, because the OpenGL reads
// write through a bare pointer. Levels decoded in software come from the stored blocks, without
// asking OpenGL.
void GlTexture::ReadBack(uint32_t level)
{
    Level& record = m_levels[level];
    if (m_glFormat.m_decodeDxt)
    {
        std::copy(record.m_blocks.begin(), record.m_blocks.end(), record.m_staging.begin());
        return;
    }
    TransferBinding binding(GL_TEXTURE_2D, m_name);
    if (m_glFormat.m_compressed)
    {
        glGetCompressedTexImage(GL_TEXTURE_2D, GLint(level), record.m_staging.data());
    }
    else
    {
        glGetTexImage(GL_TEXTURE_2D, GLint(level), m_glFormat.m_uploadFormat, m_glFormat.m_uploadType,
                      record.m_staging.data());
    }
}

DeviceResult GlTexture::GetLevelDesc(uint32_t level, SurfaceDesc& desc) const
{
    if (level >= m_levels.size())
    {
        return kDeviceInvalidCall;
    }
    desc = SurfaceDesc{};
    desc.m_format = m_format;
    desc.m_type = EResourceType_Surface;
    desc.m_usage = m_usage;
    desc.m_pool = m_pool;
    desc.m_width = m_levels[level].m_width;
    desc.m_height = m_levels[level].m_height;
    return kDeviceOk;
}

DeviceResult GlTexture::LockRect(uint32_t level, LockedRect& locked, uint32_t flags)
{
    // Cleared before the checks, so a refused lock leaves no stale pointer with the caller.
    locked = LockedRect{};
    if (m_kind != EResourceType_Texture || level >= m_levels.size() || m_levels[level].m_locked ||
        m_glFormat.m_depthStencil || !m_link->m_alive)
    {
        return kDeviceInvalidCall;
    }
    Level& record = m_levels[level];
    // The zero fill is what the caller sees when nothing is read back, either for a discard or for
    // a level not yet written.
    record.m_staging.assign(LevelBytes(level), 0);
    // Render targets hold what was drawn; other levels hold what earlier locks wrote.
    const bool holdsContents = record.m_written || (m_usage & EUsage_RenderTarget) != 0;
    if ((flags & ELockFlags_Discard) == 0 && holdsContents)
    {
        ReadBack(level);
    }
    record.m_locked = true;
    record.m_lockFlags = flags;
    // The pointer stays good until UnlockRect, since a second lock of the same level is refused
    // and the staging buffer is not resized meanwhile.
    locked.m_bits = record.m_staging.data();
    locked.m_pitch = int32_t(LevelPitch(level));
    return kDeviceOk;
}

DeviceResult GlTexture::UnlockRect(uint32_t level)
{
    if (level >= m_levels.size() || !m_levels[level].m_locked)
    {
        return kDeviceInvalidCall;
    }
    Level& record = m_levels[level];
    // The lock ends whether or not anything is uploaded. After a read-only lock, or once the
    // device is gone, changes made through the pointer are dropped.
    record.m_locked = false;
    if ((record.m_lockFlags & ELockFlags_ReadOnly) == 0 && m_link->m_alive)
    {
        TransferBinding binding(GL_TEXTURE_2D, m_name);
        UploadLevel(GL_TEXTURE_2D, level, record.m_staging.data(), record.m_staging.size());
    }
    record.m_staging.clear();
    record.m_staging.shrink_to_fit();
    return kDeviceOk;
}

bool GlTexture::IsBusy() const
{
    for (const Level& level : m_levels)
        if (level.m_locked)
            return true;
    return false;
}

DeviceResult GlTexture::GetSurfaceLevel(uint32_t level, DeviceSurface*& surface)
{
    surface = nullptr;
    if (m_kind != EResourceType_Texture || level >= m_levels.size())
    {
        return kDeviceInvalidCall;
    }
    Level& record = m_levels[level];
    if (record.m_surface == nullptr)
    {
        SurfaceDesc desc;
        GetLevelDesc(level, desc);
        record.m_surface = new GlSurface(this, level, desc);
    }
    // The caller's reference goes on the texture, where GlSurface::Release also counts. Two calls
    // for one level return the same surface but add two references, so each needs its own Release.
    AddRef();
    surface = record.m_surface;
    return kDeviceOk;
}
