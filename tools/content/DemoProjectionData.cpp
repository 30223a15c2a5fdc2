/*
 * Builds the bytes of flat ground discs and of the entity records that use them. RegionChunk packs
 * four meshes behind a table of offsets, while TreeRecord and SignalRecord start from a zeroed
 * record of their class's size and fill in fields at fixed places. AddLightPool instead edits a
 * light record that already exists. None of these writes a region key into a record, so
 * SetRegionKey has to follow once the region is known.
 */
#include "tools/content/DemoProjectionData.h"

#include "core/maths/PackedUnitVector.h"
#include "core/maths/Vector4.h"
#include "world/static/PackedEntityRecord.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace DemoProjectionData
{
namespace
{
constexpr uint32_t kLightClass = 4;
/// Rim points of each disc mesh.
constexpr uint32_t kRimPoints = 12;
/// Byte radius of the light pool and of the tree shadows by type (the pictures' scales).
constexpr float kPoolRadius = 127.0f;
constexpr float kTreeRadii[3] = {51.0f, 89.0f, 127.0f};

// Overwrites four bytes in place and never grows the buffer, which must already reach at + 4. The
// copy goes through memcpy because a disc's odd length leaves the next one unaligned.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, sizeof(value));
}

void PutHalf(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    std::memcpy(&bytes[at], &value, sizeof(value));
}

/// A disc of kRimPoints triangles round its centre, flat at y 0.
void AppendDisc(std::vector<uint8_t>& bytes, float radius, float baseHeight)
{
    const size_t at = bytes.size();
    bytes.resize(at + 12);
    PutWord(bytes, at, kRimPoints);
    PutWord(bytes, at + 4, kRimPoints + 1);
    uint32_t base = 0;
    std::memcpy(&base, &baseHeight, sizeof(base));
    PutWord(bytes, at + 8, base);
    // Corners are byte indices: 0 is the centre, 1 to 12 the rim. The modulo closes the fan, so t
    // = 11 gives 0, 1, 12.
    for (uint32_t t = 0; t < kRimPoints; ++t)
        bytes.insert(bytes.end(), {0, uint8_t(1 + (t + 1) % kRimPoints), uint8_t(1 + t)});
    // The centre, then the rim.
    bytes.insert(bytes.end(), {0, 0, 0});
    for (uint32_t p = 0; p < kRimPoints; ++p)
    {
        // Rim coordinates are stored as signed bytes, so the radius must not exceed 127.
        const float angle = 2.0f * std::numbers::pi_v<float> * float(p) / float(kRimPoints);
        bytes.push_back(uint8_t(int8_t(std::lround(radius * std::cos(angle)))));
        bytes.push_back(0);
        bytes.push_back(uint8_t(int8_t(std::lround(radius * std::sin(angle)))));
    }
}

std::vector<uint8_t> Record(uint32_t entityClass, uint32_t typeId, float x, float y, float z)
{
    std::vector<uint8_t> bytes(PackedEntityRecord::GetSize(entityClass), 0);
    auto* const header = reinterpret_cast<PackedEntityRecord*>(bytes.data());
    header->SetEntityClass(entityClass);
    // Signals pass 0 and so keep the type field as it was.
    if (typeId != 0)
        header->SetTypeId(typeId);
    header->SetPosition(Vector4(x, y, z, 1.0f), false);
    return bytes;
}
} // namespace

uint16_t RegionKeyBytes(uint32_t column, uint32_t row)
{
    return PackedEntityPayload::PackSignedBytePair(int16_t(column), int16_t(row));
}

uint32_t RegionKeyWord(uint32_t column, uint32_t row)
{
    // Column 3, row 2 gives 0x00020003.
    return uint32_t(uint16_t(int16_t(column))) | uint32_t(uint16_t(int16_t(row))) << 16;
}

std::vector<uint8_t> RegionChunk(uint32_t keyWord)
{
    constexpr uint32_t kModels = 1 + 3;
    std::vector<uint8_t> bytes(8 + 4 * kModels, 0);
    PutWord(bytes, 0, keyWord);
    PutWord(bytes, 4, kModels);
    for (uint32_t m = 0; m < kModels; ++m)
    {
        // Taken before the disc is appended, so it is the mesh's start within the chunk. A disc
        // fills 12 + 36 + 39 = 87 bytes, which puts the four at 24, 111, 198 and 285.
        PutWord(bytes, 8 + 4 * m, uint32_t(bytes.size()));
        if (m == kLightPoolMesh)
            AppendDisc(bytes, kPoolRadius, kLampHeadHeight);
        else
            AppendDisc(bytes, kTreeRadii[m - kFirstTreeMesh], 0.0f);
    }
    return bytes;
}

std::vector<uint8_t> TreeRecord(const PlacedTree& tree)
{
    std::vector<uint8_t> bytes = Record(kTreeClass, tree.m_typeId, tree.m_x, tree.m_y, tree.m_z);
    // Type 302 gives mesh 1 + 1 = 2; the chunk has meshes for types 301 to 303 alone.
    PutHalf(bytes, kTreeMeshAt, uint16_t(kFirstTreeMesh + (tree.m_typeId - 301)));
    return bytes;
}

std::vector<uint8_t> SignalRecord(const PlacedSignal& signal)
{
    std::vector<uint8_t> bytes = Record(kSignalClass, 0, signal.m_x, signal.m_y, signal.m_z);
    PutHalf(bytes, kSignalDirectionAt, PackNormal16(Vector4{signal.m_dirX, 0.0f, signal.m_dirZ, 0.0f}));
    PutHalf(bytes, kSignalBitAt, kAlwaysVisible);
    PutHalf(bytes, kSignalGroupAt, uint16_t(signal.m_group));
    PutHalf(bytes, kSignalIndexAt, signal.m_index);
    return bytes;
}

void AddLightPool(std::vector<uint8_t>& record)
{
    PutHalf(record, kLightBitAt, kAlwaysVisible);
    PutHalf(record, kLightMeshAt, kLightPoolMesh);
}

void SetRegionKey(std::vector<uint8_t>& record, uint16_t key)
{
    if (record.size() < PackedEntityRecord::kHeaderBytes)
        return;
    // The key's place depends on the class: byte 8 in a tree, byte 10 in a light or signal.
    const uint32_t entityClass = reinterpret_cast<const PackedEntityRecord*>(record.data())->GetEntityClass();
    if (entityClass == kTreeClass)
        PutHalf(record, kTreeKeyAt, key);
    else if (entityClass == kLightClass)
        PutHalf(record, kLightRegionAt, key);
    else if (entityClass == kSignalClass)
        PutHalf(record, kSignalRegionAt, key);
}
} // namespace DemoProjectionData
