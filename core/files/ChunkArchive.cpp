#include "core/files/ChunkArchive.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/files/FileSystem.h"
#include "core/files/Lzrw3aCodec.h"
#include "platform/PlatformBackends.h"
#include "platform/host/HostClock.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace ChunkFormat;

namespace
{
static_assert(kStreamBlockBytes == FileSystem::kBlockSize, "streamed entries start on the file system's blocks");

/// The expander of packed entries. Its table is large (4096 pointers), so there is one per thread
/// rather than one per archive; archives are read on the main thread.
LzrwCodec& Codec()
{
    static thread_local LzrwCodec codec;
    return codec;
}

void YieldToReads()
{
    if (PlatformBackends* const platform = GetPlatform())
        platform->GetClock().YieldThread();
}
} // namespace

ChunkArchive::~ChunkArchive()
{
    Close();
}

int64_t ChunkArchive::ChunkHeaderVersion(const uint8_t* header, uint64_t size)
{
    return HeaderVersion(header, size);
}

bool ChunkArchive::Fail(EChunkArchiveError error, int64_t entry)
{
    m_lastError = error;
    m_lastErrorEntry = entry;
    return false;
}

uint8_t* ChunkArchive::FailLoad(EChunkArchiveError error, int64_t entry)
{
    Fail(error, entry);
    // What the file holds or delivers is reported; a caller's own mistake (a bad index, a short
    // buffer) is not a fault of the data.
    if (error == EChunkArchiveError_ReadFailed || error == EChunkArchiveError_PackedBlockDamaged ||
        error == EChunkArchiveError_PackedBlockShort)
        ReportFailure(error, entry);
    return nullptr;
}

void ChunkArchive::ReportFailure(EChunkArchiveError error, int64_t entry) const
{
    if (m_gamePath.empty())
        return;   // an image: its owner knows where it came from and reports it
    const char* const path = m_gamePath.c_str();
    if (error == EChunkArchiveError_CannotOpen)
    {
        ReportUnopenedDataFile(path);
        return;
    }
    const char* const reason = ChunkArchiveErrorText(error);
    if (entry >= 0 && uint64_t(entry) < m_entries.size())
        ReportDataEntry(path, std::string(), uint32_t(entry), m_entries[size_t(entry)].m_tag, reason);
    else if (entry >= 0)
        ReportDataFile(path, std::string(), ("entry " + std::to_string(entry) + ": " + reason).c_str());
    else
        ReportDataFile(path, std::string(), reason);
}

// ---- Opening ------------------------------------------------------------------------------------

bool ChunkArchive::ReadNow(uint8_t* destination, uint32_t length)
{
    return FileSlotRead(m_fileSlot, destination, length, uint32_t(RoundUp(length, kStreamBlockBytes))) &&
           FileSlotWait(m_fileSlot);
}

bool ChunkArchive::OpenStreamed(const char* path)
{
    Close();
    m_lastError = EChunkArchiveError_None;
    m_lastErrorEntry = -1;
    m_gamePath = path != nullptr ? path : "";

    m_fileSlot = FileSlotOpen(path, EFileSlotMode_Read);
    if (m_fileSlot < 0)
    {
        Fail(EChunkArchiveError_CannotOpen);
        ReportFailure(EChunkArchiveError_CannotOpen, -1);
        return false;
    }
    const int32_t size = FileSlotSize(m_fileSlot);
    bool ok = false;
    if (size < int32_t(kMinStreamedFileBytes))
    {
        Fail(EChunkArchiveError_TooSmall);
    }
    else
    {
        // The first block holds the header, and the whole table when it is small; a larger table
        // is read again from the start in one read.
        alignas(16) uint8_t first[kStreamBlockBytes];
        const uint32_t firstBytes = std::min<uint32_t>(uint32_t(size), kStreamBlockBytes);
        if (!ReadNow(first, firstBytes))
        {
            Fail(EChunkArchiveError_ReadFailed);
        }
        else
        {
            const uint64_t tableEnd = kHeaderBytes + uint64_t(ReadU32(first + kEntryCountOffset)) * kEntryBytes;
            if (tableEnd <= firstBytes || HeaderVersion(first, firstBytes) < 0 || tableEnd > uint64_t(size))
            {
                ok = TakeTable(first, firstBytes, uint64_t(size), true);
            }
            else
            {
                std::vector<uint8_t> table;
                const uint32_t tableRead = uint32_t(RoundUp(tableEnd, kStreamBlockBytes));
                try
                {
                    table.resize(tableRead);
                }
                catch (const std::bad_alloc&)
                {
                    Fail(EChunkArchiveError_OutOfMemory);
                }
                if (!table.empty())
                {
                    if (FileSlotSeek(m_fileSlot, 0) != 0 || !ReadNow(table.data(), tableRead))
                        Fail(EChunkArchiveError_ReadFailed);
                    else
                        ok = TakeTable(table.data(), tableRead, uint64_t(size), true);
                }
            }
        }
    }
    if (!ok)
    {
        ReportFailure(m_lastError, m_lastErrorEntry);
        FileSlotClose(m_fileSlot);
        m_fileSlot = -1;
        m_entries.clear();
        m_data.clear();
        m_packed = false;
        return false;
    }
    m_open = true;
    return true;
}

bool ChunkArchive::AttachImage(const void* image, uint64_t size)
{
    Close();
    m_lastError = EChunkArchiveError_None;
    m_lastErrorEntry = -1;
    const uint8_t* const bytes = static_cast<const uint8_t*>(image);
    if (bytes == nullptr || size < kHeaderBytes)
        return Fail(EChunkArchiveError_TooSmall);
    if (!TakeTable(bytes, size, size, false))
    {
        m_entries.clear();
        m_data.clear();
        m_packed = false;
        return false;
    }
    for (uint32_t i = 0; i < m_entries.size(); ++i)
    {
        m_entries[i].m_reserved = kImageOwnedMark;
        m_data[i] = bytes + m_entries[i].m_offset;
    }
    m_open = true;
    return true;
}

bool ChunkArchive::TakeTable(const uint8_t* bytes, uint64_t available, uint64_t dataBytes, bool streamed)
{
    if (ReadU32(bytes) != kMagic)
        return Fail(EChunkArchiveError_BadMagic);
    const int64_t version = HeaderVersion(bytes, available);
    if (version < 0)
        return Fail(EChunkArchiveError_BadVersion);
    const bool packed = (uint32_t(version) & kPackedFlag) != 0;
    // Streamed archives are version 3, packed or not; an image is used in place, so it cannot be packed.
    if ((uint32_t(version) & kVersionMask) != kCurrentVersion || (packed && !streamed))
        return Fail(EChunkArchiveError_UnsupportedVersion);

    const uint32_t count = ReadU32(bytes + kEntryCountOffset);
    const uint64_t tableEnd = kHeaderBytes + uint64_t(count) * kEntryBytes;
    if (tableEnd > available || tableEnd > dataBytes)
        return Fail(EChunkArchiveError_TableBeyondFile);
    // The total size of a packed archive is not the size of anything read whole, so only an
    // unpacked one is held to it.
    if (!packed && ReadU32(bytes + kTotalSizeOffset) > dataBytes)
        return Fail(EChunkArchiveError_TotalSizeBeyondFile);

    try
    {
        m_entries.resize(count);
        m_data.assign(count, nullptr);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(EChunkArchiveError_OutOfMemory);
    }
    if (count != 0)
        std::memcpy(m_entries.data(), bytes + kHeaderBytes, size_t(count) * kEntryBytes);
    m_packed = packed;
    m_dataBytes = dataBytes;
    return CheckEntries(dataBytes, streamed);
}

bool ChunkArchive::CheckEntries(uint64_t dataBytes, bool streamed)
{
    const uint32_t count = EntryCount();
    const uint64_t tableEnd = kHeaderBytes + uint64_t(count) * kEntryBytes;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ChunkEntryRecord& entry = m_entries[i];
        if (entry.m_alignmentShift > kMaxAlignmentShift)
            return Fail(EChunkArchiveError_AlignmentShift, i);
        const uint64_t stored = StoredSize(entry.m_dataSize, entry.m_nameLength, entry.m_alignmentShift);
        if (streamed && entry.m_offset % kStreamBlockBytes != 0)
            return Fail(EChunkArchiveError_EntryMisaligned, i);
        if (entry.m_offset > dataBytes)
            return Fail(EChunkArchiveError_EntryBeyondFile, i);
        // Every block lies after the table; one inside it would be read (and fixed up in place) as
        // the archive's own header and entries.
        if (entry.m_offset < tableEnd)
            return Fail(EChunkArchiveError_EntryOverlaysTable, i);
        if (m_packed)
        {
            const uint64_t next = i + 1 < count ? m_entries[i + 1].m_offset : dataBytes;
            if (next < entry.m_offset)
                return Fail(EChunkArchiveError_EntriesOutOfOrder, i + 1);
            // The bytes are read to the tail of the entry's buffer, so they must fit in it.
            const uint64_t span = next - entry.m_offset;
            if (span > BufferSize(stored))
                return Fail(EChunkArchiveError_PackedSpanTooLong, i);
            // No LZRW3-A stream byte makes more than a few output bytes, so an entry whose bytes are
            // too few for its stored size can never load; refusing it here also keeps a damaged
            // table from asking for a buffer far larger than the file.
            if (stored > span * Lzrw3a::kMaxOutputPerStreamByte)
                return Fail(EChunkArchiveError_PackedBlockShort, i);
        }
        else
        {
            if (entry.m_offset % (uint64_t(1) << entry.m_alignmentShift) != 0)
                return Fail(EChunkArchiveError_EntryMisaligned, i);
            if (stored > dataBytes - entry.m_offset)
                return Fail(EChunkArchiveError_EntryBeyondFile, i);
        }
    }
    // A packed entry's bytes end where the next begins, so only unpacked blocks can overlap.
    return m_packed || CheckBlocksApart();
}

bool ChunkArchive::CheckBlocksApart()
{
    // Blocks by offset (entries of one offset in table order); empty blocks hold nothing to share.
    std::vector<uint32_t> order;
    try
    {
        order.reserve(m_entries.size());
    }
    catch (const std::bad_alloc&)
    {
        return Fail(EChunkArchiveError_OutOfMemory);
    }
    for (uint32_t i = 0; i < m_entries.size(); ++i)
    {
        if (EntryStoredSize(i) != 0)
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](uint32_t a, uint32_t b) { return m_entries[a].m_offset < m_entries[b].m_offset; });
    uint64_t end = 0;
    for (const uint32_t index : order)
    {
        if (m_entries[index].m_offset < end)
            return Fail(EChunkArchiveError_EntriesOverlap, index);
        end = std::max(end, uint64_t(m_entries[index].m_offset) + EntryStoredSize(index));
    }
    return true;
}

void ChunkArchive::Close()
{
    if (m_fileSlot >= 0)
    {
        FileSlotClose(m_fileSlot);   // waits for a read under way
        m_fileSlot = -1;
    }
    while (!m_reads.IsEmpty())
        m_reads.Erase(m_reads.begin());
    m_lastReadKey = nullptr;
    m_entries.clear();
    m_data.clear();
    m_packed = false;
    m_open = false;
    m_dataBytes = 0;
    m_gamePath.clear();
}

// ---- Entries ------------------------------------------------------------------------------------

const ChunkEntryRecord* ChunkArchive::Entry(uint32_t index) const
{
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

uint32_t ChunkArchive::EntryTag(uint32_t index) const
{
    const ChunkEntryRecord* const entry = Entry(index);
    return entry != nullptr ? entry->m_tag : 0;
}

uint8_t ChunkArchive::EntryVersion(uint32_t index) const
{
    const ChunkEntryRecord* const entry = Entry(index);
    return entry != nullptr ? entry->m_version : 0;
}

uint32_t ChunkArchive::EntrySize(uint32_t index) const
{
    const ChunkEntryRecord* const entry = Entry(index);
    return entry != nullptr ? entry->m_dataSize : 0;
}

uint32_t ChunkArchive::EntryStoredSize(uint32_t index) const
{
    const ChunkEntryRecord* const entry = Entry(index);
    // Checked entries fit their file, so their stored size fits 32 bits.
    return entry != nullptr ? uint32_t(StoredSize(entry->m_dataSize, entry->m_nameLength, entry->m_alignmentShift)) : 0;
}

uint32_t ChunkArchive::EntryBufferSize(uint32_t index, uint32_t blockSize) const
{
    if (Entry(index) == nullptr)
        return 0;
    const uint64_t size = BufferSize(EntryStoredSize(index), blockSize != 0 ? blockSize : FileSystem::kBlockSize);
    return size <= UINT32_MAX ? uint32_t(size) : 0;
}

const uint8_t* ChunkArchive::EntryData(uint32_t index) const
{
    return index < m_data.size() ? m_data[index] : nullptr;
}

std::string_view ChunkArchive::EntryName(uint32_t index) const
{
    const uint8_t* const data = EntryData(index);
    if (data == nullptr)
        return {};
    return std::string_view(reinterpret_cast<const char*>(data) + m_entries[index].m_dataSize,
                            m_entries[index].m_nameLength);
}

DataBounds ChunkArchive::EntryBounds(uint32_t index) const
{
    const uint8_t* const data = EntryData(index);
    return data != nullptr ? DataBounds(data, m_entries[index].m_dataSize) : DataBounds();
}

// ---- Loading ------------------------------------------------------------------------------------

uint64_t ChunkArchive::PackedSpan(uint32_t index) const
{
    const uint64_t next = index + 1 < m_entries.size() ? m_entries[index + 1].m_offset : m_dataBytes;
    return next - m_entries[index].m_offset;
}

ChunkArchive::PendingRead* ChunkArchive::FindRead(const void* key)
{
    for (PendingRead& read : m_reads)
    {
        if (read.m_key == key)
            return &read;
    }
    return nullptr;
}

void ChunkArchive::ForgetDataIn(const void* buffer)
{
    // Whatever an earlier load kept in this buffer is about to be overwritten.
    for (const uint8_t*& data : m_data)
    {
        if (data == buffer)
            data = nullptr;
    }
}

uint8_t* ChunkArchive::LoadEntry(uint32_t index, uint8_t* buffer, uint32_t capacity, bool keep)
{
    if (!m_open)
        return FailLoad(EChunkArchiveError_NotOpen, -1);
    if (!IsStreamed())
        return FailLoad(EChunkArchiveError_NotStreamed, index);
    if (index >= m_entries.size())
        return FailLoad(EChunkArchiveError_BadIndex, index);
    const uint32_t bufferSize = EntryBufferSize(index);
    if (buffer == nullptr || capacity < bufferSize)
        return FailLoad(EChunkArchiveError_BufferTooSmall, index);

    // A buffer takes one read at a time; a result not yet handed over is dropped with it.
    if (PendingRead* const earlier = FindRead(buffer))
    {
        if (earlier->m_state == EReadState_Waiting || earlier->m_state == EReadState_Issued)
            return FailLoad(EChunkArchiveError_BufferBusy, index);
        m_reads.Erase(earlier);
    }
    if (m_reads.IsFull())
    {
        // Make room by dropping the oldest result nobody has asked for.
        PendingRead* oldest = m_reads.begin();
        while (oldest != m_reads.end() &&
               (oldest->m_state == EReadState_Waiting || oldest->m_state == EReadState_Issued))
            ++oldest;
        if (oldest == m_reads.end())
            return FailLoad(EChunkArchiveError_TooManyReads, index);
        m_reads.Erase(oldest);
    }
    ForgetDataIn(buffer);

    // A packed entry's bytes go to the tail of the buffer and are expanded towards its start.
    const uint32_t length = m_packed ? uint32_t(PackedSpan(index)) : bufferSize;
    PendingRead read;
    read.m_key = buffer;
    read.m_destination = buffer + (bufferSize - length);
    read.m_offset = m_entries[index].m_offset;
    read.m_length = length;
    read.m_entryIndex = index;
    read.m_keep = keep && !m_packed;
    m_reads.PushBack(read);
    m_lastReadKey = buffer;

    if (!m_packed)
    {
        // The read is issued now when the slot is free; its result stays for the caller's PollRead,
        // unless it was refused at once.
        AdvanceReads();
        PendingRead* const started = FindRead(buffer);
        if (started != nullptr && started->m_state == EReadState_Failed)
        {
            m_reads.Erase(started);
            m_lastReadKey = nullptr;
            return FailLoad(EChunkArchiveError_ReadFailed, index);
        }
        return buffer;
    }

    // The expansion needs the whole span, so a packed entry is waited for here. A read the file
    // system gives up on ends the wait.
    EChunkRead state = PollRead(buffer);
    while (state == EChunkRead_Busy)
    {
        YieldToReads();
        state = PollRead(buffer);
    }
    if (state == EChunkRead_Failed)
        return FailLoad(EChunkArchiveError_ReadFailed, index);
    if (!ExpandPacked(index, buffer, bufferSize, length))
        return nullptr;   // LastError set
    if (keep)
        m_data[index] = buffer;
    return buffer;
}

bool ChunkArchive::ExpandPacked(uint32_t index, uint8_t* buffer, uint32_t bufferSize, uint32_t span)
{
    const uint32_t stored = EntryStoredSize(index);
    uint8_t* const bytes = buffer + (bufferSize - span);
    const EPackedBytes form = ClassifyPackedBytes(bytes, span, stored);
    if (form == EPackedBytes_CopyLengthMismatch)
        return Fail(EChunkArchiveError_CopyLengthMismatch, index);
    if (form == EPackedBytes_Block)
    {
        uint32_t length = 0;
        if (!Codec().ExpandInPlace(bytes, span, buffer, stored, length) || length != stored)
            return Fail(EChunkArchiveError_PackedBlockDamaged, index);
        return true;
    }
    if (stored > span)
        return Fail(EChunkArchiveError_PackedBlockShort, index);
    if (bytes != buffer && stored != 0)
        std::memmove(buffer, bytes, stored);
    return true;
}

void ChunkArchive::FinishRead(PendingRead& read, bool failed)
{
    read.m_state = failed ? EReadState_Failed : EReadState_Done;
    if (failed)
        ReportFailure(EChunkArchiveError_ReadFailed, read.m_entryIndex);
    if (!failed && read.m_keep)
        m_data[read.m_entryIndex] = static_cast<const uint8_t*>(read.m_key);
}

void ChunkArchive::AdvanceReads()
{
    if (m_fileSlot < 0)
        return;
    // Reads are issued in the order they were started, each once the slot has finished the one
    // before; the position is set just before the read so that reads waiting together do not move
    // each other's.
    for (PendingRead& read : m_reads)
    {
        if (read.m_state == EReadState_Issued)
        {
            if (FileSlotIsBusy(m_fileSlot))
                return;
            FinishRead(read, FileSlotHasFailed(m_fileSlot));
        }
        else if (read.m_state == EReadState_Waiting)
        {
            if (FileSlotIsBusy(m_fileSlot))
                return;
            if (FileSlotSeek(m_fileSlot, int32_t(read.m_offset)) != int32_t(read.m_offset) ||
                !FileSlotRead(m_fileSlot, read.m_destination, read.m_length, read.m_length))
            {
                FinishRead(read, true);
                continue;
            }
            read.m_state = EReadState_Issued;
            if (FileSlotIsBusy(m_fileSlot))
                return;
            FinishRead(read, FileSlotHasFailed(m_fileSlot));
        }
    }
}

EChunkRead ChunkArchive::PollRead()
{
    return PollRead(m_lastReadKey);
}

EChunkRead ChunkArchive::PollRead(const void* buffer)
{
    AdvanceReads();
    if (buffer == nullptr)
        return EChunkRead_Done;
    PendingRead* const read = FindRead(buffer);
    // No read into the buffer: its result was handed over already, or it never started; or the
    // archive was closed under it, which dropped the read.
    if (read == nullptr)
        return m_open ? EChunkRead_Done : EChunkRead_Failed;
    if (read->m_state == EReadState_Waiting || read->m_state == EReadState_Issued)
        return EChunkRead_Busy;
    const EChunkRead result = read->m_state == EReadState_Failed ? EChunkRead_Failed : EChunkRead_Done;
    m_reads.Erase(read);
    if (m_lastReadKey == buffer)
        m_lastReadKey = nullptr;
    return result;
}

void ChunkArchive::AbandonRead(const void* buffer)
{
    PendingRead* read = FindRead(buffer);
    if (read == nullptr)
        return;
    if (read->m_state == EReadState_Issued)
    {
        // The slot is writing into the buffer: it has to finish before the buffer may go.
        while (read->m_state == EReadState_Issued)
        {
            AdvanceReads();
            if (read->m_state == EReadState_Issued)
                YieldToReads();
        }
    }
    m_reads.Erase(read);
    if (m_lastReadKey == buffer)
        m_lastReadKey = nullptr;
}
