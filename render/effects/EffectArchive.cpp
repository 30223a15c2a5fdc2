/*
 * Reads compiled effects out of a chunk archive and converts entries between bytes and key plus
 * code. A caller opens the reader, calls Next until it returns false, and closes it; Next picks
 * out effect entries by tag, ReadEntry loads one into the shared buffer, and ParseEntry splits it.
 * The code pointer handed out lies in that buffer, so it must be used or copied before the next
 * call. BuildEntry is the writing side of the same layout.
 */
#include "render/effects/EffectArchive.h"

#include "core/files/DataFileReport.h"

#include <string>
#include <thread>

namespace
{
// Assembled byte by byte, so neither the alignment of the data nor the byte order of the machine
// matters: 01 02 00 00 gives 513.
uint32_t ReadWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(word >> shift));
}

const char* DescribeRefusal(EEffectEntryResult result)
{
    switch (result)
    {
    case EEffectEntryResult_TooLarge:
        return "larger than the effect entry limit";
    case EEffectEntryResult_TooShort:
        return "shorter than its key";
    case EEffectEntryResult_ReadFailed:
        return "unreadable";
    default:
        return "refused";
    }
}
} // namespace

// Fills the entry only on success, and leaves its archive index to the caller. Twelve bytes of
// version 0 hold a 4-byte mask and 8 bytes of code; in other versions they hold an 8-byte header
// and 4 bytes of code. An entry of just the header passes, with no code.
EEffectEntryResult EffectArchiveFormat::ParseEntry(uint8_t version, const uint8_t* data, uint32_t bytes,
                                                   EffectArchiveEntry& entry)
{
    if (bytes > kMaxEntryBytes)
        return EEffectEntryResult_TooLarge;
    const uint32_t header = version == 0 ? kVersion0HeaderBytes : kHeaderBytes;
    if (data == nullptr || bytes < header)
        return EEffectEntryResult_TooShort;
    if (version == 0)
        entry.m_key = EffectKey(ReadWord(data), EEffectType_Uber);
    else
        entry.m_key = EffectKey(ReadWord(data + 4), ReadWord(data));
    entry.m_code = data + header;
    entry.m_codeBytes = bytes - header;
    return EEffectEntryResult_Ok;
}

// The size is not checked here: code above 32760 bytes makes, with the 8-byte header, an entry
// that ParseEntry refuses as too large.
std::vector<uint8_t> EffectArchiveFormat::BuildEntry(EffectKey key, const void* code, uint32_t codeBytes)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(kHeaderBytes + codeBytes);
    AppendWord(bytes, key.m_type);
    AppendWord(bytes, key.m_mask);
    const auto* const codeBytesStart = static_cast<const uint8_t*>(code);
    if (codeBytes != 0)
        bytes.insert(bytes.end(), codeBytesStart, codeBytesStart + codeBytes);
    return bytes;
}

bool EffectArchiveReader::Open(const char* path)
{
    Close();
    return m_archive.OpenStreamed(path);
}

// Puts the walk back to the first entry. The refusal count and the last refusal are kept, so they
// add up over several archives.
void EffectArchiveReader::Close()
{
    if (m_archive.IsOpen())
        m_archive.Close();
    m_nextIndex = 0;
}

bool EffectArchiveReader::Next(EffectArchiveEntry& entry)
{
    while (m_archive.IsOpen() && m_nextIndex < m_archive.EntryCount())
    {
        // Moved on before the read, so a refused entry is not tried again by the next call.
        const uint32_t index = m_nextIndex++;
        if (m_archive.EntryTag(index) != EffectArchiveFormat::kTag)
            continue;
        const EEffectEntryResult result = ReadEntry(index, entry);
        entry.m_entryIndex = index;
        if (result == EEffectEntryResult_Ok)
            return true;
        ++m_refused;
        m_lastRefusal = result;
        // A read that failed has been reported by the archive itself.
        if (result != EEffectEntryResult_ReadFailed)
        {
            const std::string reason = "effect skipped (" + std::to_string(m_archive.EntrySize(index)) +
                                       " bytes): " + DescribeRefusal(result);
            ReportDataEntry(m_archive.GamePath().c_str(), std::string(), index, m_archive.EntryTag(index),
                            reason.c_str());
        }
    }
    return false;
}

// Needs the archive still open, as the tag and path are looked up again from the entry's index.
void EffectArchiveReader::ReportUnusable(const EffectArchiveEntry& entry) const
{
    ReportDataEntry(m_archive.GamePath().c_str(), std::string(), entry.m_entryIndex,
                    m_archive.EntryTag(entry.m_entryIndex), "the graphics device cannot make an effect of its code");
}

EEffectEntryResult EffectArchiveReader::ReadEntry(uint32_t index, EffectArchiveEntry& entry)
{
    const uint32_t bytes = m_archive.EntrySize(index);
    // Checked before anything is read: the entry's bytes never pass the limit.
    if (bytes > EffectArchiveFormat::kMaxEntryBytes)
        return EEffectEntryResult_TooLarge;
    const uint32_t bufferBytes = m_archive.EntryBufferSize(index);
    if (bufferBytes == 0)
        return EEffectEntryResult_ReadFailed;
    // May move the buffer, which ends the life of code pointers from earlier entries.
    m_buffer.resize(bufferBytes);
    if (m_archive.LoadEntry(index, m_buffer.data(), bufferBytes, false) == nullptr)
        return EEffectEntryResult_ReadFailed;
    EChunkRead state = m_archive.PollRead(m_buffer.data());
    // Blocks the calling thread until the read ends, so the buffer is not resized while the
    // archive is still filling it.
    while (state == EChunkRead_Busy)
    {
        std::this_thread::yield();
        state = m_archive.PollRead(m_buffer.data());
    }
    if (state != EChunkRead_Done)
        return EEffectEntryResult_ReadFailed;
    // Parses by the entry's size and not the buffer's, so spare buffer bytes are not taken for
    // code.
    return EffectArchiveFormat::ParseEntry(m_archive.EntryVersion(index), m_buffer.data(), bytes, entry);
}
