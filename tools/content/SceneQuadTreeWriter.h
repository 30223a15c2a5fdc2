#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One placement of an instance block as the scene quadtree lists it: its index in the block, the
/// centre of its footprint on the ground and the footprint's reach from the centre (metres).
struct SceneQuadTreeItem
{
    uint32_t m_placement = 0;
    float m_centreX = 0.0f;
    float m_centreZ = 0.0f;
    float m_reach = 0.0f;
};

/// Writes "SCND" data: the quadtree over one region's placements that the visibility walk tests a
/// node at a time. Head (40 bytes): 0 offset of the nodes, 4 offset of the index list, 8 node
/// count, 12 index-list entries, 16 index-list stride (4), 20 root cell size, 24 origin x, 28
/// origin z, 32 the set id's low half, 36 its high half (16-bit words). A node is eight 16-bit
/// words: (item count << 12) | first index-list position, level, cell x, cell z, then four child
/// node numbers (0: none; slot bit 0 the upper x half, bit 1 the upper z half). Each placement goes
/// into the deepest node (down to the depth limit) whose cell, widened by half a cell on every side,
/// holds its footprint; a node that would list more than 15 hands the rest to its parent. Nodes are
/// written in preorder from the root (node 0).
class SceneQuadTreeWriter
{
public:
    static constexpr uint32_t kHeadBytes = 40;
    static constexpr uint32_t kNodeBytes = 16;
    static constexpr uint32_t kIndexStride = 4;
    static constexpr uint32_t kMaxItemsPerNode = 15;
    static constexpr uint32_t kItemCountShift = 12;
    static constexpr uint32_t kMaxFirstIndex = (1u << kItemCountShift) - 1;
    /// Levels below 16.
    static constexpr uint32_t kMaxDepth = 15;

    SceneQuadTreeWriter(float rootSize, float originX, float originZ, uint32_t setId)
        : m_rootSize(rootSize), m_originX(originX), m_originZ(originZ), m_setId(setId)
    {
    }

    void SetMaxDepth(uint32_t depth) { m_maxDepth = depth < kMaxDepth ? depth : kMaxDepth; }
    void AddItem(const SceneQuadTreeItem& item) { m_items.push_back(item); }

    /// The data; false with a one-line reason when a footprint's centre lies outside the root
    /// cell, the root would list more than 15 placements or the index list outgrows a node's first
    /// position.
    [[nodiscard]] bool Write(std::vector<uint8_t>& out, std::string& error) const;

private:
    float m_rootSize;
    float m_originX;
    float m_originZ;
    uint32_t m_setId;
    uint32_t m_maxDepth = 8;
    std::vector<SceneQuadTreeItem> m_items;
};
