/*
 * Keeps a buffer's bytes in CPU memory and copies locked ranges to OpenGL. Lock checks and records
 * one range, the caller writes through the pointer, and Unlock uploads that range using the
 * recorded flags. The shared link tells whether OpenGL may still be called.
 */
#include "platform/gl/GlBufferStorage.h"

#include "platform/graphics/GraphicsFormats.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace
{
GLenum UsageHint(bool dynamic)
{
    return dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}
} // namespace

GlBufferStorage::GlBufferStorage(std::shared_ptr<GlDeviceLink> link, uint32_t bytes, bool dynamic)
    : m_link(std::move(link)), m_dynamic(dynamic), m_staging(bytes, 0)
{
    // Uploads go through the copy-write binding point, which no draw state uses.
    glGenBuffers(1, &m_name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(bytes), nullptr, UsageHint(m_dynamic));
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

GlBufferStorage::~GlBufferStorage()
{
    // Once the link is no longer alive, no OpenGL call is made and the deletion is not counted.
    if (m_link->m_alive && m_name != 0)
    {
        glDeleteBuffers(1, &m_name);
        ++m_link->m_buffersDeleted;
    }
}

DeviceResult GlBufferStorage::Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags)
{
    data = nullptr;
    const uint64_t size = m_staging.size();
    // For a size of 100, offset 40 with 0 bytes gives 60; offset 120 gives 0 instead of wrapping
    // below zero, and is refused.
    const uint64_t length = bytes == 0 ? size - std::min<uint64_t>(offset, size) : bytes;
    // The sum is made in 64 bits: in 32 bits, offset 16 plus 4294967288 would wrap to 8 and pass.
    if (m_locked || offset >= size || uint64_t(offset) + length > size || length == 0)
    {
        return kDeviceInvalidCall;
    }
    m_locked = true;
    m_lockOffset = offset;
    m_lockBytes = uint32_t(length);
    m_lockFlags = flags;
    data = m_staging.data() + offset;
    return kDeviceOk;
}

DeviceResult GlBufferStorage::Unlock()
{
    if (!m_locked)
    {
        return kDeviceInvalidCall;
    }
    m_locked = false;
    // The lock is already released here, so skipping the upload still lets the buffer be locked
    // again.
    if ((m_lockFlags & ELockFlags_ReadOnly) != 0 || !m_link->m_alive)
    {
        return kDeviceOk;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    if ((m_lockFlags & ELockFlags_Discard) != 0)
    {
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_staging.size()), nullptr, UsageHint(m_dynamic));
    }
    glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(m_lockOffset), GLsizeiptr(m_lockBytes),
                    m_staging.data() + m_lockOffset);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return kDeviceOk;
}
