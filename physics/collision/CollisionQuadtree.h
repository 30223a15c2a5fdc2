#pragma once

#include "physics/collision/CollisionQuadtreeFormat.h"

#include "core/memory/OffsetPointer.h"

#include <cstdint>

/// What reading a static region's data found: sound, or the first fault that refuses it.
enum EQuadtreeCheck : int32_t
{
    EQuadtreeCheck_Sound = 0,
    /// The data is too short for the description.
    EQuadtreeCheck_Truncated,
    EQuadtreeCheck_WrongTag,
    /// Cell size, cells per side, root size or origin unusable (not finite, not positive).
    EQuadtreeCheck_BadGeometry,
    /// No nodes, too many to index, or the node array outside the data or misaligned.
    EQuadtreeCheck_NodesOutside,
    /// The item array outside the data or misaligned.
    EQuadtreeCheck_ItemsOutside,
    /// A node's items run past the item array.
    EQuadtreeCheck_ItemRangeOutside,
    /// A node deeper than the candidate caches have levels.
    EQuadtreeCheck_LevelTooDeep,
    /// A child index past the node array.
    EQuadtreeCheck_ChildOutside,
    /// A child no deeper than its parent (this also rules out cycles).
    EQuadtreeCheck_ChildNotDeeper,
    /// A node listed as a child twice (child index 0 means none, so the root never is one).
    EQuadtreeCheck_SharedChild,
    /// An item names an instance the region's instance block does not have.
    EQuadtreeCheck_InstanceOutside,
    /// The region has no instance block.
    EQuadtreeCheck_NoInstances,
};

/// Loose bounds of a node in the x-z plane, metres.
struct QuadtreeBounds
{
    float m_minX;
    float m_minZ;
    float m_maxX;
    float m_maxZ;

    /// Touching counts as overlapping.
    bool Overlaps(float minX, float minZ, float maxX, float maxZ) const
    {
        return m_minX <= maxX && minX <= m_maxX && m_minZ <= maxZ && minZ <= m_maxZ;
    }
};

/// A static region's loose quadtree, read in place from the region's data once every index in it
/// has been checked: every walk may then follow node, child and item indices without a test, and
/// depth rises strictly along every path, so no walk is deeper than kMaxDepth + 1 nodes.
struct CollisionQuadtree
{
    /// Deepest level a node may have: the candidate caches keep one level per depth.
    static constexpr uint32_t kMaxDepth = 15;
    /// Child indices are 16-bit.
    static constexpr uint32_t kMaxNodeCount = 65536;
    static constexpr int32_t kRootNode = 0;

    const StaticRegionDescription* m_description;
    const QuadtreeNode* m_nodes;
    const QuadtreeItem* m_items;
    uint32_t m_nodeCount;
    uint32_t m_itemCount;
    float m_rootSize;
    float m_originX;
    float m_originZ;

    /// Reads the region whose description starts `data` and checks its tree against an instance
    /// block of `instanceCount` instances. Sound: `out` describes the tree. Otherwise `out` is empty.
    static EQuadtreeCheck Read(const DataBounds& data, uint32_t instanceCount, CollisionQuadtree& out);

    bool IsEmpty() const { return m_nodes == nullptr; }
    const QuadtreeNode& GetNode(int32_t index) const { return m_nodes[index]; }
    /// The node's first item (its items are consecutive).
    const QuadtreeItem* GetItems(const QuadtreeNode& node) const { return m_items + node.GetFirstItem(); }
    /// Cell size at the node's depth, metres.
    float GetCellSize(const QuadtreeNode& node) const;
    /// The node's cell widened by half a cell on every side.
    QuadtreeBounds GetLooseBounds(const QuadtreeNode& node) const;
};
