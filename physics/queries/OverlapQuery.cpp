/*
 * Finds what an arbitrary shape or box touches at a given placement, writing at most one contact
 * per candidate and one for the ground. TestBoxOverlap only builds a box shape and hands it to
 * TestShapeOverlap, which does the work. That method uses a local copy of the world's probe body,
 * so the world's own probe keeps its placement. Candidates come from an uncached broadphase walk
 * and pass the exclusion list and a box test before contact generation.
 */
#include "physics/queries/CylinderQuery.h"
#include "physics/world/PhysicsWorld.h"

#include "physics/collision/Broadphase.h"
#include "physics/collision/CollisionDispatch.h"
#include "physics/collision/ContactGeneration.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/ShapeSet.h"

namespace
{
bool IsExcluded(const PhysicsBody* body, PhysicsBody* const* exclude, int32_t count)
{
    // With a count of 0 the list is never read, so it may then be null.
    for (int32_t index = 0; index < count; ++index)
    {
        if (exclude[index] == body)
            return true;
    }
    return false;
}

bool BoxesOverlap(const Vector4& minA, const Vector4& maxA, const Vector4& minB, const Vector4& maxB)
{
    return minA.x <= maxB.x && maxA.x >= minB.x && minA.y <= maxB.y && maxA.y >= minB.y && minA.z <= maxB.z &&
           maxA.z >= minB.z;
}
} // namespace

int32_t PhysicsWorld::TestShapeOverlap(const Matrix44& worldMatrix, PhysicsBody* const* exclude, int32_t excludeCount,
                                       const CollisionShape& shape, QueryContact* contacts, int32_t maximum)
{
    if (contacts == nullptr || maximum <= 0)
        return 0;
    CollisionShape probeShape = shape;
    ShapeSet probeSet{};
    // The bounding radius is the length of the dimensions: half extents (1, 2, 2) give 3, the
    // distance from centre to corner. A failed set-up returns 0, which callers cannot tell from no
    // overlap.
    if (!probeSet.Initialise(1, &probeShape, shape.m_dimensions.Length3(), 0))
        return 0;
    PhysicsBody probe = m_probe;
    // The probe points at a shape set on this stack frame, so it must not be kept beyond the call.
    probe.m_shapeSet = &probeSet;
    probe.m_transform = worldMatrix;
    // The box starts inverted, minimum and maximum at opposite extremes, so that ShapeBounds can
    // grow it around the shape. Starting from zeros would pull the world origin into it.
    probe.m_aabbMin = Vector4(kBoundsStart, kBoundsStart, kBoundsStart, 0.0f);
    probe.m_aabbMax = Vector4(-kBoundsStart, -kBoundsStart, -kBoundsStart, 0.0f);
    ShapeBounds(probeShape, worldMatrix, probe.m_aabbMin, probe.m_aabbMax);
    const Vector4& position = worldMatrix.m_rows[3];

    int32_t count = 0;
    if (m_broadphase != nullptr)
    {
        Broadphase& broadphase = *m_broadphase;
        broadphase.BeginQuery(&probe, EBroadphaseQueryFlag_All, probe.m_aabbMin, probe.m_aabbMax, nullptr, nullptr,
                              false);
        for (PairItem* item = broadphase.FirstCandidate(nullptr, nullptr); item != nullptr;
             item = broadphase.NextCandidate(nullptr, nullptr))
        {
            const void* entry = broadphase.GetItemEntry(*item);
            PhysicsBody* const candidate = (item->m_kind & kPairItemKindMask) == EPairItemKind_BodyPair
                                               ? static_cast<PhysicsBody*>(const_cast<void*>(item->m_second))
                                               : broadphase.GetItemBody(*item);
            if (candidate == nullptr || candidate->m_shapeSet == nullptr ||
                IsExcluded(candidate, exclude, excludeCount) ||
                !BoxesOverlap(probe.m_aabbMin, probe.m_aabbMax, candidate->m_aabbMin, candidate->m_aabbMax))
                continue;
            // Only the deepest touch is taken, so one large body cannot use up the whole buffer.
            const ContactRecord& record = FindDeepestContact(probe, *candidate);
            if (record.m_valid == 0 || record.m_surfaceB == m_passThroughSurface)
                continue;
            contacts[count++] = QueryContact{position.Add3(record.m_pointA), record.m_normal,
                                             entry != nullptr ? nullptr : candidate, entry};
            // Returning as soon as the buffer is full also guarantees a free slot for the ground
            // below: with maximum 4, at most three contacts get that far.
            if (count >= maximum)
            {
                broadphase.EndIteration();
                return count;
            }
        }
    }
    if (m_groundCallback != nullptr)
    {
        ContactRecord record{};
        if (FindGroundContact(probe, m_groundCallback, record) == kContactStepContact)
            contacts[count++] = QueryContact{position.Add3(record.m_pointA), record.m_normal, nullptr, nullptr};
    }
    return count;
}

int32_t PhysicsWorld::TestBoxOverlap(const Matrix44& worldMatrix, PhysicsBody* const* exclude, int32_t excludeCount,
                                     const Vector4& halfExtents, QueryContact* contacts, int32_t maximum)
{
    CollisionShape box{};
    box.m_kind = ECollisionShapeKind_Box;
    // The caller's w is dropped, so only the three half extents reach the shape.
    box.m_dimensions = Vector4(halfExtents.x, halfExtents.y, halfExtents.z, 0.0f);
    box.m_localMatrix = Matrix44::Identity();
    box.m_surface = 0;
    return TestShapeOverlap(worldMatrix, exclude, excludeCount, box, contacts, maximum);
}
