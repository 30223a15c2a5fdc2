#pragma once

#include "platform/gl/GlAttachment.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>

/// Copies between colour images with glBlitFramebuffer and reads them back. Rows are counted
/// from the top of the picture, as the device stores them, so rectangles need no flipping.
/// Leaves the framebuffer bindings and the colour mask changed: the draw context is told to
/// forget its bindings afterwards.
class GlBlitter
{
public:
    GlBlitter() = default;
    ~GlBlitter() = default;
    GlBlitter(const GlBlitter&) = delete;
    GlBlitter& operator=(const GlBlitter&) = delete;

    void Initialise();
    /// Deletes the OpenGL objects; the context must still be current.
    void Shutdown();

    /// Copies a rectangle onto another, scaling with the nearest texel. A multisampled source is
    /// resolved first when the sizes differ (OpenGL cannot resolve and scale at once). False for
    /// depth images, a multisampled destination or images OpenGL cannot attach.
    bool Blit(const GlAttachment& source, const DeviceRect& sourceRect, const GlAttachment& destination,
              const DeviceRect& destinationRect);
    /// Reads a whole colour image as R, G, B, A bytes, top row first.
    [[nodiscard]] bool Read(const GlAttachment& source, PresentedFrame& image);

private:
    /// A single-sample colour renderbuffer of at least the size, for resolving.
    GlAttachment ResolveTarget(uint32_t width, uint32_t height);

    uint32_t m_readFramebuffer = 0;
    uint32_t m_drawFramebuffer = 0;
    uint32_t m_resolveRenderbuffer = 0;
    uint32_t m_resolveWidth = 0;
    uint32_t m_resolveHeight = 0;
};
