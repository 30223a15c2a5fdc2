/*
 * Collects the static items of a region's quadtree that may touch a query box, as pair items in a
 * list the caller owns. The walk goes depth first from a given node, appending a node's own items
 * before those of its children. All calls share one count, so each continues where the last
 * stopped.
 */
#include "physics/collision/CollisionQuadtreeGather.h"

#include "physics/collision/StaticRegion.h"

PairItem MakeStaticPairItem(const StaticRegion& region, const void* itemWords, PhysicsBody* body, uint16_t kind)
{
    return PairItem{body, itemWords, &region, kind, 0};
}

bool GatherNodeItems(const StaticRegion& region, int32_t node, const QuadtreeBoxQuery& query, PairItem* items,
                     int32_t& count, int32_t capacity)
{
    const CollisionQuadtree& tree = region.m_quadtree;
    const QuadtreeNode& record = tree.GetNode(node);
    const QuadtreeItem* const nodeItems = tree.GetItems(record);
    bool keptAll = true;
    for (uint32_t index = 0; index < record.GetItemCount(); ++index)
    {
        const QuadtreeItem& item = nodeItems[index];
        uint16_t kind = 0;
        if (!region.PassesBoxFilters(item, query.m_body, query.m_kindMask, kind))
            continue;
        // Tested after the filters, so only an item that passes them can turn the result false.
        // With one place left and two passing items, the first is stored and the second reports
        // the drop.
        if (count >= capacity)
        {
            keptAll = false;
            continue;
        }
        items[count++] = MakeStaticPairItem(region, &item, query.m_body, kind);
    }
    return keptAll;
}

void GatherStaticCandidates(const StaticRegion& region, int32_t node, const QuadtreeBoxQuery& query, PairItem* items,
                            int32_t& count, int32_t capacity)
{
    if (!region.IsPresent())
        return;
    const CollisionQuadtree& tree = region.m_quadtree;
    const QuadtreeNode& record = tree.GetNode(node);
    // A miss here prunes the whole subtree, not just this node's items.
    if (!tree.GetLooseBounds(record).Overlaps(query.m_minX, query.m_minZ, query.m_maxX, query.m_maxZ))
        return;
    GatherNodeItems(region, node, query, items, count, capacity);
    // Children are deeper than their parent (checked when the region was attached), so the
    // recursion is at most CollisionQuadtree::kMaxDepth + 1 calls deep.
    for (const uint16_t child : record.m_children)
    {
        if (child != QuadtreeNode::kNoChild)
            GatherStaticCandidates(region, child, query, items, count, capacity);
    }
}
