#pragma once

#include "platform/graphics/DeviceTexture.h"
#include "platform/null/NullDeviceSurface.h"
#include "platform/null/NullGraphicsObject.h"

#include <memory>
#include <span>
#include <vector>

/// A texture of the null device: every level of every face keeps its bytes, readable by tests.
class NullDeviceTexture final : public DeviceTexture, public NullGraphicsObject
{
public:
    /// `kind` is Texture or CubeTexture; `levels` must be 1 to the full chain.
    NullDeviceTexture(std::shared_ptr<NullGraphicsShared> shared, EResourceType kind, uint32_t width,
                      uint32_t height, uint32_t levels, uint32_t usage, EFormat format, EPool pool);

    EResourceType GetKind() const override { return m_kind; }
    uint32_t GetLevelCount() const override { return m_levelCount; }
    DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) const override;
    DeviceResult LockRect(uint32_t level, LockedRect& locked, uint32_t flags) override;
    DeviceResult UnlockRect(uint32_t level) override;
    DeviceResult GetSurfaceLevel(uint32_t level, DeviceSurface*& surface) override;
    bool IsBusy() const override;

    uint32_t GetCallerReferenceCount() const override { return GetReferenceCount() - GetBindingCount(); }
    bool MustBeReleasedBeforeReset() const override { return m_pool == EPool_Default; }

    /// The bytes of a level (of a face, for cubes), rows top first, GetLevelPitch apart; empty for
    /// a level or face out of range.
    std::span<const uint8_t> GetLevelBytes(uint32_t level, uint32_t face = 0) const;
    std::span<uint8_t> GetLevelBytes(uint32_t level, uint32_t face = 0);
    uint32_t GetLevelPitch(uint32_t level) const;
    bool IsLevelLocked(uint32_t level) const;
    EFormat GetFormat() const { return m_format; }
    uint32_t GetUsage() const { return m_usage; }
    EPool GetPool() const { return m_pool; }

private:
    struct Level
    {
        SurfaceDesc m_desc;
        uint32_t m_pitch = 0;
        std::vector<uint8_t> m_bytes;
        bool m_locked = false;
        std::unique_ptr<NullDeviceSurface> m_surface;   ///< made on first GetSurfaceLevel
    };

    const Level* FindLevel(uint32_t level, uint32_t face) const;

    EResourceType m_kind;
    uint32_t m_levelCount;
    uint32_t m_usage;
    EFormat m_format;
    EPool m_pool;
    std::vector<Level> m_levels;   ///< face-major: face * m_levelCount + level
};
