#pragma once

// Archives for the chunk archive and chunk loader tests, made by the content builder's writer.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveFormat.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "tests/core/files/Lzrw3aTestData.h"
#include "tests/support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ChunkTest
{
constexpr uint32_t kBlock = ChunkFormat::kStreamBlockBytes;

/// One entry as a test adds it and expects it back.
struct EntrySpec
{
    uint32_t m_tag = 0;
    uint8_t m_version = 0;
    std::vector<uint8_t> m_data;
    std::string m_name;
    uint8_t m_shift = ChunkArchiveWriter::kDefaultAlignmentShift;
    EChunkPackForm m_form = EChunkPackForm_Auto;
};

/// Writes the entries in the layout; fails the test (and answers empty) when the writer refuses.
inline std::vector<uint8_t> Write(EChunkLayout layout, const std::vector<EntrySpec>& entries,
                                  ChunkArchiveWriter* writerOut = nullptr)
{
    ChunkArchiveWriter local(layout);
    ChunkArchiveWriter& writer = writerOut != nullptr ? *writerOut : local;
    for (const EntrySpec& entry : entries)
    {
        EXPECT_TRUE(writer.AddEntry(entry.m_tag, entry.m_version, entry.m_data.data(), uint32_t(entry.m_data.size()),
                                    entry.m_name, entry.m_shift, entry.m_form));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writer.Write(bytes, error)) << error;
    return bytes;
}

/// Incompressible bytes.
inline std::vector<uint8_t> Noise(size_t size, uint32_t seed)
{
    return Lzrw3aTest::RandomBytes(size, seed);
}

/// Bytes that compress well.
inline std::vector<uint8_t> Text(size_t size, uint32_t seed)
{
    auto bytes = Lzrw3aTest::TextBytes(size, seed);
    bytes.resize(size);
    return bytes;
}

/// The stored block of an entry: data, name, 0x3E filler up to the stored size.
inline std::vector<uint8_t> StoredBlock(const EntrySpec& entry)
{
    std::vector<uint8_t> block(entry.m_data);
    block.insert(block.end(), entry.m_name.begin(), entry.m_name.end());
    block.resize(size_t(ChunkFormat::StoredSize(uint32_t(entry.m_data.size()), uint32_t(entry.m_name.size()),
                                                entry.m_shift)),
                 ChunkFormat::kFillerByte);
    return block;
}

/// The entry's data and name as the archive holds them, compared with what was written.
inline void ExpectEntry(const ChunkArchive& archive, uint32_t index, const EntrySpec& expected)
{
    SCOPED_TRACE("entry " + std::to_string(index));
    EXPECT_EQ(archive.EntryTag(index), expected.m_tag);
    EXPECT_EQ(archive.EntryVersion(index), expected.m_version);
    ASSERT_EQ(archive.EntrySize(index), expected.m_data.size());
    const uint8_t* const data = archive.EntryData(index);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(data, data + expected.m_data.size()), expected.m_data);
    EXPECT_EQ(archive.EntryName(index), expected.m_name);
}
} // namespace ChunkTest
