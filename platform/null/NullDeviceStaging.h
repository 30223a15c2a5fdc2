#pragma once

#include "platform/graphics/GraphicsResult.h"

#include <cstdint>
#include <span>
#include <vector>

/// The staging bytes of a null vertex or index buffer and their lock rules.
class NullDeviceStaging
{
public:
    /// What a Discard lock leaves in the buffer: the old contents are given up, and a caller
    /// that reads them back finds this instead.
    static constexpr uint8_t kDiscardedByte = 0xCD;

    explicit NullDeviceStaging(uint32_t bytes) : m_bytes(bytes, 0) {}

    /// Points `data` at [offset, offset + bytes) (bytes 0: to the end); InvalidCall (data null)
    /// for a range outside the buffer. A Discard lock first fills the whole buffer with
    /// kDiscardedByte.
    DeviceResult Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags);
    /// InvalidCall when not locked.
    DeviceResult Unlock();

    uint32_t GetSize() const { return static_cast<uint32_t>(m_bytes.size()); }
    bool IsLocked() const { return m_lockCount > 0; }
    std::span<const uint8_t> GetBytes() const { return m_bytes; }
    /// Whether bytes [offset, offset + bytes) lie inside the buffer.
    bool Contains(uint64_t offset, uint64_t bytes) const { return offset + bytes <= m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_lockCount = 0;
};
