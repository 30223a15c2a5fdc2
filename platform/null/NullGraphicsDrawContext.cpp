/*
 * Keeps the state a draw call depends on and validates draws against it without producing any
 * pixels. Setters check their arguments, store the value or binding on success and log the call
 * either way, so a refused call leaves the earlier state in place. The draw calls then test the
 * vertex declaration, stream 0 and, when indexed, the index data, and count the draws that pass.
 * Clear returns the bindings and states to empty, which NullGraphicsDevice needs before it
 * replaces or releases its surfaces.
 */
#include "platform/null/NullGraphicsDrawContext.h"

#include "platform/null/NullDeviceIndexBuffer.h"

#include <cstring>

namespace
{
constexpr uint32_t kIndex16Bytes = 2;
constexpr uint32_t kIndex32Bytes = 4;

// Null and foreign buffers both give an empty span. CheckIndexedDraw then refuses the draw through
// its size test, with no separate error path.
std::span<const uint8_t> GetStagingBytes(const DeviceIndexBuffer* buffer)
{
    const auto* staged = dynamic_cast<const NullDeviceIndexBuffer*>(buffer);
    return staged != nullptr ? staged->GetBytes() : std::span<const uint8_t>();
}
}

NullGraphicsDrawContext::NullGraphicsDrawContext(std::shared_ptr<NullGraphicsShared> shared)
    : m_shared(std::move(shared))
{
}

// The state indexes a fixed array, so the range test must come before the store. The value itself
// is not examined.
DeviceResult NullGraphicsDrawContext::SetRenderState(ERenderState state, uint32_t value)
{
    const DeviceResult result = state < kRenderStateCount ? kDeviceOk : kDeviceInvalidCall;
    if (result == kDeviceOk)
        m_renderStates[state] = value;
    Log().Record(EGraphicsCall_SetRenderState, 0, {double(state), double(value)}, result);
    return result;
}

// Both the sampler and the state index the table, so each has its own limit.
DeviceResult NullGraphicsDrawContext::SetSamplerState(uint32_t sampler, ESamplerState state, uint32_t value)
{
    const DeviceResult result =
        sampler < kMaxTextureStages && state < kSamplerStateCount ? kDeviceOk : kDeviceInvalidCall;
    if (result == kDeviceOk)
        m_samplerStates[sampler][state] = value;
    Log().Record(EGraphicsCall_SetSamplerState, 0, {double(sampler), double(state), double(value)}, result);
    return result;
}

DeviceResult NullGraphicsDrawContext::SetTextureStageState(uint32_t stage, ETextureStageState state, uint32_t value)
{
    const DeviceResult result =
        stage < kMaxTextureStages && state < kTextureStageStateCount ? kDeviceOk : kDeviceInvalidCall;
    if (result == kDeviceOk)
        m_stageStates[stage][state] = value;
    Log().Record(EGraphicsCall_SetTextureStageState, 0, {double(stage), double(state), double(value)}, result);
    return result;
}

// Null empties the stage. CanBind has to pass before Set, which uses the result of its cast
// unchecked. Set takes the new reference before dropping the old one, so binding the same texture
// again does not let its count fall to zero.
DeviceResult NullGraphicsDrawContext::SetTexture(uint32_t stage, DeviceTexture* texture)
{
    const bool valid = stage < kMaxTextureStages && NullGraphicsBinding<DeviceTexture>::CanBind(texture);
    if (valid)
        m_textures[stage].Set(texture);
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetTexture, 0, {double(stage), double(GetNullObjectId(texture))}, result);
    return result;
}

// An offset equal to the buffer size is accepted here, but StreamHolds then refuses any draw from
// that stream. The stride is not checked until a draw either.
DeviceResult NullGraphicsDrawContext::SetStreamSource(uint32_t stream, DeviceVertexBuffer* buffer, uint32_t offset,
                                                      uint32_t stride)
{
    const bool valid = stream < kStreamCount && NullGraphicsBinding<DeviceVertexBuffer>::CanBind(buffer) &&
                       (buffer == nullptr || offset <= buffer->GetSize());
    if (valid)
    {
        m_streams[stream].m_buffer.Set(buffer);
        // Unbinding forces offset and stride to 0, whatever was passed; the log still shows the
        // caller's values.
        m_streams[stream].m_offset = buffer != nullptr ? offset : 0;
        m_streams[stream].m_stride = buffer != nullptr ? stride : 0;
    }
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetStreamSource, 0,
                 {double(stream), double(GetNullObjectId(buffer)), double(offset), double(stride)}, result);
    return result;
}

// The outputs are cleared first, so an invalid stream number leaves null and zeros behind. A
// buffer that is returned carries an added reference, which the caller must release.
DeviceResult NullGraphicsDrawContext::GetStreamSource(uint32_t stream, DeviceVertexBuffer*& buffer, uint32_t& offset,
                                                      uint32_t& stride)
{
    buffer = nullptr;
    offset = 0;
    stride = 0;
    if (stream >= kStreamCount)
        return kDeviceInvalidCall;
    buffer = m_streams[stream].m_buffer.Get();
    offset = m_streams[stream].m_offset;
    stride = m_streams[stream].m_stride;
    if (buffer != nullptr)
        buffer->AddRef();
    return kDeviceOk;
}

DeviceResult NullGraphicsDrawContext::SetIndices(DeviceIndexBuffer* buffer)
{
    const bool valid = NullGraphicsBinding<DeviceIndexBuffer>::CanBind(buffer);
    if (valid)
        m_indices.Set(buffer);
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetIndices, 0, {double(GetNullObjectId(buffer))}, result);
    return result;
}

// Answers Ok with a null buffer when no indices are bound, so callers must test the pointer and
// not just the result. A buffer that is returned must be released.
DeviceResult NullGraphicsDrawContext::GetIndices(DeviceIndexBuffer*& buffer)
{
    buffer = m_indices.Get();
    if (buffer != nullptr)
        buffer->AddRef();
    return kDeviceOk;
}

DeviceResult NullGraphicsDrawContext::SetVertexDeclaration(DeviceVertexDeclaration* declaration)
{
    const bool valid = NullGraphicsBinding<DeviceVertexDeclaration>::CanBind(declaration);
    if (valid)
        m_declaration.Set(declaration);
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetVertexDeclaration, 0, {double(GetNullObjectId(declaration))}, result);
    return result;
}

// Whether stream 0 contains the whole vertex range; the other streams are not examined. With
// offset 16, stride 32, first vertex 10 and 3 vertices, the end is 16 + 13 * 32 = 432, so a buffer
// of 432 bytes passes and one of 431 does not. The arithmetic is in 64 bits because 32-bit
// products could wrap.
bool NullGraphicsDrawContext::StreamHolds(int64_t firstVertex, uint64_t vertexCount) const
{
    const Stream& stream = m_streams[0];
    if (stream.m_buffer.Get() == nullptr || stream.m_stride == 0 || firstVertex < 0)
        return false;
    const uint64_t end = stream.m_offset + (uint64_t(firstVertex) + vertexCount) * stream.m_stride;
    return end <= stream.m_buffer.Get()->GetSize();
}

// A primitive type and count that need no vertices make the draw invalid. Neither textures nor an
// open scene is required.
DeviceResult NullGraphicsDrawContext::DrawPrimitive(EPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    const uint32_t vertexCount = GetPrimitiveVertexCount(type, primitiveCount);
    const bool valid = vertexCount != 0 && m_declaration.Get() != nullptr && StreamHolds(startVertex, vertexCount);
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    m_drawCount += valid ? 1 : 0;
    Log().Record(EGraphicsCall_DrawPrimitive, 0, {double(type), double(startVertex), double(primitiveCount)}, result);
    return result;
}

// Runs the cheap tests first and reads index data only once its extent is known to fit. Changes
// nothing, so DrawIndexedPrimitive can count and log from the result alone.
DeviceResult NullGraphicsDrawContext::CheckIndexedDraw(EPrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                                       uint32_t vertexCount, uint32_t startIndex,
                                                       uint32_t primitiveCount) const
{
    const uint32_t indexCount = GetPrimitiveVertexCount(type, primitiveCount);
    const DeviceIndexBuffer* indices = m_indices.Get();
    if (indexCount == 0 || vertexCount == 0 || indices == nullptr || m_declaration.Get() == nullptr)
        return kDeviceInvalidCall;
    // The base may be negative as long as the sum is not: base -4 with minimum index 4 starts at
    // vertex 0. Widening before the addition keeps the sign.
    if (!StreamHolds(int64_t(baseVertex) + minIndex, vertexCount))
        return kDeviceInvalidCall;
    const uint32_t indexBytes = indices->GetFormat() == EFormat_Index32 ? kIndex32Bytes : kIndex16Bytes;
    const std::span<const uint8_t> bytes = GetStagingBytes(indices);
    // Must come before the loop, which reads without further checks. Start 6 with 6 indices of 2
    // bytes needs 24 bytes.
    if ((uint64_t(startIndex) + indexCount) * indexBytes > bytes.size())
        return kDeviceInvalidCall;
    // Every index read must lie in the range the caller promised.
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        // Starts at zero because a 16-bit index fills only two of the four bytes. The copy also
        // avoids any alignment demand on the buffer.
        uint32_t index = 0;
        std::memcpy(&index, bytes.data() + size_t(startIndex + i) * indexBytes, indexBytes);
        // The first test keeps the subtraction from wrapping, and subtracting avoids an overflow
        // in minIndex + vertexCount. With minimum 10 and 4 vertices, indices 10 to 13 pass and 14
        // fails.
        if (index < minIndex || index - minIndex >= vertexCount)
            return kDeviceInvalidCall;
    }
    return kDeviceOk;
}

DeviceResult NullGraphicsDrawContext::DrawIndexedPrimitive(EPrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                                           uint32_t vertexCount, uint32_t startIndex,
                                                           uint32_t primitiveCount)
{
    const DeviceResult result =
        CheckIndexedDraw(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
    m_drawCount += result == kDeviceOk ? 1 : 0;
    Log().Record(EGraphicsCall_DrawIndexedPrimitive, 0,
                 {double(type), double(baseVertex), double(minIndex), double(vertexCount), double(startIndex),
                  double(primitiveCount)},
                 result);
    return result;
}

// Drops each reference the context holds, so bound resources no longer depend on it. Every state
// becomes 0, not a device default, and the draw count is kept. Nothing is logged.
void NullGraphicsDrawContext::Clear()
{
    for (auto& texture : m_textures)
        texture.Set(nullptr);
    for (Stream& stream : m_streams)
    {
        stream.m_buffer.Set(nullptr);
        stream.m_offset = 0;
        stream.m_stride = 0;
    }
    m_indices.Set(nullptr);
    m_declaration.Set(nullptr);
    m_renderStates.fill(0);
    for (auto& states : m_samplerStates)
        states.fill(0);
    for (auto& states : m_stageStates)
        states.fill(0);
}

// An out-of-range state reads as 0, the same as a state that was set to 0 or cleared.
uint32_t NullGraphicsDrawContext::GetRenderState(ERenderState state) const
{
    return state < kRenderStateCount ? m_renderStates[state] : 0;
}

uint32_t NullGraphicsDrawContext::GetSamplerState(uint32_t sampler, ESamplerState state) const
{
    return sampler < kMaxTextureStages && state < kSamplerStateCount ? m_samplerStates[sampler][state] : 0;
}

uint32_t NullGraphicsDrawContext::GetTextureStageState(uint32_t stage, ETextureStageState state) const
{
    return stage < kMaxTextureStages && state < kTextureStageStateCount ? m_stageStates[stage][state] : 0;
}

// Gives the bound texture without adding a reference, so the caller must not release it. Null
// means an empty stage or one out of range.
DeviceTexture* NullGraphicsDrawContext::GetTexture(uint32_t stage) const
{
    return stage < kMaxTextureStages ? m_textures[stage].Get() : nullptr;
}

// Unlike GetStreamSource, this adds no reference and reports a bad stream number simply as null.
DeviceVertexBuffer* NullGraphicsDrawContext::GetStreamBuffer(uint32_t stream) const
{
    return stream < kStreamCount ? m_streams[stream].m_buffer.Get() : nullptr;
}
