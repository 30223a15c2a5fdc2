/*
 * Turns a room specification into one byte image in two passes over the rooms. The first pass
 * refuses bad input and totals the lists, which fixes where the instance, portal and box arrays
 * start. The second fills those arrays with running counters, so each room owns one contiguous
 * range of each. The output is assigned only on success, and the error text only on failure.
 */
#include "tools/content/RoomTableWriter.h"

#include "tools/content/EntryBytes.h"

namespace RoomTableWriter
{
bool Write(const RoomTableSpec& spec, std::vector<uint8_t>& out, std::string& error)
{
    if (spec.m_rooms.empty() || spec.m_rooms.size() > kMaxRooms)
    {
        error = "room table: " + std::to_string(spec.m_rooms.size()) + " rooms (1 to 80 are kept)";
        return false;
    }
    if (!spec.m_rooms[0].m_boxes.empty())
    {
        error = "room table: room 0 is the outside and has no boxes";
        return false;
    }
    uint32_t instances = 0;
    uint32_t portals = 0;
    uint32_t boxes = 0;
    for (size_t r = 0; r < spec.m_rooms.size(); ++r)
    {
        const RoomSpec& room = spec.m_rooms[r];
        // Room numbers count from 0, so a target equal to the room count is already out of range.
        for (const RoomPortalSpec& portal : room.m_portals)
            if (portal.m_target >= spec.m_rooms.size())
            {
                error = "room table: a portal of room " + std::to_string(r) + " leads past the rooms";
                return false;
            }
        for (const uint16_t placement : room.m_placements)
            if (placement > kMaxPlacement)
            {
                error = "room table: placement " + std::to_string(placement) + " needs more than 14 bits";
                return false;
            }
        // These totals size the arrays below, so they must count the same lists that the second
        // pass writes.
        instances += uint32_t(room.m_placements.size());
        portals += uint32_t(room.m_portals.size());
        boxes += uint32_t(room.m_boxes.size());
    }

    EntryBytes bytes(kHeadBytes);
    const uint32_t roomsAt = kHeadBytes;
    const auto instancesAt = uint32_t(roomsAt + spec.m_rooms.size() * kRoomBytes);
    bytes.Put(instancesAt, nullptr, 0);
    // Rounds up to 4 bytes for the portals and to 16 for the boxes. With 3 rooms, 5 instances and
    // 2 portals, the instances start at 120 and end at 130, the portals start at 132 and end at
    // 236, and the boxes start at 240.
    const uint32_t portalsAt = (instancesAt + instances * 2 + 3) / 4 * 4;
    const uint32_t boxesAt = (portalsAt + portals * kPortalBytes + 15) / 16 * 16;
    bytes.PutU32(0, spec.m_setId);
    bytes.PutF32(4, spec.m_centreX);
    bytes.PutF32(8, spec.m_centreZ);
    bytes.PutF32(12, spec.m_size);
    bytes.PutU32(16, uint32_t(spec.m_rooms.size()));
    bytes.PutU32(20, roomsAt);
    bytes.PutU32(24, instances);
    bytes.PutU32(28, instancesAt);
    bytes.PutU32(32, portals);
    bytes.PutU32(36, portalsAt);
    bytes.PutU32(40, boxes);
    bytes.PutU32(44, boxesAt);

    uint32_t instance = 0;
    uint32_t portal = 0;
    uint32_t box = 0;
    for (size_t r = 0; r < spec.m_rooms.size(); ++r)
    {
        const RoomSpec& room = spec.m_rooms[r];
        const size_t at = roomsAt + r * kRoomBytes;
        // The counters are read before this room's lists advance them, so they hold its first
        // indices. If room 0 has 2 portals, room 1 records first portal 2.
        const uint32_t words[6] = {uint32_t(room.m_placements.size()), instance,
                                   uint32_t(room.m_portals.size()),    portal,
                                   uint32_t(room.m_boxes.size()),      box};
        bytes.Put(at, words, sizeof(words));
        for (const uint16_t placement : room.m_placements)
            bytes.PutU16(instancesAt + size_t(instance++) * 2, placement);
        for (const RoomPortalSpec& entry : room.m_portals)
        {
            const size_t portalAt = portalsAt + size_t(portal++) * kPortalBytes;
            for (size_t c = 0; c < 4; ++c)
            {
                // A corner takes 12 bytes, as its w is not stored; four of them put the target
                // room at 48.
                bytes.PutF32(portalAt + c * 12, entry.m_corners[c].x);
                bytes.PutF32(portalAt + c * 12 + 4, entry.m_corners[c].y);
                bytes.PutF32(portalAt + c * 12 + 8, entry.m_corners[c].z);
            }
            bytes.PutU32(portalAt + 48, entry.m_target);
        }
        // The matrix is copied as raw memory, so its in-memory layout is the stored layout.
        for (const Matrix44& matrix : room.m_boxes)
            bytes.Put(boxesAt + size_t(box++) * kBoxBytes, &matrix, kBoxBytes);
    }
    bytes.Put(boxesAt + size_t(boxes) * kBoxBytes, nullptr, 0);
    out = bytes.Take();
    return true;
}
}
