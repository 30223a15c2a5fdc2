#include "physics/collision/BlobSlots.h"

#include "physics/collision/PhysicsDataBlob.h"

static_assert(BlobSlots::kSlotCount == ShapeSetId::kBlobSlotCount, "every slot a shape-set id can name exists");

void BlobSlots::Clear()
{
    for (PhysicsDataBlob*& slot : m_slots)
        slot = nullptr;
}

bool BlobSlots::Register(PhysicsDataBlob* blob, int64_t slot)
{
    // The slot number comes with the level data: one beyond the table must not write past it.
    if (!IsSlot(slot))
        return false;
    m_slots[slot] = blob;
    return true;
}

bool BlobSlots::Unregister(int64_t slot)
{
    if (!IsSlot(slot))
        return false;
    m_slots[slot] = nullptr;
    return true;
}

ShapeSet* BlobSlots::GetShapeSet(uint16_t shapeSetId) const
{
    PhysicsDataBlob* const blob = m_slots[ShapeSetId::GetSlot(shapeSetId)];
    return blob == nullptr ? nullptr : blob->GetShapeSet(ShapeSetId::GetEntry(shapeSetId));
}
