/*
 * Wraps the dynamic buffer table so that its users need not check whether it exists: Take answers
 * null without one, and GiveBack ignores a null buffer and can therefore be called repeatedly.
 */
#include "effects/marks/MarkBuffers.h"

#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"

namespace MarkBuffers
{
DynamicVertexBuffer* Take(uint32_t topology, uint32_t vertices, uint32_t texture)
{
    DynamicBufferTable* const table = GetDynamicBufferTable();
    return table != nullptr ? table->Create(topology, 1, vertices, texture) : nullptr;
}

void GiveBack(DynamicVertexBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    if (DynamicBufferTable* const table = GetDynamicBufferTable())
        table->Release(buffer);
    delete buffer;
    buffer = nullptr;
}
} // namespace MarkBuffers
