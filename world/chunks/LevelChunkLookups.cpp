/*
 * Finds records inside raw level chunk data and returns pointers into it or single values. The
 * ANOD, PROP and ASRD look-ups each take a count and a table offset from the head of the chunk and
 * share one binary search. The PRJT functions instead follow a per-model offset to a mesh and read
 * its parts, and FindPrjtByKey picks the handler whose data they can be given.
 */
#include "world/chunks/LevelChunkLookups.h"

#include "world/chunks/ChunkWords.h"

#include "world/chunks/LevelChunkKinds.h"

#include <cstring>

namespace LevelChunkLookups
{
namespace
{

/// Binary search over `count` records of `size` bytes at `first`, by the packed id at `idAt`.
const uint8_t* Search(const DataBounds& data, uint64_t first, uint32_t count, uint32_t size, uint32_t idAt, uint32_t id)
{
    // The whole table must fit before a record is read: with 100 bytes of data, first 12 and size
    // 32, 88 / 32 leaves room for 2 records, so a count of 3 gives null. A first past the end is
    // clamped to the size, so the subtraction cannot wrap.
    if (count > (data.Size() - (first <= data.Size() ? first : data.Size())) / size)
        return nullptr;
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        uint32_t packed = 0;
        data.ReadU16(first + uint64_t(middle) * size + idAt, packed);
        // The records must ascend by the expanded id, since that value steers the search, not the
        // packed one.
        const uint32_t key = LevelChunkKinds::ExpandPackedId(packed);
        if (key == id)
            return data.Data() + first + uint64_t(middle) * size;
        if (key < id)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

/// The mesh offset of a model, 0 for none.
uint32_t Mesh(const DataBounds& data, uint32_t model)
{
    if (data.IsEmpty() || model >= ChunkWord(data, 4))
        return 0;
    // The offsets start at byte 8, one word per model, so model 2's is at byte 16.
    return ChunkWord(data, 8 + uint64_t(model) * 4);
}
} // namespace

const uint8_t* FindAnodRecord(const DataBounds& data, uint32_t id)
{
    if (data.Size() < 12)
        return nullptr;
    return Search(data, ChunkWord(data, 8), ChunkWord(data, 4), LevelChunkKinds::kAnodRecordBytes, 28, id);
}

const uint8_t* FindPropRecord(const DataBounds& data, uint32_t id)
{
    if (data.Size() < 12)
        return nullptr;
    return Search(data, ChunkWord(data, 8), ChunkWord(data, 4), LevelChunkKinds::kPropRecordBytes, 12, id);
}

const uint8_t* FindAsrdEntry(const DataBounds& data, uint32_t id)
{
    uint32_t count = 0;
    if (!data.ReadU16(4, count))
        return nullptr;
    return Search(data, ChunkWord(data, 0), count, LevelChunkKinds::kAsrdEntryBytes, 6, id);
}

bool PrjtHasMesh(const DataBounds& data, uint32_t model)
{
    return Mesh(data, model) != 0;
}

float PrjtBaseHeight(const DataBounds& data, uint32_t model)
{
    const uint32_t mesh = Mesh(data, model);
    float height = 0.0f;
    // Without a mesh this word is read but not used, and the height stays 0.
    const uint32_t bits = ChunkWord(data, uint64_t(mesh) + 8);
    if (mesh != 0)
        std::memcpy(&height, &bits, sizeof(height));
    return height;
}

uint32_t PrjtTriangleCount(const DataBounds& data, uint32_t model)
{
    const uint32_t mesh = Mesh(data, model);
    return mesh != 0 ? ChunkWord(data, mesh) : 0;
}

bool PrjtTriangle(const DataBounds& data, uint32_t model, uint32_t i, uint8_t (&out)[3])
{
    const uint32_t mesh = Mesh(data, model);
    if (mesh == 0 || i >= ChunkWord(data, mesh))
        return false;
    // Triangles follow the mesh's 12-byte head at 3 bytes each: triangle 4 is at mesh + 24.
    const uint8_t* const at = data.At<uint8_t>(uint64_t(mesh) + 12 + uint64_t(i) * 3, 3);
    if (at == nullptr)
        return false;
    std::memcpy(out, at, 3);
    return true;
}

bool PrjtVertex(const DataBounds& data, uint32_t model, uint32_t v, int8_t (&out)[3])
{
    const uint32_t mesh = Mesh(data, model);
    if (mesh == 0)
        return false;
    // The vertices start where the triangles end: with 10 triangles, at mesh + 42.
    const uint64_t vertices = uint64_t(mesh) + 12 + uint64_t(ChunkWord(data, mesh)) * 3;
    const uint8_t* const at = data.At<uint8_t>(vertices + uint64_t(v) * 3, 3);
    if (at == nullptr)
        return false;
    std::memcpy(out, at, 3);
    return true;
}
}

#include "world/chunks/ChunkManager.h"

namespace LevelChunkLookups
{
const ChunkHandler* FindPrjtByKey(const ChunkManager& manager, uint32_t key)
{
    for (uint32_t i = 0; i < manager.HandlerCount(); ++i)
    {
        const ChunkHandler* const handler = manager.Handler(i);
        uint32_t word = 0;
        // A handler with no data, or too little for the word, is passed over.
        if (handler->HasData() && handler->Data().ReadU32(0, word) && word == key)
            return handler;
    }
    return nullptr;
}
}
