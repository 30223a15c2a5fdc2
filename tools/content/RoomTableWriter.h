#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// A portal of a room: its four corners in outline order and the room it leads into.
struct RoomPortalSpec
{
    std::array<Vector4, 4> m_corners;
    uint32_t m_target = 0;
};

/// A room: the placements drawn when it is seen, its portals and the boxes it fills (each a
/// matrix whose rows 0-2 are the box's axes scaled by its half extents and row 3 its centre).
struct RoomSpec
{
    std::vector<uint16_t> m_placements;
    std::vector<RoomPortalSpec> m_portals;
    std::vector<Matrix44> m_boxes;
};

/// An interior's room table: room 0 is the outside (portals, no boxes). Portal corners and box
/// centres are given relative to (centre x, 0, centre z).
struct RoomTableSpec
{
    uint32_t m_setId = 0;
    float m_centreX = 0.0f;
    float m_centreZ = 0.0f;
    float m_size = 0.0f;
    std::vector<RoomSpec> m_rooms;
};

/// Writes "IRDT" data. Head (48 bytes): 0 set id, 4 centre x, 8 centre z, 12 size, 16 room count,
/// 20 offset of the rooms, 24 instance-list entries, 28 offset of the instance list, 32 portal
/// count, 36 offset of the portals, 40 box count, 44 offset of the boxes. A room is six 32-bit
/// words (instance count, first instance, portal count, first portal, box count, first box); an
/// instance-list entry a 16-bit placement index; a portal 52 bytes (four corners of three floats,
/// then the target room); a box a 64-byte matrix.
namespace RoomTableWriter
{
inline constexpr uint32_t kHeadBytes = 48;
inline constexpr uint32_t kRoomBytes = 24;
inline constexpr uint32_t kPortalBytes = 52;
inline constexpr uint32_t kBoxBytes = 64;
inline constexpr uint32_t kMaxRooms = 80;
/// Placement indices use the low 14 bits of an instance-list entry.
inline constexpr uint32_t kMaxPlacement = (1u << 14) - 1;

/// The data; false with a one-line reason for a table the game refuses: no rooms or more than 80,
/// room 0 with boxes, a portal into a room past the count or a placement index past 14 bits.
[[nodiscard]] bool Write(const RoomTableSpec& spec, std::vector<uint8_t>& out, std::string& error);
}
