#pragma once

#include "core/registry/ServiceTypes.h"

#include <cstdint>

class DynamicVertexBuffer;

/// Service 6: hands out the game's dynamic vertex buffers. A buffer is numbered by its table slot
/// (id 1024 + slot, the lowest free slot first) and stays in the table until its owner releases it
/// here. Made by the game session with the world and destroyed after the world's services; every
/// owner releases its buffers before then. Main thread only.
class DynamicBufferTable
{
public:
    static constexpr uint32_t kSlotCount = 1068;
    /// The id of the buffer in slot 0; ids run to kFirstId + kSlotCount - 1.
    static constexpr int32_t kFirstId = 1024;

    DynamicBufferTable() = default;
    /// Forgets the table's buffers without deleting them: they are their owners' to release.
    virtual ~DynamicBufferTable();
    DynamicBufferTable(const DynamicBufferTable&) = delete;
    DynamicBufferTable& operator=(const DynamicBufferTable&) = delete;

    /// A new buffer (object type 3) in the lowest free slot; null when every slot is taken or the
    /// buffer cannot be made (its slot stays free).
    virtual DynamicVertexBuffer* Create(uint32_t primitiveType, uint32_t subBufferCount, uint32_t verticesPerSubBuffer,
                                        uint32_t textureHandle);
    /// Takes the buffer out of the caller's variable (which becomes null), frees the slot that
    /// holds it and deletes it; a buffer that no slot holds is deleted all the same.
    virtual void Release(DynamicVertexBuffer*& buffer);

    /// The buffer in a slot; null when the slot is free or out of range.
    DynamicVertexBuffer* GetSlot(uint32_t slot) const { return slot < kSlotCount ? m_buffers[slot] : nullptr; }

private:
    DynamicVertexBuffer* m_buffers[kSlotCount] = {};
};

TAMSOL_SERVICE_TYPE(EService_DynamicBufferTable, DynamicBufferTable);

/// Service 6, or null while no session holds one.
DynamicBufferTable* GetDynamicBufferTable();
