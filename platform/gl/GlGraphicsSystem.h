#pragma once

#include "platform/gl/GlCapabilities.h"
#include "platform/gl/GlContext.h"
#include "platform/graphics/GraphicsSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// The host's graphics through SDL2 and OpenGL 3.3: one adapter per SDL display, with the
/// display's modes; capabilities from an OpenGL context (read once, from a hidden window when
/// no device exists yet); devices made on SDL windows that have an OpenGL surface.
class GlGraphicsSystem final : public GraphicsSystem
{
public:
    GlGraphicsSystem() = default;
    ~GlGraphicsSystem() override;
    GlGraphicsSystem(const GlGraphicsSystem&) = delete;
    GlGraphicsSystem& operator=(const GlGraphicsSystem&) = delete;

    /// Makes an OpenGL 3.3 context on the window: Ok when it can be made, NotAvailable when the
    /// driver offers none, Fail without a window or a video subsystem. The context is kept for
    /// the next device made on the same window (a second context costs the driver's set-up again).
    DeviceResult ProbeDevice(WindowHandle window) override;

    uint32_t GetAdapterCount() override;
    DeviceResult GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& identifier) override;
    DeviceResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode& mode) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, EFormat format) override;
    DeviceResult EnumAdapterModes(uint32_t adapter, EFormat format, uint32_t index, DisplayMode& mode) override;
    DeviceResult CheckDeviceFormat(uint32_t adapter, EFormat adapterFormat, uint32_t usage, EResourceType type,
                                   EFormat checkFormat) override;
    DeviceResult CheckDeviceMultiSampleType(uint32_t adapter, EFormat surfaceFormat, bool windowed,
                                            EMultisampleType type, uint32_t* qualityLevels) override;
    DeviceResult GetDeviceCaps(uint32_t adapter, DeviceCaps& caps) override;
    [[nodiscard]] DeviceResult CreateDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                              const PresentParameters& parameters, GraphicsDevice*& device) override;

    /// Which context features devices made from now on may use (the tests draw through the
    /// fallbacks of drivers without clip control or S3TC).
    void SetBackendOptions(const GlBackendOptions& options) { m_options = options; }
    /// The context's capabilities; null when no OpenGL 3.3 context can be made.
    const GlCapabilities* GetCapabilities();

private:
    /// Starts SDL's video subsystem once; false when it cannot run.
    bool StartVideo();
    /// The adapter's modes of one format, smallest first.
    std::vector<DisplayMode> ListModes(uint32_t adapter, EFormat format);
    /// Remembers what a context offers, and the multisample counts of its colour buffers.
    void RecordCapabilities(const GlCapabilities& caps, const std::vector<uint32_t>& sampleCounts);
    /// The probe's context when it was made on this window, else a new one; current on return.
    std::unique_ptr<GlContext> TakeContext(WindowHandle window, std::string& error);

    bool m_videoStarted = false;
    bool m_probed = false;
    std::optional<GlCapabilities> m_capabilities;
    std::vector<uint32_t> m_sampleCounts;   ///< multisample counts of RGBA8 renderbuffers
    GlBackendOptions m_options;
    std::unique_ptr<GlContext> m_probeContext;   ///< the last probe's, until a device takes it
    uint32_t m_probeWindowId = 0;                ///< SDL's id of the window it was made on
};
