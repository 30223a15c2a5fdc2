#pragma once

#include "physics/collision/StaticRegionSet.h"

#include <cstdint>
#include <vector>

/// One static item as the content builder places it in a region's quadtree.
struct StaticRegionWriterItem
{
    /// Blob slot in the top five bits, the blob's shape set in the low eleven.
    uint16_t m_shapeSetId;
    /// Index in the region's instance block.
    uint16_t m_instance;
    /// Centre of the item's footprint in the x-z plane and the reach of the footprint from it
    /// (half its larger x-z extent), metres.
    float m_centreX;
    float m_centreZ;
    float m_reach;
};

/// Writes a static collision region: its description, then the loose quadtree's nodes and items.
/// The tree lies on the grid the engine derives from the description (root cells of the grid's
/// cell size at the grid origin), which the candidate caches rely on. The region's root is the grid
/// cell that holds the centre. Each item goes into the deepest node whose loose cell holds its
/// footprint; a node that would list more than 15 items hands the rest to its parent. A node with
/// no items and a single child is left out, so a child may lie more than one level below its parent.
/// Child slots: bit 0 the upper x half, bit 1 the upper z half.
class StaticRegionWriter
{
public:
    /// Deepest level the writer uses unless told otherwise.
    static constexpr uint32_t kDefaultMaxDepth = 6;

    /// A region of a grid of `cellsPerSide` x `cellsPerSide` cells of `cellSize` centred on the origin.
    static StaticRegionWriter Normal(float cellSize, int32_t cellsPerSide, float centreX, float centreZ);
    /// A single-cell region around the centre (its grid starts ten cells below the centre).
    static StaticRegionWriter SingleCell(float cellSize, float centreX, float centreZ);

    /// Depth limit of the tree (at most 15).
    void SetMaxDepth(uint32_t depth) { m_maxDepth = depth; }
    void AddItem(const StaticRegionWriterItem& item) { m_items.push_back(item); }

    /// The grid the engine derives from the description.
    StaticRegionGrid GetGrid() const;

    /// The region's bytes (little-endian); empty when an item lies outside the root's loose cell,
    /// the root would list more than 15 items, or the tree outgrows the format's indices.
    std::vector<uint8_t> Write() const;

private:
    StaticRegionWriter(float cellSize, int32_t cellsPerSide, float centreX, float centreZ, bool singleCell);

    float m_cellSize;
    int32_t m_cellsPerSide;
    float m_centreX;
    float m_centreZ;
    bool m_singleCell;
    uint32_t m_maxDepth = kDefaultMaxDepth;
    std::vector<StaticRegionWriterItem> m_items;
};
