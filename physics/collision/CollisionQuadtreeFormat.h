#pragma once

// The stored layout of a static collision region: its description, the loose quadtree's header,
// nodes and items. One region is one block of little-endian bytes starting with the description;
// every offset inside it counts from the block's start and is followed through DataBounds, so the
// block is read in place and never written.

#include "core/files/FourCC.h"
#include "core/memory/OffsetPointer.h"

#include <cstddef>
#include <cstdint>

/// One node of a loose quadtree over the world's x-z plane: 16 bytes. A node at depth d covers the
/// cell of size s = root size / 2^d at cell index (i, j), widened by half a cell on every side.
struct QuadtreeNode
{
    /// Items word: the item count in bits 15-12, the index of the first item in bits 11-0.
    static constexpr uint16_t kItemCountShift = 12;
    static constexpr uint16_t kFirstItemMask = 0x0FFF;
    static constexpr uint32_t kMaxItems = 15;
    static constexpr int32_t kChildCount = 4;
    /// Child index meaning "no child" (node 0 is the root and never a child).
    static constexpr uint16_t kNoChild = 0;

    uint16_t m_items;
    /// Depth d of the node.
    uint16_t m_level;
    uint16_t m_cellX;
    uint16_t m_cellZ;
    /// Child node indices by slot: bit 0 of the slot the upper x half, bit 1 the upper z half.
    uint16_t m_children[kChildCount];

    uint32_t GetItemCount() const { return uint32_t(m_items) >> kItemCountShift; }
    uint32_t GetFirstItem() const { return uint32_t(m_items) & kFirstItemMask; }
};

/// One static item listed by a node: 4 bytes.
struct QuadtreeItem
{
    /// Shape-set id: blob slot in the top five bits, the blob's shape set in the low eleven.
    uint16_t m_shapeSetId;
    /// Index of the static instance within the region's instance block.
    uint16_t m_instance;
};

/// Where a region's tree lies and the geometry of its cells.
struct QuadtreeHeader
{
    OffsetPointer<QuadtreeNode> m_nodes;
    OffsetPointer<QuadtreeItem> m_items;
    /// Cell size of the root (depth 0), metres.
    float m_rootSize;
    /// World x and z of the corner of cell (0, 0) at every depth.
    float m_originX;
    float m_originZ;
    uint32_t m_nodeCount;
    uint32_t m_itemCount;
};

/// The description of a static collision region as the static world attaches it: grid figures
/// that place the region among the others, then its quadtree.
struct StaticRegionDescription
{
    static constexpr uint32_t kTag = fourCC("SREG");
    /// Both markers hold this value in a single-cell region (with one cell per side).
    static constexpr int32_t kSingleCellMarker = -3;

    uint32_t m_tag;
    /// Cell size of the region grid, metres.
    float m_cellSize;
    float m_centreX;
    float m_centreZ;
    int32_t m_markerA;
    int32_t m_markerB;
    int32_t m_cellsPerSide;
    QuadtreeHeader m_quadtree;

    bool IsSingleCell() const
    {
        return m_cellsPerSide == 1 && m_markerA == kSingleCellMarker && m_markerB == kSingleCellMarker;
    }
};

static_assert(sizeof(QuadtreeNode) == 16, "a quadtree node is 16 bytes");
static_assert(sizeof(QuadtreeItem) == 4, "a quadtree item is 4 bytes");
static_assert(sizeof(QuadtreeHeader) == 28);
static_assert(sizeof(StaticRegionDescription) == 56);
static_assert(offsetof(StaticRegionDescription, m_quadtree) == 28);
