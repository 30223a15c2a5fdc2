#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>

/// What attaching a chunk of ground data answers.
enum EGroundAttach : int32_t
{
    EGroundAttach_Usable = 0,
    EGroundAttach_WrongVersion = 1,
    EGroundAttach_BadTreeTable = 3,
    /// A table, count or grid measure that does not fit the data.
    EGroundAttach_Damaged = 4,
};

/// The kind of one ground cell, as its nibble holds it.
enum EGroundCellKind : int32_t
{
    EGroundCellKind_Empty = 0,
    EGroundCellKind_Tree = 1,   ///< 1-13: the number of trees
    EGroundCellKind_Split = 14,
    EGroundCellKind_OnePlane = 15,
};

/// A cell kind's name for display: "Empty", "Tree", "Split", "One Plane", "Unknown" (outside).
const char* GroundCellKindName(int32_t kind);

/// One surface under a point: its height, normal and surface type.
struct GroundCandidate
{
    float m_height = 0.0f;
    float m_normalX = 0.0f;
    float m_normalY = 1.0f;
    float m_normalZ = 0.0f;
    uint32_t m_surfaceType = 0;
};

/// Where a point falls in a grid after the split cells are descended.
struct GroundCellHit
{
    uint32_t m_cell = 0;
    /// The nibble of the cell found (never a split); -1 when the point is outside the grid.
    int32_t m_kind = -1;
    float m_u = 0.0f;
    float m_v = 0.0f;
};

/// The ground of one chunk: a regular grid of cells over a rectangle of the city, each empty, one
/// plane, up to 13 small trees of planes, or split in halves. The view reads the chunk's data in
/// place; every table is bounded at attach and every walk is bounded at query, so damaged data can
/// neither read outside the chunk nor loop.
class GroundGrid
{
public:
    static constexpr uint32_t kHeaderBytes = 76;
    static constexpr uint32_t kVersionScale42 = 1000;
    static constexpr uint32_t kVersionScale29 = 1001;
    static constexpr float kNoGround = -500.0f;
    static constexpr uint32_t kSurfaceTypeMask = 0x3F;
    static constexpr uint32_t kMaxTreesPerCell = 13;
    /// Splits descended at most below one cell: each halves the cell, so deeper ones add nothing.
    static constexpr uint32_t kMaxSplitDepth = 24;

    /// Checks the data and takes it; anything but usable leaves the grid empty.
    EGroundAttach Attach(const DataBounds& data);
    bool IsAttached() const { return !m_data.IsEmpty(); }

    /// The cell under the world point, splits descended unless told not to; kind -1 outside the
    /// grid (or where a split cannot be descended).
    GroundCellHit FindCell(float x, float z, bool descendSplits = true) const;

    /// Calls `accept(candidate)` for every surface of the cell found (an empty cell gives one
    /// candidate at kNoGround), in the data's order. Surfaces that cannot be decoded give none.
    template <typename Accept>
    void VisitSurfaces(const GroundCellHit& hit, float x, float z, Accept&& accept) const;

    uint32_t Version() const { return m_version; }
    /// The plane distance scale of this chunk's version.
    float Scale() const { return m_scale; }
    float OriginX() const { return m_originX; }
    float OriginZ() const { return m_originZ; }
    float ExtentX() const { return m_extentX; }
    float ExtentZ() const { return m_extentZ; }
    uint32_t Columns() const { return m_columns; }
    uint32_t Rows() const { return m_rows; }

    /// Decodes surface `index` at the world point; false when it is past the table or its normal
    /// leaves no upward part.
    bool DecodeSurface(uint32_t index, float x, float z, GroundCandidate& out) const;

private:
    uint32_t Kind(uint32_t cell) const;
    uint32_t CellWord(uint32_t cell) const;
    /// The leaf's surface number reached from the first node of tree `tree`; false when the walk
    /// leaves the tables or does not end.
    bool WalkTree(uint32_t tree, float u, float v, uint32_t& surface) const;

    DataBounds m_data;
    uint32_t m_version = 0;
    float m_scale = 29.0f;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_cellsPerUnitX = 0.0f;
    float m_cellsPerUnitZ = 0.0f;
    float m_extentX = 0.0f;
    float m_extentZ = 0.0f;
    uint32_t m_kinds = 0;
    uint32_t m_words = 0;
    uint32_t m_cellCapacity = 0;
    uint32_t m_splits = 0;
    uint32_t m_splitCount = 0;
    uint32_t m_trees = 0;
    uint32_t m_treeCount = 0;
    uint32_t m_nodes = 0;
    uint32_t m_nodeCount = 0;
    uint32_t m_leaves = 0;
    uint32_t m_leafCount = 0;
    uint32_t m_surfaces = 0;
    uint32_t m_surfaceCount = 0;
};

template <typename Accept>
void GroundGrid::VisitSurfaces(const GroundCellHit& hit, float x, float z, Accept&& accept) const
{
    GroundCandidate candidate;
    if (hit.m_kind == EGroundCellKind_Empty)
    {
        candidate.m_height = kNoGround;
        accept(candidate);
    }
    else if (hit.m_kind == EGroundCellKind_OnePlane)
    {
        if (DecodeSurface(CellWord(hit.m_cell), x, z, candidate))
            accept(candidate);
    }
    else if (hit.m_kind >= EGroundCellKind_Tree && hit.m_kind < EGroundCellKind_Split)
    {
        const uint32_t first = CellWord(hit.m_cell);
        for (uint32_t tree = first; tree < first + uint32_t(hit.m_kind); ++tree)
        {
            uint32_t surface = 0;
            if (WalkTree(tree, hit.m_u, hit.m_v, surface) && DecodeSurface(surface, x, z, candidate))
                accept(candidate);
        }
    }
}
