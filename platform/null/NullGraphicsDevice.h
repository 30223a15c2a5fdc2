#pragma once

#include "platform/graphics/GraphicsDevice.h"
#include "platform/null/NullDeviceSurface.h"
#include "platform/null/NullGraphicsBinding.h"
#include "platform/null/NullGraphicsDrawContext.h"
#include "platform/null/NullGraphicsResourceFactory.h"
#include "platform/null/NullGraphicsShared.h"

#include <array>
#include <memory>

/// The device of the null graphics system. It records every call, keeps its back buffer and
/// depth buffer as readable pixels (Clear fills them, StretchRect copies between surfaces with
/// the nearest texel, Present keeps a copy), and answers TestCooperativeLevel, Reset and Present
/// from the simulated loss and the scripts of NullGraphicsShared.
class NullGraphicsDevice final : public GraphicsDevice
{
public:
    /// `parameters` were resolved by NullGraphicsConfig::ResolvePresentation.
    NullGraphicsDevice(std::shared_ptr<NullGraphicsShared> shared, const DeviceCaps& caps,
                       const PresentParameters& parameters);

    GraphicsResourceFactory& GetResourceFactory() override { return m_factory; }
    GraphicsDrawContext& GetDrawContext() override { return m_drawContext; }

    DeviceResult TestCooperativeLevel() override;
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

    /// With strict reset on, Reset answers InvalidCall while a caller still holds a default-pool
    /// resource, a query or one of the device's own surfaces (DeviceObject, rule 5).
    void SetStrictReset(bool strict) { m_strictReset = strict; }

    NullGraphicsDrawContext& GetNullDrawContext() { return m_drawContext; }
    const PresentParameters& GetPresentParameters() const { return m_parameters; }
    const Viewport& GetViewport() const { return m_viewport; }
    const ClipPlane& GetClipPlane(uint32_t index) const { return m_clipPlanes[index < kClipPlanes ? index : 0]; }
    const GammaRamp& GetGammaRamp() const { return m_gammaRamp; }
    NullDeviceSurface* GetCurrentRenderTarget() const { return m_renderTarget.Get(); }
    NullDeviceSurface* GetCurrentDepthStencil() const { return m_depthStencil.Get(); }
    bool IsInScene() const { return m_inScene; }
    uint32_t GetPresentCount() const { return m_presentCount; }   ///< presents that showed a frame
    uint32_t GetResetCount() const { return m_resetCount; }       ///< resets that succeeded

protected:
    ~NullGraphicsDevice() override;

private:
    static constexpr uint32_t kClipPlanes = 6;

    /// Makes the back buffer and automatic depth buffer for the parameters and binds them.
    void CreateOwnSurfaces();
    void ReleaseOwnSurfaces();
    /// Whether a caller still holds an object a Reset needs released.
    bool CallersHoldResetBlockers() const;
    RecordingCallLog& Log() { return m_shared->GetLog(); }

    std::shared_ptr<NullGraphicsShared> m_shared;
    DeviceCaps m_caps;
    PresentParameters m_parameters;
    NullGraphicsResourceFactory m_factory;
    NullGraphicsDrawContext m_drawContext;
    NullDeviceSurface* m_backBuffer = nullptr;    ///< the device's own reference
    NullDeviceSurface* m_autoDepth = nullptr;     ///< the device's own reference; null without one
    NullGraphicsBinding<NullDeviceSurface> m_renderTarget;
    NullGraphicsBinding<NullDeviceSurface> m_depthStencil;
    Viewport m_viewport;
    std::array<ClipPlane, kClipPlanes> m_clipPlanes{};
    GammaRamp m_gammaRamp;
    /// The back buffer's bytes as last presented (rows GetPitch apart); read into m_lastFrame only
    /// when a caller asks for the frame.
    std::vector<uint8_t> m_presentedPixels;
    SurfaceDesc m_presentedDesc{};
    uint32_t m_presentedPitch = 0;
    bool m_presentedUnread = false;
    PresentedFrame m_lastFrame;
    bool m_inScene = false;
    bool m_strictReset = false;
    uint32_t m_presentCount = 0;
    uint32_t m_resetCount = 0;
};
