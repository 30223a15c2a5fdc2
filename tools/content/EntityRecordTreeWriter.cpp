/*
 * Packs entity records into two binary layouts. Both writers first run CheckSizes, so later steps
 * can rely on a record's length matching the class in its header. WriteTree groups the records by
 * class, has OrderTree arrange each group as a k-d tree over x and z, and writes them behind a
 * table of offsets; WriteIdList sorts them by number and writes them behind entries that pair an
 * offset with an id. `out` is set at the end, on success alone.
 */
#include "tools/content/EntityRecordTreeWriter.h"

#include "tools/content/EntryBytes.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>

namespace EntityRecordTreeWriter
{
namespace
{
struct PlacedRecord
{
    std::vector<uint8_t> m_bytes;
    float m_x = 0.0f;
    float m_z = 0.0f;
};

PackedEntityRecord HeaderOf(const std::vector<uint8_t>& bytes)
{
    PackedEntityRecord header{};
    std::memcpy(&header, bytes.data(), sizeof(header));
    return header;
}

bool CheckSizes(const std::vector<EntityRecordEntry>& records, std::string& error)
{
    for (const EntityRecordEntry& record : records)
    {
        // The header length is tested first because the class that gives the expected size is read
        // out of the header itself.
        if (record.m_bytes.size() < PackedEntityRecord::kHeaderBytes ||
            record.m_bytes.size() != PackedEntityRecord::GetSize(HeaderOf(record.m_bytes).GetEntityClass()))
        {
            error = "entity records: record " + std::to_string(record.m_number) + " is not as long as its class";
            return false;
        }
    }
    return true;
}

/// Orders [first, end) as an implicit k-d tree, splitting along the wider spread of each range.
void OrderTree(std::vector<PlacedRecord>& records, size_t first, size_t end)
{
    if (end - first < 1)
        return;
    float minX = records[first].m_x, maxX = minX, minZ = records[first].m_z, maxZ = minZ;
    for (size_t i = first; i < end; ++i)
    {
        minX = std::min(minX, records[i].m_x);
        maxX = std::max(maxX, records[i].m_x);
        minZ = std::min(minZ, records[i].m_z);
        maxZ = std::max(maxZ, records[i].m_z);
    }
    const bool alongZ = maxZ - minZ > maxX - minX;
    // The middle record is the node and the halves beside it are its subtrees, with no child links
    // stored: five records put the root at index 2 and its children at 1 and 4. Code that walks
    // the tree must compute the same midpoints.
    const size_t node = first + (end - first) / 2;
    // nth_element leaves nothing greater before the node and nothing smaller behind it; equal
    // coordinates can stand on either side.
    std::nth_element(records.begin() + std::ptrdiff_t(first), records.begin() + std::ptrdiff_t(node),
                     records.begin() + std::ptrdiff_t(end), [alongZ](const PlacedRecord& a, const PlacedRecord& b) {
                         return alongZ ? a.m_z < b.m_z : a.m_x < b.m_x;
                     });
    // Set after nth_element, since that moves records about; the other flag bits are kept. Neither
    // recursion covers `node` again, so the mark stays with its record.
    uint16_t flags = 0;
    std::memcpy(&flags, records[node].m_bytes.data() + 6, 2);
    flags = uint16_t((flags & ~kSplitAlongZ) | (alongZ ? kSplitAlongZ : 0));
    std::memcpy(records[node].m_bytes.data() + 6, &flags, 2);
    OrderTree(records, first, node);
    OrderTree(records, node + 1, end);
}
} // namespace

bool WriteTree(const std::vector<EntityRecordEntry>& records, const EntityRecordArea& area, std::vector<uint8_t>& out,
               std::string& error)
{
    if (!CheckSizes(records, error))
        return false;
    std::vector<std::vector<PlacedRecord>> byClass(PackedEntityRecord::kClassCount);
    uint32_t classCount = 0;
    for (const EntityRecordEntry& record : records)
    {
        const PackedEntityRecord header = HeaderOf(record.m_bytes);
        const Vector4 position = header.GetPosition();
        const uint32_t entityClass = header.GetEntityClass();
        byClass[entityClass].push_back({record.m_bytes, position.x, position.z});
        // One past the highest class present: classes 0 and 2 give 3, and class 1 gets an empty
        // range.
        classCount = std::max(classCount, entityClass + 1);
    }
    EntryBytes bytes(kTreeHeadBytes);
    const uint32_t tableAt = kTreeHeadBytes;
    bytes.PutU32(0, tableAt);
    bytes.PutU32(4, classCount);
    bytes.PutF32(12, area.m_minX);
    bytes.PutF32(16, area.m_minZ);
    bytes.PutF32(20, area.m_extentX);
    bytes.PutF32(24, area.m_extentZ);
    bytes.PutU32(28, kCheckWord);
    // The table has one offset more than there are classes: the records of class c run from entry
    // c to entry c + 1, and the two are equal for an empty class.
    auto at = uint32_t(tableAt + (classCount + 1) * 4);
    for (uint32_t c = 0; c < classCount; ++c)
    {
        bytes.PutU32(tableAt + c * 4, at);
        std::vector<PlacedRecord>& placed = byClass[c];
        OrderTree(placed, 0, placed.size());
        for (const PlacedRecord& record : placed)
        {
            bytes.Put(at, record.m_bytes.data(), record.m_bytes.size());
            at += uint32_t(record.m_bytes.size());
        }
    }
    bytes.PutU32(tableAt + classCount * 4, at);
    bytes.Put(at, nullptr, 0);
    out = bytes.Take();
    return true;
}

bool WriteIdList(const std::vector<EntityRecordEntry>& records, uint16_t blockId, std::vector<uint8_t>& out,
                 std::string& error)
{
    if (!CheckSizes(records, error))
        return false;
    if (blockId > kMaxBlockId || records.size() > 0xFFFF)
    {
        error = "entity id list: block " + std::to_string(blockId) + " cannot be named (0 to 63)";
        return false;
    }
    std::vector<const EntityRecordEntry*> sorted;
    std::set<uint16_t> numbers;
    for (const EntityRecordEntry& record : records)
    {
        if (record.m_number > kMaxNumber || !numbers.insert(record.m_number).second)
        {
            error = "entity id list: number " + std::to_string(record.m_number) + " is past 1023 or used twice";
            return false;
        }
        sorted.push_back(&record);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const EntityRecordEntry* a, const EntityRecordEntry* b) { return a->m_number < b->m_number; });
    EntryBytes bytes(kIdListHeadBytes);
    const uint32_t entriesAt = kIdListHeadBytes;
    bytes.PutU32(0, entriesAt);
    bytes.PutU16(4, uint16_t(sorted.size()));
    bytes.PutU16(6, blockId);
    bytes.PutU32(8, kCheckWord);
    auto at = uint32_t(entriesAt + (sorted.size() + 1) * kIdEntryBytes);
    // Runs one step past the records: the extra entry holds the end offset of the last one, with
    // 0xFFFF as its id.
    for (size_t i = 0; i <= sorted.size(); ++i)
    {
        const size_t entryAt = entriesAt + i * kIdEntryBytes;
        bytes.PutU32(entryAt, at);
        if (i == sorted.size())
        {
            bytes.PutU16(entryAt + 6, 0xFFFF);
            break;
        }
        // The block takes the upper 6 bits and the number the lower 10: block 2, number 5 gives 2
        // * 1024 + 5 = 2053. With one block per list, sorting by number also sorts the ids.
        bytes.PutU16(entryAt + 6, uint16_t(blockId << 10 | sorted[i]->m_number));
        bytes.Put(at, sorted[i]->m_bytes.data(), sorted[i]->m_bytes.size());
        at += uint32_t(sorted[i]->m_bytes.size());
    }
    bytes.Put(at, nullptr, 0);
    out = bytes.Take();
    return true;
}
}
