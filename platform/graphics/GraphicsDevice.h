#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/GraphicsDrawContext.h"
#include "platform/graphics/GraphicsResourceFactory.h"
#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>

/// A device made by GraphicsSystem::CreateDevice: presentation, loss and reset, scenes, targets,
/// clears and viewports. Its resources are made through GetResourceFactory and its states and
/// draws go through GetDrawContext; both live as long as the device. Reference counted (see
/// DeviceObject for the ownership rule).
class GraphicsDevice : public DeviceObject
{
public:
    virtual GraphicsResourceFactory& GetResourceFactory() = 0;
    virtual GraphicsDrawContext& GetDrawContext() = 0;

    /// Ok while the device can draw; DeviceLost while it is lost and cannot be reset yet;
    /// DeviceNotReset once Reset can bring it back; DriverInternalError when it is unusable.
    virtual DeviceResult TestCooperativeLevel() = 0;
    /// Remakes the presentation with new parameters (size, multisampling, vertical sync). Default-
    /// pool resources must have been released first. Unbinds everything; render states are
    /// undefined afterwards. DeviceLost when it cannot be done yet.
    virtual DeviceResult Reset(const PresentParameters& parameters) = 0;
    /// Shows the back buffer. DeviceLost when the device was lost.
    virtual DeviceResult Present() = 0;
    /// The gamma look-up of the shown picture (swap chain 0, no calibration).
    virtual DeviceResult SetGammaRamp(const GammaRamp& ramp) = 0;
    virtual DeviceResult GetDeviceCaps(DeviceCaps& caps) = 0;

    virtual DeviceResult BeginScene() = 0;
    virtual DeviceResult EndScene() = 0;
    /// Clears the viewport of the current targets: EClearFlags bits, an ARGB colour, depth 0-1
    /// and a stencil value.
    virtual DeviceResult Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) = 0;
    /// The viewport of the current render target.
    virtual DeviceResult SetViewport(const Viewport& viewport) = 0;
    /// Makes the surface render target 0 and the viewport its whole size. InvalidCall for null.
    virtual DeviceResult SetRenderTarget(DeviceSurface* surface) = 0;
    /// Render target 0, with a reference for the caller.
    virtual DeviceResult GetRenderTarget(DeviceSurface*& surface) = 0;
    /// The depth-stencil surface; null for none.
    virtual DeviceResult SetDepthStencilSurface(DeviceSurface* surface) = 0;
    /// The current depth-stencil surface, with a reference; NotFound (and null) when there is none.
    virtual DeviceResult GetDepthStencilSurface(DeviceSurface*& surface) = 0;
    /// The back buffer, with a reference for the caller.
    virtual DeviceResult GetBackBuffer(DeviceSurface*& surface) = 0;
    /// Copies a rectangle of one surface onto a rectangle of another, scaling with the nearest
    /// texel (no filtering). A null rectangle means the whole surface.
    virtual DeviceResult StretchRect(DeviceSurface* source, const DeviceRect* sourceRect,
                                     DeviceSurface* destination, const DeviceRect* destinationRect) = 0;
    /// User clip plane `index` (0 is the only one used), in clip space.
    virtual DeviceResult SetClipPlane(uint32_t index, const ClipPlane& plane) = 0;

    /// A copy of the picture the last Present showed (before gamma); false when there was none
    /// or the backend cannot read it back. For the screenshot test hook.
    [[nodiscard]] virtual bool ReadPresentedFrame(PresentedFrame& frame) = 0;
};
