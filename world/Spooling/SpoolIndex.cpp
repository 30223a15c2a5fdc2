/*
 * Decodes a spool index in place and words the reasons for refusing it. ReadHeader must succeed
 * before ReadRecord or CheckRecord is used, because its size check is what keeps the record reads
 * inside the data. CheckRecord then judges one record at a time against the archive and the
 * records already kept, so one bad record costs only its own id. Nothing is stored here; the
 * caller holds the header and the list.
 */
#include "world/Spooling/SpoolIndex.h"

#include "core/files/ChunkArchive.h"

#include <cstring>

namespace SpoolIndex
{
namespace
{
template <typename T>
T ReadAt(const uint8_t* data, uint32_t offset)
{
    // Copied byte by byte because a field need not be aligned: with 6-byte records after a 28-byte
    // header, record 1 starts at offset 34.
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}
} // namespace

EFault ReadHeader(const DataBounds& data, Header& header)
{
    header = Header{};
    if (data.Size() < kHeaderBytes)
        return EFault_Short;
    const uint8_t* const bytes = data.Data();
    header.m_count = ReadAt<uint16_t>(bytes, 2);
    header.m_bufferSize[0] = ReadAt<uint32_t>(bytes, 8);
    header.m_bufferSize[1] = ReadAt<uint32_t>(bytes, 12);
    header.m_loaderCount[0] = bytes[24];
    header.m_loaderCount[1] = bytes[25];
    // Ten records need 28 + 10 * 6 = 88 bytes, so 87 are refused and 88 or more pass.
    if (uint64_t(kHeaderBytes) + uint64_t(header.m_count) * kRecordBytes > data.Size())
        return EFault_CountPastEntry;
    if (uint32_t(header.m_loaderCount[0]) + header.m_loaderCount[1] > kMaxLoaders)
        return EFault_TooManyLoaders;
    return EFault_None;
}

Record ReadRecord(const DataBounds& data, uint32_t i)
{
    const uint8_t* const at = data.Data() + kHeaderBytes + i * kRecordBytes;
    Record record;
    record.m_id = ReadAt<uint16_t>(at, 0);
    record.m_entryIndex = ReadAt<uint16_t>(at, 2);
    record.m_group = at[4];
    return record;
}

EAssetFault CheckRecord(const Header& header, const Record& record, const ChunkArchive& archive,
                        const std::vector<Record>& listed)
{
    for (const Record& earlier : listed)
        if (earlier.m_id == record.m_id)
            return EAssetFault_DuplicateId;
    // The order matters: the entry index is proven before the archive is asked about it, and the
    // group before it indexes m_bufferSize.
    if (record.m_entryIndex >= archive.EntryCount())
        return EAssetFault_EntryPastArchive;
    if (record.m_group >= kGroups)
        return EAssetFault_BadGroup;
    if (archive.EntryBufferSize(record.m_entryIndex) > header.m_bufferSize[record.m_group])
        return EAssetFault_OverGroupBuffer;
    return EAssetFault_None;
}

const char* FaultText(EFault fault)
{
    switch (fault)
    {
    case EFault_None:
        return "sound";
    case EFault_Short:
        return "the index is shorter than its header";
    case EFault_CountPastEntry:
        return "the index lists more ids than its entry holds";
    case EFault_TooManyLoaders:
        return "the index asks for more than 16 loaders";
    }
    return "damaged index";
}

const char* AssetFaultText(EAssetFault fault)
{
    switch (fault)
    {
    case EAssetFault_None:
        return "sound";
    case EAssetFault_EntryPastArchive:
        return "its entry lies past the archive";
    case EAssetFault_BadGroup:
        return "its loader group is neither 0 nor 1";
    case EAssetFault_OverGroupBuffer:
        return "its entry is larger than its group's buffer";
    case EAssetFault_DuplicateId:
        return "its id is listed twice";
    }
    return "damaged record";
}
} // namespace SpoolIndex
