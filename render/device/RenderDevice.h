#pragma once

#include "core/maths/Vector2.h"
#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/host/WindowSystem.h"
#include "render/device/AdapterList.h"
#include "render/device/DisplayModeList.h"
#include "render/device/HandlePool.h"
#include "render/device/OcclusionQueries.h"
#include "render/device/RenderDeviceListener.h"

#include <cstdint>

class GraphicsDevice;
class GraphicsSystem;

/// The one place that talks to the graphics device as a device: adapters and display modes,
/// capability checks, device creation, the display options (filtering, antialiasing, vertical
/// sync, display mode, gamma), presentation, loss and reset, and the occlusion queries. One per
/// process (GetRenderDevice), driven by the renderer; main thread only.
///
/// A lost device is carried through Present: while it is lost each frame sleeps a little and
/// returns; once it can be reset, every group of device-owned objects is released (listeners,
/// see RenderDeviceListener), the device is reset with the kept present parameters, and the
/// groups are made again. Display options that need new present parameters only mark a reset
/// as pending, so several changes before one present cost one reset.
class RenderDevice
{
public:
    /// Bounds of the display mode list built by Initialise, pixels.
    static constexpr uint32_t kInitialMinWidth = 640;
    static constexpr uint32_t kInitialMinHeight = 480;
    static constexpr uint32_t kInitialMaxWidth = 1600;
    static constexpr uint32_t kInitialMaxHeight = 1200;
    /// How long a frame waits while the device is lost, milliseconds.
    static constexpr uint32_t kLostDeviceSleepMs = 100;
    /// The highest shader level the renderer distinguishes.
    static constexpr uint32_t kMaxShaderLevelCount = 2;
    /// The oldest shader models the renderer can draw with.
    static constexpr uint32_t kMinVertexShaderVersion = VertexShaderVersion(1, 1);
    static constexpr uint32_t kMinPixelShaderVersion = PixelShaderVersion(1, 1);
    /// SetTextureFilterLevel's value before any device exists (no level).
    static constexpr uint32_t kNoTextureFilterLevel = 3;
    /// Samplers whose filters SetTextureFilterLevel sets.
    static constexpr uint32_t kFilteredSamplerCount = 4;

    RenderDevice();
    /// Releases nothing: the device must have been shut down (the process's own device lives
    /// until exit, after the platform has gone).
    ~RenderDevice() = default;
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // ---- Wiring ---------------------------------------------------------------------------

    /// The listener of one group of device-owned objects (null removes it); see
    /// RenderDeviceListener for the order in which groups are walked. A listener set on the
    /// StateCache group this way takes no one-shot requests (SetStateCache gives both).
    void SetListener(ERenderDeviceClient client, RenderDeviceListener* listener);
    RenderDeviceListener* GetListener(ERenderDeviceClient client) const;
    /// The render state cache: the StateCache listener, which also takes one-shot state requests.
    void SetStateCache(RenderDeviceStateCache* cache);

    // ---- Creation and lifetime --------------------------------------------------------------

    /// Takes the window as focus and device window, takes the platform's graphics system (Fail
    /// without one; kept while a device made by it lives), reads its adapters and builds the display mode list of adapter 0 for
    /// 640x480 to 1600x1200 (the renderer builds it again with its own bounds, so an empty list
    /// is no failure here). Answers the adapter enumeration's result.
    [[nodiscard]] DeviceResult Initialise(WindowHandle window);
    /// Makes the device on the adapter in the display mode list's mode `modeIndex` (its size only
    /// matters full screen); see the .cpp for the steps. A device that already exists is
    /// released first.
    [[nodiscard]] DeviceResult CreateDevice(uint32_t adapter, int32_t modeIndex, bool windowed);
    /// Presents the frame, or carries a lost device towards its reset. Once per frame after the scene.
    void Present();
    /// Releases the queries, the dynamic rings and the device, and forgets the graphics system.
    DeviceResult Shutdown();
    /// True while the device cannot draw (none, lost, or waiting for its reset): immediate draws skip.
    bool IsDeviceLost();

    // ---- Capability checks ------------------------------------------------------------------

    /// Whether the adapter can filter block-compressed textures in the mode's format; linear
    /// filtering is used when it can, point filtering otherwise. The five formats' results are
    /// combined by bitwise AND, so one filterable format passes the check.
    DeviceResult CheckCompressedFiltering(uint32_t adapter, int32_t modeIndex);
    /// Ok when the device has vertex and pixel shaders 1.1 or better, else Fail.
    DeviceResult CheckShaderCaps();
    /// Finds the best multisample type of the back buffer; Fail when it is none or non-maskable
    /// (antialiasing then stays unavailable).
    DeviceResult DetectMultisampling();

    // ---- Display options --------------------------------------------------------------------

    /// 0 point everywhere, 1 filtered magnification and minification, 2 filtered mips too, on
    /// samplers 0-3. Fail for any other level (nothing set) and without a device.
    DeviceResult SetTextureFilterLevel(uint32_t level);
    /// Fail when the adapter has no antialiasing; else takes effect at the next present.
    DeviceResult SetAntialiasing(bool on);
    /// Takes effect at the next present.
    DeviceResult SetVerticalSync(bool on);
    /// The back buffer takes the size and the mode's refresh rate at the next present.
    DeviceResult SetDisplayMode(uint32_t width, uint32_t height, const DisplayMode& mode);
    /// Gamma ramp with one exponent per channel; kept and set again after every reset.
    DeviceResult SetGamma(float red, float green, float blue);
    /// The ramp SetGamma sets for the exponents: entry i - 1 is (i / 256)^e on a 0-65535 scale.
    static GammaRamp BuildGammaRamp(float red, float green, float blue);

    // ---- Frame operations -------------------------------------------------------------------

    /// Begins (true) or ends (false) the occlusion query around the sun's pixels.
    void OcclusionQuery(bool begin);
    /// Clears the current targets: colour, depth (to 1) and stencil as asked, plus extra EClearFlags.
    DeviceResult Clear(bool target, bool depth, bool stencil, uint32_t colour, uint32_t stencilValue,
                       uint32_t extraFlags);
    /// Clears colour, depth and stencil to 0, 1 and 0.
    DeviceResult ClearAll();
    /// Clip plane 0 keeps what lies at or above the height in clip space: (0, 0, 1, -height).
    DeviceResult SetClipPlane(float height);
    DeviceResult SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ);
    /// Makes the surfaces of two textures of the texture handle pool render target 0 and the
    /// depth-stencil surface (a texture's kept surface, else its level 0; none for kNoHandle);
    /// nothing when both handles are kNoHandle.
    DeviceResult SetTargets(PoolHandle colourTexture, PoolHandle depthTexture);
    DeviceResult BeginScene(PoolHandle colourTexture, PoolHandle depthTexture);
    DeviceResult EndScene();
    /// Copies the rectangle of render target 0 between two points given as fractions of its
    /// size onto the whole of the pooled texture's surface, unfiltered.
    DeviceResult CopyRenderTargetRect(PoolHandle destination, const Vector2& topLeft, const Vector2& bottomRight);
    /// The size of the back buffer; 0 without a device.
    uint32_t GetBackBufferWidth();
    uint32_t GetBackBufferHeight();

    // ---- Access ---------------------------------------------------------------------------

    GraphicsSystem* GetGraphicsSystem() const { return m_graphics; }
    /// The device; null before CreateDevice and after Shutdown.
    GraphicsDevice* GetDevice() const { return m_device; }
    EDeviceType GetDeviceType() const { return EDeviceType_Hal; }
    AdapterList& GetAdapterList() { return m_adapterList; }
    DisplayModeList& GetDisplayModeList() { return m_displayModeList; }
    OcclusionQueries& GetOcclusionQueries() { return m_queries; }
    const PresentParameters& GetPresentParameters() const { return m_presentParameters; }
    const DeviceCaps& GetCaps() const { return m_caps; }
    /// The pixel shader major version of the device, at most 2: the options offer levels below it.
    uint32_t GetShaderLevelCount() const;
    bool SupportsAntialiasing() const { return m_antialiasingAvailable; }
    bool IsResetPending() const { return m_resetPending; }
    bool IsLost() const { return m_deviceLost; }
    bool IsCompressedFilteringOk() const { return m_compressedFilteringOk; }
    uint32_t GetTextureFilterLevel() const { return m_textureFilterLevel; }
    EMultisampleType GetMaxMultisampleType() const { return m_maxMultiSampleType; }
    uint32_t GetMaxMultisampleQuality() const { return m_maxMultiSampleQuality; }
    uint32_t GetAdapter() const { return m_adapter; }
    int32_t GetModeIndex() const { return m_modeIndex; }

private:
    /// Releases everything that does not survive a reset, in the listeners' order.
    void ReleaseDeviceResources();
    /// Makes it all again after a successful reset.
    void RestoreDeviceResources();
    /// Presents and notes a loss.
    void PresentFrame();
    /// Releases the queries, rings and device (Shutdown and a second CreateDevice).
    void ReleaseDevice();
    void Notify(ERenderDeviceClient client, bool lost);
    void SleepWhileLost();
    /// The back buffer's description; false without a device or back buffer.
    bool GetBackBufferDesc(SurfaceDesc& desc);

    bool m_resetPending = false;
    bool m_deviceLost = false;
    bool m_antialiasingAvailable = false;
    EMultisampleType m_maxMultiSampleType = EMultisampleType_None;
    uint32_t m_maxMultiSampleQuality = 0;
    uint32_t m_textureFilterLevel = kNoTextureFilterLevel;
    bool m_compressedFilteringOk = false;
    bool m_gammaSet = false;
    float m_gammaRed = 1.0f;
    float m_gammaGreen = 1.0f;
    float m_gammaBlue = 1.0f;
    uint32_t m_adapter = 0;
    DeviceCaps m_caps;
    WindowHandle m_deviceWindow = nullptr;
    int32_t m_modeIndex = -1;
    GraphicsSystem* m_graphics = nullptr;
    GraphicsDevice* m_device = nullptr;
    PresentParameters m_presentParameters;   ///< kept between resets; windowed at construction
    WindowHandle m_focusWindow = nullptr;
    OcclusionQueries m_queries;
    AdapterList m_adapterList;
    DisplayModeList m_displayModeList;
    RenderDeviceListener* m_listeners[ERenderDeviceClient_Count] = {};
    RenderDeviceStateCache* m_stateCache = nullptr;
};

/// The process's device layer, made at static initialisation and kept to the end.
RenderDevice& GetRenderDevice();
