#pragma once

#include <cstdint>
#include <vector>

/// One plane node of a ground tree: a point (u, v) of the cell lies in front when
/// a u + b v + c > -0.00001. A child below 0 is node -child of the same tree, 0 or above an entry
/// of the tree's leaf list.
struct GroundTreeNode
{
    int16_t m_a = 0;
    int16_t m_b = 0;
    int16_t m_c = 0;
    int8_t m_front = 0;
    int8_t m_back = 0;
};

/// Writes the ground data of one GRTD chunk: a grid of cells (empty, one plane, trees or split)
/// over a rectangle, its trees and its surfaces. Split halves are further cells numbered after the
/// grid's. Nothing is checked, so that tests can write what the game must refuse.
class GroundDataWriter
{
public:
    static constexpr uint32_t kVersion = 1001;
    static constexpr float kScaleOf1001 = 29.0f;
    static constexpr float kScaleOf1000 = 42.0f;

    GroundDataWriter(uint32_t columns, uint32_t rows, float originX, float originZ, float cellSizeX, float cellSizeZ);

    void SetVersion(uint32_t version) { m_version = version; }
    /// Overrides the cells per unit written (else 1 / cell size).
    void SetCellsPerUnit(float x, float z)
    {
        m_perUnitX = x;
        m_perUnitZ = z;
    }

    /// A surface from its stored fields.
    uint16_t AddRawSurface(uint16_t xCode, uint16_t zCode, int16_t distance, uint8_t type);
    /// A level surface at the height, as the version's scale rounds it.
    uint16_t AddLevelSurface(float height, uint8_t type);
    /// A surface rising `riseX` and `riseZ` per metre along x and z, at `height` over the world point
    /// (x, z): its normal's parts and its plane distance from the grid's origin, as stored.
    uint16_t AddSlopedSurface(float riseX, float riseZ, float x, float z, float height, uint8_t type);
    /// The height a level surface at `height` decodes to.
    float StoredLevelHeight(float height) const;

    /// A tree of nodes and leaves (surface numbers); its number.
    uint32_t AddTree(const std::vector<GroundTreeNode>& nodes, const std::vector<uint16_t>& leaves);

    uint32_t CellCount() const { return uint32_t(m_cells.size()); }
    void SetEmpty(uint32_t cell) { SetCell(cell, 0, 0); }
    void SetOnePlane(uint32_t cell, uint16_t surface) { SetCell(cell, 15, surface); }
    /// `count` trees (1-13) from tree `first`.
    void SetTrees(uint32_t cell, uint16_t first, uint8_t count) { SetCell(cell, count, first); }
    /// Splits the cell: two new cells, the lower half and the upper half (along x at the first
    /// split of a descent, then z, alternately); answers the lower one's number (upper: + 1).
    uint32_t Split(uint32_t cell);
    /// A split record naming any two cells (for damaged data).
    void SetSplit(uint32_t cell, uint32_t lower, uint32_t upper);

    std::vector<uint8_t> Write() const;

private:
    struct Cell
    {
        uint8_t m_kind = 0;
        uint16_t m_word = 0;
    };
    struct Surface
    {
        uint16_t m_xCode;
        uint16_t m_zCode;
        int16_t m_distance;
        uint8_t m_type;
    };
    struct Tree
    {
        uint32_t m_firstNode;
        uint32_t m_firstLeaf;
    };

    void SetCell(uint32_t cell, uint8_t kind, uint16_t word);
    float Scale() const;

    uint32_t m_version = kVersion;
    uint32_t m_columns;
    uint32_t m_rows;
    float m_originX;
    float m_originZ;
    float m_cellSizeX;
    float m_cellSizeZ;
    float m_perUnitX;
    float m_perUnitZ;
    std::vector<Cell> m_cells;
    std::vector<std::pair<uint32_t, uint32_t>> m_splits;
    std::vector<Tree> m_trees;
    std::vector<GroundTreeNode> m_nodes;
    std::vector<uint16_t> m_leaves;
    std::vector<Surface> m_surfaces;
};
