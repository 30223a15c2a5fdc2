#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/// A buffer with guard bytes on both sides, so that a write outside the usable part shows.
class GuardedBuffer
{
public:
    static constexpr size_t kGuardBytes = 4096;
    static constexpr uint8_t kGuard = 0xA5;

    explicit GuardedBuffer(size_t size, uint8_t fill = 0xCD) : m_size(size), m_bytes(size + 2 * kGuardBytes, kGuard)
    {
        std::memset(Data(), fill, size);
    }
    /// 16-byte aligned, as a loader's buffer is (the guard is a multiple of 16).
    uint8_t* Data() { return m_bytes.data() + kGuardBytes; }
    size_t Size() const { return m_size; }
    bool GuardsIntact() const
    {
        for (size_t i = 0; i < kGuardBytes; ++i)
        {
            if (m_bytes[i] != kGuard || m_bytes[kGuardBytes + m_size + i] != kGuard)
                return false;
        }
        return true;
    }

private:
    size_t m_size;
    std::vector<uint8_t> m_bytes;
};
