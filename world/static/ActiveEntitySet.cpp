/*
 * Finds the records of one entity class inside a circle, in the streamed chunks and among records
 * activated at run time. Activate has the class handler make an instance, then takes a node from a
 * fixed pool and links it into one ring, where InsertNode places it by cell and then by class.
 * m_cellStart[c] is the first node whose cell is c or later, so a query jumps straight to a cell
 * and stops when the cell number changes. A serial ties each handle to its node.
 */
#include "world/static/ActiveEntitySet.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kRecordCopyClass = 9;
constexpr uint32_t kReleasedSerial = 0xFFFFFFFFu;
/// Cell borders lie at 240 + 64k; the offset 10000 gives the same cells for positive shifts.
constexpr int32_t kCellBorder = 240;
// v + 10000 and v - 240 differ by 10240 = 160 * 64, and 160 is a multiple of 16, so both give the
// same cell once masked.
constexpr int32_t kQueryOffset = 10000;
constexpr int32_t kCellShift = 6;
constexpr uint32_t kCellMask = 15;
constexpr uint32_t kGridSide = 16;
/// The ATRD entry's block rectangle: minimum x, minimum z, extent x, extent z.
constexpr uint32_t kAtrdRectangleAt = 12;
constexpr uint32_t kAsrdBlockIdAt = 6;

// The negated test also catches NaN, and the 1e9 limit leaves room in an int32_t for the offsets
// added afterwards. CellOf and the queries must round alike, so both come through here.
int32_t Trunc(float value)
{
    // Positions far outside the city still give a cell.
    if (!(std::fabs(value) < 1.0e9f))
        return 0;
    return int32_t(value);
}

float ReadFloat(const DataBounds& data, uint64_t offset)
{
    const uint32_t bits = ChunkWord(data, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

const PackedEntityRecordLayout s_layout;
} // namespace

// The shift rounds down for negative values too. For x 300 and z 500 the column is 60 >> 6 = 0 and
// the row 260 >> 6 = 4, so the cell is 4 * 16 + 0 = 64; x 200 gives -40 >> 6 = -1, which the mask
// wraps to column 15.
uint32_t ActiveEntitySet::CellOf(float x, float z)
{
    const uint32_t row = uint32_t((Trunc(z) - kCellBorder) >> kCellShift) & kCellMask;
    const uint32_t column = uint32_t((Trunc(x) - kCellBorder) >> kCellShift) & kCellMask;
    return row * kGridSide + column;
}

ActiveEntitySet::ActiveEntitySet()
{
    // Past class 9 the index drops by one, as that class has no refusing handler: class 8 uses
    // m_refusing[8] and class 10 uses m_refusing[9].
    for (uint32_t c = 0; c < kClasses; ++c)
        m_handlers[c] = c == kRecordCopyClass ? static_cast<ActiveEntityClassHandler*>(&m_recordCopies)
                                              : &m_refusing[c < kRecordCopyClass ? c : c - 1];
    // The sentinel closes the ring, so linking and unlinking need no test for a first or last
    // node. A start that points at it means there is no node from that cell on.
    m_sentinel.m_next = m_sentinel.m_previous = &m_sentinel;
    for (ActiveEntityNode*& start : m_cellStart)
        start = &m_sentinel;
}

ActiveEntitySet::~ActiveEntitySet() = default;

void ActiveEntitySet::Initialise()
{
    for (ActiveEntityClassHandler* handler : m_handlers)
        handler->Clear();
    for (ActiveEntityNode& node : m_nodes)
        node = ActiveEntityNode();
    m_freeCount = 0;
    m_untouched = 0;
    m_inUse = 0;
    m_sentinel.m_next = m_sentinel.m_previous = &m_sentinel;
    for (ActiveEntityNode*& start : m_cellStart)
        start = &m_sentinel;
}

void ActiveEntitySet::SetStaticSources(const ChunkManager* asrd, const ChunkManager* atrd)
{
    m_asrd = asrd;
    m_atrd = atrd;
    m_sourcesSet = true;
}

ActiveEntityClassHandler* ActiveEntitySet::HandlerOf(uint32_t entityClass) const
{
    return entityClass < kClasses ? m_handlers[entityClass] : nullptr;
}

// Released nodes go first, the latest one foremost. m_inUse equals m_untouched minus m_freeCount,
// so below capacity with an empty free list m_untouched is still a valid index.
ActiveEntityNode* ActiveEntitySet::TakeNode()
{
    if (m_inUse >= kNodeCapacity)
        return nullptr;
    ++m_inUse;
    if (m_freeCount > 0)
        return m_free[--m_freeCount];
    return &m_nodes[m_untouched++];
}

void ActiveEntitySet::InsertNode(ActiveEntityNode* node, uint32_t cell, uint32_t entityClass)
{
    // The first node of the cell's run whose class is not less than this one.
    ActiveEntityNode* const start = m_cellStart[cell];
    ActiveEntityNode* at = start;
    // The sentinel needs its own test: its cell and class are 0, so it would pass for a node of
    // cell 0.
    while (at != &m_sentinel && at->m_cell == cell && at->m_entityClass < entityClass)
        at = at->m_next;
    node->m_next = at;
    node->m_previous = at->m_previous;
    at->m_previous->m_next = node;
    at->m_previous = node;
    // Empty cells before this one share its old start and must move with it. With one node in cell
    // 5, starts 0 to 5 point at it; a node added in cell 3 takes over starts 3 down to 0, while 4
    // and 5 stay.
    if (at == start)
        for (int32_t c = int32_t(cell); c >= 0 && m_cellStart[c] == start; --c)
            m_cellStart[c] = node;
    node->m_cell = cell;
    node->m_entityClass = entityClass;
}

void ActiveEntitySet::UnlinkNode(ActiveEntityNode* node)
{
    ActiveEntityNode* const next = node->m_next;
    // Empty cells before this one may share the node as their start; they too take its successor,
    // which can lie in a later cell or be the sentinel.
    for (int32_t c = int32_t(node->m_cell); c >= 0 && m_cellStart[c] == node; --c)
        m_cellStart[c] = next;
    node->m_previous->m_next = next;
    next->m_previous = node->m_previous;
    node->m_next = node->m_previous = nullptr;
}

void ActiveEntitySet::ReleaseNode(ActiveEntityNode* node)
{
    UnlinkNode(node);
    *node = ActiveEntityNode();
    // Set after the reset, which leaves 0, a serial that Activate does hand out. The mark makes
    // GetInstanceRecord turn down a handle to a released node.
    node->m_serial = kReleasedSerial;
    m_free[m_freeCount++] = node;
    --m_inUse;
}

ActiveEntityHandle ActiveEntitySet::Activate(const PackedEntityRecord& record)
{
    const uint32_t entityClass = record.GetEntityClass();
    ActiveEntityClassHandler* const handler = HandlerOf(entityClass);
    // A full pool is refused before Create runs, so no instance is made without a node and
    // TakeNode cannot return null below.
    if (handler == nullptr || m_inUse >= kNodeCapacity)
        return {};
    void* const instance = handler->Create(record);
    if (instance == nullptr)
        return {};
    const Vector4 position = record.GetPosition();
    ActiveEntityNode* const node = TakeNode();
    InsertNode(node, CellOf(position.x, position.z), entityClass);
    node->m_serial = m_nextSerial++;
    node->m_x = position.x;
    node->m_z = position.z;
    node->m_instance = instance;
    return {node, node->m_serial};
}

void ActiveEntitySet::Deactivate(const ActiveEntityHandle& handle)
{
    if (handle.IsNull())
        return;
    if (ActiveEntityClassHandler* handler = HandlerOf(handle.m_node->m_entityClass))
        handler->Destroy(handle.m_node->m_instance);
    ReleaseNode(handle.m_node);
}

void ActiveEntitySet::Move(ActiveEntityHandle& handle, const PackedEntityRecord& record)
{
    if (handle.IsNull())
        return;
    ActiveEntityNode* const node = handle.m_node;
    const uint32_t entityClass = record.GetEntityClass();
    const Vector4 position = record.GetPosition();
    const uint32_t cell = CellOf(position.x, position.z);
    if (entityClass != node->m_entityClass)
    {
        ActiveEntityClassHandler* const handler = HandlerOf(entityClass);
        void* const instance = handler != nullptr ? handler->Create(record) : nullptr;
        // The old instance is still whole here, so Deactivate can destroy it and free the node.
        // Only class 9 makes instances with the present handler table, so a change to another
        // class ends here.
        if (instance == nullptr)
        {
            Deactivate(handle);
            handle = ActiveEntityHandle();
            return;
        }
        if (ActiveEntityClassHandler* old = HandlerOf(node->m_entityClass))
            old->Destroy(node->m_instance);
        node->m_entityClass = entityClass;
        node->m_instance = instance;
        node->m_x = position.x;
        node->m_z = position.z;
    }
    if (PackedEntityRecord* copy = m_handlers[entityClass]->GetRecord(node->m_instance))
        std::memcpy(copy, &record, std::min<uint32_t>(PackedEntityRecord::GetSize(copy->GetEntityClass()),
                                                       sizeof(PackedEntityRecord)));
    if (cell == node->m_cell)
    {
        node->m_x = position.x;
        node->m_z = position.z;
        return;
    }
    // A new node in the new cell; with every node in use, the same node is linked there instead.
    ActiveEntityNode* moved = m_freeCount > 0 || m_untouched < kNodeCapacity ? TakeNode() : nullptr;
    const uint32_t serial = node->m_serial;
    void* const instance = node->m_instance;
    if (moved == nullptr)
    {
        // Must come before InsertNode, which overwrites the links and the cell that UnlinkNode
        // works from.
        UnlinkNode(node);
        moved = node;
    }
    InsertNode(moved, cell, entityClass);
    moved->m_serial = serial;
    moved->m_instance = instance;
    moved->m_x = position.x;
    moved->m_z = position.z;
    // The moved node keeps the serial, but only the caller's handle is pointed at it. Other copies
    // of the handle still name the old node, whose released serial no longer matches.
    if (moved != node)
        ReleaseNode(node);
    handle.m_node = moved;
}

PackedEntityRecord* ActiveEntitySet::GetInstanceRecord(const ActiveEntityHandle& handle)
{
    if (handle.IsNull() || handle.m_node->m_serial != handle.m_serial)
        return nullptr;
    ActiveEntityClassHandler* const handler = HandlerOf(handle.m_node->m_entityClass);
    return handler != nullptr ? handler->GetRecord(handle.m_node->m_instance) : nullptr;
}

void ActiveEntitySet::VisitInCircle(const ActiveEntityQuery& query, EntityRecordVisitor& visitor)
{
    // Static records come first, which matters to a NearestRecordCollector: it keeps the first
    // arrivals as they come until one more than its capacity turns up.
    if (query.m_includeStatic)
        VisitStatic(query, visitor);
    if (query.m_includeActive)
        VisitActive(query, visitor);
}

void ActiveEntitySet::VisitStatic(const ActiveEntityQuery& query, EntityRecordVisitor& visitor) const
{
    // After SetStaticSources a null manager means no static records, not a return to the service.
    const ChunkManager* const atrd =
        m_sourcesSet ? m_atrd : GetService<ChunkManager>(EService_ActiveEntityFacadeB);
    if (atrd == nullptr)
        return;
    const EntityCircleQuery& circle = query.m_circle;
    const float r = circle.m_radius;
    for (uint32_t i = 0; i < atrd->HandlerCount(); ++i)
    {
        const ChunkHandler* const handler = atrd->Handler(i);
        if (handler == nullptr || !handler->HasData())
            continue;
        const DataBounds& data = handler->Data();
        const float minX = ReadFloat(data, kAtrdRectangleAt);
        const float minZ = ReadFloat(data, kAtrdRectangleAt + 4);
        const float extentX = ReadFloat(data, kAtrdRectangleAt + 8);
        const float extentZ = ReadFloat(data, kAtrdRectangleAt + 12);
        // Compares the circle's bounding square with the block's rectangle. Touching edges do not
        // count: a block ending at x 150 is skipped for a circle at x 160 with radius 10.
        if (circle.m_x + r > minX && minX + extentX > circle.m_x - r && circle.m_z + r > minZ &&
            minZ + extentZ > circle.m_z - r)
            VisitAtrdCircle(data, s_layout, circle, visitor);
    }
}

void ActiveEntitySet::VisitActive(const ActiveEntityQuery& query, EntityRecordVisitor& visitor) const
{
    const EntityCircleQuery& circle = query.m_circle;
    // The negated test turns away a NaN radius along with negative ones.
    if (circle.m_entityClass >= kClasses || !(circle.m_radius >= 0.0f))
        return;
    ActiveEntityClassHandler* const handler = m_handlers[circle.m_entityClass];
    const float r = circle.m_radius;
    const float r2 = r * r;
    const int32_t firstColumn = (Trunc(circle.m_x - r) + kQueryOffset) >> kCellShift;
    const int32_t lastColumn = (Trunc(circle.m_x + r) + kQueryOffset) >> kCellShift;
    const int32_t firstRow = (Trunc(circle.m_z - r) + kQueryOffset) >> kCellShift;
    const int32_t lastRow = (Trunc(circle.m_z + r) + kQueryOffset) >> kCellShift;
    for (int32_t j = firstRow; j <= lastRow; ++j)
        for (int32_t i = firstColumn; i <= lastColumn; ++i)
        {
            const uint32_t cell = (uint32_t(j) & kCellMask) * kGridSide + (uint32_t(i) & kCellMask);
            const ActiveEntityNode* node = m_cellStart[cell];
            while (node != &m_sentinel && node->m_cell == cell && node->m_entityClass < circle.m_entityClass)
                node = node->m_next;
            // The visitor must not unlink nodes, because m_next is read after Visit returns.
            for (; node != &m_sentinel && node->m_cell == cell && node->m_entityClass == circle.m_entityClass;
                 node = node->m_next)
            {
                const float dx = node->m_x - circle.m_x;
                const float dz = node->m_z - circle.m_z;
                const float d2 = dx * dx + dz * dz;
                // Needed even in the right cell: the grid repeats every 1024 units, so x 300 and x
                // 1324 share a column. A node exactly on the edge counts as inside.
                if (d2 <= r2)
                    if (const PackedEntityRecord* record = handler->GetRecord(node->m_instance))
                        visitor.Visit(reinterpret_cast<const uint8_t*>(record), d2);
            }
        }
}

bool ActiveEntitySet::FindRecordById(uint32_t id, const uint8_t*& record, const uint8_t*& next) const
{
    record = next = nullptr;
    const ChunkManager* const asrd =
        m_sourcesSet ? m_asrd : GetService<ChunkManager>(EService_ActiveEntityFacadeA);
    if (asrd == nullptr)
        return false;
    for (uint32_t i = 0; i < asrd->HandlerCount(); ++i)
    {
        const ChunkHandler* const handler = asrd->Handler(i);
        if (handler == nullptr || !handler->HasData())
            continue;
        const DataBounds& data = handler->Data();
        uint32_t block = 0;
        // The upper 16 bits of the id name the block, so 0x00120034 belongs to block 0x12. The
        // first chunk of that block settles the answer; later ones are not tried.
        if (!data.ReadU16(kAsrdBlockIdAt, block) || block != (id >> 16))
            continue;
        const uint8_t* const entry = LevelChunkLookups::FindAsrdEntry(data, id);
        if (entry == nullptr)
            return false;
        uint64_t at = 0;
        if (!data.OffsetOf(entry, at))
            return false;
        // The entry list holds one entry more than its count, so the next entry always exists.
        record = data.Data() + ChunkWord(data, at);
        next = data.Data() + ChunkWord(data, at + LevelChunkKinds::kAsrdEntryBytes);
        return true;
    }
    return false;
}

void VisitEntitiesInCircle(const ActiveEntityQuery& query, EntityRecordVisitor& visitor)
{
    if (ActiveEntitySet* set = GetService<ActiveEntitySet>(EWorldService_ActiveEntitySet))
        set->VisitInCircle(query, visitor);
}

// ---- Nearest records ----------------------------------------------------------------------------

float NearestRecordCollector::DistanceSquared(const uint8_t* record) const
{
    float x = 0.0f;
    float z = 0.0f;
    // Worked out afresh because only pointers are kept. The collector's point must be the query's
    // centre, as Visit compares these distances with the one passed in.
    s_layout.GroundPosition(record, x, z);
    return (x - m_x) * (x - m_x) + (z - m_z) * (z - m_z);
}

void NearestRecordCollector::Visit(const uint8_t* record, float distanceSquared)
{
    if (m_capacity == 0)
        return;
    if (m_count < m_capacity)
    {
        m_records[m_count++] = record;
        return;
    }
    // Sorting waits for the first record beyond capacity, so a result of m_capacity records or
    // fewer stays in visit order.
    if (!m_sorted)
    {
        std::stable_sort(m_records, m_records + m_count, [&](const uint8_t* a, const uint8_t* b) {
            return DistanceSquared(a) < DistanceSquared(b);
        });
        m_sorted = true;
    }
    if (distanceSquared > DistanceSquared(m_records[m_count - 1]))
        return;
    // The first held record not nearer than the newcomer.
    const uint8_t** const place = std::partition_point(
        m_records, m_records + m_count - 1, [&](const uint8_t* held) { return DistanceSquared(held) < distanceSquared; });
    // Shifts the tail one slot and drops the farthest record. With held distances 4, 9 and 16 and
    // a newcomer at 9, place is the second slot and the result is 4, new 9, old 9.
    std::move_backward(place, m_records + m_count - 1, m_records + m_count);
    *place = record;
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<ActiveEntitySet>, EWorldService_ActiveEntitySet); }};
