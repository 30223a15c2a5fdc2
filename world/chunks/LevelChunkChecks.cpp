// The checks level chunk data must pass before a handler keeps it: every offset and count the
// data holds must lie inside the data, so that its readers can follow them safely.
#include "world/chunks/LevelChunkKinds.h"

#include "physics/collision/CollisionQuadtree.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/JnrChunk.h"
#include "world/static/GroundGrid.h"

namespace LevelChunkKinds
{
namespace
{

/// Whether `count` elements of `bytes` each from `offset` lie inside the data.
bool Fits(const DataBounds& data, uint64_t offset, uint64_t count, uint64_t bytes)
{
    return offset <= data.Size() && count <= (data.Size() - offset) / (bytes == 0 ? 1 : bytes);
}

/// Items name instances by 16-bit index: every one is below this count.
constexpr uint32_t kAnyInstance = 0x10000;

bool HasHeader(const DataBounds& data, uint64_t bytes)
{
    return data.Size() >= bytes;
}
} // namespace

bool CheckJnr(const DataBounds& data)
{
    // The header names the physics world's region block, which must be sound itself; the
    // instances its items name are checked when the region joins its instance block.
    DataBounds region;
    uint32_t setId = 0;
    if (!JnrChunk::Read(data, region, setId))
        return false;
    CollisionQuadtree tree{};
    return CollisionQuadtree::Read(region, kAnyInstance, tree) == EQuadtreeCheck_Sound;
}

bool CheckGepm(const DataBounds& data)
{
    return HasHeader(data, 8) && ChunkWord(data, 4) < data.Size();
}

bool CheckGebi(const DataBounds& data)
{
    return HasHeader(data, 4) && ChunkWord(data, 0) <= data.Size();
}

bool CheckGrtd(const DataBounds& data)
{
    GroundGrid grid;
    return grid.Attach(data) == EGroundAttach_Usable;
}

bool CheckGebr(const DataBounds& data)
{
    // The region id, the origin and the 320 row offsets.
    return HasHeader(data, 652);
}

bool CheckAnod(const DataBounds& data)
{
    return HasHeader(data, 12) && Fits(data, ChunkWord(data, 8), ChunkWord(data, 4), kAnodRecordBytes);
}

bool CheckProp(const DataBounds& data)
{
    if (!HasHeader(data, 24) || !Fits(data, ChunkWord(data, 8), ChunkWord(data, 4), kPropRecordBytes))
        return false;
    return ChunkWord(data, 12) <= data.Size() && ChunkWord(data, 16) <= data.Size() && ChunkWord(data, 20) <= data.Size();
}

bool CheckAsrd(const DataBounds& data)
{
    // {offset E, u16 count, u16 block id, K}; E holds count + 1 entries whose first word is an offset.
    if (!HasHeader(data, 12) || ChunkWord(data, 8) != kEntityCheckWord)
        return false;
    uint32_t count = 0;
    data.ReadU16(4, count);
    const uint32_t entries = ChunkWord(data, 0);
    if (!Fits(data, entries, uint64_t(count) + 1, kAsrdEntryBytes))
        return false;
    for (uint32_t i = 0; i <= count; ++i)
        if (ChunkWord(data, entries + uint64_t(i) * kAsrdEntryBytes) > data.Size())
            return false;
    return true;
}

bool CheckAtrd(const DataBounds& data)
{
    // {offset T, count, word, rectangle, K at 28}; T holds count + 1 rising offsets, the records of
    // class c lying from offset c to offset c + 1.
    if (!HasHeader(data, 32) || ChunkWord(data, 28) != kEntityCheckWord)
        return false;
    const uint32_t table = ChunkWord(data, 0);
    const uint32_t count = ChunkWord(data, 4);
    if (!Fits(data, table, uint64_t(count) + 1, 4))
        return false;
    uint32_t previous = 0;
    for (uint32_t c = 0; c <= count; ++c)
    {
        const uint32_t offset = ChunkWord(data, table + uint64_t(c) * 4);
        if (offset > data.Size() || (c != 0 && offset < previous))
            return false;
        previous = offset;
    }
    return true;
}

bool CheckScnd(const DataBounds& data)
{
    if (!HasHeader(data, 16) || ChunkWord(data, 0) > data.Size())
        return false;
    return int32_t(ChunkWord(data, 12)) <= 0 || ChunkWord(data, 4) <= data.Size();
}

bool CheckIrdt(const DataBounds& data)
{
    // The room table: room count at 16, rooms at [20], instances [28], portals [36], boxes [44].
    if (!HasHeader(data, 48))
        return false;
    const uint32_t rooms = ChunkWord(data, 16);
    const uint32_t roomTable = ChunkWord(data, 20);
    const uint32_t boxes = ChunkWord(data, 44);
    if (rooms > kMaxRooms || !Fits(data, roomTable, rooms, kRoomRecordBytes) || ChunkWord(data, 28) > data.Size() ||
        ChunkWord(data, 36) > data.Size() || boxes > data.Size())
        return false;
    for (uint32_t r = 0; r < rooms; ++r)
    {
        const uint64_t room = roomTable + uint64_t(r) * kRoomRecordBytes;
        const uint64_t first = ChunkWord(data, room + 20);
        const uint64_t count = ChunkWord(data, room + 16);
        if (!Fits(data, boxes + first * kRoomMatrixBytes, count, kRoomMatrixBytes) ||
            first > (data.Size() - boxes) / kRoomMatrixBytes)
            return false;
    }
    return true;
}

bool CheckPrjt(const DataBounds& data)
{
    // {key, model count n, n mesh offsets (0 none)}; a mesh {triangle count t, word, base height,
    // t triangles of three vertex indices, the vertices of three signed bytes}.
    if (!HasHeader(data, 8) || !Fits(data, 8, ChunkWord(data, 4), 4))
        return false;
    const uint32_t models = ChunkWord(data, 4);
    for (uint32_t m = 0; m < models; ++m)
    {
        const uint32_t mesh = ChunkWord(data, 8 + uint64_t(m) * 4);
        if (mesh == 0)
            continue;
        if (!Fits(data, mesh, 1, 12))
            return false;
        const uint64_t triangles = ChunkWord(data, mesh);
        if (!Fits(data, uint64_t(mesh) + 12, triangles, 3))
            return false;
        const uint64_t vertices = uint64_t(mesh) + 12 + triangles * 3;
        for (uint64_t i = 0; i < triangles * 3; ++i)
        {
            const uint8_t index = data.Data()[mesh + 12 + i];
            if (!Fits(data, vertices + uint64_t(index) * 3, 1, 3))
                return false;
        }
    }
    return true;
}

bool CheckGlut(const DataBounds& data)
{
    return HasHeader(data, 8) && Fits(data, 8, ChunkWord(data, 0), 4);
}

bool CheckWorm(const DataBounds& data)
{
    return HasHeader(data, 4) && Fits(data, 4, ChunkWord(data, 0), kWormEntryBytes);
}
}
