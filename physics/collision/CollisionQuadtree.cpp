#include "physics/collision/CollisionQuadtree.h"

#include <bitset>
#include <cmath>
#include <memory>

namespace
{
bool IsUsableSize(float size)
{
    return std::isfinite(size) && size > 0.0f;
}

/// Refuses indices the walks would follow out of the data, and shapes that are not trees: every
/// child must be deeper than its parent (so no path repeats a node and none is deeper than the
/// caches have levels) and no node may hang under two parents (so no walk visits a node twice).
EQuadtreeCheck CheckNodes(const CollisionQuadtree& tree, uint32_t instanceCount)
{
    // One bit per node that some node names as a child; 8 KB, so kept off the stack.
    auto named = std::make_unique<std::bitset<CollisionQuadtree::kMaxNodeCount>>();
    for (uint32_t index = 0; index < tree.m_nodeCount; ++index)
    {
        const QuadtreeNode& node = tree.m_nodes[index];
        if (node.GetFirstItem() + node.GetItemCount() > tree.m_itemCount)
            return EQuadtreeCheck_ItemRangeOutside;
        if (node.m_level > CollisionQuadtree::kMaxDepth)
            return EQuadtreeCheck_LevelTooDeep;
        for (const uint16_t child : node.m_children)
        {
            if (child == QuadtreeNode::kNoChild)
                continue;
            if (child >= tree.m_nodeCount)
                return EQuadtreeCheck_ChildOutside;
            if (tree.m_nodes[child].m_level <= node.m_level)
                return EQuadtreeCheck_ChildNotDeeper;
            if (named->test(child))
                return EQuadtreeCheck_SharedChild;
            named->set(child);
        }
    }
    for (uint32_t index = 0; index < tree.m_itemCount; ++index)
    {
        if (tree.m_items[index].m_instance >= instanceCount)
            return EQuadtreeCheck_InstanceOutside;
    }
    return EQuadtreeCheck_Sound;
}
} // namespace

EQuadtreeCheck CollisionQuadtree::Read(const DataBounds& data, uint32_t instanceCount, CollisionQuadtree& out)
{
    out = CollisionQuadtree{};
    const StaticRegionDescription* const description = data.At<StaticRegionDescription>(0);
    if (description == nullptr)
        return EQuadtreeCheck_Truncated;
    if (description->m_tag != StaticRegionDescription::kTag)
        return EQuadtreeCheck_WrongTag;
    const QuadtreeHeader& header = description->m_quadtree;
    if (!IsUsableSize(description->m_cellSize) || description->m_cellsPerSide < 1 ||
        !std::isfinite(description->m_centreX) || !std::isfinite(description->m_centreZ) ||
        !IsUsableSize(header.m_rootSize) || !std::isfinite(header.m_originX) || !std::isfinite(header.m_originZ))
    {
        return EQuadtreeCheck_BadGeometry;
    }
    if (header.m_nodeCount == 0 || header.m_nodeCount > kMaxNodeCount)
        return EQuadtreeCheck_NodesOutside;
    const QuadtreeNode* const nodes = header.m_nodes.Get(data, header.m_nodeCount);
    if (nodes == nullptr)
        return EQuadtreeCheck_NodesOutside;
    const QuadtreeItem* const items = header.m_items.Get(data, header.m_itemCount);
    if (items == nullptr)
        return EQuadtreeCheck_ItemsOutside;

    CollisionQuadtree tree{};
    tree.m_description = description;
    tree.m_nodes = nodes;
    tree.m_items = items;
    tree.m_nodeCount = header.m_nodeCount;
    tree.m_itemCount = header.m_itemCount;
    tree.m_rootSize = header.m_rootSize;
    tree.m_originX = header.m_originX;
    tree.m_originZ = header.m_originZ;
    const EQuadtreeCheck check = CheckNodes(tree, instanceCount);
    if (check == EQuadtreeCheck_Sound)
        out = tree;
    return check;
}

float CollisionQuadtree::GetCellSize(const QuadtreeNode& node) const
{
    // Depths are checked to be at most kMaxDepth, so the shift stays inside the word.
    return m_rootSize / float(1u << node.m_level);
}

QuadtreeBounds CollisionQuadtree::GetLooseBounds(const QuadtreeNode& node) const
{
    constexpr float kHalfCell = 0.5f;
    constexpr float kCellAndHalf = 1.5f;
    const float size = GetCellSize(node);
    const float cellX = float(node.m_cellX);
    const float cellZ = float(node.m_cellZ);
    return {m_originX + (cellX - kHalfCell) * size, m_originZ + (cellZ - kHalfCell) * size,
            m_originX + (cellX + kCellAndHalf) * size, m_originZ + (cellZ + kCellAndHalf) * size};
}
