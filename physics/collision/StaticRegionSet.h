#pragma once

#include <cstdint>

struct PhysicsWorld;
struct StaticRegion;

/// Grid of one kind of static region: the cell of size m_cellSize at index (i, j) starts at
/// (origin x + i x cell size, origin z + j x cell size). Candidate caches align their rectangles to it.
struct StaticRegionGrid
{
    float m_originX;
    float m_originZ;
    /// Metres; the cell size at quadtree depth d is this / 2^d.
    float m_cellSize;
};

/// The static regions of a broadphase as a candidate cache fills from them.
struct StaticRegionSet
{
    /// m_count slots; free slots are skipped.
    const StaticRegion* m_regions;
    int32_t m_count;
    /// Grid of the normal regions and grid of the single-cell regions.
    StaticRegionGrid m_normalGrid;
    StaticRegionGrid m_singleCellGrid;
    /// Group-pair table for the body test.
    const PhysicsWorld* m_world;
};
