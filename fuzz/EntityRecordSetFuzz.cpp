// Fuzz target: one entity record entry read by the active entity set. The first byte picks the
// kind (even: the k-d tree "ATRD", odd: the id list "ASRD"), the rest is the entry's data. Whatever
// it holds: a kept tree's circle visits report only records of the asked class inside its data and
// inside the circle, with their true distances, and report every such record when the stored order
// is a true k-d order; a kept id list's look-ups answer records inside its data, and answer one for
// every id its sorted entries hold.
#include "fuzz/FuzzCheck.h"
#include "core/app/application/DevReport.h"
#include "core/files/DataFileReport.h"
#include "tests/support/world/ChunkBytes.h"
#include "world/chunks/ChunkHandler.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint8_t kEntityRecordFuzzVersion = 3;
// Byte offset within a record of the value whose lowest bit names the split axis: 1 for z, 0 for
// x.
constexpr uint32_t kSplitWordAt = 6;

void QuietData(const char*)
{
}

void QuietDev(const char*, const char*, const char*, int)
{
}

// Copies the header out instead of casting, since the record's address need not be aligned for
// PackedEntityRecord. The caller must know that a whole header can be read there.
Vector4 PositionOf(const uint8_t* record)
{
    PackedEntityRecord header{};
    std::memcpy(&header, record, sizeof(header));
    return header.GetPosition();
}

// Measured in the ground plane: height plays no part.
float DistanceSquared(const uint8_t* record, float x, float z)
{
    const Vector4 at = PositionOf(record);
    return (at.x - x) * (at.x - x) + (at.z - z) * (at.z - z);
}

// Checks each record at the moment it is reported and keeps its address, so that ExerciseTree can
// look for missing ones afterwards. It holds references to the data and the query, which must
// outlive it.
class CollectingVisitor final : public EntityRecordVisitor
{
public:
    CollectingVisitor(const DataBounds& data, const EntityCircleQuery& query) : m_data(data), m_query(query) {}
    void Visit(const uint8_t* record, float distanceSquared) override
    {
        // Comes first, because the distance check below reads the record.
        Check(m_data.Contains(record, PackedEntityRecord::GetSize(m_query.m_entityClass)));
        const float expected = DistanceSquared(record, m_query.m_x, m_query.m_z);
        // The tolerance is relative above 1 and absolute below it: an expected 2500 allows 0.25,
        // an expected 0.01 allows 0.0001.
        Check(std::fabs(distanceSquared - expected) <= 1e-4f * std::max(1.0f, expected));
        Check(distanceSquared <= m_query.m_radius * m_query.m_radius);
        m_seen.push_back(record);
    }
    std::vector<const uint8_t*> m_seen;

private:
    const DataBounds& m_data;
    const EntityCircleQuery& m_query;
};

/// Whether [first, end) of records of `size` bytes lies in implicit k-d order.
bool IsKdOrder(const uint8_t* records, uint32_t size, uint32_t first, uint32_t end)
{
    if (end - first < 2)
        return true;
    // The middle record splits the range: for [0, 5) it is record 2, leaving [0, 2) and [3, 5).
    const uint32_t node = first + (end - first) / 2;
    const uint8_t* const split = records + uint64_t(node) * size;
    const bool alongZ = (split[kSplitWordAt] & 1u) != 0;
    const auto axis = [alongZ](const uint8_t* record) {
        const Vector4 at = PositionOf(record);
        return alongZ ? at.z : at.x;
    };
    const float s = axis(split);
    for (uint32_t i = first; i < end; ++i)
    {
        const float v = axis(records + uint64_t(i) * size);
        // Values equal to the split may lie on either side. NaN needs its own test, because both
        // comparisons with it are false and would let it through.
        if (std::isnan(v) || (i < node && v > s) || (i > node && v < s))
            return false;
    }
    // The split record belongs to neither half, so the ranges shrink until they hold fewer than
    // two records.
    return IsKdOrder(records, size, first, node) && IsKdOrder(records, size, node + 1, end);
}

void ExerciseTree(ActiveEntitySet& set, const DataBounds& data)
{
    // These floats are raw input bits and may be NaN or infinite.
    const float minX = std::bit_cast<float>(ChunkWord(data, 12));
    const float minZ = std::bit_cast<float>(ChunkWord(data, 16));
    const float extentX = std::bit_cast<float>(ChunkWord(data, 20));
    const float extentZ = std::bit_cast<float>(ChunkWord(data, 24));
    const uint32_t table = ChunkWord(data, 0);
    const uint32_t classes = ChunkWord(data, 4);
    // Runs one past the last class, so that a class outside the valid range is queried as well.
    for (uint32_t entityClass = 0; entityClass <= PackedEntityRecord::kClassCount; ++entityClass)
    {
        const uint32_t size = PackedEntityRecord::GetSize(entityClass);
        const bool inTable = entityClass < classes && size != 0;
        // The table holds byte offsets, and a class's records run from its own offset to the next
        // one. Offsets 40 and 104 with 32-byte records would give two records.
        const uint32_t begin = inTable ? ChunkWord(data, table + uint64_t(entityClass) * 4) : 0;
        const uint32_t end = inTable ? ChunkWord(data, table + uint64_t(entityClass + 1) * 4) : 0;
        // An end before its begin counts as no records; the unsigned subtraction would otherwise
        // wrap to a huge count.
        const uint32_t count = inTable && end >= begin ? (end - begin) / size : 0;
        const uint8_t* const records = data.Data() + begin;
        const bool kdOrder = IsKdOrder(records, size == 0 ? 1 : size, 0, count);
        std::vector<EntityCircleQuery> queries = {
            {0.0f, 0.0f, 1.0e5f, entityClass},
            {std::isfinite(minX) ? minX : 0.0f, std::isfinite(minZ) ? minZ : 0.0f, 300.0f, entityClass}};
        // For up to eight records, one circle of radius 0 sits right on the record and one of
        // radius 40 has its centre about 3.6 units away, so it still holds the record.
        for (uint32_t i = 0; i < count && i < 8; ++i)
        {
            const Vector4 at = PositionOf(records + uint64_t(i) * size);
            queries.push_back({at.x, at.z, 0.0f, entityClass});
            queries.push_back({at.x + 3.0f, at.z - 2.0f, 40.0f, entityClass});
        }
        for (const EntityCircleQuery& circle : queries)
        {
            ActiveEntityQuery query;
            query.m_circle = circle;
            query.m_includeStatic = true;
            CollectingVisitor visitor(data, circle);
            set.VisitInCircle(query, visitor);
            const float x = circle.m_x;
            const float z = circle.m_z;
            const float r = circle.m_radius;
            // Touching edges do not count: with the block starting at x = 0, a circle at x = -40
            // of radius 40 gives 0 > 0 and must report nothing. A NaN bound makes a comparison
            // false, so nothing may be reported then either.
            const bool blockReached = x + r > minX && minX + extentX > x - r && z + r > minZ && minZ + extentZ > z - r;
            if (!blockReached)
                Check(visitor.m_seen.empty());
            // Out of true order, a walk may skip a branch that holds a matching record, so
            // completeness is not asked for; the visitor's own checks have still run.
            if (!blockReached || !kdOrder)
                continue;
            // A true k-d order loses no record that lies clearly inside the circle.
            std::sort(visitor.m_seen.begin(), visitor.m_seen.end());
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint8_t* const record = records + uint64_t(i) * size;
                // The 0.999 leaves out records near the rim, where rounding can decide either way:
                // at radius 40, those below 1598.4 of 1600 must be found. At radius 0 none is
                // demanded.
                if (DistanceSquared(record, x, z) < 0.999f * r * r)
                    Check(std::binary_search(visitor.m_seen.begin(), visitor.m_seen.end(), record));
            }
        }
    }
}

void ExerciseIdList(const ActiveEntitySet& set, const DataBounds& data)
{
    uint32_t count = 0;
    uint32_t block = 0;
    data.ReadU16(4, count);
    data.ReadU16(6, block);
    const uint32_t entries = ChunkWord(data, 0);
    // Rebuilds a full id from the 16-bit word at byte 6 of an entry: the top 6 bits become the
    // upper half, the low 10 bits the lower. The word 0x0C05 gives 3 and 5, so the id 0x30005.
    const auto keyAt = [&](uint32_t i) {
        uint32_t w = 0;
        data.ReadU16(entries + uint64_t(i) * LevelChunkKinds::kAsrdEntryBytes + 6, w);
        return (w >> 10) << 16 | (w & 0x3FFu);
    };
    bool sorted = true;
    for (uint32_t i = 1; i < count; ++i)
        sorted = sorted && keyAt(i - 1) <= keyAt(i);
    // Tries the lowest two and the highest low part of the list's own block, then the two extreme
    // ids.
    std::vector<uint32_t> ids = {block << 16, block << 16 | 1u, block << 16 | 0x3FFu, 0u, 0xFFFFFFFFu};
    for (uint32_t i = 0; i < count && i < 32; ++i)
        ids.push_back(keyAt(i));
    for (const uint32_t id : ids)
    {
        const uint8_t* record = nullptr;
        const uint8_t* next = nullptr;
        const bool found = set.FindRecordById(id, record, next);
        if (found)
        {
            Check(record >= data.Data() && record <= data.Data() + data.Size());
            // The end of the data is allowed, as the record after the last one begins there.
            Check(next >= data.Data() && next <= data.Data() + data.Size());
        }
        bool held = false;
        for (uint32_t i = 0; i < count; ++i)
            held = held || keyAt(i) == id;
        // Only a sorted list promises to find what it holds; duplicates still count as sorted.
        if (sorted && (id >> 16) == block)
            Check(found == held);
        // An id of another block must be refused even when an entry's own bits spell it.
        if ((id >> 16) != block)
            Check(!found);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the kind, so an empty input has nothing to run.
    if (size < 1)
        return 0;
    SetDataReportHook(&QuietData);
    const DevReportHook previousDev = SetDevReportHook(&QuietDev);
    const bool tree = data[0] % 2 == 0;
    ChunkImage image;
    image.Add(tree ? LevelChunkKinds::kAtrd : LevelChunkKinds::kAsrd, kEntityRecordFuzzVersion,
              std::vector<uint8_t>(data + 1, data + size));
    if (image.Attach())
    {
        // The set takes both sources, so both managers exist, but just the chosen one receives the
        // entry.
        ChunkManager atrd(LevelChunkKinds::kAtrdRule, 10, 1);
        ChunkManager asrd(LevelChunkKinds::kAsrdRule, 5, 1);
        ChunkManager& manager = tree ? atrd : asrd;
        auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
        Check(handler != nullptr);
        handler->AttachChunk(image.Archive(), 0);
        ActiveEntitySet set;
        set.SetStaticSources(&asrd, &atrd);
        // A handler without data has refused the entry, so there is nothing to query.
        if (handler->HasData())
        {
            if (tree)
                ExerciseTree(set, handler->Data());
            else
                ExerciseIdList(set, handler->Data());
        }
        // The chunk is detached while the image behind it is still alive, and before the handler
        // is given back to its manager.
        handler->DetachChunk();
        ChunkInterface* chunk = handler;
        manager.OnLoaderDestroyed(chunk);
    }
    SetDevReportHook(previousDev);
    SetDataReportHook(nullptr);
    return 0;
}
