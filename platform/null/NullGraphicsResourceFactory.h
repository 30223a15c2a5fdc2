#pragma once

#include "platform/graphics/GraphicsResourceFactory.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/null/NullGraphicsShared.h"

#include <memory>

/// The resource factory of the null device: makes objects that keep their bytes in memory,
/// records each creation (the new object's id first), and refuses what a device would refuse
/// (zero sizes, sizes beyond the caps, unknown formats, render targets outside the default pool).
/// Any Create call answers a failure scripted for it (NullGraphicsSystem::QueueResult) instead.
class NullGraphicsResourceFactory final : public GraphicsResourceFactory
{
public:
    NullGraphicsResourceFactory(std::shared_ptr<NullGraphicsShared> shared, const DeviceCaps& caps);

    [[nodiscard]] DeviceResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, EPool pool, DeviceVertexBuffer*& buffer) override;
    [[nodiscard]] DeviceResult CreateIndexBuffer(uint32_t bytes, uint32_t usage, EFormat format, EPool pool,
                                   DeviceIndexBuffer*& buffer) override;
    [[nodiscard]] DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, EFormat format,
                               EPool pool, DeviceTexture*& texture) override;
    [[nodiscard]] DeviceResult CreateCubeTextureFromDds(const void* data, uint32_t bytes, uint32_t mipLevels,
                                          DeviceTexture*& texture) override;
    [[nodiscard]] DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, EFormat format,
                                           DeviceSurface*& surface) override;
    [[nodiscard]] DeviceResult CreateVertexDeclaration(std::span<const VertexElement> elements,
                                         DeviceVertexDeclaration*& declaration) override;
    [[nodiscard]] DeviceResult CreateOcclusionQuery(DeviceQuery*& query) override;
    /// An effect from a QFX payload (EffectPayload.h), checked as the OpenGL device checks it but
    /// compiled never; Fail with the reader's reason for a payload it refuses.
    [[nodiscard]] DeviceResult CreateEffect(const void* code, uint32_t bytes, std::string& errors, DeviceEffect*& effect) override;

private:
    /// The scripted failure of the call, if one was queued (a scripted Ok lets the call run).
    std::optional<DeviceResult> ScriptedFailure(EGraphicsCall call);
    bool FitsCaps(uint32_t width, uint32_t height) const;

    std::shared_ptr<NullGraphicsShared> m_shared;
    DeviceCaps m_caps;
};
