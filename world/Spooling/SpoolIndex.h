#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>
#include <vector>

class ChunkArchive;

/// The index of a spool package ("SSLP", carried in the package's "SSIC" entry): the number of
/// ids, the buffer size and loader count of each of the two loader groups, and a 6-byte record per
/// id {id, archive entry index, group, unused}. Read in place; the checks below keep a damaged or
/// hostile index from reaching past its data, past the loaders a package can hold, or past the
/// archive.
namespace SpoolIndex
{
constexpr uint32_t kHeaderBytes = 28;
constexpr uint32_t kRecordBytes = 6;
constexpr uint32_t kGroups = 2;
/// Loaders a package holds in all (the two groups together).
constexpr uint32_t kMaxLoaders = 16;

/// Why a whole index is refused.
enum EFault
{
    EFault_None = 0,
    EFault_Short,            ///< shorter than its header
    EFault_CountPastEntry,   ///< N records reach past the data
    EFault_TooManyLoaders,   ///< the two loader counts together pass kMaxLoaders
};

/// Why one asset is left out of the listing.
enum EAssetFault
{
    EAssetFault_None = 0,
    EAssetFault_EntryPastArchive,   ///< its archive entry does not exist
    EAssetFault_BadGroup,           ///< its group is neither 0 nor 1
    EAssetFault_OverGroupBuffer,    ///< its entry needs a larger buffer than its group's loaders have
    EAssetFault_DuplicateId,        ///< an earlier record lists the id
};

struct Header
{
    uint16_t m_count = 0;
    uint32_t m_bufferSize[kGroups] = {};
    uint8_t m_loaderCount[kGroups] = {};
};

struct Record
{
    uint16_t m_id = 0;
    uint16_t m_entryIndex = 0;
    uint8_t m_group = 0;
};

/// Reads the header; a fault when the data cannot be an index.
EFault ReadHeader(const DataBounds& data, Header& header);
/// The index's record `i` (i below the header's count of a header that read without fault).
Record ReadRecord(const DataBounds& data, uint32_t i);
/// Checks one record against the package's archive; `listed` holds the records kept so far.
EAssetFault CheckRecord(const Header& header, const Record& record, const ChunkArchive& archive,
                        const std::vector<Record>& listed);
const char* FaultText(EFault fault);
const char* AssetFaultText(EAssetFault fault);
} // namespace SpoolIndex
