#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/EntityRecordVisit.h"
#include "world/static/ActiveEntityClassHandler.h"
#include "world/static/PackedEntityRecord.h"

#include <cstdint>
#include <memory>

class ChunkManager;

/// One active instance in the set's grid.
struct ActiveEntityNode
{
    ActiveEntityNode* m_next = nullptr;
    ActiveEntityNode* m_previous = nullptr;
    uint32_t m_cell = 0;
    uint32_t m_entityClass = 0;
    /// -1 once released.
    uint32_t m_serial = 0;
    float m_x = 0.0f;
    float m_z = 0.0f;
    void* m_instance = nullptr;
};

/// A reference to an active instance; the null handle is {null, 0}.
struct ActiveEntityHandle
{
    ActiveEntityNode* m_node = nullptr;
    uint32_t m_serial = 0;

    bool IsNull() const { return m_node == nullptr; }
};

/// A circle query over the set: the records of one class within the radius of (x, z), from the
/// streamed static records, the active instances, or both.
struct ActiveEntityQuery
{
    EntityCircleQuery m_circle;
    bool m_includeStatic = false;
    bool m_includeActive = false;
};

/// Service 49: which city entities lie near a point. Static entities are the packed records of the
/// loaded ATRD and ASRD entries (whose handlers the managers of services 60 and 59 keep); active
/// instances are records activated at run time, kept in a 16 x 16 grid of 64-unit cells (repeating
/// every 1024 units) and owned by one class handler per entity class.
class ActiveEntitySet
{
public:
    static constexpr uint32_t kNodeCapacity = 1000;
    static constexpr uint32_t kCells = 256;
    static constexpr uint32_t kClasses = 16;

    ActiveEntitySet();
    virtual ~ActiveEntitySet();
    ActiveEntitySet(const ActiveEntitySet&) = delete;
    ActiveEntitySet& operator=(const ActiveEntitySet&) = delete;

    /// Clears every class handler, releases every node and empties the grid; the serial counter
    /// keeps counting.
    virtual void Initialise();

    /// The null handle when the class (above 15 too) refuses or all 1000 nodes are in use.
    ActiveEntityHandle Activate(const PackedEntityRecord& record);
    void Deactivate(const ActiveEntityHandle& handle);
    /// Moves the instance to the record's class and place; a refusing class deactivates it and
    /// leaves the null handle.
    void Move(ActiveEntityHandle& handle, const PackedEntityRecord& record);
    PackedEntityRecord* GetInstanceRecord(const ActiveEntityHandle& handle);

    void VisitInCircle(const ActiveEntityQuery& query, EntityRecordVisitor& visitor);
    /// The ASRD record of the packed id and the one after it.
    bool FindRecordById(uint32_t id, const uint8_t*& record, const uint8_t*& next) const;

    /// Reads the static records from these managers (null: none) instead of services 59 and 60.
    void SetStaticSources(const ChunkManager* asrd, const ChunkManager* atrd);

    uint32_t NodesInUse() const { return m_inUse; }
    /// The cell of a ground position.
    static uint32_t CellOf(float x, float z);

private:
    ActiveEntityNode* TakeNode();
    void InsertNode(ActiveEntityNode* node, uint32_t cell, uint32_t entityClass);
    void ReleaseNode(ActiveEntityNode* node);
    void UnlinkNode(ActiveEntityNode* node);
    ActiveEntityClassHandler* HandlerOf(uint32_t entityClass) const;
    void VisitStatic(const ActiveEntityQuery& query, EntityRecordVisitor& visitor) const;
    void VisitActive(const ActiveEntityQuery& query, EntityRecordVisitor& visitor) const;

    ActiveEntityNode m_nodes[kNodeCapacity];
    ActiveEntityNode* m_free[kNodeCapacity] = {};
    uint32_t m_freeCount = 0;
    uint32_t m_untouched = 0;
    uint32_t m_inUse = 0;
    ActiveEntityNode m_sentinel;
    ActiveEntityNode* m_cellStart[kCells + 1] = {};
    uint32_t m_nextSerial = 0;
    RefusingClassHandler m_refusing[kClasses - 1];
    RecordCopyClassHandler m_recordCopies;
    ActiveEntityClassHandler* m_handlers[kClasses] = {};
    const ChunkManager* m_asrd = nullptr;
    const ChunkManager* m_atrd = nullptr;
    bool m_sourcesSet = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_ActiveEntitySet, ActiveEntitySet);

/// Runs the made set's circle visit; nothing when there is no set.
void VisitEntitiesInCircle(const ActiveEntityQuery& query, EntityRecordVisitor& visitor);

/// Keeps the N records nearest to a point, fed by a circle visit: the first N in visit order, then
/// the N nearest in ascending order (a newcomer going before held records of equal distance).
class NearestRecordCollector final : public EntityRecordVisitor
{
public:
    NearestRecordCollector(float x, float z, const uint8_t** records, uint32_t capacity)
        : m_x(x), m_z(z), m_records(records), m_capacity(records != nullptr ? capacity : 0)
    {
    }

    void Visit(const uint8_t* record, float distanceSquared) override;
    uint32_t Count() const { return m_count; }

private:
    float DistanceSquared(const uint8_t* record) const;

    float m_x;
    float m_z;
    const uint8_t** m_records;
    uint32_t m_capacity;
    uint32_t m_count = 0;
    bool m_sorted = false;
};
