/*
 * Finds the records of one entity class within a circle by treating the class's stored array as a
 * tree, so nothing is built or allocated here. VisitAtrdCircle takes the class's byte range from
 * the offset table and turns it into a record count. CircleVisit then narrows an index range
 * around its middle record and hands each hit straight to the visitor, in the order of the walk
 * and not by distance.
 */
#include "world/chunks/EntityRecordVisit.h"

#include "world/chunks/ChunkWords.h"

namespace
{
/// Bytes from a record's start to its split-axis word.
constexpr uint32_t kSplitWordAt = 6;

// Holds the inputs that stay the same through one query, so that the recursion passes only index
// bounds.
struct CircleVisit
{
    const EntityRecordLayout& m_layout;
    const EntityCircleQuery& m_query;
    EntityRecordVisitor& m_visitor;
    const uint8_t* m_records;
    uint32_t m_size;
    float m_radiusSquared;

    // Searches the half-open index range from first to end. The half on the centre's side of the
    // split is recursed into, and the loop goes on with the other half only if the circle reaches
    // it.
    void Range(uint32_t first, uint32_t end)
    {
        // The lower half of each node is walked by looping, the upper by recursion: the depth is
        // the tree's.
        while (first < end)
        {
            const uint32_t count = end - first;
            // Five records from 0 give node 2, with halves 0-1 and 3-4; two records give node 1
            // and an empty upper half.
            const uint32_t node = first + count / 2;
            const uint8_t* const record = m_records + uint64_t(node) * m_size;
            float x = 0.0f;
            float z = 0.0f;
            m_layout.GroundPosition(record, x, z);
            const float dx = x - m_query.m_x;
            const float dz = z - m_query.m_z;
            const float d2 = dx * dx + dz * dz;
            if (d2 <= m_radiusSquared)
                m_visitor.Visit(record, d2);
            // A lone record has no halves, so its split word is not needed.
            if (count < 2)
                return;
            const uint16_t split = uint16_t(record[kSplitWordAt] | (record[kSplitWordAt + 1] << 8));
            const bool alongZ = (split & 1u) != 0;
            const float s = alongZ ? z : x;
            const float q = alongZ ? m_query.m_z : m_query.m_x;
            if (q > s)
            {
                Range(node + 1, end);
                // With q 10, s 4 and radius 5 the result is 1: the circle ends before the split
                // and the lower half is skipped.
                if (q - s - m_query.m_radius >= 0.0f)
                    return;
                end = node;
            }
            else
            {
                Range(first, node);
                if (s - q - m_query.m_radius >= 0.0f)
                    return;
                first = node + 1;
            }
        }
    }
};

} // namespace

void VisitAtrdCircle(const DataBounds& data, const EntityRecordLayout& layout, const EntityCircleQuery& query,
                     EntityRecordVisitor& visitor)
{
    const uint32_t table = ChunkWord(data, 0);
    const uint32_t count = ChunkWord(data, 4);
    if (data.IsEmpty() || query.m_entityClass >= count)
        return;
    // The table holds one offset more than there are classes, so the last class also has an end to
    // read.
    const uint32_t begin = ChunkWord(data, table + uint64_t(query.m_entityClass) * 4);
    const uint32_t end = ChunkWord(data, table + uint64_t(query.m_entityClass + 1) * 4);
    const uint32_t size = layout.RecordSize(query.m_entityClass);
    // A class of size 0 has no records; a range that does not lie inside the data is none either.
    if (size == 0 || end < begin || end > data.Size())
        return;
    const uint32_t records = (end - begin) / size;
    CircleVisit visit{layout, query, visitor, data.Data() + begin, size, query.m_radius * query.m_radius};
    visit.Range(0, records);
}
