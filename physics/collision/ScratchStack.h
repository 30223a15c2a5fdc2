#pragma once

#include "physics/collision/PairItem.h"

#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;
struct ScratchBlock;
struct StaticRegion;
struct StaticRegionGrid;
struct StaticRegionSet;

/// A quadtree node the cache reached at some level.
struct ScratchEntry
{
    const StaticRegion* m_region;
    int32_t m_node;
};

/// The x-z area for which a cache level is complete.
struct ScratchRect
{
    float m_maxX;
    float m_maxZ;
    float m_minX;
    float m_minZ;

    /// True when the box lies inside (on the border counts).
    bool Contains(float minX, float minZ, float maxX, float maxZ) const
    {
        return minX >= m_minX && minZ >= m_minZ && maxX <= m_maxX && maxZ <= m_maxZ;
    }
};

/// Candidate cache of one querying object: the static items of the static regions around its box,
/// as a stack of levels, one per quadtree depth, each complete for a rectangle of the x-z plane. A
/// later box that still lies inside a level's rectangle reuses the levels down to it and descends
/// only from there. Items live in blocks of the current ScratchBlockPool; a cache is valid only for
/// the collision-geometry generation it was stamped with.
struct ScratchStack
{
    static constexpr int32_t kLevelCount = 16;
    static constexpr int32_t kEntryCapacity = 192;
    static constexpr int32_t kBlockSlots = 16;
    static constexpr int32_t kItemsPerBlock = 32;
    static constexpr int32_t kItemCapacity = kBlockSlots * kItemsPerBlock;

    /// Deepest valid level; -1 when the cache is empty.
    int32_t m_top;
    /// The level each level was built on.
    int32_t m_parent[kLevelCount];
    /// The nodes reached, level after level.
    ScratchEntry m_entries[kEntryCapacity];
    /// End of each level's entries (level i's run from m_entryEnd[i - 1], or 0, to m_entryEnd[i]).
    int32_t m_entryEnd[kLevelCount];
    /// Item k lives in block k / 32, slot k % 32; null while not held.
    ScratchBlock* m_blocks[kBlockSlots];
    /// End of each level's items, as for the entries; a level's items include its parents'.
    int32_t m_itemEnd[kLevelCount];
    ScratchRect m_rects[kLevelCount];
    /// Collision-geometry generation at the last reset.
    uint32_t m_stamp;

    /// Clears the entries and the block pointers; the owner then calls Reset.
    void Construct();

    /// Empty, stamped with the current generation; every block returned.
    void Reset();

    /// Makes `level` the top with no items or entries of its own (level 0: the cache is empty) and
    /// returns the blocks past its items to the pool.
    void ResetLevel(int32_t level);

    /// Storage of item `index`, taking its block from the current pool when missing; null when the
    /// index is past the capacity or no block is free.
    PairItem* GetItemSlot(int32_t index);

    /// Item `index` of the current level; false when the cache is empty or the index is past it.
    bool GetItem(int32_t index, PairItem& out) const;

    /// Items of the current level; 0 when the cache is empty.
    int32_t GetItemCount() const { return m_top < 0 ? 0 : m_itemEnd[m_top]; }

    /// Appends an item to `level` (the top level being built); false when it cannot be stored.
    bool AddItem(int32_t level, const PairItem& item);

    /// Appends an entry to `level`; false when the entry table is full.
    bool AddEntry(int32_t level, const StaticRegion* region, int32_t node);

    /// True when the stamp is the current collision-geometry generation.
    bool IsCurrent() const;

    /// Makes the cache hold the static items of the normal regions (or, with `singleCell`, the
    /// single-cell regions) around the box, for `body` with the kind mask `flags`. Reuses the levels
    /// whose rectangles still contain the box and rebuilds the rest; empties the cache when the body
    /// has no shape set or its group meets neither group 0 nor group 3.
    void Fill(const StaticRegionSet& regions, PhysicsBody* body, const Vector4& boxMin, const Vector4& boxMax,
              uint32_t flags, bool singleCell);

    /// The rectangle of a level whose cells are `cellSize` wide on `grid`'s origin, for a box.
    static ScratchRect ComputeRect(const StaticRegionGrid& grid, float cellSize, const Vector4& boxMin,
                                   const Vector4& boxMax);
};
