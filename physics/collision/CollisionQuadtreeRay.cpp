/*
 * Finds the nearest static shape a segment hits by walking a region's quadtree, for one ray, for
 * several rays at once, or together with a box gathering. A ray has to be set up with Begin first;
 * it then carries its nearest hit from node to node, so the same ray can be walked through further
 * regions. The walks cull nodes against the ray's current segment and pass the remaining items to
 * TestItem. A solid hit there shortens the segment, which lets later nodes and items be rejected
 * sooner.
 */
#include "physics/collision/CollisionQuadtreeRay.h"

#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/StaticRegion.h"

#include <algorithm>
#include <cmath>

namespace
{
// Child slots are two-bit numbers here: bit 0 picks the upper x half and bit 1 the upper z half,
// so slot 2 is lower x, upper z. Begin flips single bits to step to a neighbour.
constexpr int32_t kSlotUpperX = 1;
constexpr int32_t kSlotUpperZ = 2;

void SetSegmentBox(QuadtreeRay& ray)
{
    ray.m_boxMin = {std::min(ray.m_origin.x, ray.m_end.x), std::min(ray.m_origin.y, ray.m_end.y),
                    std::min(ray.m_origin.z, ray.m_end.z), 0.0f};
    ray.m_boxMax = {std::max(ray.m_origin.x, ray.m_end.x), std::max(ray.m_origin.y, ray.m_end.y),
                    std::max(ray.m_origin.z, ray.m_end.z), 0.0f};
}

bool MeetsSegmentBox(const QuadtreeRay& ray, const QuadtreeBounds& bounds)
{
    // Only x and z are compared, so a segment far above or below a node's contents still meets it.
    // The stored box is that of the bare segment; the radius is added here, on all four sides.
    const float reach = ray.m_radius;
    return bounds.Overlaps(ray.m_boxMin.x - reach, ray.m_boxMin.z - reach, ray.m_boxMax.x + reach,
                           ray.m_boxMax.z + reach);
}

/// The ray test of the combined walk lets props through with kind bit 1, other instances with bit 0.
bool PassesPropMask(const StaticRegion& region, const QuadtreeItem& item, uint32_t kindMask)
{
    const uint32_t bit = region.IsPropInstance(item.m_instance) ? EQuadtreeKindMask_Unranged : EQuadtreeKindMask_Ranged;
    return (kindMask & bit) != 0;
}
} // namespace

void QuadtreeRay::Begin(const Vector4& origin, const Vector4& direction, float length, uint32_t flagMask, float radius,
                        QuadtreeSegmentTest segmentTest)
{
    m_origin = origin;
    m_direction = direction;
    m_flagMask = flagMask;
    m_radius = radius;
    m_segmentTest = segmentTest;
    m_finished = false;
    m_result = QuadtreeRayResult{EQuadtreeRayStatus_NoHit, length, kNoPassThrough, -1, Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                                 nullptr, nullptr, nullptr, 0};
    // Uses the origin and direction stored above, so it has to come after them.
    ShortenTo(length);

    // A negative component means the ray comes from the upper half of that axis. For direction
    // (0.8, 0, -0.6) first is 2 and nearSide is 1, which gives the order 2, 3, 0, 1.
    const int32_t first = (direction.x < 0.0f ? kSlotUpperX : 0) | (direction.z < 0.0f ? kSlotUpperZ : 0);
    const int32_t nearSide = std::fabs(direction.x) >= std::fabs(direction.z) ? kSlotUpperX : kSlotUpperZ;
    m_childOrder[0] = uint8_t(first);
    m_childOrder[1] = uint8_t(first ^ nearSide);
    m_childOrder[2] = uint8_t(first ^ (kSlotUpperX | kSlotUpperZ) ^ nearSide);
    m_childOrder[3] = uint8_t(first ^ (kSlotUpperX | kSlotUpperZ));
}

void QuadtreeRay::ShortenTo(float distance)
{
    m_end = m_origin.Add3(m_direction.Scale3(distance));
    SetSegmentBox(*this);
}

bool QuadtreeRay::IsVertical() const
{
    return std::fabs(m_direction.x) < kVerticalLimit && std::fabs(m_direction.z) < kVerticalLimit;
}

bool QuadtreeRay::PassesNode(const QuadtreeBounds& bounds) const
{
    if (!MeetsSegmentBox(*this, bounds))
        return false;
    if (IsVertical())
        return true;
    // Side of the segment's line in x-z, scaled by the direction's x-z length; corners within the
    // radius of the line count as on it.
    const float dx = m_direction.x;
    const float dz = m_direction.z;
    // The side values below are distances from the line multiplied by the x-z length of the
    // direction, so the radius is scaled the same way before comparing.
    const float reach = m_radius * std::sqrt(dx * dx + dz * dz);
    const float cornersX[4] = {bounds.m_minX, bounds.m_maxX, bounds.m_minX, bounds.m_maxX};
    const float cornersZ[4] = {bounds.m_minZ, bounds.m_minZ, bounds.m_maxZ, bounds.m_maxZ};
    bool anyAbove = false;
    bool anyBelow = false;
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        // A slanted segment's box covers much that the line never comes near. From origin 0 along
        // (0.6, 0, 0.8), a node with x 5 to 6 and z 0 to 1 gives sides from 3.4 to 4.8; with
        // radius 0.5 none is at or below 0.5, so the node is culled.
        const float side = (cornersX[corner] - m_origin.x) * dz - (cornersZ[corner] - m_origin.z) * dx;
        anyAbove = anyAbove || side >= -reach;
        anyBelow = anyBelow || side <= reach;
    }
    return anyAbove && anyBelow;
}

void QuadtreeRay::TestItem(const StaticRegion& region, const QuadtreeItem& item)
{
    if (m_finished || m_segmentTest == nullptr || region.IsInstanceInactive(item.m_instance))
        return;
    const ShapeSet* const shapeSet = region.GetItemShapeSet(item);
    if (shapeSet == nullptr || (PhysicsBody::AdjustFlagsForShapeSet(kStaticItemFlags, shapeSet) & m_flagMask) == 0)
        return;
    Matrix44 transform;
    region.GetInstanceMatrix(item.m_instance, transform);
    int32_t surface = -1;
    int32_t shapeIndex = 0;
    Vector4 normal(0.0f, 1.0f, 0.0f, 0.0f);
    const float distance = m_segmentTest(*shapeSet, transform, m_origin, m_direction, m_result.m_distance, surface,
                                         normal, shapeIndex, m_radius);
    // The negated test also rejects an equal distance and a NaN. Of two hits at the same distance,
    // the one tested first stays.
    if (!(distance < m_result.m_distance))
        return;
    if (region.m_world != nullptr && surface == region.m_world->m_passThroughSurface)
    {
        // Only noted: status, distance and segment stay as they are, so solid shapes behind this
        // surface can still be found.
        m_result.m_passThroughDistance = distance;
        return;
    }
    m_result.m_status = EQuadtreeRayStatus_Hit;
    m_result.m_distance = distance;
    m_result.m_surface = surface;
    m_result.m_normal = normal;
    m_result.m_body = nullptr;
    // The result points at the region's entry and shape set rather than copying them, so it must
    // not be used after that data goes away.
    m_result.m_staticItem = region.GetInstanceEntry(item.m_instance);
    m_result.m_shapeSet = shapeSet;
    m_result.m_shapeIndex = shapeIndex;
    // A pass-through distance counts only in front of the hit. One at 3 survives a hit at 5, but a
    // later hit at 2 resets it to -1.
    if (m_result.m_passThroughDistance > distance)
        m_result.m_passThroughDistance = kNoPassThrough;
    ShortenTo(distance);
    // Nothing nearer is of interest once the origin touches or lies inside a shape, so the
    // remaining tests of this ray are skipped.
    if (distance <= 0.0f)
        m_finished = true;
}

void CastRayThroughTree(const StaticRegion& region, int32_t node, QuadtreeRay& ray)
{
    if (ray.m_finished || !region.IsPresent())
        return;
    const CollisionQuadtree& tree = region.m_quadtree;
    const QuadtreeNode& record = tree.GetNode(node);
    if (!ray.PassesNode(tree.GetLooseBounds(record)))
        return;
    // The node's own items go before its children, so a hit here already shortens the segment the
    // children are culled with.
    const QuadtreeItem* const items = tree.GetItems(record);
    for (uint32_t index = 0; index < record.GetItemCount() && !ray.m_finished; ++index)
        ray.TestItem(region, items[index]);
    // Depth rises along every path (checked at attach): the recursion is bounded by the depth limit.
    for (const uint8_t slot : ray.m_childOrder)
    {
        // The order only helps culling. A hit in one child does not end the loop, because a later
        // child may hold a nearer one; each child is tested against the segment as it stands then.
        const uint16_t child = record.m_children[slot];
        if (child != QuadtreeNode::kNoChild && !ray.m_finished)
            CastRayThroughTree(region, child, ray);
    }
}

void CastRaysThroughTree(const StaticRegion& region, int32_t node, QuadtreeRay* rays, int32_t count)
{
    if (!region.IsPresent())
        return;
    const CollisionQuadtree& tree = region.m_quadtree;
    const QuadtreeNode& record = tree.GetNode(node);
    const QuadtreeBounds bounds = tree.GetLooseBounds(record);
    int32_t passing = 0;
    QuadtreeRay* single = nullptr;
    for (int32_t index = 0; index < count; ++index)
    {
        if (!rays[index].m_finished && rays[index].PassesNode(bounds))
        {
            ++passing;
            // Holds the last passing ray, which is the only one when the count ends at 1.
            single = &rays[index];
        }
    }
    if (passing == 0)
        return;
    if (passing == 1)
    {
        // Rays that miss this node are dropped for its whole subtree, and the remaining ray gets
        // its own near-to-far child order back.
        CastRayThroughTree(region, node, *single);
        return;
    }
    const QuadtreeItem* const items = tree.GetItems(record);
    for (uint32_t item = 0; item < record.GetItemCount(); ++item)
    {
        // The node test is repeated for each item because a hit shortens a ray, which may then no
        // longer reach this node.
        for (int32_t index = 0; index < count; ++index)
        {
            // A ray passes the node when it passed above and has not finished on an earlier item.
            if (!rays[index].m_finished && rays[index].PassesNode(bounds))
                rays[index].TestItem(region, items[item]);
        }
    }
    // The rays may point different ways, so no single ray's child order is used.
    for (const uint16_t child : record.m_children)
    {
        if (child != QuadtreeNode::kNoChild)
            CastRaysThroughTree(region, child, rays, count);
    }
}

void GatherAndCastThroughTree(const StaticRegion& region, int32_t node, const QuadtreeBoxQuery& query, PairItem* items,
                              int32_t& count, int32_t capacity, QuadtreeRay& ray)
{
    if (!region.IsPresent())
        return;
    const CollisionQuadtree& tree = region.m_quadtree;
    const QuadtreeNode& record = tree.GetNode(node);
    const QuadtreeBounds bounds = tree.GetLooseBounds(record);
    // This gates the ray as well: items in nodes outside the query box are never tested against
    // it, even where the segment reaches them.
    if (!bounds.Overlaps(query.m_minX, query.m_minZ, query.m_maxX, query.m_maxZ))
        return;
    GatherNodeItems(region, node, query, items, count, capacity);
    // A finished or missing ray skips only its own tests. The gathering still needs the rest of
    // the subtree, so the walk does not return here.
    if (!ray.m_finished && MeetsSegmentBox(ray, bounds))
    {
        const QuadtreeItem* const nodeItems = tree.GetItems(record);
        for (uint32_t index = 0; index < record.GetItemCount(); ++index)
        {
            if (PassesPropMask(region, nodeItems[index], query.m_kindMask))
                ray.TestItem(region, nodeItems[index]);
        }
    }
    // The ray's order also decides the order in which gathered items land in the output.
    for (const uint8_t slot : ray.m_childOrder)
    {
        const uint16_t child = record.m_children[slot];
        if (child != QuadtreeNode::kNoChild)
            GatherAndCastThroughTree(region, child, query, items, count, capacity, ray);
    }
}
