#include "tools/content/StaticRegionWriter.h"

#include "physics/collision/CollisionQuadtree.h"
#include "physics/collision/CollisionQuadtreeFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

namespace
{
/// A single-cell region's grid starts this many cells below its centre on both axes.
constexpr float kSingleCellGridCellsBelowCentre = 10.0f;
constexpr uint32_t kMaxCellIndex = 0xFFFF;
constexpr uint32_t kMaxFirstItem = QuadtreeNode::kFirstItemMask;
/// Child indices are 16-bit and 0 means none: the last index a node can have.
constexpr size_t kMaxNodes = 0x10000;

struct CellKey
{
    uint32_t m_depth;
    uint32_t m_x;
    uint32_t m_z;

    bool operator<(const CellKey& other) const
    {
        return std::tie(m_depth, m_x, m_z) < std::tie(other.m_depth, other.m_x, other.m_z);
    }
    CellKey Parent() const { return {m_depth - 1, m_x >> 1, m_z >> 1}; }
    /// This cell's slot among its parent's children.
    int32_t Slot() const { return int32_t((m_x & 1u) | ((m_z & 1u) << 1)); }
};

struct BuildNode
{
    std::vector<StaticRegionWriterItem> m_items;
    std::array<std::optional<CellKey>, QuadtreeNode::kChildCount> m_children;

    int32_t CountChildren() const
    {
        return int32_t(std::count_if(m_children.begin(), m_children.end(), [](const auto& c) { return c.has_value(); }));
    }
};

using BuildTree = std::map<CellKey, BuildNode>;

/// Loose cell of index `cell` at `size`, on one axis: the cell widened by half a cell on each side.
bool FitsLoose(float origin, float size, uint32_t cell, float centre, float reach)
{
    constexpr float kHalfCell = 0.5f;
    constexpr float kCellAndHalf = 1.5f;
    const float low = origin + (float(cell) - kHalfCell) * size;
    const float high = origin + (float(cell) + kCellAndHalf) * size;
    return centre - reach >= low && centre + reach <= high;
}

/// The cell at `depth` below the root that holds the item's centre and whose loose cell holds the
/// item's footprint; none when there is no such cell.
std::optional<CellKey> FindCell(const StaticRegionGrid& grid, const CellKey& root, uint32_t depth,
                                const StaticRegionWriterItem& item)
{
    const float size = grid.m_cellSize / float(1u << depth);
    const float x = std::floor((item.m_centreX - grid.m_originX) / size);
    const float z = std::floor((item.m_centreZ - grid.m_originZ) / size);
    if (!(x >= 0.0f && z >= 0.0f && x <= float(kMaxCellIndex) && z <= float(kMaxCellIndex)))
        return std::nullopt;
    const CellKey key{depth, uint32_t(x), uint32_t(z)};
    if ((key.m_x >> depth) != root.m_x || (key.m_z >> depth) != root.m_z)
        return std::nullopt;
    if (!FitsLoose(grid.m_originX, size, key.m_x, item.m_centreX, item.m_reach) ||
        !FitsLoose(grid.m_originZ, size, key.m_z, item.m_centreZ, item.m_reach))
    {
        return std::nullopt;
    }
    return key;
}

/// Gives every node whose items do not fit its items word's count to its parent, deepest first;
/// false when the root overflows.
bool SpillOverfullNodes(BuildTree& tree, uint32_t maxDepth)
{
    for (uint32_t depth = maxDepth; depth > 0; --depth)
    {
        for (auto it = tree.lower_bound({depth, 0, 0}); it != tree.end() && it->first.m_depth == depth; ++it)
        {
            std::vector<StaticRegionWriterItem>& items = it->second.m_items;
            if (items.size() <= QuadtreeNode::kMaxItems)
                continue;
            std::vector<StaticRegionWriterItem>& parentItems = tree[it->first.Parent()].m_items;
            parentItems.insert(parentItems.end(), items.begin() + QuadtreeNode::kMaxItems, items.end());
            items.resize(QuadtreeNode::kMaxItems);
        }
    }
    return tree.begin()->second.m_items.size() <= QuadtreeNode::kMaxItems;
}

/// Makes every node's ancestors exist and links each node into its parent's child slot.
void LinkNodes(BuildTree& tree)
{
    std::vector<CellKey> keys;
    for (const auto& [key, node] : tree)
        keys.push_back(key);
    for (CellKey key : keys)
    {
        while (key.m_depth > 0)
        {
            const CellKey parent = key.Parent();
            tree[parent].m_children[size_t(key.Slot())] = key;
            key = parent;
        }
    }
}

class TreeEmitter
{
public:
    explicit TreeEmitter(const BuildTree& tree) : m_tree(tree) {}

    /// Writes `key`'s node and its subtree in preorder; its index, or none when the tree outgrows
    /// the format.
    std::optional<uint16_t> Emit(const CellKey& key)
    {
        if (m_nodes.size() >= kMaxNodes)
            return std::nullopt;
        const BuildNode& source = m_tree.at(key);
        const size_t index = m_nodes.size();
        m_nodes.push_back(QuadtreeNode{});
        if (m_items.size() > kMaxFirstItem)
            return std::nullopt;
        QuadtreeNode node{};
        node.m_items = uint16_t((source.m_items.size() << QuadtreeNode::kItemCountShift) | m_items.size());
        node.m_level = uint16_t(key.m_depth);
        node.m_cellX = uint16_t(key.m_x);
        node.m_cellZ = uint16_t(key.m_z);
        for (const StaticRegionWriterItem& item : source.m_items)
            m_items.push_back(QuadtreeItem{item.m_shapeSetId, item.m_instance});
        for (size_t slot = 0; slot < source.m_children.size(); ++slot)
        {
            if (!source.m_children[slot])
                continue;
            CellKey child = *source.m_children[slot];
            // An empty node on the way to a single child adds nothing to the walks: skip it.
            for (;;)
            {
                const BuildNode& between = m_tree.at(child);
                if (!between.m_items.empty() || between.CountChildren() != 1)
                    break;
                child = **std::find_if(between.m_children.begin(), between.m_children.end(),
                                       [](const auto& c) { return c.has_value(); });
            }
            const std::optional<uint16_t> childIndex = Emit(child);
            if (!childIndex)
                return std::nullopt;
            node.m_children[slot] = *childIndex;
        }
        m_nodes[index] = node;
        return uint16_t(index);
    }

    const std::vector<QuadtreeNode>& GetNodes() const { return m_nodes; }
    const std::vector<QuadtreeItem>& GetItems() const { return m_items; }

private:
    const BuildTree& m_tree;
    std::vector<QuadtreeNode> m_nodes;
    std::vector<QuadtreeItem> m_items;
};

template <typename T>
void Append(std::vector<uint8_t>& out, const T& value)
{
    // Records are laid out exactly as stored and the host is little-endian (checked where data is read).
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}
} // namespace

StaticRegionWriter::StaticRegionWriter(float cellSize, int32_t cellsPerSide, float centreX, float centreZ,
                                       bool singleCell)
    : m_cellSize(cellSize), m_cellsPerSide(cellsPerSide), m_centreX(centreX), m_centreZ(centreZ),
      m_singleCell(singleCell)
{
}

StaticRegionWriter StaticRegionWriter::Normal(float cellSize, int32_t cellsPerSide, float centreX, float centreZ)
{
    return StaticRegionWriter(cellSize, cellsPerSide, centreX, centreZ, false);
}

StaticRegionWriter StaticRegionWriter::SingleCell(float cellSize, float centreX, float centreZ)
{
    return StaticRegionWriter(cellSize, 1, centreX, centreZ, true);
}

StaticRegionGrid StaticRegionWriter::GetGrid() const
{
    if (m_singleCell)
    {
        const float offset = kSingleCellGridCellsBelowCentre * m_cellSize;
        return {m_centreX - offset, m_centreZ - offset, m_cellSize};
    }
    // The grid starts one cell before the corner of the cells-per-side square centred on the origin.
    const float origin = -(m_cellSize * float(m_cellsPerSide) / 2.0f) - m_cellSize;
    return {origin, origin, m_cellSize};
}

std::vector<uint8_t> StaticRegionWriter::Write() const
{
    const StaticRegionGrid grid = GetGrid();
    const uint32_t maxDepth = std::min(m_maxDepth, CollisionQuadtree::kMaxDepth);
    const float rootX = std::floor((m_centreX - grid.m_originX) / grid.m_cellSize);
    const float rootZ = std::floor((m_centreZ - grid.m_originZ) / grid.m_cellSize);
    if (!(rootX >= 0.0f && rootZ >= 0.0f && rootX <= float(kMaxCellIndex) && rootZ <= float(kMaxCellIndex)))
        return {};
    const CellKey root{0, uint32_t(rootX), uint32_t(rootZ)};

    BuildTree tree;
    tree[root];
    for (const StaticRegionWriterItem& item : m_items)
    {
        std::optional<CellKey> cell;
        for (uint32_t depth = maxDepth; depth > 0 && !cell; --depth)
            cell = FindCell(grid, root, depth, item);
        if (!cell && FitsLoose(grid.m_originX, grid.m_cellSize, root.m_x, item.m_centreX, item.m_reach) &&
            FitsLoose(grid.m_originZ, grid.m_cellSize, root.m_z, item.m_centreZ, item.m_reach))
        {
            cell = root;
        }
        if (!cell)
            return {};
        tree[*cell].m_items.push_back(item);
    }
    if (!SpillOverfullNodes(tree, maxDepth))
        return {};
    LinkNodes(tree);
    TreeEmitter emitter(tree);
    if (!emitter.Emit(root))
        return {};

    const std::vector<QuadtreeNode>& nodes = emitter.GetNodes();
    const std::vector<QuadtreeItem>& items = emitter.GetItems();
    StaticRegionDescription description{};
    description.m_tag = StaticRegionDescription::kTag;
    description.m_cellSize = m_cellSize;
    description.m_centreX = m_centreX;
    description.m_centreZ = m_centreZ;
    description.m_markerA = m_singleCell ? StaticRegionDescription::kSingleCellMarker : 0;
    description.m_markerB = m_singleCell ? StaticRegionDescription::kSingleCellMarker : 0;
    description.m_cellsPerSide = m_cellsPerSide;
    QuadtreeHeader& header = description.m_quadtree;
    header.m_nodes.m_offset = uint32_t(sizeof(StaticRegionDescription));
    header.m_items.m_offset = uint32_t(sizeof(StaticRegionDescription) + nodes.size() * sizeof(QuadtreeNode));
    header.m_rootSize = m_cellSize;
    header.m_originX = grid.m_originX;
    header.m_originZ = grid.m_originZ;
    header.m_nodeCount = uint32_t(nodes.size());
    header.m_itemCount = uint32_t(items.size());

    std::vector<uint8_t> out;
    Append(out, description);
    for (const QuadtreeNode& node : nodes)
        Append(out, node);
    for (const QuadtreeItem& item : items)
        Append(out, item);
    return out;
}
