#pragma once

#include "platform/graphics/GraphicsDrawContext.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/null/NullGraphicsBinding.h"
#include "platform/null/NullGraphicsShared.h"

#include <array>
#include <memory>

/// The draw context of the null device: keeps the states and bindings it was given, readable by
/// tests, records every call, and checks each draw against what is bound (declaration, stream
/// 0, indices, buffer bounds, the index range promised) so that a wrong draw answers InvalidCall.
class NullGraphicsDrawContext final : public GraphicsDrawContext
{
public:
    static constexpr uint32_t kStreamCount = 16;

    explicit NullGraphicsDrawContext(std::shared_ptr<NullGraphicsShared> shared);

    DeviceResult SetRenderState(ERenderState state, uint32_t value) override;
    DeviceResult SetSamplerState(uint32_t sampler, ESamplerState state, uint32_t value) override;
    DeviceResult SetTextureStageState(uint32_t stage, ETextureStageState state, uint32_t value) override;
    DeviceResult SetTexture(uint32_t stage, DeviceTexture* texture) override;
    DeviceResult SetStreamSource(uint32_t stream, DeviceVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    DeviceResult GetStreamSource(uint32_t stream, DeviceVertexBuffer*& buffer, uint32_t& offset,
                                 uint32_t& stride) override;
    DeviceResult SetIndices(DeviceIndexBuffer* buffer) override;
    DeviceResult GetIndices(DeviceIndexBuffer*& buffer) override;
    DeviceResult SetVertexDeclaration(DeviceVertexDeclaration* declaration) override;
    DeviceResult DrawPrimitive(EPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    DeviceResult DrawIndexedPrimitive(EPrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t startIndex, uint32_t primitiveCount) override;

    /// Drops every binding and forgets every state (a Reset, the device's end).
    void Clear();

    uint32_t GetRenderState(ERenderState state) const;
    uint32_t GetSamplerState(uint32_t sampler, ESamplerState state) const;
    uint32_t GetTextureStageState(uint32_t stage, ETextureStageState state) const;
    DeviceTexture* GetTexture(uint32_t stage) const;
    DeviceVertexBuffer* GetStreamBuffer(uint32_t stream) const;
    DeviceIndexBuffer* GetIndexBuffer() const { return m_indices.Get(); }
    DeviceVertexDeclaration* GetVertexDeclaration() const { return m_declaration.Get(); }
    /// Draws that passed their checks.
    uint32_t GetDrawCount() const { return m_drawCount; }

private:
    struct Stream
    {
        NullGraphicsBinding<DeviceVertexBuffer> m_buffer;
        uint32_t m_offset = 0;
        uint32_t m_stride = 0;
    };

    /// Checks that stream 0 holds `vertexCount` vertices from vertex `firstVertex`.
    bool StreamHolds(int64_t firstVertex, uint64_t vertexCount) const;
    DeviceResult CheckIndexedDraw(EPrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t startIndex, uint32_t primitiveCount) const;
    RecordingCallLog& Log() { return m_shared->GetLog(); }

    std::shared_ptr<NullGraphicsShared> m_shared;
    std::array<uint32_t, kRenderStateCount> m_renderStates{};
    std::array<std::array<uint32_t, kSamplerStateCount>, kMaxTextureStages> m_samplerStates{};
    std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> m_stageStates{};
    std::array<NullGraphicsBinding<DeviceTexture>, kMaxTextureStages> m_textures;
    std::array<Stream, kStreamCount> m_streams;
    NullGraphicsBinding<DeviceIndexBuffer> m_indices;
    NullGraphicsBinding<DeviceVertexDeclaration> m_declaration;
    uint32_t m_drawCount = 0;
};
