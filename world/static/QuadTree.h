#pragma once

#include "core/memory/OffsetPointer.h"
#include "world/static/StaticDataCheck.h"

#include <cstdint>

/// One node of an exterior set's quadtree: eight u16.
struct QuadTreeNode
{
    static constexpr uint32_t kCountShift = 12;
    static constexpr uint32_t kFirstMask = 0x0FFF;
    static constexpr uint32_t kChildCount = 4;
    /// Child number meaning none (node 0 is the root and never a child).
    static constexpr uint16_t kNoChild = 0;

    /// (instance count << 12) | first index-list position.
    uint16_t m_instances;
    uint16_t m_level;
    uint16_t m_cellX;
    uint16_t m_cellZ;
    uint16_t m_children[kChildCount];

    uint32_t GetInstanceCount() const { return uint32_t(m_instances) >> kCountShift; }
    uint32_t GetFirstEntry() const { return uint32_t(m_instances) & kFirstMask; }
};
static_assert(sizeof(QuadTreeNode) == 16);

/// A checked view of an exterior set's quadtree ("SCND" data), read in place:
///   0 u32 offset of the nodes; 4 u32 offset of the instance index list; 8 u32 node count;
///   12 u32 index-list entry count; 16 u32 byte stride of the index list (each entry's first 32 bits
///   are a placement index, so at least 4); 20 f32 root cell size; 24 f32 origin x; 28 f32 origin z;
///   32 u16 the set id's low half; 36 u16 its high half.
/// The cell of a node at level L is root size / 2^L wide; its square spans
/// [origin + cell x * size, origin + (cell x + 1) * size] on x, likewise on z. Node 0 is the root.
/// Once attached, every node reachable from the root lies in the node array, levels are below 16
/// and rise strictly from parent to child, no node is reached twice and every node's entries lie
/// in the index list: walks follow the numbers without tests and end.
class QuadTree
{
public:
    static constexpr uint32_t kHeaderBytes = 38;
    static constexpr uint32_t kMaxLevel = 15;
    static constexpr uint32_t kRootNode = 0;
    static constexpr uint32_t kMinStride = 4;

    EStaticDataCheck Attach(const DataBounds& data);
    void Clear() { *this = QuadTree(); }

    bool IsAttached() const { return m_nodes != nullptr; }
    const DataBounds& GetData() const { return m_data; }
    uint32_t GetSetId() const { return m_setId; }
    float GetRootSize() const { return m_rootSize; }
    float GetOriginX() const { return m_originX; }
    float GetOriginZ() const { return m_originZ; }
    /// root size / 2^level.
    float GetCellSize(uint32_t level) const;
    uint32_t GetNodeCount() const { return m_nodeCount; }
    const QuadTreeNode& GetNode(uint32_t index) const { return m_nodes[index]; }
    uint32_t GetEntryCount() const { return m_entryCount; }
    /// The placement index of index-list entry `entry` (below GetEntryCount()).
    uint32_t GetPlacementIndex(uint32_t entry) const;
    /// Whether every index-list entry names a placement below `count`.
    bool NamesPlacementsBelow(uint32_t count) const;

private:
    EStaticDataCheck CheckTree(const DataBounds& data) const;

    DataBounds m_data;
    const QuadTreeNode* m_nodes = nullptr;
    const uint8_t* m_entries = nullptr;
    uint32_t m_nodeCount = 0;
    uint32_t m_entryCount = 0;
    uint32_t m_stride = 0;
    uint32_t m_setId = 0;
    float m_rootSize = 0.0f;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
};
