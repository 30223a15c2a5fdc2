#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/memory/OffsetPointer.h"
#include "world/static/StaticDataCheck.h"

#include <cstdint>

/// One room of an interior: its ranges in the room instance list, the portals and the boxes.
struct RoomRecord
{
    uint32_t m_instanceCount;
    uint32_t m_firstInstance;
    uint32_t m_portalCount;
    uint32_t m_firstPortal;
    uint32_t m_boxCount;
    uint32_t m_firstBox;
};
static_assert(sizeof(RoomRecord) == 24);

/// A portal: four corners (relative to the table's centre, like the boxes) and the room behind it.
struct RoomPortal
{
    static constexpr uint32_t kCornerCount = 4;
    float m_corners[kCornerCount][3];
    uint32_t m_target;
};
static_assert(sizeof(RoomPortal) == 52);

/// A checked view of an interior's room table ("IRDT" data), read in place:
///   0 u32 set id; 4 f32 centre x; 8 f32 centre z; 12 f32 size; 16 u32 room count (at most 80, the
///   outside, room 0, included); 20 u32 offset of the rooms (24-byte records); 24 u32 room instance
///   list entry count; 28 u32 offset of the room instance list (u16 entries whose low 14 bits are a
///   placement index); 32 u32 portal count; 36 u32 offset of the portals (52 bytes); 40 u32 box
///   count; 44 u32 offset of the boxes (64-byte matrices).
/// A box matrix has rows 0-2 the box's axes scaled by its half extents and row 3 its centre,
/// relative to the table's centre: a point lies in the box when its coordinates in that frame are
/// all within [-1, 1]. Room 0 has portals but no boxes.
class RoomTable
{
public:
    static constexpr uint32_t kHeaderBytes = 48;
    static constexpr uint32_t kMaxRooms = 80;
    static constexpr uint32_t kOutsideRoom = 0;
    static constexpr uint32_t kPlacementMask = 0x3FFF;
    static constexpr uint32_t kBoxBytes = 64;

    EStaticDataCheck Attach(const DataBounds& data);
    void Clear() { *this = RoomTable(); }

    bool IsAttached() const { return m_rooms != nullptr; }
    const DataBounds& GetData() const { return m_data; }
    uint32_t GetSetId() const { return m_setId; }
    float GetCentreX() const { return m_centreX; }
    float GetCentreZ() const { return m_centreZ; }
    float GetSize() const { return m_size; }
    uint32_t GetRoomCount() const { return m_roomCount; }
    const RoomRecord& GetRoom(uint32_t room) const { return m_rooms[room]; }
    /// The placement index of the room's i-th instance (i below the room's instance count).
    uint32_t GetRoomPlacement(uint32_t room, uint32_t i) const;
    uint32_t GetInstanceEntryCount() const { return m_instanceCount; }
    uint32_t GetPlacementOfEntry(uint32_t entry) const { return m_instances[entry] & kPlacementMask; }
    uint32_t GetPortalCount() const { return m_portalCount; }
    const RoomPortal& GetPortal(uint32_t index) const { return m_portals[index]; }
    uint32_t GetBoxCount() const { return m_boxCount; }
    Matrix44 GetBox(uint32_t index) const;

    /// Whether the box (by index) holds the point, given relative to the table's centre.
    bool BoxHolds(uint32_t box, const Vector4& relative) const;
    /// The first room after `after` (rooms from 1 on) one of whose boxes holds the point, given
    /// relative to the table's centre; 0 when none.
    uint32_t FindRoomAt(const Vector4& relative, uint32_t after) const;
    /// Whether every room instance entry names a placement below `count`.
    bool NamesPlacementsBelow(uint32_t count) const;

private:
    DataBounds m_data;
    const RoomRecord* m_rooms = nullptr;
    const uint16_t* m_instances = nullptr;
    const RoomPortal* m_portals = nullptr;
    const uint8_t* m_boxes = nullptr;
    uint32_t m_setId = 0;
    float m_centreX = 0.0f;
    float m_centreZ = 0.0f;
    float m_size = 0.0f;
    uint32_t m_roomCount = 0;
    uint32_t m_instanceCount = 0;
    uint32_t m_portalCount = 0;
    uint32_t m_boxCount = 0;
};
