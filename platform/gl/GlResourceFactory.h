#pragma once

#include "platform/gl/GlDeviceLink.h"
#include "platform/gl/GlProgramCache.h"
#include "platform/graphics/GraphicsResourceFactory.h"

#include <memory>

class GlDrawContext;

/// Makes the OpenGL device's resources. Effects are read from their QFX payload here and
/// compiled later, when a technique is first validated (see GlEffect); their programs live in the
/// factory's program cache, shared by every effect with the same texts.
class GlResourceFactory final : public GraphicsResourceFactory
{
public:
    GlResourceFactory(std::shared_ptr<GlDeviceLink> link, uint32_t maxTextureSize, GlDrawContext& draw)
        : m_link(std::move(link)), m_programs(std::make_shared<GlProgramCache>()), m_maxTextureSize(maxTextureSize),
          m_draw(draw)
    {
    }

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
    [[nodiscard]] DeviceResult CreateEffect(const void* code, uint32_t bytes, std::string& errors, DeviceEffect*& effect) override;

    /// The effects' programs (the device deletes them before its context goes).
    GlProgramCache& GetProgramCache() { return *m_programs; }
    const GlProgramCache& GetProgramCache() const { return *m_programs; }

private:
    std::shared_ptr<GlDeviceLink> m_link;
    std::shared_ptr<GlProgramCache> m_programs;
    uint32_t m_maxTextureSize = 0;
    GlDrawContext& m_draw;   ///< where effects' passes set their program and textures
};
