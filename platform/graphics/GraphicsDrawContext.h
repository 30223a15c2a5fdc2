#pragma once

#include "platform/graphics/DeviceIndexBuffer.h"
#include "platform/graphics/DeviceTexture.h"
#include "platform/graphics/DeviceVertexBuffer.h"
#include "platform/graphics/DeviceVertexDeclaration.h"
#include "platform/graphics/GraphicsDrawTypes.h"
#include "platform/graphics/GraphicsRenderStates.h"
#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsSamplerStates.h"

#include <cstdint>

/// The state and draw calls of a device (reached through GraphicsDevice::GetDrawContext). States
/// take effect at the next draw. Bound objects are held by the device (see DeviceObject).
class GraphicsDrawContext
{
public:
    virtual ~GraphicsDrawContext() = default;

    /// InvalidCall for a state number at or beyond kRenderStateCount.
    virtual DeviceResult SetRenderState(ERenderState state, uint32_t value) = 0;
    /// Samplers 0 to kMaxTextureStages - 1.
    virtual DeviceResult SetSamplerState(uint32_t sampler, ESamplerState state, uint32_t value) = 0;
    virtual DeviceResult SetTextureStageState(uint32_t stage, ETextureStageState state, uint32_t value) = 0;
    /// Binds a texture to a stage; null unbinds.
    virtual DeviceResult SetTexture(uint32_t stage, DeviceTexture* texture) = 0;

    /// Binds a vertex buffer to a stream: vertices start `offset` bytes in and are `stride` bytes
    /// apart. Null unbinds.
    virtual DeviceResult SetStreamSource(uint32_t stream, DeviceVertexBuffer* buffer, uint32_t offset,
                                         uint32_t stride) = 0;
    /// The stream's binding; the buffer (possibly null) comes with a reference for the caller.
    virtual DeviceResult GetStreamSource(uint32_t stream, DeviceVertexBuffer*& buffer, uint32_t& offset,
                                         uint32_t& stride) = 0;
    /// Binds the index buffer; null unbinds.
    virtual DeviceResult SetIndices(DeviceIndexBuffer* buffer) = 0;
    /// The bound index buffer (possibly null), with a reference for the caller.
    virtual DeviceResult GetIndices(DeviceIndexBuffer*& buffer) = 0;
    virtual DeviceResult SetVertexDeclaration(DeviceVertexDeclaration* declaration) = 0;

    /// Draws `primitiveCount` primitives from the vertices of stream 0, from vertex `startVertex`.
    virtual DeviceResult DrawPrimitive(EPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    /// Draws `primitiveCount` primitives from the indices, from index `startIndex`; every index is
    /// added to `baseVertex`, and the indices used lie within [minIndex, minIndex + vertexCount).
    virtual DeviceResult DrawIndexedPrimitive(EPrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                              uint32_t vertexCount, uint32_t startIndex,
                                              uint32_t primitiveCount) = 0;
};
