/*
 * Checks an interior's room table and answers which room holds a point. Attach tests the tables
 * against the data, then each room's ranges and each portal's target against the tables, and fills
 * the members only when all pass. Lookups go from a room through its ranges to placements or
 * boxes, using indices without further tests.
 */
#include "world/static/RoomTable.h"

#include "world/chunks/ChunkWords.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kCentreXOffset = 4;
constexpr uint64_t kCentreZOffset = 8;
constexpr uint64_t kSizeOffset = 12;
constexpr uint64_t kRoomCountOffset = 16;
constexpr uint64_t kRoomsOffset = 20;
constexpr uint64_t kInstanceCountOffset = 24;
constexpr uint64_t kInstancesOffset = 28;
constexpr uint64_t kPortalCountOffset = 32;
constexpr uint64_t kPortalsOffset = 36;
constexpr uint64_t kBoxCountOffset = 40;
constexpr uint64_t kBoxesOffset = 44;

/// Whether [first, first + count) lies within a table of `size` entries.
bool RangeFits(uint32_t first, uint32_t count, uint32_t size)
{
    // The 64-bit sum matters: 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and seem to fit. An empty
    // range may start right at the end.
    return uint64_t(first) + count <= size;
}
} // namespace

EStaticDataCheck RoomTable::Attach(const DataBounds& data)
{
    Clear();
    if (data.Size() < kHeaderBytes)
        return EStaticDataCheck_Truncated;
    const uint32_t roomCount = ChunkWord(data, kRoomCountOffset);
    if (roomCount > kMaxRooms)
        return EStaticDataCheck_TooManyRooms;
    const float centreX = ChunkFloat(data, kCentreXOffset);
    const float centreZ = ChunkFloat(data, kCentreZOffset);
    const float size = ChunkFloat(data, kSizeOffset);
    if (!(std::isfinite(centreX) && std::isfinite(centreZ) && std::isfinite(size)))
        return EStaticDataCheck_BadGeometry;
    const uint32_t instanceCount = ChunkWord(data, kInstanceCountOffset);
    const uint32_t portalCount = ChunkWord(data, kPortalCountOffset);
    const uint32_t boxCount = ChunkWord(data, kBoxCountOffset);
    const RoomRecord* const rooms = data.At<RoomRecord>(ChunkWord(data, kRoomsOffset), roomCount);
    const uint16_t* const instances = data.At<uint16_t>(ChunkWord(data, kInstancesOffset), instanceCount);
    const RoomPortal* const portals = data.At<RoomPortal>(ChunkWord(data, kPortalsOffset), portalCount);
    const uint32_t boxes = ChunkWord(data, kBoxesOffset);
    // Dividing the remaining bytes avoids a product that could overflow: 200 bytes left hold 3
    // boxes. The first test keeps the subtraction from wrapping.
    const bool boxesFit = boxes <= data.Size() && boxCount <= (data.Size() - boxes) / kBoxBytes;
    // At least one room is required, because room 0 is the outside.
    if (rooms == nullptr || roomCount == 0 || instances == nullptr || portals == nullptr || !boxesFit)
        return EStaticDataCheck_TableOutside;
    for (uint32_t r = 0; r < roomCount; ++r)
    {
        const RoomRecord& room = rooms[r];
        if (!RangeFits(room.m_firstInstance, room.m_instanceCount, instanceCount) ||
            !RangeFits(room.m_firstPortal, room.m_portalCount, portalCount) ||
            !RangeFits(room.m_firstBox, room.m_boxCount, boxCount))
        {
            return EStaticDataCheck_RangeOutside;
        }
    }
    // With every target below the room count, a portal can be followed straight into GetRoom.
    for (uint32_t p = 0; p < portalCount; ++p)
        if (portals[p].m_target >= roomCount)
            return EStaticDataCheck_PortalTargetOutside;

    // Nothing was stored before this point, so a failed check leaves the table in its cleared
    // state.
    m_data = data;
    m_rooms = rooms;
    m_instances = instances;
    m_portals = portals;
    m_boxes = data.Data() + boxes;
    m_setId = ChunkWord(data, 0);
    m_centreX = centreX;
    m_centreZ = centreZ;
    m_size = size;
    m_roomCount = roomCount;
    m_instanceCount = instanceCount;
    m_portalCount = portalCount;
    m_boxCount = boxCount;
    return EStaticDataCheck_Sound;
}

uint32_t RoomTable::GetRoomPlacement(uint32_t room, uint32_t i) const
{
    // `i` counts within the room's range. The entry's top two bits are masked off, so 0xC005 names
    // placement 5.
    return GetPlacementOfEntry(m_rooms[room].m_firstInstance + i);
}

Matrix44 RoomTable::GetBox(uint32_t index) const
{
    Matrix44 box;
    // Boxes are kept as raw bytes and copied out, so their offset need not suit a matrix's
    // alignment.
    std::memcpy(&box, m_boxes + uint64_t(index) * kBoxBytes, sizeof(box));
    return box;
}

bool RoomTable::BoxHolds(uint32_t box, const Vector4& relative) const
{
    Matrix44 toBox;
    // The inverse undoes both centre and half extents. With centre x 5 and half extent 2 along x,
    // a point at x 6 becomes 0.5, inside; x 7 becomes 1, still inside; x 8 becomes 1.5, outside.
    toBox.AssignAffineInverse(GetBox(box));
    const Vector4 local = toBox.TransformPoint({relative.x, relative.y, relative.z, 1.0f});
    // NaN coordinates compare false and so never count as inside.
    return std::fabs(local.x) <= 1.0f && std::fabs(local.y) <= 1.0f && std::fabs(local.z) <= 1.0f;
}

uint32_t RoomTable::FindRoomAt(const Vector4& relative, uint32_t after) const
{
    // Starting with `after` 0 and passing each answer back in visits overlapping rooms in rising
    // order until 0 ends the search.
    for (uint32_t room = after + 1; room < m_roomCount; ++room)
    {
        // Reached only when `after` is 0xFFFFFFFF and the addition wraps to 0; the outside is
        // never an answer by its boxes.
        if (room == kOutsideRoom)
            continue;
        const RoomRecord& record = m_rooms[room];
        for (uint32_t b = 0; b < record.m_boxCount; ++b)
            if (BoxHolds(record.m_firstBox + b, relative))
                return room;
    }
    return kOutsideRoom;
}

bool RoomTable::NamesPlacementsBelow(uint32_t count) const
{
    // Goes through the whole instance list, including entries outside every room's range, and
    // compares the masked index.
    for (uint32_t entry = 0; entry < m_instanceCount; ++entry)
        if (GetPlacementOfEntry(entry) >= count)
            return false;
    return true;
}
