/*
 * Walks a region's quadtree one depth at a time, filling one cache level per depth. Begin must run
 * first, as it sets the cache and query and empties the queue. Each descent step then takes one
 * node, visits its children at the wanted depth and queues deeper ones for later. Visited nodes
 * that overlap the box are queued too, so that the next level can descend from them. Anything that
 * does not fit sets the walk's dropped mark.
 */
#include "physics/collision/CollisionQuadtreeLevelWalk.h"

#include "physics/collision/ScratchStack.h"
#include "physics/collision/StaticRegion.h"

#include <algorithm>
#include <climits>

void QuadtreeLevelQueue::Clear()
{
    m_head = 0;
    m_tail = 0;
    m_count = 0;
}

void QuadtreeLevelWalk::Begin(ScratchStack* cache, const QuadtreeBoxQuery& query)
{
    m_cache = cache;
    m_query = query;
    m_queue.Clear();
    m_smallestDepth = INT32_MAX;
    m_dropped = false;
}

bool QueueNode(QuadtreeLevelWalk& walk, const StaticRegion* region, int32_t node, int32_t depth, int32_t parentDepth)
{
    QuadtreeLevelQueue& queue = walk.m_queue;
    constexpr int32_t kCapacity = QuadtreeLevelQueue::kCapacity;
    // Starts as "after the last entry" and moves once, to the first deeper entry. With queued
    // depths 2, 2, 3, 5, a new node of depth 3 gets place 3 and the 5 moves to place 4. The scan
    // runs before the capacity test, so a node already queued succeeds even in a full ring.
    int32_t place = queue.m_count;
    for (int32_t index = 0; index < queue.m_count; ++index)
    {
        const QuadtreeQueueEntry& entry = queue.Get(index);
        if (entry.m_region == region && entry.m_node == node && entry.m_depth == depth)
            return true;
        if (place == queue.m_count && entry.m_depth > depth)
            place = index;
    }
    if (queue.m_count == kCapacity)
    {
        walk.m_dropped = true;
        return false;
    }
    // Runs from the back so that no entry is overwritten before it has been moved.
    for (int32_t index = queue.m_count; index > place; --index)
    {
        queue.m_entries[(queue.m_head + index) % kCapacity] = queue.m_entries[(queue.m_head + index - 1) % kCapacity];
    }
    queue.m_entries[(queue.m_head + place) % kCapacity] = QuadtreeQueueEntry{region, node, depth, parentDepth};
    queue.m_tail = (queue.m_tail + 1) % kCapacity;
    ++queue.m_count;
    return true;
}

int32_t VisitNodeAtLevel(QuadtreeLevelWalk& walk, const StaticRegion& region, int32_t node, int32_t depth,
                         int32_t parentDepth)
{
    // Recorded before the box test, so a node that misses the box still counts as reached.
    walk.m_smallestDepth = std::min(walk.m_smallestDepth, depth);
    const CollisionQuadtree& tree = region.m_quadtree;
    const QuadtreeNode& record = tree.GetNode(node);
    const QuadtreeBoxQuery& query = walk.m_query;
    if (!tree.GetLooseBounds(record).Overlaps(query.m_minX, query.m_minZ, query.m_maxX, query.m_maxZ))
        return 0;
    QueueNode(walk, &region, node, depth, parentDepth);
    const QuadtreeItem* const items = tree.GetItems(record);
    for (uint32_t index = 0; index < record.GetItemCount(); ++index)
    {
        uint16_t kind = 0;
        if (!region.PassesBoxFilters(items[index], query.m_body, query.m_kindMask, kind))
            continue;
        if (!walk.m_cache->AddItem(depth, MakeStaticPairItem(region, &items[index], query.m_body, kind)))
            walk.m_dropped = true;
    }
    return 1;
}

void DescendLevel(QuadtreeLevelWalk& walk, const StaticRegion& region, int32_t node, int32_t depth)
{
    const CollisionQuadtree& tree = region.m_quadtree;
    if (node < 0)
    {
        const QuadtreeNode& root = tree.GetNode(CollisionQuadtree::kRootNode);
        const int32_t rootDepth = root.m_level;
        if (rootDepth == depth)
            VisitNodeAtLevel(walk, region, CollisionQuadtree::kRootNode, depth, -1);
        else if (rootDepth > depth)
            QueueNode(walk, &region, CollisionQuadtree::kRootNode, rootDepth, -1);
        return;
    }
    const QuadtreeNode& record = tree.GetNode(node);
    for (const uint16_t child : record.m_children)
    {
        if (child == QuadtreeNode::kNoChild)
            continue;
        // The depth comes from the child's own level word, because a child need only be deeper
        // than its parent, not exactly one level deeper. Under a parent at 2, a child at 4 is
        // queued while level 3 is built.
        const int32_t childDepth = tree.GetNode(child).m_level;
        if (childDepth == depth)
            VisitNodeAtLevel(walk, region, child, depth, record.m_level);
        else if (childDepth > depth)
            QueueNode(walk, &region, child, childDepth, record.m_level);
    }
}
