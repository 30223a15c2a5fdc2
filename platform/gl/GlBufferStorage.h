#pragma once

#include "platform/gl/GlDeviceLink.h"
#include "platform/graphics/GraphicsResult.h"

#include <cstdint>
#include <memory>
#include <vector>

/// The storage of a vertex or index buffer: an OpenGL buffer and a CPU staging copy of it.
/// Lock hands out a pointer into the copy; Unlock uploads the locked range. A Discard lock
/// orphans the OpenGL buffer first, so draws still reading the old contents are not waited for;
/// a NoOverwrite lock is a plain range upload (the caller promised not to touch bytes in use).
class GlBufferStorage
{
public:
    GlBufferStorage(std::shared_ptr<GlDeviceLink> link, uint32_t bytes, bool dynamic);
    ~GlBufferStorage();
    GlBufferStorage(const GlBufferStorage&) = delete;
    GlBufferStorage& operator=(const GlBufferStorage&) = delete;

    /// Whether the OpenGL buffer was made.
    bool IsValid() const { return m_name != 0; }
    uint32_t GetName() const { return m_name; }
    uint32_t GetSize() const { return uint32_t(m_staging.size()); }

    /// `bytes` 0 locks from `offset` to the end. InvalidCall (data null) for a range outside the
    /// buffer or a buffer already locked.
    DeviceResult Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags);
    /// InvalidCall when not locked.
    DeviceResult Unlock();

private:
    std::shared_ptr<GlDeviceLink> m_link;
    uint32_t m_name = 0;
    bool m_dynamic = false;
    std::vector<uint8_t> m_staging;
    bool m_locked = false;
    uint32_t m_lockOffset = 0;
    uint32_t m_lockBytes = 0;
    uint32_t m_lockFlags = 0;
};
