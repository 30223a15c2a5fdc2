/*
 * Gives out dynamic vertex buffers from a fixed array in which a null entry means a free slot.
 * Create finds a slot, makes the buffer and writes it into the slot last; Release clears the slot
 * and deletes the buffer. An id can be used again as soon as its slot is free, so ids are unique
 * only among the buffers held at one moment.
 */
#include "render/services/DynamicBufferTable.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/services/DynamicVertexBuffer.h"

#include <algorithm>
#include <iterator>

DynamicBufferTable::~DynamicBufferTable()
{
    std::fill(std::begin(m_buffers), std::end(m_buffers), nullptr);
}

DynamicVertexBuffer* DynamicBufferTable::Create(uint32_t primitiveType, uint32_t subBufferCount,
                                                uint32_t verticesPerSubBuffer, uint32_t textureHandle)
{
    DynamicVertexBuffer** const slot = std::find(std::begin(m_buffers), std::end(m_buffers), nullptr);
    if (slot == std::end(m_buffers))
        return nullptr;
    auto* const buffer = CreateObjectOfType<DynamicVertexBuffer>(EObjectType_DynamicVertexBuffer);
    if (buffer == nullptr)
        return nullptr;
    // The id follows from the slot alone: slot 0 gives 1024, slot 3 gives 1027.
    const int32_t id = kFirstId + int32_t(slot - std::begin(m_buffers));
    if (!buffer->Create(id, primitiveType, subBufferCount, verticesPerSubBuffer, textureHandle))
    {
        DeleteObject(buffer);
        return nullptr;
    }
    *slot = buffer;
    return buffer;
}

void DynamicBufferTable::Release(DynamicVertexBuffer*& buffer)
{
    DynamicVertexBuffer* const taken = buffer;
    buffer = nullptr;
    if (taken == nullptr)
        return;
    // Clearing the slot before the deletion keeps GetSlot from answering a deleted buffer.
    DynamicVertexBuffer** const slot = std::find(std::begin(m_buffers), std::end(m_buffers), taken);
    if (slot != std::end(m_buffers))
        *slot = nullptr;
    DeleteObject(taken);
}

DynamicBufferTable* GetDynamicBufferTable()
{
    return GetService<DynamicBufferTable>(EService_DynamicBufferTable);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<DynamicBufferTable>, EService_DynamicBufferTable);
}};
