#pragma once

#include "physics/collision/CollisionQuadtreeGather.h"

#include <cstdint>

struct ScratchStack;
struct StaticRegion;

/// One node waiting in a level walk.
struct QuadtreeQueueEntry
{
    const StaticRegion* m_region;
    int32_t m_node;
    /// The node's depth (its level word).
    int32_t m_depth;
    /// Depth of the node it was found under; -1 for a root.
    int32_t m_parentDepth;
};

/// The nodes a level walk has found for the level being built: a ring kept ordered by depth. Nodes
/// at the level itself are the ones whose children the next level descends into; deeper ones wait
/// until the walk reaches their depth. The ring holds as many nodes as a candidate cache has
/// entries, so it never refuses a node the cache could keep.
struct QuadtreeLevelQueue
{
    static constexpr int32_t kCapacity = 192;

    QuadtreeQueueEntry m_entries[kCapacity];
    /// Ring position of the first entry and of the place after the last one.
    int32_t m_head;
    int32_t m_tail;
    int32_t m_count;

    void Clear();
    int32_t GetCount() const { return m_count; }
    /// The index-th entry from the head (index below the count).
    const QuadtreeQueueEntry& Get(int32_t index) const { return m_entries[(m_head + index) % kCapacity]; }
};

/// The iterator of a level walk: it takes the nodes and items the walk reaches into a candidate
/// cache, one cache level per depth.
struct QuadtreeLevelWalk
{
    /// Cache whose levels receive the items.
    ScratchStack* m_cache;
    QuadtreeBoxQuery m_query;
    QuadtreeLevelQueue m_queue;
    /// Smallest depth reached; INT32_MAX before any node is visited.
    int32_t m_smallestDepth;
    /// Set when a node or an item could not be kept (ring, entries or item storage full): the level
    /// being built is then not complete.
    bool m_dropped;

    /// A walk into `cache` for the query: empty queue, nothing reached, nothing dropped.
    void Begin(ScratchStack* cache, const QuadtreeBoxQuery& query);
};

/// Queues a node unless the same region's node is already queued at the same depth: it goes after
/// every entry of smaller or equal depth. False when the ring is full (the node is dropped and the
/// walk marked).
bool QueueNode(QuadtreeLevelWalk& walk, const StaticRegion* region, int32_t node, int32_t depth, int32_t parentDepth);

/// Visits a node at its depth: 0 when its loose bounds miss the box; otherwise the node is
/// registered with the walk (queued with `parentDepth`) and its filtered items go to the cache
/// level `depth`, which must be the cache's top; 1.
int32_t VisitNodeAtLevel(QuadtreeLevelWalk& walk, const StaticRegion& region, int32_t node, int32_t depth,
                         int32_t parentDepth);

/// One step down for the level `depth`. Node -1 starts at the root: a root of depth 0 is visited,
/// a deeper root queued. Otherwise each child of `node` at `depth` is visited, a deeper child
/// queued, a shallower one ignored.
void DescendLevel(QuadtreeLevelWalk& walk, const StaticRegion& region, int32_t node, int32_t depth);
