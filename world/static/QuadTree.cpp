/*
 * Checks an exterior set's quadtree once, then serves it in place. Attach reads the header, tests
 * the node array and index list against the data, and has CheckTree follow every link from the
 * root. Only a tree that passes stays attached; the accessors then index without tests of their
 * own, so callers must keep to the counts.
 */
#include "world/static/QuadTree.h"

#include "world/chunks/ChunkWords.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint64_t kEntriesOffset = 4;
constexpr uint64_t kNodeCountOffset = 8;
constexpr uint64_t kEntryCountOffset = 12;
constexpr uint64_t kStrideOffset = 16;
constexpr uint64_t kRootSizeOffset = 20;
constexpr uint64_t kOriginXOffset = 24;
constexpr uint64_t kOriginZOffset = 28;
constexpr uint64_t kIdLowOffset = 32;
constexpr uint64_t kIdHighOffset = 36;
} // namespace

EStaticDataCheck QuadTree::Attach(const DataBounds& data)
{
    // Clearing first means that every early return below leaves the tree unattached, even if it
    // held a sound one before.
    Clear();
    if (data.Size() < kHeaderBytes)
        return EStaticDataCheck_Truncated;
    uint32_t nodes = 0;
    uint32_t entries = 0;
    uint32_t nodeCount = 0;
    uint32_t entryCount = 0;
    uint32_t stride = 0;
    uint32_t idLow = 0;
    uint32_t idHigh = 0;
    if (!data.ReadU32(0, nodes) || !data.ReadU32(kEntriesOffset, entries) ||
        !data.ReadU32(kNodeCountOffset, nodeCount) || !data.ReadU32(kEntryCountOffset, entryCount) ||
        !data.ReadU32(kStrideOffset, stride) || !data.ReadU16(kIdLowOffset, idLow) ||
        !data.ReadU16(kIdHighOffset, idHigh))
    {
        return EStaticDataCheck_Truncated;
    }
    const float rootSize = ChunkFloat(data, kRootSizeOffset);
    const float originX = ChunkFloat(data, kOriginXOffset);
    const float originZ = ChunkFloat(data, kOriginZOffset);
    if (!(std::isfinite(rootSize) && rootSize > 0.0f && std::isfinite(originX) && std::isfinite(originZ)))
        return EStaticDataCheck_BadGeometry;
    const QuadTreeNode* const nodeArray = data.At<QuadTreeNode>(nodes, nodeCount);
    if (nodeCount == 0 || nodeArray == nullptr)
        return EStaticDataCheck_NodeOutside;
    if (stride < kMinStride)
        return EStaticDataCheck_IndexListOutside;
    const uint8_t* entryArray = nullptr;
    if (entryCount > 0)
    {
        // The last entry needs only its first 32 bits inside the data.
        const uint64_t span = uint64_t(entryCount - 1) * stride + kMinStride;
        if (entries > data.Size() || span > data.Size() - entries)
            return EStaticDataCheck_IndexListOutside;
        entryArray = data.Data() + entries;
    }

    // CheckTree reads these members, so they are set before it runs and cleared again if it fails.
    m_data = data;
    m_nodes = nodeArray;
    m_entries = entryArray;
    m_nodeCount = nodeCount;
    m_entryCount = entryCount;
    m_stride = stride;
    const EStaticDataCheck tree = CheckTree(data);
    if (tree != EStaticDataCheck_Sound)
    {
        Clear();
        return tree;
    }
    m_setId = idHigh << 16 | idLow;
    m_rootSize = rootSize;
    m_originX = originX;
    m_originZ = originZ;
    return EStaticDataCheck_Sound;
}

EStaticDataCheck QuadTree::CheckTree(const DataBounds&) const
{
    // Nodes are marked when queued, so each is queued at most once and the loop ends even on data
    // with cycles. Nodes that no link reaches are not examined.
    std::vector<uint8_t> reached(m_nodeCount, 0);
    std::vector<uint32_t> pending;
    pending.push_back(kRootNode);
    reached[kRootNode] = 1;
    while (!pending.empty())
    {
        const QuadTreeNode& node = m_nodes[pending.back()];
        pending.pop_back();
        if (node.m_level > kMaxLevel)
            return EStaticDataCheck_LevelTooDeep;
        // m_instances 0x3005 means 3 entries from position 5, so the list must hold at least 8.
        // With an empty list, only a node whose count and first position are both 0 passes.
        if (uint64_t(node.GetFirstEntry()) + node.GetInstanceCount() > m_entryCount)
            return EStaticDataCheck_IndexListOutside;
        for (const uint16_t child : node.m_children)
        {
            if (child == QuadTreeNode::kNoChild)
                continue;
            // This must come before the lookups in `reached` and m_nodes, which the child number
            // indexes.
            if (child >= m_nodeCount)
                return EStaticDataCheck_NodeOutside;
            if (reached[child] != 0)
                return EStaticDataCheck_SharedChild;
            if (m_nodes[child].m_level <= node.m_level)
                return EStaticDataCheck_ChildNotDeeper;
            reached[child] = 1;
            pending.push_back(child);
        }
    }
    return EStaticDataCheck_Sound;
}

float QuadTree::GetCellSize(uint32_t level) const
{
    // The level is cast before negation because an unsigned one would wrap. A root size of 1024 at
    // level 3 gives 128.
    return std::ldexp(m_rootSize, -int(level));
}

uint32_t QuadTree::GetPlacementIndex(uint32_t entry) const
{
    uint32_t index = 0;
    // The stride may be any number from 4 up, so an entry need not be aligned for a direct 32-bit
    // read.
    std::memcpy(&index, m_entries + uint64_t(entry) * m_stride, sizeof(index));
    return index;
}

bool QuadTree::NamesPlacementsBelow(uint32_t count) const
{
    // Attach cannot test this, as it does not know the number of placements. Entries that no node
    // uses count too, and an empty list passes for any count.
    for (uint32_t entry = 0; entry < m_entryCount; ++entry)
        if (GetPlacementIndex(entry) >= count)
            return false;
    return true;
}
