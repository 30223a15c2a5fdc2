/*
 * Holds the bytes of each level of each face in one flat array, sized once in the constructor.
 * Lookups go through FindLevel, which answers null for anything out of range, and the callers turn
 * that into InvalidCall or an empty answer. Locking and level surfaces work for plain textures
 * only; cube faces are reached through GetLevelBytes. Level surfaces refer to the same bytes, so a
 * write through either is seen by both.
 */
#include "platform/null/NullDeviceTexture.h"

NullDeviceTexture::NullDeviceTexture(std::shared_ptr<NullGraphicsShared> shared, EResourceType kind, uint32_t width,
                                     uint32_t height, uint32_t levels, uint32_t usage, EFormat format, EPool pool)
    : NullGraphicsObject(std::move(shared), true), m_kind(kind), m_levelCount(levels), m_usage(usage),
      m_format(format), m_pool(pool)
{
    const uint32_t faces = kind == EResourceType_CubeTexture ? kCubeFaceCount : 1;
    // The array must not be resized after this: level surfaces keep references to the m_bytes
    // inside it.
    m_levels.resize(size_t(faces) * levels);
    for (uint32_t face = 0; face < faces; ++face)
    {
        for (uint32_t level = 0; level < levels; ++level)
        {
            Level& entry = m_levels[size_t(face) * levels + level];
            entry.m_desc.m_format = format;
            entry.m_desc.m_type = EResourceType_Surface;
            entry.m_desc.m_usage = usage;
            entry.m_desc.m_pool = pool;
            entry.m_desc.m_width = GetMipSize(width, level);
            entry.m_desc.m_height = GetMipSize(height, level);
            entry.m_pitch = GetFormatRowPitch(format, entry.m_desc.m_width);
            entry.m_bytes.assign(size_t(entry.m_pitch) * GetFormatRowCount(format, entry.m_desc.m_height), 0);
        }
    }
}

const NullDeviceTexture::Level* NullDeviceTexture::FindLevel(uint32_t level, uint32_t face) const
{
    const uint32_t faces = m_kind == EResourceType_CubeTexture ? kCubeFaceCount : 1;
    // Both bounds matter, because a level too high would land in the next face: with 3 levels,
    // level 3 of face 0 has index 3, which is level 0 of face 1. Level 1 of face 2 is 2 * 3 + 1 =
    // 7.
    if (level >= m_levelCount || face >= faces)
        return nullptr;
    return &m_levels[size_t(face) * m_levelCount + level];
}

DeviceResult NullDeviceTexture::GetLevelDesc(uint32_t level, SurfaceDesc& desc) const
{
    const Level* entry = FindLevel(level, 0);
    if (entry == nullptr)
        return kDeviceInvalidCall;
    desc = entry->m_desc;
    return kDeviceOk;
}

DeviceResult NullDeviceTexture::LockRect(uint32_t level, LockedRect& locked, uint32_t flags)
{
    // Cleared first, so a refused lock leaves no old pointer behind.
    locked = LockedRect{};
    Level* entry = const_cast<Level*>(FindLevel(level, 0));
    DeviceResult result = kDeviceOk;
    // A level takes one lock at a time, unlike the counted locks of the buffers. The flags have no
    // effect beyond the log.
    if (entry == nullptr || entry->m_locked || m_kind != EResourceType_Texture)
    {
        result = kDeviceInvalidCall;
    }
    else
    {
        entry->m_locked = true;
        locked.m_pitch = static_cast<int32_t>(entry->m_pitch);
        locked.m_bits = entry->m_bytes.data();
    }
    Log().Record(EGraphicsCall_LockRect, GetObjectId(), {double(level), double(flags)}, result);
    return result;
}

DeviceResult NullDeviceTexture::UnlockRect(uint32_t level)
{
    Level* entry = const_cast<Level*>(FindLevel(level, 0));
    DeviceResult result = kDeviceOk;
    // Cube levels are refused here as well, since LockRect never marks them locked.
    if (entry == nullptr || !entry->m_locked)
        result = kDeviceInvalidCall;
    else
        entry->m_locked = false;
    Log().Record(EGraphicsCall_UnlockRect, GetObjectId(), {double(level)}, result);
    return result;
}

DeviceResult NullDeviceTexture::GetSurfaceLevel(uint32_t level, DeviceSurface*& surface)
{
    surface = nullptr;
    Level* entry = const_cast<Level*>(FindLevel(level, 0));
    if (entry == nullptr || m_kind != EResourceType_Texture)
        return kDeviceInvalidCall;
    // Made once and kept, so repeated calls for a level give the same surface object.
    if (!entry->m_surface)
        entry->m_surface = std::make_unique<NullDeviceSurface>(SharedPointer(), entry->m_desc, *this, entry->m_bytes,
                                                               entry->m_pitch);
    surface = entry->m_surface.get();
    // The surface forwards this to the texture, so the caller's Release on the surface gives back
    // a texture reference.
    surface->AddRef();
    return kDeviceOk;
}

std::span<const uint8_t> NullDeviceTexture::GetLevelBytes(uint32_t level, uint32_t face) const
{
    const Level* entry = FindLevel(level, face);
    return entry != nullptr ? std::span<const uint8_t>(entry->m_bytes) : std::span<const uint8_t>();
}

std::span<uint8_t> NullDeviceTexture::GetLevelBytes(uint32_t level, uint32_t face)
{
    Level* entry = const_cast<Level*>(FindLevel(level, face));
    return entry != nullptr ? std::span<uint8_t>(entry->m_bytes) : std::span<uint8_t>();
}

uint32_t NullDeviceTexture::GetLevelPitch(uint32_t level) const
{
    // Face 0 speaks for all faces, as the pitch depends only on format and level width.
    const Level* entry = FindLevel(level, 0);
    return entry != nullptr ? entry->m_pitch : 0;
}

bool NullDeviceTexture::IsBusy() const
{
    // One locked level on any face makes the whole texture busy.
    for (const Level& level : m_levels)
        if (level.m_locked)
            return true;
    return false;
}

bool NullDeviceTexture::IsLevelLocked(uint32_t level) const
{
    const Level* entry = FindLevel(level, 0);
    return entry != nullptr && entry->m_locked;
}
