#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>

/// How the records of the active entity set lie: their size by entity class and their ground
/// position. The packed entity record supplies it; tests may supply a layout of their own.
class EntityRecordLayout
{
public:
    virtual ~EntityRecordLayout() = default;
    /// Bytes of one record of the class; 0 for a class that has no records.
    virtual uint32_t RecordSize(uint32_t entityClass) const = 0;
    /// The record's ground position (x, z), metres.
    virtual void GroundPosition(const uint8_t* record, float& x, float& z) const = 0;
};

/// A circle on the ground, metres, over the records of one entity class.
struct EntityCircleQuery
{
    float m_x = 0.0f;
    float m_z = 0.0f;
    float m_radius = 0.0f;
    uint32_t m_entityClass = 0;
};

/// Hears of each record inside the circle, with its squared ground distance.
class EntityRecordVisitor
{
public:
    virtual ~EntityRecordVisitor() = default;
    virtual void Visit(const uint8_t* record, float distanceSquared) = 0;
};

/// Visits every record of the query's class in checked ATRD data whose ground distance to the
/// centre is at most the radius. The records of a class form an implicit k-d tree (the root is the
/// middle record; bit 0 of the 16-bit word at byte 6 is the split axis, 0 x and 1 z).
void VisitAtrdCircle(const DataBounds& data, const EntityRecordLayout& layout, const EntityCircleQuery& query,
                     EntityRecordVisitor& visitor);
