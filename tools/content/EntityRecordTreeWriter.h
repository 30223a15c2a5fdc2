#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One packed entity record's bytes (as long as its class's size) and the 10-bit number that makes
/// its id in its block.
struct EntityRecordEntry
{
    std::vector<uint8_t> m_bytes;
    uint16_t m_number = 0;
};

/// The ground rectangle a block's records serve (metres).
struct EntityRecordArea
{
    float m_minX = 0.0f;
    float m_minZ = 0.0f;
    float m_extentX = 0.0f;
    float m_extentZ = 0.0f;
};

/// Writes the two streamed forms of a block's packed entity records.
/// "ATRD": head (32 bytes) {offset of the class table, class count n, 0, the area's min x, min z,
/// extent x, extent z, check word 27}, the table of n + 1 offsets (the records of class c lie from
/// offset c to offset c + 1), then each class's records as an implicit k-d tree: the middle record
/// of a range is its node, the lower half before it and the upper half after it, and bit 0 of its
/// flags word names the axis it splits (0 x, 1 z).
/// "ASRD": head (12 bytes) {offset of the entries, 16-bit count, 16-bit block id, check word 27},
/// count + 1 entries of 8 bytes {offset of the record, 0, (block id << 10) | number} sorted by that
/// last word (the extra entry locates the end of the records), then the records.
namespace EntityRecordTreeWriter
{
inline constexpr uint32_t kCheckWord = 27;
inline constexpr uint32_t kTreeHeadBytes = 32;
inline constexpr uint32_t kIdListHeadBytes = 16;
inline constexpr uint32_t kIdEntryBytes = 8;
inline constexpr uint16_t kSplitAlongZ = 0x0001;
inline constexpr uint32_t kMaxBlockId = 63;
inline constexpr uint32_t kMaxNumber = 1023;

/// The ATRD data; false with a one-line reason for a record whose size is not its class's.
[[nodiscard]] bool WriteTree(const std::vector<EntityRecordEntry>& records, const EntityRecordArea& area,
                             std::vector<uint8_t>& out, std::string& error);
/// The ASRD data; false with a one-line reason for a record whose size is not its class's, a block
/// id above 63, a number above 1023 or two records of one number.
[[nodiscard]] bool WriteIdList(const std::vector<EntityRecordEntry>& records, uint16_t blockId,
                               std::vector<uint8_t>& out, std::string& error);
/// The 32-bit id FindRecordById looks a record up by.
constexpr uint32_t RecordId(uint16_t blockId, uint16_t number)
{
    return uint32_t(blockId) << 16 | number;
}
}
