#include "physics/collision/PhysicsDataBlob.h"

#include <cstring>

namespace
{
constexpr uint64_t kShapeSetEntryBytes = sizeof(ShapeSet);
constexpr uint64_t kShapeBytes = sizeof(CollisionShape);

bool IsAligned(uint64_t value)
{
    return value % PhysicsDataBlob::kAlignment == 0;
}

/// True when [start, start + length) and [otherStart, otherEnd) share a byte.
bool Overlaps(int64_t start, uint64_t length, uint64_t otherStart, uint64_t otherEnd)
{
    if (length == 0 || otherStart == otherEnd)
    {
        return false;
    }
    const uint64_t begin = static_cast<uint64_t>(start);
    return begin < otherEnd && otherStart < begin + length;
}

/// One shape-set entry of a blob: its shapes lie inside the blob, aligned, outside the header and the
/// table (shape flags are written by the game, which must never reach a count or an offset), and every
/// kind is known.
bool IsEntrySound(const uint8_t* blob, uint64_t size, uint64_t entryPosition, uint64_t tableStart,
                  uint64_t tableEnd)
{
    ShapeSet entry;
    std::memcpy(&entry, blob + entryPosition, sizeof(entry));
    const int64_t shapesPosition = static_cast<int64_t>(entryPosition) + entry.m_shapeOffset;
    const uint64_t shapesBytes = kShapeBytes * entry.m_count;
    if (shapesPosition < static_cast<int64_t>(PhysicsDataBlob::kHeaderSize)
        || !IsAligned(static_cast<uint64_t>(shapesPosition)) || shapesBytes > size
        || static_cast<uint64_t>(shapesPosition) > size - shapesBytes)
    {
        return false;
    }
    if (Overlaps(shapesPosition, shapesBytes, tableStart, tableEnd))
    {
        return false;
    }
    for (uint32_t shape = 0; shape < entry.m_count; ++shape)
    {
        const uint64_t kindPosition = static_cast<uint64_t>(shapesPosition) + kShapeBytes * shape
            + offsetof(CollisionShape, m_kind);
        if (blob[kindPosition] >= kCollisionShapeKindCount)
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool PhysicsDataBlob::Resolve(void* data, size_t size, PhysicsDataBlob*& out)
{
    out = nullptr;
    const auto* const bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kHeaderSize || !IsAligned(reinterpret_cast<uintptr_t>(bytes)))
    {
        return false;
    }
    // Only the tag as written counts: a blob whose offsets were turned into addresses elsewhere is
    // refused, because its offsets no longer mean anything here.
    if (std::memcmp(bytes + kTagOffset, kTag, kTagSize) != 0)
    {
        return false;
    }
    PhysicsDataBlob header;
    std::memcpy(&header, bytes, sizeof(header));
    const uint64_t tableStart = header.m_tableOffset;
    const uint64_t tableBytes = kShapeSetEntryBytes * header.m_shapeSetCount;
    if (tableStart < kHeaderSize || !IsAligned(tableStart) || tableBytes > size || tableStart > size - tableBytes)
    {
        return false;
    }
    const uint64_t tableEnd = tableStart + tableBytes;
    for (uint32_t entry = 0; entry < header.m_shapeSetCount; ++entry)
    {
        if (!IsEntrySound(bytes, size, tableStart + kShapeSetEntryBytes * entry, tableStart, tableEnd))
        {
            return false;
        }
    }
    out = static_cast<PhysicsDataBlob*>(data);
    return true;
}

ShapeSet* PhysicsDataBlob::GetShapeSet(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_shapeSetCount)
    {
        return nullptr;
    }
    return reinterpret_cast<ShapeSet*>(reinterpret_cast<uint8_t*>(this) + m_tableOffset) + index;
}
