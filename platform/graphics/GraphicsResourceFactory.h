#pragma once

#include "platform/graphics/DeviceEffect.h"
#include "platform/graphics/DeviceIndexBuffer.h"
#include "platform/graphics/DeviceQuery.h"
#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/DeviceTexture.h"
#include "platform/graphics/DeviceVertexBuffer.h"
#include "platform/graphics/DeviceVertexDeclaration.h"
#include "platform/graphics/GraphicsResult.h"

#include <cstdint>
#include <span>
#include <string>

/// Makes a device's resources (reached through GraphicsDevice::GetResourceFactory). Each Create
/// call sets its out parameter to a new object with one reference for the caller, or to null
/// with a failure result.
class GraphicsResourceFactory
{
public:
    virtual ~GraphicsResourceFactory() = default;

    /// `usage` is EUsage bits (Dynamic, WriteOnly).
    [[nodiscard]] virtual DeviceResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, EPool pool,
                                            DeviceVertexBuffer*& buffer) = 0;
    /// `format` is Index16 or Index32.
    [[nodiscard]] virtual DeviceResult CreateIndexBuffer(uint32_t bytes, uint32_t usage, EFormat format, EPool pool,
                                           DeviceIndexBuffer*& buffer) = 0;
    /// A 2-D texture; `levels` 0 makes the full chain down to 1x1. Render targets (usage
    /// RenderTarget) must be in the default pool.
    [[nodiscard]] virtual DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       EFormat format, EPool pool, DeviceTexture*& texture) = 0;
    /// A managed cube texture from a DDS image in memory, at the image's size and format, with
    /// `mipLevels` levels (0: the image's own count). InvalidCall for an image that is not a
    /// well-formed DDS cube map of a supported format.
    [[nodiscard]] virtual DeviceResult CreateCubeTextureFromDds(const void* data, uint32_t bytes, uint32_t mipLevels,
                                                  DeviceTexture*& texture) = 0;
    /// A depth-stencil surface without multisampling.
    [[nodiscard]] virtual DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, EFormat format,
                                                   DeviceSurface*& surface) = 0;
    /// A vertex layout from its elements; an end marker (VertexElement::End) may close the list
    /// before its end.
    [[nodiscard]] virtual DeviceResult CreateVertexDeclaration(std::span<const VertexElement> elements,
                                                 DeviceVertexDeclaration*& declaration) = 0;
    /// NotAvailable when the device has no occlusion queries.
    [[nodiscard]] virtual DeviceResult CreateOcclusionQuery(DeviceQuery*& query) = 0;
    /// An effect from its compiled code; on failure `errors` says why.
    [[nodiscard]] virtual DeviceResult CreateEffect(const void* code, uint32_t bytes, std::string& errors,
                                      DeviceEffect*& effect) = 0;
};
