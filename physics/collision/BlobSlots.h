#pragma once

#include <cstdint>

struct PhysicsDataBlob;
struct ShapeSet;

/// The physics data blobs the world knows, by slot. Static items name their shape set by a 16-bit id
/// whose top five bits pick the slot and whose low eleven bits pick the blob's shape set.
struct BlobSlots
{
    static constexpr int32_t kSlotCount = 32;

    /// Null while the slot is free.
    PhysicsDataBlob* m_slots[kSlotCount];

    /// Every slot free.
    void Clear();

    /// Stores a resolved blob in the slot; false (nothing written) for a slot outside 0-31.
    bool Register(PhysicsDataBlob* blob, int64_t slot);

    /// Frees the slot; false for a slot outside 0-31.
    bool Unregister(int64_t slot);

    /// The shape set an id names, or null when its slot is free or the blob has no such entry.
    ShapeSet* GetShapeSet(uint16_t shapeSetId) const;

    PhysicsDataBlob* GetBlob(int32_t slot) const { return IsSlot(slot) ? m_slots[slot] : nullptr; }

    static bool IsSlot(int64_t slot) { return slot >= 0 && slot < kSlotCount; }
};
