#pragma once

#include "physics/collision/ShapeSet.h"

#include <cstddef>
#include <cstdint>

/// Header of a physics data blob: a table of shape sets and their collision shapes, loaded with the
/// level data and used in place. Offsets stay offsets: the blob is checked once by Resolve and read
/// through its self-relative offsets afterwards, so no pointer is ever written into it.
struct PhysicsDataBlob
{
    /// The 16-byte tag of a blob, terminating zero included.
    static constexpr char kTag[16] = "QZT001.002.003a";
    static constexpr size_t kTagSize = sizeof(kTag);
    static constexpr size_t kTagOffset = 16;
    static constexpr size_t kHeaderSize = 32;
    /// Blob, table and shape offsets are multiples of this many bytes.
    static constexpr size_t kAlignment = 4;

    uint32_t m_shapeSetCount;
    /// Not read by the engine.
    uint32_t m_reserved;
    /// Offset of the shape-set table from the blob start.
    uint32_t m_tableOffset;
    /// Offset of data that nothing in the engine reads.
    uint32_t m_secondOffset;
    char m_tag[kTagSize];

    /// Checks a blob of `size` bytes at `data`: the tag, and that the table and every set's shapes lie
    /// inside it, aligned, with known shape kinds. True with `out` = the blob when it is sound; false
    /// with `out` null otherwise. Checking a blob again answers the same.
    static bool Resolve(void* data, size_t size, PhysicsDataBlob*& out);

    /// The index-th shape set, or null when the index is negative or not below the count.
    ShapeSet* GetShapeSet(int32_t index);

    uint32_t GetShapeSetCount() const { return m_shapeSetCount; }
};

static_assert(sizeof(PhysicsDataBlob) == PhysicsDataBlob::kHeaderSize);
static_assert(offsetof(PhysicsDataBlob, m_tag) == PhysicsDataBlob::kTagOffset);

/// A static item names its shape set by a 16-bit id: the top five bits select one of the world's blob
/// slots, the low eleven bits an entry of that blob.
struct ShapeSetId
{
    static constexpr int32_t kBlobSlotCount = 32;
    static constexpr int32_t kEntryBits = 11;
    static constexpr int32_t kEntriesPerSlot = 1 << kEntryBits;

    static constexpr int32_t GetSlot(uint16_t id) { return id / kEntriesPerSlot; }
    static constexpr int32_t GetEntry(uint16_t id) { return id % kEntriesPerSlot; }
};
