/*
 * Collects cells, splits, trees and surfaces in separate arrays and serialises them as one block
 * of ground data. The Add methods return an index, which the caller then hands to the methods that
 * set cells, so surfaces come before the trees and cells that name them. Write emits a fixed
 * header followed by the arrays, and stores the offset of each array in the header just before
 * appending it. The version must be set before surfaces are added, because it selects the scale
 * their distances are rounded with.
 */
#include "tools/content/GroundDataWriter.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kHeaderBytes = 76;

template <typename T>
void Put(std::vector<uint8_t>& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Overwrites bytes that already exist; unlike Put it does not grow the data, so `at` must lie
// inside it.
template <typename T>
void Set(std::vector<uint8_t>& out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void Align4(std::vector<uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}
} // namespace

GroundDataWriter::GroundDataWriter(uint32_t columns, uint32_t rows, float originX, float originZ, float cellSizeX,
                                   float cellSizeZ)
    : m_columns(columns), m_rows(rows), m_originX(originX), m_originZ(originZ), m_cellSizeX(cellSizeX),
      m_cellSizeZ(cellSizeZ), m_perUnitX(1.0f / cellSizeX), m_perUnitZ(1.0f / cellSizeZ),
      m_cells(size_t(columns) * rows)
{
}

// Stored distance steps per metre. A signed 16-bit distance at 29 steps therefore reaches about
// 1129 m either way.
float GroundDataWriter::Scale() const
{
    return m_version == 1000 ? kScaleOf1000 : kScaleOf1001;
}

uint16_t GroundDataWriter::AddRawSurface(uint16_t xCode, uint16_t zCode, int16_t distance, uint8_t type)
{
    m_surfaces.push_back(Surface{xCode, zCode, distance, type});
    return uint16_t(m_surfaces.size() - 1);
}

// Codes of 0 mean a normal straight up, so the plane distance is the height itself. At scale 29 a
// height of 1.5 is 43.5 steps, stored as 44.
uint16_t GroundDataWriter::AddLevelSurface(float height, uint8_t type)
{
    return AddRawSurface(0, 0, int16_t(std::lround(height * Scale())), type);
}

uint16_t GroundDataWriter::AddSlopedSurface(float riseX, float riseZ, float x, float z, float height, uint8_t type)
{
    // The normal (-riseX, 1, -riseZ) normalised; each horizontal part is stored as the code of the
    // root of its size, bit 15 for its sign.
    const float length = std::sqrt(1.0f + riseX * riseX + riseZ * riseZ);
    // A rise of 0.75 along x alone gives length 1.25 and the normal (-0.6, 0.8, 0). The x code is
    // round(sqrt(0.6) * 32767) = 25381 with bit 15 set, that is 58149. The vertical part is not
    // stored: it is positive and follows from the unit length.
    const float nx = -riseX / length;
    const float ny = 1.0f / length;
    const float nz = -riseZ / length;
    const auto code = [](float part) {
        const auto root = uint16_t(std::lround(std::sqrt(std::fabs(part)) * 32767.0f));
        return uint16_t(part < 0.0f ? (0x8000 | root) : root);
    };
    // Measured from the grid's origin, not the world's, which keeps the value small enough for 16
    // bits. In the example above, a height of 10 over the origin gives 8, stored as 232 at scale
    // 29.
    const float distance = nx * (x - m_originX) + ny * height + nz * (z - m_originZ);
    return AddRawSurface(code(nx), code(nz), int16_t(std::lround(distance * Scale())), type);
}

// Repeats the rounding of AddLevelSurface and undoes the scale, so 1.5 comes back as 44 / 29,
// about 1.517.
float GroundDataWriter::StoredLevelHeight(float height) const
{
    return float(int16_t(std::lround(height * Scale()))) / Scale();
}

uint32_t GroundDataWriter::AddTree(const std::vector<GroundTreeNode>& nodes, const std::vector<uint16_t>& leaves)
{
    // The start positions are taken before the arrays grow. Children and leaf indices in the nodes
    // stay relative to their own tree, so they are appended unchanged.
    m_trees.push_back(Tree{uint32_t(m_nodes.size()), uint32_t(m_leaves.size())});
    m_nodes.insert(m_nodes.end(), nodes.begin(), nodes.end());
    m_leaves.insert(m_leaves.end(), leaves.begin(), leaves.end());
    return uint32_t(m_trees.size() - 1);
}

void GroundDataWriter::SetCell(uint32_t cell, uint8_t kind, uint16_t word)
{
    // A cell past the end extends the array; cells skipped on the way are empty (kind 0).
    if (cell >= m_cells.size())
        m_cells.resize(size_t(cell) + 1);
    m_cells[cell] = Cell{kind, word};
}

uint32_t GroundDataWriter::Split(uint32_t cell)
{
    // The halves go to the end of the array. In a 2 by 2 grid the first split creates cells 4 and
    // 5, the next one 6 and 7.
    const uint32_t lower = uint32_t(m_cells.size());
    m_cells.resize(m_cells.size() + 2);
    SetSplit(cell, lower, lower + 1);
    return lower;
}

void GroundDataWriter::SetSplit(uint32_t cell, uint32_t lower, uint32_t upper)
{
    m_splits.push_back({lower, upper});
    // Kind 14 lies between the tree counts 1-13 and the one-plane kind 15; the word is the index
    // of the split record.
    SetCell(cell, 14, uint16_t(m_splits.size() - 1));
}

std::vector<uint8_t> GroundDataWriter::Write() const
{
    std::vector<uint8_t> out(kHeaderBytes, 0);
    Set<uint32_t>(out, 4, m_version);
    Set<int32_t>(out, 12, int32_t(m_columns));
    Set<int32_t>(out, 16, int32_t(m_rows));
    Set<float>(out, 20, m_originX);
    Set<float>(out, 28, m_originZ);
    Set<float>(out, 32, m_cellSizeX);
    Set<float>(out, 36, m_cellSizeZ);
    Set<float>(out, 40, m_perUnitX);
    Set<float>(out, 44, m_perUnitZ);

    Set<uint32_t>(out, 48, uint32_t(out.size()));
    for (size_t i = 0; i < m_cells.size(); i += 2)
    {
        // Two kinds share a byte, the even cell in the high half: kinds 15 and 14 give 0xFE. With
        // an odd number of cells the last low half is 0.
        const uint8_t high = m_cells[i].m_kind & 0x0F;
        const uint8_t low = i + 1 < m_cells.size() ? (m_cells[i + 1].m_kind & 0x0F) : 0;
        out.push_back(uint8_t(high << 4 | low));
    }
    Align4(out);
    Set<uint32_t>(out, 52, uint32_t(out.size()));
    for (const Cell& cell : m_cells)
        Put<uint16_t>(out, cell.m_word);
    Align4(out);
    Set<uint32_t>(out, 56, uint32_t(out.size()));
    for (const auto& split : m_splits)
    {
        Put<uint32_t>(out, split.first);
        Put<uint32_t>(out, split.second);
    }
    Set<uint32_t>(out, 60, uint32_t(out.size()));
    for (const Tree& tree : m_trees)
    {
        // Offsets are in bytes: a node takes 8 and a leaf 2. After a tree of 3 nodes and 4 leaves
        // the next one starts at 24 and 8.
        Put<uint32_t>(out, tree.m_firstNode * 8);
        Put<uint32_t>(out, tree.m_firstLeaf * 2);
    }
    Set<uint32_t>(out, 64, uint32_t(out.size()));
    for (const GroundTreeNode& node : m_nodes)
    {
        Put<int16_t>(out, node.m_a);
        Put<int16_t>(out, node.m_b);
        Put<int16_t>(out, node.m_c);
        Put<int8_t>(out, node.m_front);
        Put<int8_t>(out, node.m_back);
    }
    Set<uint32_t>(out, 68, uint32_t(out.size()));
    for (const uint16_t leaf : m_leaves)
        Put<uint16_t>(out, leaf);
    // The leaves are 2 bytes each, so an odd number of them would leave the surfaces off a 4-byte
    // boundary.
    Align4(out);
    Set<uint32_t>(out, 72, uint32_t(out.size()));
    for (const Surface& surface : m_surfaces)
    {
        Put<uint16_t>(out, surface.m_xCode);
        Put<uint16_t>(out, surface.m_zCode);
        Put<int16_t>(out, surface.m_distance);
        out.push_back(surface.m_type);
        // Pads the surface to 8 bytes.
        out.push_back(0);
    }
    return out;
}
