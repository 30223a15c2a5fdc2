#pragma once

#include <cstdint>

class DynamicVertexBuffer;

// The dynamic vertex buffers the tracers, the target markers, the lamp and tree sprites and the
// signal lamps draw from: one sub-buffer each,
// from the dynamic buffer table.
namespace MarkBuffers
{
/// A buffer of `vertices` vertices of the topology drawn with the texture; null without a table.
DynamicVertexBuffer* Take(uint32_t topology, uint32_t vertices, uint32_t texture);
/// Gives the buffer back to the table (deletes it when the table has gone); the pointer becomes null.
void GiveBack(DynamicVertexBuffer*& buffer);
} // namespace MarkBuffers
