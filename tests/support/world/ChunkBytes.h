#pragma once

// Chunk data for tests, written word by word at the offsets a format gives, and an archive image
// of entries that handlers can attach from.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

/// Little-endian bytes that grow as they are written.
struct ChunkBytes
{
    std::vector<uint8_t> m_bytes;

    explicit ChunkBytes(size_t size = 0) : m_bytes(size, 0) {}
    void Grow(size_t end)
    {
        if (m_bytes.size() < end)
            m_bytes.resize(end, 0);
    }
    ChunkBytes& U32(size_t at, uint32_t value)
    {
        Grow(at + 4);
        std::memcpy(&m_bytes[at], &value, 4);
        return *this;
    }
    ChunkBytes& U16(size_t at, uint16_t value)
    {
        Grow(at + 2);
        std::memcpy(&m_bytes[at], &value, 2);
        return *this;
    }
    ChunkBytes& U8(size_t at, uint8_t value)
    {
        Grow(at + 1);
        m_bytes[at] = value;
        return *this;
    }
    ChunkBytes& F32(size_t at, float value)
    {
        Grow(at + 4);
        std::memcpy(&m_bytes[at], &value, 4);
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
};

/// An attached image of entries (tag, version, bytes), as a loaded entry's inner archive is.
class ChunkImage
{
public:
    void Add(uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes)
    {
        m_writer.AddEntry(tag, version, bytes.data(), uint32_t(bytes.size()));
    }
    /// Lays the image out and attaches it; false when it cannot be read back.
    bool Attach()
    {
        std::string error;
        std::vector<uint8_t> image;
        if (!m_writer.Write(image, error))
            return false;
        // 16-byte aligned storage, as a loader's buffer is.
        m_storage.reset(new uint64_t[image.size() / 8 + 2]);
        std::memcpy(m_storage.get(), image.data(), image.size());
        return m_archive.AttachImage(m_storage.get(), image.size());
    }
    const ChunkArchive& Archive() const { return m_archive; }

private:
    ChunkArchiveWriter m_writer{EChunkLayout_Image};
    std::unique_ptr<uint64_t[]> m_storage;
    ChunkArchive m_archive;
};
