#pragma once

#include "platform/gl/GlDeviceLink.h"
#include "platform/gl/GlTextureFormat.h"
#include "platform/graphics/DeviceTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class GlSurface;

/// A texture of the OpenGL device: 2-D (its levels lockable, render targets attachable through
/// their surfaces) or a cube made from a DDS image. A lock hands out a staging copy of the level
/// in the device's own layout (B, G, R, A bytes; rows of blocks for DXT), filled with the
/// level's contents unless the lock discards them; the unlock uploads it.
class GlTexture final : public DeviceTexture
{
public:
    /// A 2-D texture (levels 0: the full chain). InvalidCall for sizes or formats the backend
    /// cannot make, OutOfVideoMemory when OpenGL refuses the storage.
    static DeviceResult Create2D(std::shared_ptr<GlDeviceLink> link, uint32_t width, uint32_t height,
                                 uint32_t levels, uint32_t usage, EFormat format, EPool pool, uint32_t maxSize,
                                 GlTexture*& texture);
    /// A cube texture from a DDS image (faces +X, -X, +Y, -Y, +Z, -Z, rows as stored);
    /// InvalidCall for an image that is no well-formed cube of a supported format.
    [[nodiscard]] static DeviceResult CreateCubeFromDds(std::shared_ptr<GlDeviceLink> link, const uint8_t* bytes, size_t size,
                                          uint32_t mipLevels, GlTexture*& texture);

    EResourceType GetKind() const override { return m_kind; }
    uint32_t GetLevelCount() const override { return uint32_t(m_levels.size()); }
    DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) const override;
    DeviceResult LockRect(uint32_t level, LockedRect& locked, uint32_t flags) override;
    DeviceResult UnlockRect(uint32_t level) override;
    DeviceResult GetSurfaceLevel(uint32_t level, DeviceSurface*& surface) override;
    bool IsBusy() const override;

    uint32_t GetName() const { return m_name; }
    /// GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP.
    uint32_t GetTarget() const;
    EFormat GetFormat() const { return m_format; }

private:
    struct Level
    {
        uint32_t m_width = 0;
        uint32_t m_height = 0;
        std::vector<uint8_t> m_staging;   ///< while locked
        std::vector<uint8_t> m_blocks;    ///< the DXT blocks of a level decoded in software
        bool m_locked = false;
        uint32_t m_lockFlags = 0;
        bool m_written = false;           ///< holds contents worth reading back at a lock
        GlSurface* m_surface = nullptr;   ///< made at the first GetSurfaceLevel
    };

    GlTexture(std::shared_ptr<GlDeviceLink> link, EResourceType kind, EFormat format, uint32_t usage, EPool pool)
        : m_link(std::move(link)), m_kind(kind), m_format(format), m_usage(usage), m_pool(pool)
    {
    }
    ~GlTexture() override;

    /// Makes the OpenGL texture and its level records; false when OpenGL refuses.
    bool Allocate(uint32_t width, uint32_t height, uint32_t levelCount);
    /// Uploads one level (of a face for cubes) from bytes in the device's layout.
    void UploadLevel(uint32_t target, uint32_t level, const uint8_t* bytes, size_t size);
    /// Reads a level back into its staging copy.
    void ReadBack(uint32_t level);
    size_t LevelBytes(uint32_t level) const;
    uint32_t LevelPitch(uint32_t level) const;

    std::shared_ptr<GlDeviceLink> m_link;
    EResourceType m_kind = EResourceType_Texture;
    EFormat m_format = EFormat_Unknown;
    uint32_t m_usage = 0;
    EPool m_pool = EPool_Managed;
    GlTextureFormat m_glFormat;
    uint32_t m_name = 0;
    std::vector<Level> m_levels;
};
