#pragma once

#include "platform/gl/GlBlitter.h"
#include "platform/gl/GlCapabilities.h"
#include "platform/gl/GlDrawContext.h"
#include "platform/gl/GlPresenter.h"
#include "platform/gl/GlResourceFactory.h"
#include "platform/gl/GlShaderSources.h"
#include "platform/graphics/GraphicsDevice.h"

#include <array>
#include <memory>
#include <string>

class GlContext;
class GlSurface;

/// The OpenGL 3.3 device. Its back buffer is an offscreen colour renderbuffer (with the device's
/// D24S8 depth-stencil renderbuffer when asked for), shown by Present through the gamma ramp.
/// With clip control the context takes Direct3D's depth range and top-left window origin;
/// without it the shaders flip and remap themselves. The device is never lost:
/// TestCooperativeLevel answers Ok and Reset remakes the back buffer, the full-screen state and
/// the swap interval and answers Ok.
class GlGraphicsDevice final : public GraphicsDevice
{
public:
    /// Makes a device on a current context; on failure `device` is null and the context gone.
    [[nodiscard]] static DeviceResult Create(std::unique_ptr<GlContext> context, const GlCapabilities& caps,
                               const GlBackendOptions& options, const DeviceCaps& deviceCaps,
                               const PresentParameters& parameters, GlGraphicsDevice*& device);

    GraphicsResourceFactory& GetResourceFactory() override { return m_factory; }
    GraphicsDrawContext& GetDrawContext() override { return m_draw; }
    const GlDrawContext& GetGlDrawContext() const { return m_draw; }
    GlDrawContext& GetGlDrawContext() { return m_draw; }

    DeviceResult TestCooperativeLevel() override { return kDeviceOk; }
    DeviceResult Reset(const PresentParameters& parameters) override;
    DeviceResult Present() override;
    DeviceResult SetGammaRamp(const GammaRamp& ramp) override;
    DeviceResult GetDeviceCaps(DeviceCaps& caps) override;

    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) override;
    DeviceResult SetViewport(const Viewport& viewport) override;
    DeviceResult SetRenderTarget(DeviceSurface* surface) override;
    DeviceResult GetRenderTarget(DeviceSurface*& surface) override;
    DeviceResult SetDepthStencilSurface(DeviceSurface* surface) override;
    DeviceResult GetDepthStencilSurface(DeviceSurface*& surface) override;
    DeviceResult GetBackBuffer(DeviceSurface*& surface) override;
    DeviceResult StretchRect(DeviceSurface* source, const DeviceRect* sourceRect, DeviceSurface* destination,
                             const DeviceRect* destinationRect) override;
    DeviceResult SetClipPlane(uint32_t index, const ClipPlane& plane) override;
    [[nodiscard]] bool ReadPresentedFrame(PresentedFrame& frame) override;

    // ---- The fixed debug/test program and read-backs, for tools and the picture tests ----

    /// The effects' programs: how many distinct ones were asked for and linked.
    const GlProgramCache& GetProgramCache() const { return m_factory.GetProgramCache(); }

    /// Draws with the fixed debug/test program from now on (EGlTestProgram_Count: no program,
    /// every draw then refused). Fail when the program does not compile.
    DeviceResult UseTestProgram(EGlTestProgram program);
    /// Reads a colour surface (a target, a texture level, the back buffer) as R, G, B, A bytes,
    /// top row first.
    [[nodiscard]] DeviceResult ReadSurface(DeviceSurface* surface, PresentedFrame& image);
    /// Whether Present reads the window's pixels back (after the gamma pass, before the swap)
    /// for ReadPresentedWindow.
    void SetKeepPresentedWindow(bool keep) { m_keepWindow = keep; }
    const PresentedFrame& ReadPresentedWindow() const { return m_presentedWindow; }
    /// The OpenGL errors raised since the last call (each read clears it): 0 when every call the
    /// backend made was valid.
    uint32_t DrainGlErrors();
    bool UsesClipControl() const { return m_clipControl; }
    bool UsesNativeS3tc() const { return m_link->m_nativeS3tc; }

private:
    GlGraphicsDevice(std::unique_ptr<GlContext> context, const GlCapabilities& caps, const GlBackendOptions& options,
                     const DeviceCaps& deviceCaps);
    ~GlGraphicsDevice() override;

    /// One-time OpenGL set-up; false with the reason in `error`.
    [[nodiscard]] bool Initialise(std::string& error);
    /// Makes the back buffer, the device's depth buffer, the window state and the swap interval
    /// from the parameters. InvalidCall for parameters the device cannot honour (nothing changes).
    DeviceResult ApplyPresentParameters(const PresentParameters& parameters);
    /// Points the targets at the back buffer and the device's depth buffer, with a full viewport.
    void BindDefaultTargets();
    void SetFullViewport(const GlSurface& target);

    std::unique_ptr<GlContext> m_context;
    std::shared_ptr<GlDeviceLink> m_link;
    GlCapabilities m_caps;
    DeviceCaps m_deviceCaps;
    bool m_clipControl = false;
    GlDrawContext m_draw;
    GlResourceFactory m_factory;
    GlBlitter m_blitter;
    GlPresenter m_presenter;
    PresentParameters m_parameters;
    GlSurface* m_backBuffer = nullptr;
    GlSurface* m_autoDepthStencil = nullptr;
    bool m_inScene = false;
    std::array<uint32_t, EGlTestProgram_Count> m_testPrograms{};
    bool m_keepWindow = false;
    PresentedFrame m_presentedWindow;
};
