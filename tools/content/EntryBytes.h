#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

/// The little-endian bytes of a level chunk entry as a writer lays them out: words put at the
/// offsets the format gives, the data growing to hold them.
class EntryBytes
{
public:
    explicit EntryBytes(size_t size = 0) : m_bytes(size, 0) {}

    void PutU32(size_t at, uint32_t value) { Put(at, &value, 4); }
    void PutU16(size_t at, uint16_t value) { Put(at, &value, 2); }
    void PutF32(size_t at, float value) { Put(at, &value, 4); }
    void Put(size_t at, const void* data, size_t size)
    {
        if (m_bytes.size() < at + size)
            m_bytes.resize(at + size, 0);
        if (size != 0)
            std::memcpy(m_bytes.data() + at, data, size);
    }
    /// Pads with zeros to a multiple of `alignment`; answers the new end.
    size_t Align(size_t alignment)
    {
        m_bytes.resize((m_bytes.size() + alignment - 1) / alignment * alignment, 0);
        return m_bytes.size();
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};
