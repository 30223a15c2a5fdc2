/*
 * Builds a sparse quadtree in an ordered map and flattens it into node and index arrays. Write
 * puts each placement in a cell, spills overfull cells upwards, links the nodes to their parents,
 * then lets NodeEmitter number them. The order matters: spilling can create parent nodes that
 * still need linking, and the emitter reaches nodes only through the child links.
 */
#include "tools/content/SceneQuadTreeWriter.h"

#include "tools/content/EntryBytes.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace
{
struct CellKey
{
    uint32_t m_depth;
    uint32_t m_x;
    uint32_t m_z;

    // Depth is compared first, so the map keeps each level together with the root at the front.
    // The spill loop and the root check rely on this.
    bool operator<(const CellKey& other) const
    {
        if (m_depth != other.m_depth)
            return m_depth < other.m_depth;
        return m_x != other.m_x ? m_x < other.m_x : m_z < other.m_z;
    }
    // Must not be called on the root, whose depth would wrap below 0. Cell (5, 2) at depth 3 has
    // parent (2, 1) at depth 2 and sits in its slot 1.
    CellKey Parent() const { return {m_depth - 1, m_x >> 1, m_z >> 1}; }
    uint32_t Slot() const { return (m_x & 1u) | ((m_z & 1u) << 1); }
};

struct TreeNode
{
    std::vector<uint32_t> m_placements;
    std::array<std::optional<CellKey>, 4> m_children;
};

using Tree = std::map<CellKey, TreeNode>;

class NodeEmitter
{
public:
    explicit NodeEmitter(const Tree& tree) : m_tree(tree) {}

    /// Writes the node and its subtree in preorder; its number, or none when the index list
    /// outgrows a node's first position.
    std::optional<uint16_t> Emit(const CellKey& key)
    {
        const TreeNode& node = m_tree.at(key);
        // Only a node's first position is limited to 4095; the last node's own placements may
        // carry the list beyond it.
        if (m_index.size() > SceneQuadTreeWriter::kMaxFirstIndex || m_nodes.size() > 0xFFFF)
            return std::nullopt;
        const auto number = uint16_t(m_nodes.size());
        std::array<uint16_t, 8> words = {};
        // Three placements starting at position 20 pack to (3 << 12) | 20 = 12308. The spill step
        // keeps the count at 15 or less, which fits the upper four bits.
        words[0] = uint16_t((node.m_placements.size() << SceneQuadTreeWriter::kItemCountShift) | m_index.size());
        words[1] = uint16_t(key.m_depth);
        words[2] = uint16_t(key.m_x);
        words[3] = uint16_t(key.m_z);
        m_nodes.push_back(words);
        m_index.insert(m_index.end(), node.m_placements.begin(), node.m_placements.end());
        for (size_t slot = 0; slot < 4; ++slot)
        {
            if (!node.m_children[slot])
                continue;
            const std::optional<uint16_t> child = Emit(*node.m_children[slot]);
            if (!child)
                return std::nullopt;
            // Indexes the array afresh, because the recursive call appends to it and may move its
            // storage.
            m_nodes[number][4 + slot] = *child;
        }
        return number;
    }

    std::vector<std::array<uint16_t, 8>> m_nodes;
    std::vector<uint32_t> m_index;

private:
    const Tree& m_tree;
};
} // namespace

bool SceneQuadTreeWriter::Write(std::vector<uint8_t>& out, std::string& error) const
{
    Tree tree;
    // Creates the root even when there are no items, since the steps below expect it to exist.
    tree[{0, 0, 0}];
    for (const SceneQuadTreeItem& item : m_items)
    {
        const float u = (item.m_centreX - m_originX) / m_rootSize;
        const float v = (item.m_centreZ - m_originZ) / m_rootSize;
        // Written as a negated range test so that NaN is refused too.
        if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
        {
            error = "scene quadtree: placement " + std::to_string(item.m_placement) + " lies outside the root cell";
            return false;
        }
        // The deepest cell holding the centre whose widened square holds the footprint.
        uint32_t depth = 0;
        // The centre lies inside its cell, so a reach of at most half a cell cannot leave the
        // widened square. With a root of 1024 and a reach of 100, the half cells are 256, 128 and
        // 64 at depths 1 to 3, so the placement stops at depth 2.
        while (depth < m_maxDepth && item.m_reach <= 0.5f * m_rootSize / float(1u << (depth + 1)))
            ++depth;
        const float cells = float(1u << depth);
        tree[{depth, uint32_t(std::floor(u * cells)), uint32_t(std::floor(v * cells))}].m_placements.push_back(
            item.m_placement);
    }
    // Overfull nodes hand their surplus up, deepest first.
    for (uint32_t depth = m_maxDepth; depth > 0; --depth)
    {
        // Adding a parent during this walk is fine: map insertion keeps iterators and references
        // valid, and the parent belongs to the level handled next.
        for (auto it = tree.lower_bound({depth, 0, 0}); it != tree.end() && it->first.m_depth == depth; ++it)
        {
            std::vector<uint32_t>& placements = it->second.m_placements;
            if (placements.size() <= kMaxItemsPerNode)
                continue;
            std::vector<uint32_t>& parent = tree[it->first.Parent()].m_placements;
            // Surplus can climb several levels: of 40 placements 15 stay, 25 move up, and a parent
            // with none of its own keeps 15 and passes on 10.
            parent.insert(parent.end(), placements.begin() + kMaxItemsPerNode, placements.end());
            placements.resize(kMaxItemsPerNode);
        }
    }
    if (tree.begin()->second.m_placements.size() > kMaxItemsPerNode)
    {
        error = "scene quadtree: the root would list more than 15 placements";
        return false;
    }
    // Every node's ancestors exist and name it in their child slots.
    std::vector<CellKey> keys;
    // The keys are copied first because linking inserts missing ancestors into the map.
    for (const auto& entry : tree)
        keys.push_back(entry.first);
    for (CellKey key : keys)
        for (; key.m_depth > 0; key = key.Parent())
            tree[key.Parent()].m_children[key.Slot()] = key;

    NodeEmitter emitter(tree);
    // Starting at the root makes it node 0, which no child slot can name, leaving 0 free to mean
    // no child.
    if (!emitter.Emit({0, 0, 0}))
    {
        error = "scene quadtree: the index list outgrows a node's first position";
        return false;
    }
    EntryBytes bytes(kHeadBytes);
    const uint32_t nodesAt = kHeadBytes;
    const auto indexAt = uint32_t(nodesAt + emitter.m_nodes.size() * kNodeBytes);
    bytes.PutU32(0, nodesAt);
    bytes.PutU32(4, indexAt);
    bytes.PutU32(8, uint32_t(emitter.m_nodes.size()));
    bytes.PutU32(12, uint32_t(emitter.m_index.size()));
    bytes.PutU32(16, kIndexStride);
    bytes.PutF32(20, m_rootSize);
    bytes.PutF32(24, m_originX);
    bytes.PutF32(28, m_originZ);
    bytes.PutU16(32, uint16_t(m_setId));
    bytes.PutU16(36, uint16_t(m_setId >> 16));
    for (size_t n = 0; n < emitter.m_nodes.size(); ++n)
        bytes.Put(nodesAt + n * kNodeBytes, emitter.m_nodes[n].data(), kNodeBytes);
    for (size_t i = 0; i < emitter.m_index.size(); ++i)
        bytes.PutU32(indexAt + i * kIndexStride, emitter.m_index[i]);
    out = bytes.Take();
    return true;
}
