/*
 * Ties a set to its shapes by a byte distance from the set's own address instead of a pointer.
 * Initialise computes the distance, GetShape adds it back, and GetMainAxis reaches the first shape
 * through GetShape. An entry and its shapes may therefore move together, but an entry copied on
 * its own would lead to the wrong memory.
 */
#include "physics/collision/ShapeSet.h"

#include <cstddef>
#include <limits>

bool ShapeSet::Initialise(uint32_t count, CollisionShape* shapes, float boundRadius, uint32_t flags)
{
    const ptrdiff_t offset = reinterpret_cast<uint8_t*>(shapes) - reinterpret_cast<uint8_t*>(this);
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
    {
        return false;
    }
    m_count = count;
    m_shapeOffset = static_cast<int32_t>(offset);
    m_boundRadius = boundRadius;
    m_flags = flags;
    return true;
}

CollisionShape* ShapeSet::GetShape(int32_t index)
{
    // With a count of 0 every index fails here, which is how GetMainAxis learns that the set is
    // empty.
    if (index < 0 || static_cast<uint32_t>(index) >= m_count)
    {
        return nullptr;
    }
    return reinterpret_cast<CollisionShape*>(reinterpret_cast<uint8_t*>(this) + m_shapeOffset) + index;
}

const CollisionShape* ShapeSet::GetShape(int32_t index) const
{
    return const_cast<ShapeSet*>(this)->GetShape(index);
}

bool ShapeSet::GetMainAxis(Vector4& out) const
{
    const CollisionShape* const first = GetShape(0);
    if (first == nullptr)
    {
        return false;
    }
    const Vector4& dimensions = first->m_dimensions;
    const Matrix44& local = first->m_localMatrix;
    switch (first->m_kind)
    {
    case ECollisionShapeKind_Box:
        // The comparisons are strict, so ties go to the later axis: half extents (2, 2, 1) give
        // row 1 and a cube gives row 2.
        if (dimensions.x > dimensions.y && dimensions.x > dimensions.z)
        {
            out = local.m_rows[0];
        }
        else if (dimensions.y > dimensions.z)
        {
            out = local.m_rows[1];
        }
        else
        {
            out = local.m_rows[2];
        }
        return true;
    case ECollisionShapeKind_Cylinder:
        if (first->GetHalfHeight() > first->GetRadius())
        {
            out = local.m_rows[0];
            return true;
        }
        return false;
    default:
        return false;
    }
}
