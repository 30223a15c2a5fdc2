/*
 * Caches the static items near one body in nested levels, so that a small move rebuilds only the
 * deepest ones. A level has a rectangle in which its contents stay valid, the quadtree nodes still
 * to be descended, and the items found. Fill keeps the levels whose rectangle holds the new box
 * and walks the quadtrees again below them. Nodes and items of successive levels lie end to end,
 * marked by cumulative end indices, so only the top level can grow. Items live in blocks borrowed
 * from the current pool, and a generation stamp tells when the geometry has changed.
 */
#include "physics/collision/ScratchStack.h"

#include "physics/collision/CandidateCacheGeneration.h"
#include "physics/collision/CollisionQuadtreeLevelWalk.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/ScratchStackBlockPool.h"
#include "physics/collision/StaticRegion.h"
#include "physics/collision/StaticRegionSet.h"

#include <algorithm>
#include <limits>

static_assert(QuadtreeLevelQueue::kCapacity == ScratchStack::kEntryCapacity,
              "a level walk can queue every node a cache level can hold");

namespace
{
/// Groups whose pairing with the body's group lets the body see static items through a cache.
constexpr int32_t kStaticWorldGroup = 0;
constexpr int32_t kStaticObjectGroup = 3;

/// Cell indices beyond this are clamped before conversion (a body far outside the world must not
/// overflow the integer).
constexpr float kCellIndexLimit = 1073741824.0f;

/// Truncation toward zero of a cell coordinate, clamped to the representable range (NaN gives the
/// low limit).
float TruncateCell(float value)
{
    // The tests are negated because NaN fails every ordered comparison: it returns here instead of
    // reaching the integer conversion, which would be undefined for it.
    if (!(value > -kCellIndexLimit))
        return -kCellIndexLimit;
    if (!(value < kCellIndexLimit))
        return kCellIndexLimit;
    return float(int32_t(value));
}

/// A rectangle no box lies inside: the level is rebuilt by the next fill.
constexpr ScratchRect kNeverInside = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};

ScratchRect Intersect(const ScratchRect& a, const ScratchRect& b)
{
    // Intersecting with kNeverInside gives kNeverInside again, so a level below an incomplete one
    // is never taken as valid either.
    return {std::min(a.m_maxX, b.m_maxX), std::min(a.m_maxZ, b.m_maxZ), std::max(a.m_minX, b.m_minX),
            std::max(a.m_minZ, b.m_minZ)};
}

/// The walk's queue becomes the entries of `level`; false when some entry could not be stored.
bool StoreQueueAsEntries(ScratchStack& cache, int32_t level, const QuadtreeLevelWalk& walk)
{
    bool storedAll = true;
    for (int32_t index = 0; index < walk.m_queue.GetCount(); ++index)
    {
        const QuadtreeQueueEntry& entry = walk.m_queue.Get(index);
        // AddEntry stands left of the && so that the remaining entries are still tried after one
        // has failed.
        storedAll = cache.AddEntry(level, entry.m_region, entry.m_node) && storedAll;
    }
    return storedAll;
}

/// A body without shapes, or whose group meets neither static group, finds no static items.
bool MayFillFor(const PhysicsWorld* world, const PhysicsBody* body)
{
    if (body == nullptr || body->m_shapeSet == nullptr)
        return false;
    if (world == nullptr)
        return true;
    const int32_t group = body->m_collisionGroup;
    return group >= 0 && group < PhysicsWorld::kGroupCount &&
        (world->GetGroupPair(group, kStaticWorldGroup) != PhysicsWorld::kGroupPairNever ||
         world->GetGroupPair(group, kStaticObjectGroup) != PhysicsWorld::kGroupPairNever);
}

int32_t GetEntryStart(const ScratchStack& cache, int32_t level)
{
    // Ends are cumulative: if level 0 ends at 3 and level 1 at 8, level 1 owns entries 3 to 7.
    return level == 0 ? 0 : cache.m_entryEnd[level - 1];
}
} // namespace

// Block pointers are cleared without being freed, so this is for fresh memory; a cache that
// already holds blocks goes through Reset.
void ScratchStack::Construct()
{
    m_top = -1;
    m_stamp = 0;
    for (ScratchEntry& entry : m_entries)
        entry = ScratchEntry{nullptr, 0};
    for (int32_t level = 0; level < kLevelCount; ++level)
    {
        m_parent[level] = 0;
        m_entryEnd[level] = 0;
        m_itemEnd[level] = 0;
        m_rects[level] = kNeverInside;
    }
    for (ScratchBlock*& block : m_blocks)
        block = nullptr;
}

void ScratchStack::Reset()
{
    m_stamp = GetCollisionGeometryGeneration();
    for (int32_t level = 0; level < kLevelCount; ++level)
        ResetLevel(level);
    // Resetting the levels above 0 has made each of them the top in turn, so the empty mark must
    // be set last.
    m_top = -1;
}

// Empties a level by starting it at its parent's ends and makes it the top, which drops the deeper
// levels too. Level 0 leaves no top at all, so a caller that wants to fill it must set m_top
// itself.
void ScratchStack::ResetLevel(int32_t level)
{
    if (level < 0 || level >= kLevelCount)
        return;
    if (level > 0)
    {
        m_top = level;
        m_itemEnd[level] = m_itemEnd[level - 1];
        m_entryEnd[level] = m_entryEnd[level - 1];
        m_parent[level] = level - 1;
    }
    else
    {
        m_itemEnd[0] = 0;
        m_entryEnd[0] = 0;
        m_parent[0] = 0;
        m_top = -1;
    }
    m_rects[level] = kNeverInside;
    ScratchBlockPool* const pool = ScratchBlockPool::GetCurrent();
    // Rounding up spares a block the levels above still use in part: an end of kItemsPerBlock + 1
    // keeps blocks 0 and 1 and frees from block 2 on. AddItem fills blocks in order, so the first
    // null ends the search.
    for (int32_t block = (m_itemEnd[level] + kItemsPerBlock - 1) / kItemsPerBlock; block < kBlockSlots; ++block)
    {
        if (m_blocks[block] == nullptr)
            break;
        if (pool != nullptr)
            pool->Free(m_blocks[block]);
        m_blocks[block] = nullptr;
    }
}

PairItem* ScratchStack::GetItemSlot(int32_t index)
{
    if (index < 0 || index >= kItemCapacity)
        return nullptr;
    // Taken by reference so that a newly allocated block stays in the table. The result is null
    // when the index is out of range, there is no pool, or the pool gives no block.
    ScratchBlock*& block = m_blocks[index / kItemsPerBlock];
    if (block == nullptr)
    {
        ScratchBlockPool* const pool = ScratchBlockPool::GetCurrent();
        block = pool == nullptr ? nullptr : pool->Allocate();
        if (block == nullptr)
            return nullptr;
    }
    return &block->m_items[index % kItemsPerBlock];
}

bool ScratchStack::GetItem(int32_t index, PairItem& out) const
{
    if (m_top < 0 || index < 0 || index >= m_itemEnd[m_top])
        return false;
    out = m_blocks[index / kItemsPerBlock]->m_items[index % kItemsPerBlock];
    return true;
}

bool ScratchStack::AddItem(int32_t level, const PairItem& item)
{
    // Items and entries of a level follow those of the levels above it, so only the top grows.
    if (level < 0 || level != m_top)
        return false;
    PairItem* const slot = GetItemSlot(m_itemEnd[level]);
    if (slot == nullptr)
        return false;
    *slot = item;
    // The end moves only after the item is stored, so a failed add leaves the level as it was.
    ++m_itemEnd[level];
    return true;
}

bool ScratchStack::AddEntry(int32_t level, const StaticRegion* region, int32_t node)
{
    if (level < 0 || level != m_top || m_entryEnd[level] >= kEntryCapacity)
        return false;
    m_entries[m_entryEnd[level]++] = ScratchEntry{region, node};
    return true;
}

bool ScratchStack::IsCurrent() const
{
    return m_stamp == GetCollisionGeometryGeneration();
}

// Puts the edges on cell centres around the box. With origin 0 and cells of 10, a box from 18 to
// 23 gives (trunc(1.3) + 0.5) * 10 = 15 and (trunc(3.8) - 0.5) * 10 = 25, so it can move between
// 15 and 25 before the level is rebuilt.
ScratchRect ScratchStack::ComputeRect(const StaticRegionGrid& grid, float cellSize, const Vector4& boxMin,
                                      const Vector4& boxMax)
{
    constexpr float kFarEdge = 1.5f;
    constexpr float kHalf = 0.5f;
    ScratchRect rect;
    rect.m_maxX = (TruncateCell((boxMax.x - grid.m_originX) / cellSize + kFarEdge) - kHalf) * cellSize + grid.m_originX;
    rect.m_maxZ = (TruncateCell((boxMax.z - grid.m_originZ) / cellSize + kFarEdge) - kHalf) * cellSize + grid.m_originZ;
    rect.m_minX = (TruncateCell((boxMin.x - grid.m_originX) / cellSize - kHalf) + kHalf) * cellSize + grid.m_originX;
    rect.m_minZ = (TruncateCell((boxMin.z - grid.m_originZ) / cellSize - kHalf) + kHalf) * cellSize + grid.m_originZ;
    return rect;
}

void ScratchStack::Fill(const StaticRegionSet& regions, PhysicsBody* body, const Vector4& boxMin,
                        const Vector4& boxMax, uint32_t flags, bool singleCell)
{
    if (!MayFillFor(regions.m_world, body))
    {
        ResetLevel(0);
        return;
    }
    // This must come before the rectangles are tested, since a level built for older geometry
    // could otherwise be kept.
    if (!IsCurrent())
        Reset();

    int32_t deepest = -1;
    // A level's rectangle is cut to its parent's, so the deepest one that holds the box vouches
    // for those above it.
    for (int32_t level = m_top; level >= 0; --level)
    {
        if (m_rects[level].Contains(boxMin.x, boxMin.z, boxMax.x, boxMax.z))
        {
            deepest = level;
            break;
        }
    }
    if (m_top >= 0 && deepest == m_top)
        return;
    // If the top is level 4 and the box fits only down to level 1, levels 0 and 1 are kept and
    // rebuilding starts at level 2.
    int32_t keep = deepest + 1;

    const StaticRegionGrid& grid = singleCell ? regions.m_singleCellGrid : regions.m_normalGrid;
    QuadtreeLevelWalk walk;
    walk.Begin(this, QuadtreeBoxQuery{body, boxMin.x, boxMin.z, boxMax.x, boxMax.z, flags});

    if (keep == 0)
    {
        ResetLevel(0);
        // AddItem and AddEntry refuse any level but the top, and ResetLevel(0) has just set that
        // to -1.
        m_top = 0;
        for (int32_t index = 0; index < regions.m_count; ++index)
        {
            const StaticRegion& region = regions.m_regions[index];
            if (region.IsPresent() && region.IsSingleCell() == singleCell)
                DescendLevel(walk, region, -1, 0);
        }
        if (walk.m_queue.GetCount() == 0 && m_itemEnd[0] == 0)
        {
            ResetLevel(0);
            return;
        }
        const bool complete = StoreQueueAsEntries(*this, 0, walk) && !walk.m_dropped;
        // If a node was dropped or could not be stored, the level still serves this fill, but its
        // rectangle makes the next one rebuild it.
        m_rects[0] = complete ? ComputeRect(grid, grid.m_cellSize, boxMin, boxMax) : kNeverInside;
        keep = 1;
    }

    // Each level's cells are half as wide as its parent's.
    constexpr float kChildCellScale = 0.5f;
    float cellSize = grid.m_cellSize;
    // A grid cell of 64 with two levels kept gives 16, the cell size of level 2.
    for (int32_t halving = 0; halving < keep; ++halving)
        cellSize *= kChildCellScale;
    for (int32_t level = keep; level < kLevelCount; ++level)
    {
        ResetLevel(level);
        // The walk is shared by the levels, so nodes left from the previous one would be stored
        // again here.
        walk.m_queue.Clear();
        walk.m_dropped = false;
        for (int32_t entry = GetEntryStart(*this, level - 1); entry < m_entryEnd[level - 1]; ++entry)
        {
            const StaticRegion& region = *m_entries[entry].m_region;
            const int32_t node = m_entries[entry].m_node;
            const int32_t depth = region.m_quadtree.GetNode(node).m_level;
            // The parent's entries can lie at different depths. A node one level up is descended,
            // one at this level is visited directly, and a deeper one is queued again to wait for
            // its own level.
            if (depth == level - 1)
                DescendLevel(walk, region, node, level);
            else if (depth == level)
                VisitNodeAtLevel(walk, region, node, level, -1);
            else if (depth > level)
                QueueNode(walk, &region, node, depth, -1);
        }
        const bool complete = StoreQueueAsEntries(*this, level, walk) && !walk.m_dropped;
        m_rects[level] =
            complete ? Intersect(ComputeRect(grid, cellSize, boxMin, boxMax), m_rects[level - 1]) : kNeverInside;
        cellSize *= kChildCellScale;
        // With no nodes left there is nothing to refine, so this level stays the top and later
        // fills return early while the box remains in its rectangle.
        if (walk.m_queue.GetCount() == 0)
            break;
    }
}
