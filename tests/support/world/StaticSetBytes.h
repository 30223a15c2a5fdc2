#pragma once

// Chunk data of static instance sets laid out as the content builder lays it out (instance blocks,
// quadtrees, room tables and collision region entries), for tests and fuzz seeds.
#include "core/maths/Matrix44.h"
#include "tests/support/world/ChunkBytes.h"
#include "world/static/InstanceBlock.h"
#include "world/static/PackedPlacement.h"
#include "world/static/QuadTree.h"
#include "world/static/RoomTable.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace StaticSetBytes
{
/// Byte at which a block's placements start.
inline constexpr uint32_t kBlockPlacements = 32;
/// Byte at which a quadtree's nodes start.
inline constexpr uint32_t kTreeNodes = 48;

/// A packed placement at (x, y, z) of model (table, index), turned by `angle`.
inline PackedPlacement Place(float x, float y, float z, uint32_t table = 1, uint32_t index = 0, float angle = 0.0f)
{
    PlacementFields fields;
    fields.m_x = x;
    fields.m_y = y;
    fields.m_z = z;
    fields.m_angle = angle;
    fields.m_modelTable = table;
    fields.m_modelIndex = index;
    return PackedPlacement::Encode(fields);
}

/// Instance block data: the head, then the placements.
inline std::vector<uint8_t> Block(uint32_t setId, const std::vector<PackedPlacement>& placements,
                                  const std::array<uint16_t, InstanceBlock::kBoundCount>& bounds = {})
{
    ChunkBytes b(kBlockPlacements);
    b.U32(0, kBlockPlacements).U32(4, setId).U16(8, uint16_t(placements.size()));
    for (uint32_t i = 0; i < InstanceBlock::kBoundCount; ++i)
        b.U16(12 + 2 * i, bounds[i]);
    for (size_t i = 0; i < placements.size(); ++i)
    {
        const PackedPlacement& p = placements[i];
        const size_t at = kBlockPlacements + i * PackedPlacement::kBytes;
        b.U32(at, p.m_rotation).U32(at + 4, p.m_x).U32(at + 8, p.m_y).U32(at + 12, p.m_z);
    }
    return b.m_bytes;
}

/// One quadtree node as written: its cell, the placements it lists and its children (0 none).
struct TreeNode
{
    uint16_t m_level = 0;
    uint16_t m_cellX = 0;
    uint16_t m_cellZ = 0;
    std::vector<uint32_t> m_placements;
    std::array<uint16_t, QuadTreeNode::kChildCount> m_children = {};
};

/// Quadtree data: the head, the nodes, then the index list (stride bytes per entry).
inline std::vector<uint8_t> Tree(uint32_t setId, float rootSize, float originX, float originZ,
                                 const std::vector<TreeNode>& nodes, uint32_t stride = 4)
{
    uint32_t entries = 0;
    for (const TreeNode& node : nodes)
        entries += uint32_t(node.m_placements.size());
    const uint32_t list = kTreeNodes + uint32_t(nodes.size()) * sizeof(QuadTreeNode);
    ChunkBytes b(list + entries * stride);
    b.U32(0, kTreeNodes).U32(4, list).U32(8, uint32_t(nodes.size())).U32(12, entries).U32(16, stride);
    b.F32(20, rootSize).F32(24, originX).F32(28, originZ).U16(32, uint16_t(setId & 0xFFFF)).U16(36, uint16_t(setId >> 16));
    uint32_t entry = 0;
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        const TreeNode& node = nodes[n];
        const size_t at = kTreeNodes + n * sizeof(QuadTreeNode);
        b.U16(at, uint16_t(node.m_placements.size() << QuadTreeNode::kCountShift | entry));
        b.U16(at + 2, node.m_level).U16(at + 4, node.m_cellX).U16(at + 6, node.m_cellZ);
        for (uint32_t c = 0; c < QuadTreeNode::kChildCount; ++c)
            b.U16(at + 8 + 2 * c, node.m_children[c]);
        for (const uint32_t placement : node.m_placements)
            b.U32(list + (entry++) * stride, placement);
    }
    return b.m_bytes;
}

/// A box of half extents (hx, hy, hz) centred at (x, y, z), relative to its table's centre.
inline Matrix44 Box(float x, float y, float z, float hx, float hy, float hz)
{
    Matrix44 box = Matrix44::Identity();
    box.m_rows[0] = {hx, 0.0f, 0.0f, 0.0f};
    box.m_rows[1] = {0.0f, hy, 0.0f, 0.0f};
    box.m_rows[2] = {0.0f, 0.0f, hz, 0.0f};
    box.m_rows[3] = {x, y, z, 1.0f};
    return box;
}

/// A portal of four corners into `target`.
inline RoomPortal Portal(const std::array<std::array<float, 3>, 4>& corners, uint32_t target)
{
    RoomPortal portal{};
    for (uint32_t c = 0; c < RoomPortal::kCornerCount; ++c)
        for (uint32_t k = 0; k < 3; ++k)
            portal.m_corners[c][k] = corners[c][k];
    portal.m_target = target;
    return portal;
}

/// One room as written: its placements, portals and boxes.
struct Room
{
    std::vector<uint16_t> m_placements;
    std::vector<RoomPortal> m_portals;
    std::vector<Matrix44> m_boxes;
};

/// Room table data: the head, the rooms, the instance list, the portals, then the boxes.
inline std::vector<uint8_t> Rooms(uint32_t setId, float centreX, float centreZ, float size, const std::vector<Room>& rooms)
{
    uint32_t instances = 0;
    uint32_t portals = 0;
    uint32_t boxes = 0;
    for (const Room& room : rooms)
    {
        instances += uint32_t(room.m_placements.size());
        portals += uint32_t(room.m_portals.size());
        boxes += uint32_t(room.m_boxes.size());
    }
    const uint32_t roomAt = RoomTable::kHeaderBytes;
    const uint32_t instanceAt = roomAt + uint32_t(rooms.size()) * sizeof(RoomRecord);
    const uint32_t portalAt = (instanceAt + instances * 2 + 3) / 4 * 4;
    const uint32_t boxAt = (portalAt + portals * sizeof(RoomPortal) + 15) / 16 * 16;
    ChunkBytes b(boxAt + boxes * RoomTable::kBoxBytes);
    b.U32(0, setId).F32(4, centreX).F32(8, centreZ).F32(12, size).U32(16, uint32_t(rooms.size()));
    b.U32(20, roomAt).U32(24, instances).U32(28, instanceAt).U32(32, portals).U32(36, portalAt);
    b.U32(40, boxes).U32(44, boxAt);
    uint32_t instance = 0;
    uint32_t portal = 0;
    uint32_t box = 0;
    for (size_t r = 0; r < rooms.size(); ++r)
    {
        const Room& room = rooms[r];
        const size_t at = roomAt + r * sizeof(RoomRecord);
        b.U32(at, uint32_t(room.m_placements.size())).U32(at + 4, instance);
        b.U32(at + 8, uint32_t(room.m_portals.size())).U32(at + 12, portal);
        b.U32(at + 16, uint32_t(room.m_boxes.size())).U32(at + 20, box);
        for (const uint16_t placement : room.m_placements)
            b.U16(instanceAt + 2 * (instance++), placement);
        for (const RoomPortal& p : room.m_portals)
        {
            std::memcpy(&b.m_bytes[portalAt + (portal++) * sizeof(RoomPortal)], &p, sizeof(RoomPortal));
        }
        for (const Matrix44& m : room.m_boxes)
            std::memcpy(&b.m_bytes[boxAt + (box++) * RoomTable::kBoxBytes], &m, sizeof(Matrix44));
    }
    return b.m_bytes;
}
}

namespace StaticSetBytes
{
/// The static set fuzz target's input: a 16-byte head {u32 block bytes, u32 region bytes, u32
/// scene bytes, u8 scene kind (1 room table, else quadtree), u8 arrival order (0-5), 2 spare},
/// then the three pieces (an empty piece is not sent).
inline constexpr size_t kFuzzHeadBytes = 16;
inline constexpr uint32_t kFuzzOrderCount = 6;

inline std::vector<uint8_t> FuzzInput(const std::vector<uint8_t>& block, const std::vector<uint8_t>& region,
                                      const std::vector<uint8_t>& scene, bool rooms, uint8_t order)
{
    ChunkBytes b(kFuzzHeadBytes);
    b.U32(0, uint32_t(block.size())).U32(4, uint32_t(region.size())).U32(8, uint32_t(scene.size()));
    b.U8(12, rooms ? 1 : 0).U8(13, order);
    b.m_bytes.insert(b.m_bytes.end(), block.begin(), block.end());
    b.m_bytes.insert(b.m_bytes.end(), region.begin(), region.end());
    b.m_bytes.insert(b.m_bytes.end(), scene.begin(), scene.end());
    return b.m_bytes;
}
}
