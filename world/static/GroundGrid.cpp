/*
 * Finds the ground surfaces under a world point, reading the chunk's bytes in place. Attach checks
 * the header and the table offsets once and keeps offsets and record counts as members. A query
 * then takes two steps: FindCell turns the point into a cell and a position (u, v) inside it, and
 * VisitSurfaces follows the cell's kind to its surfaces, directly for one plane or through
 * WalkTree for trees. DecodeSurface gives the height at the point.
 */
#include "world/static/GroundGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kVersionOffset = 4;
constexpr uint32_t kColumnsOffset = 12;
constexpr uint32_t kRowsOffset = 16;
constexpr uint32_t kOriginXOffset = 20;
constexpr uint32_t kOriginZOffset = 28;
constexpr uint32_t kCellSizeXOffset = 32;
constexpr uint32_t kCellSizeZOffset = 36;
constexpr uint32_t kCellsPerUnitXOffset = 40;
constexpr uint32_t kCellsPerUnitZOffset = 44;
constexpr uint32_t kTableOffsets = 48;
constexpr uint32_t kTableCount = 7;
constexpr uint32_t kSplitBytes = 8;
constexpr uint32_t kTreeBytes = 8;
constexpr uint32_t kNodeBytes = 8;
constexpr uint32_t kLeafBytes = 2;
constexpr uint32_t kSurfaceBytes = 8;
/// More cells than this (grid and sub-cells) is not ground data.
constexpr uint64_t kMaxCells = uint64_t(1) << 24;
// Divisors that bring a surface's 16-bit plane distance to world units, one per data version: a
// stored 84 is 2.0 in version 1000.
constexpr float kScaleOf1000 = 42.0f;
constexpr float kScaleOf1001 = 29.0f;
// Slightly below zero, so a point lying on a dividing line counts as in front despite rounding.
constexpr float kFrontTolerance = -0.00001f;
constexpr float kNormalCodeRange = 32767.0f;

template <typename T>
T Read(const uint8_t* at)
{
    // Copying the bytes avoids a misaligned read, since a record may start at any address.
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

bool Positive(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

float DecodeNormalPart(uint32_t code)
{
    // The low 15 bits hold the square root of the part and the top bit its sign, which gives finer
    // steps near zero. Code 0x4000 is about 0.5, so the part is about 0.25; 0xC000 gives about
    // -0.25.
    const float root = float(code & 0x7FFFu) / kNormalCodeRange;
    const float part = root * root;
    return (code & 0x8000u) != 0 ? -part : part;
}
} // namespace

EGroundAttach GroundGrid::Attach(const DataBounds& data)
{
    *this = GroundGrid();
    const uint8_t* const base = data.Data();
    if (base == nullptr || data.Size() < kHeaderBytes || data.Size() > UINT32_MAX)
        return EGroundAttach_Damaged;
    const uint32_t size = uint32_t(data.Size());
    const uint32_t version = Read<uint32_t>(base + kVersionOffset);
    if (version != kVersionScale42 && version != kVersionScale29)
        return EGroundAttach_WrongVersion;

    uint32_t table[kTableCount + 1];
    for (uint32_t i = 0; i < kTableCount; ++i)
        table[i] = Read<uint32_t>(base + kTableOffsets + 4 * i);
    // The data's end closes the last table, so each table's size is the next entry minus its own.
    table[kTableCount] = size;
    // The tree records must end exactly where the node table begins.
    if (table[4] < table[3] || (table[4] - table[3]) % kTreeBytes != 0)
        return EGroundAttach_BadTreeTable;
    // Offsets must rise from the header's end to the data's end; the size subtractions below rely
    // on this not to wrap.
    for (uint32_t i = 0; i < kTableCount; ++i)
        if (table[i] < kHeaderBytes || table[i] > table[i + 1])
            return EGroundAttach_Damaged;

    const int32_t columns = Read<int32_t>(base + kColumnsOffset);
    const int32_t rows = Read<int32_t>(base + kRowsOffset);
    const float originX = Read<float>(base + kOriginXOffset);
    const float originZ = Read<float>(base + kOriginZOffset);
    const float cellX = Read<float>(base + kCellSizeXOffset);
    const float cellZ = Read<float>(base + kCellSizeZOffset);
    const float perUnitX = Read<float>(base + kCellsPerUnitXOffset);
    const float perUnitZ = Read<float>(base + kCellsPerUnitZOffset);
    if (columns <= 0 || rows <= 0 || uint64_t(columns) * uint64_t(rows) > kMaxCells)
        return EGroundAttach_Damaged;
    if (!std::isfinite(originX) || !std::isfinite(originZ) || !Positive(cellX) || !Positive(cellZ) ||
        !Positive(perUnitX) || !Positive(perUnitZ))
        return EGroundAttach_Damaged;
    // Every cell the kinds and words reach (the grid's, then the split halves).
    const uint64_t cellCapacity = std::min(uint64_t(table[1] - table[0]) * 2, uint64_t(table[2] - table[1]) / 2);
    // A kind takes half a byte and a word two bytes, and a cell needs both, so the smaller table
    // decides. With 10 bytes of kinds (20 cells) and 30 bytes of words (15 cells) the capacity is
    // 15.
    if (cellCapacity < uint64_t(columns) * uint64_t(rows))
        return EGroundAttach_Damaged;

    // Members are set only after the last check, so a refused chunk leaves the grid empty.
    m_data = data;
    m_version = version;
    m_scale = version == kVersionScale42 ? kScaleOf1000 : kScaleOf1001;
    m_columns = uint32_t(columns);
    m_rows = uint32_t(rows);
    m_originX = originX;
    m_originZ = originZ;
    m_cellsPerUnitX = perUnitX;
    m_cellsPerUnitZ = perUnitZ;
    m_extentX = float(columns) * cellX;
    m_extentZ = float(rows) * cellZ;
    m_kinds = table[0];
    m_words = table[1];
    m_cellCapacity = uint32_t(std::min(cellCapacity, kMaxCells));
    m_splits = table[2];
    m_splitCount = (table[3] - table[2]) / kSplitBytes;
    m_trees = table[3];
    m_treeCount = (table[4] - table[3]) / kTreeBytes;
    m_nodes = table[4];
    m_nodeCount = (table[5] - table[4]) / kNodeBytes;
    m_leaves = table[5];
    m_leafCount = (table[6] - table[5]) / kLeafBytes;
    m_surfaces = table[6];
    m_surfaceCount = (size - table[6]) / kSurfaceBytes;
    return EGroundAttach_Usable;
}

uint32_t GroundGrid::Kind(uint32_t cell) const
{
    // Two cells share a byte, the even one in the high nibble: cell 5 is the low nibble of byte 2.
    const uint8_t byte = m_data.Data()[m_kinds + cell / 2];
    return (cell % 2 == 0) ? uint32_t(byte >> 4) : uint32_t(byte & 0x0F);
}

uint32_t GroundGrid::CellWord(uint32_t cell) const
{
    // What the word means depends on the cell's kind: a surface index for one plane, the first
    // tree's index for trees, a split record's index for a split.
    return Read<uint16_t>(m_data.Data() + m_words + 2 * cell);
}

const char* GroundCellKindName(int32_t kind)
{
    if (kind == EGroundCellKind_Empty)
        return "Empty";
    if (kind >= EGroundCellKind_Tree && kind < EGroundCellKind_Split)
        return "Tree";
    if (kind == EGroundCellKind_Split)
        return "Split";
    if (kind == EGroundCellKind_OnePlane)
        return "One Plane";
    return "Unknown";
}

GroundCellHit GroundGrid::FindCell(float x, float z, bool descendSplits) const
{
    GroundCellHit hit;
    if (!IsAttached())
        return hit;
    const float X = x - m_originX;
    const float Z = z - m_originZ;
    // Written as a negated test so that a NaN coordinate also counts as outside.
    if (!(X >= 0.0f && X < m_extentX && Z >= 0.0f && Z < m_extentZ))
        return hit;
    const float cellX = X * m_cellsPerUnitX;
    const float cellZ = Z * m_cellsPerUnitZ;
    // A cells-per-unit that disagrees with the cell size could reach past the grid.
    if (!(cellX < float(m_columns)) || !(cellZ < float(m_rows)))
        return hit;
    const uint32_t column = uint32_t(cellX);
    const uint32_t row = uint32_t(cellZ);
    if (column >= m_columns || row >= m_rows)
        return hit;
    float u = cellX - float(column);
    float v = cellZ - float(row);
    uint32_t cell = row * m_columns + column;
    uint32_t kind = Kind(cell);
    bool alongX = true;
    // Splits halve the cell along x first, then z, and so on in turn. The hit is filled in only
    // after the loop, so a bad split index, a bad cell or too many levels returns kind -1.
    for (uint32_t depth = 0; descendSplits && kind == EGroundCellKind_Split; ++depth)
    {
        const uint32_t split = CellWord(cell);
        if (depth >= kMaxSplitDepth || split >= m_splitCount)
            return hit;
        const uint8_t* const record = m_data.Data() + m_splits + uint64_t(split) * kSplitBytes;
        // The chosen half is stretched back to 0..1 for the next level: u = 0.7 takes the second
        // half and becomes 0.4, while u = 0.3 takes the first and becomes 0.6.
        float& along = alongX ? u : v;
        if (along < 0.5f)
        {
            cell = Read<uint32_t>(record);
            along = 2.0f * along;
        }
        else
        {
            cell = Read<uint32_t>(record + 4);
            along = 2.0f * (along - 0.5f);
        }
        if (cell >= m_cellCapacity)
            return hit;
        alongX = !alongX;
        kind = Kind(cell);
    }
    hit.m_cell = cell;
    hit.m_kind = int32_t(kind);
    hit.m_u = u;
    hit.m_v = v;
    return hit;
}

bool GroundGrid::WalkTree(uint32_t tree, float u, float v, uint32_t& surface) const
{
    if (tree >= m_treeCount)
        return false;
    const uint8_t* const record = m_data.Data() + m_trees + uint64_t(tree) * kTreeBytes;
    const uint32_t nodeOffset = Read<uint32_t>(record);
    const uint32_t leafOffset = Read<uint32_t>(record + 4);
    // The record holds byte offsets from the start of the node and leaf tables; one that falls
    // inside an entry is refused. A node offset of 24 means node 3.
    if (nodeOffset % kNodeBytes != 0 || leafOffset % kLeafBytes != 0)
        return false;
    const uint64_t firstNode = nodeOffset / kNodeBytes;
    const uint64_t firstLeaf = leafOffset / kLeafBytes;
    uint64_t node = 0;
    // A walk longer than the node table has come back to a node it passed.
    for (uint32_t step = 0; step <= m_nodeCount; ++step)
    {
        if (firstNode + node >= m_nodeCount)
            return false;
        const uint8_t* const at = m_data.Data() + m_nodes + (firstNode + node) * kNodeBytes;
        const float a = float(Read<int16_t>(at));
        const float b = float(Read<int16_t>(at + 2));
        const float c = float(Read<int16_t>(at + 4));
        // The node's line a*u + b*v + c splits the cell; byte 6 names the child in front of it and
        // byte 7 the one behind.
        const bool front = a * u + b * v + c > kFrontTolerance;
        const int32_t child = int32_t(Read<int8_t>(at + (front ? 6 : 7)));
        // A negative child is a node and any other a leaf, both counted from the tree's own first
        // entry: -3 leads to node 3, while 2 ends at the third leaf.
        if (child < 0)
        {
            node = uint64_t(-child);
            continue;
        }
        if (firstLeaf + uint64_t(child) >= m_leafCount)
            return false;
        surface = Read<uint16_t>(m_data.Data() + m_leaves + (firstLeaf + uint64_t(child)) * kLeafBytes);
        return true;
    }
    return false;
}

bool GroundGrid::DecodeSurface(uint32_t index, float x, float z, GroundCandidate& out) const
{
    if (index >= m_surfaceCount)
        return false;
    const uint8_t* const at = m_data.Data() + m_surfaces + uint64_t(index) * kSurfaceBytes;
    const float nx = DecodeNormalPart(Read<uint16_t>(at));
    const float nz = DecodeNormalPart(Read<uint16_t>(at + 2));
    const float flat = nx * nx + nz * nz;
    // The upward part is what remains of a unit normal. Refusing a remainder of zero here keeps
    // the division below from dividing by zero, and the test also catches NaN.
    if (!(flat < 1.0f))
        return false;
    const float ny = std::sqrt(1.0f - flat);
    const float distance = float(Read<int16_t>(at + 4)) / m_scale;
    // Solves the plane equation for y at the point, relative to the grid's origin. A level surface
    // (nx = nz = 0) with stored distance 420 at scale 42 gives height 10 everywhere.
    out.m_height = (distance - nx * (x - m_originX) - nz * (z - m_originZ)) / ny;
    out.m_normalX = nx;
    out.m_normalY = ny;
    out.m_normalZ = nz;
    out.m_surfaceType = uint32_t(at[6]) & kSurfaceTypeMask;
    return true;
}
