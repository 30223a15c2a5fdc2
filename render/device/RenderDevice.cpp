/*
 * Owns the graphics device and carries it through creation, loss, reset and release. Initialise
 * takes the platform's graphics system and builds the mode lists, and CreateDevice then makes the
 * device from m_presentParameters. Option setters such as SetVerticalSync only edit those
 * parameters and raise m_resetPending; the next Present performs the reset. Around a reset, the
 * registered listeners release and remake their objects in two fixed orders. The frame operations
 * pass through to the device and report failure while there is none.
 */
#include "render/device/RenderDevice.h"

#include "core/app/application/DevReport.h"
#include "platform/PlatformBackends.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/host/HostClock.h"
#include "render/device/HandlePools.h"

#include <cmath>

namespace
{
/// The order in which the groups release their objects before a reset (the queries go between
/// the state cache and the effects).
constexpr ERenderDeviceClient kLossOrder[] = {
    ERenderDeviceClient_StateCache,  ERenderDeviceClient_Effects,  ERenderDeviceClient_IndexBuffers,
    ERenderDeviceClient_VertexBuffers, ERenderDeviceClient_Textures, ERenderDeviceClient_Rings,
};
/// The order in which they make them again after it: the rings first, so that the buffers can
/// be filled, and the state cache last, so that its defaults reach the fresh device.
constexpr ERenderDeviceClient kResetOrder[] = {
    ERenderDeviceClient_Rings,        ERenderDeviceClient_Textures, ERenderDeviceClient_VertexBuffers,
    ERenderDeviceClient_IndexBuffers, ERenderDeviceClient_Effects,  ERenderDeviceClient_StateCache,
};

/// The block-compressed formats whose filtering the device must offer.
constexpr EFormat kCompressedFormats[] = {EFormat_Dxt1, EFormat_Dxt2, EFormat_Dxt3, EFormat_Dxt4, EFormat_Dxt5};

constexpr float kGammaScale = 65535.0f;   ///< full output of a gamma ramp entry

/// The surface a pooled texture is drawn into (its kept surface, else its level 0), with a
/// reference for the caller; null for no texture.
DeviceSurface* AcquireTextureSurface(PoolHandle handle)
{
    const GpuTexture* texture = GpuHandlePools::Instance().GetTexture(handle);
    if (texture == nullptr)
        return nullptr;
    if (DeviceSurface* kept = texture->GetSurface(); kept != nullptr)
        return kept;
    DeviceTexture* deviceTexture = texture->GetTexture();
    // Only a plain texture is asked for its level 0; another kind of resource gives null.
    if (deviceTexture == nullptr || deviceTexture->GetKind() != EResourceType_Texture)
        return nullptr;
    DeviceSurface* level = nullptr;
    return DeviceSucceeded(deviceTexture->GetSurfaceLevel(0, level)) ? level : nullptr;
}

uint16_t GammaEntry(uint32_t entry, float exponent)
{
    // Counting from entry + 1 makes the last entry exactly 1, so it reaches full output whatever
    // the exponent. The first entry lies slightly above zero.
    const float x = float(entry + 1) / float(kGammaRampEntries);
    // For x = 0.5 and exponent 2 this is 0.25 * 65535 = 16383.75, stored as 16383. A negative
    // exponent pushes the value above the scale, where the clamp below is needed because
    // converting an out-of-range float to uint16_t is undefined.
    float value = std::pow(x, exponent) * kGammaScale;
    if (!(value < kGammaScale))   // also catches a NaN exponent
        value = kGammaScale;
    return uint16_t(value);
}
}

RenderDevice::RenderDevice() : m_displayModeList(m_adapterList) {}

// ---- Wiring ---------------------------------------------------------------------------------

void RenderDevice::SetListener(ERenderDeviceClient client, RenderDeviceListener* listener)
{
    if (client < 0 || client >= ERenderDeviceClient_Count)
        return;
    m_listeners[client] = listener;
    // A plain listener cannot take render state requests, so the typed pointer is dropped and
    // cannot go on naming a cache that has been replaced.
    if (client == ERenderDeviceClient_StateCache)
        m_stateCache = nullptr;
}

RenderDeviceListener* RenderDevice::GetListener(ERenderDeviceClient client) const
{
    return client >= 0 && client < ERenderDeviceClient_Count ? m_listeners[client] : nullptr;
}

void RenderDevice::SetStateCache(RenderDeviceStateCache* cache)
{
    // The same object fills two roles: a listener for loss and reset, and the typed target of
    // SetAntialiasing's render state request.
    m_listeners[ERenderDeviceClient_StateCache] = cache;
    m_stateCache = cache;
}

void RenderDevice::Notify(ERenderDeviceClient client, bool lost)
{
    // The client is not range-checked, so callers must pass a real slot, as the order tables do.
    // An empty slot is skipped.
    RenderDeviceListener* listener = m_listeners[client];
    if (listener == nullptr)
        return;
    if (lost)
        listener->OnDeviceLost();
    else
        listener->OnDeviceReset();
}

// ---- Creation and lifetime ------------------------------------------------------------------

DeviceResult RenderDevice::Initialise(WindowHandle window)
{
    m_focusWindow = window;
    m_deviceWindow = window;
    // The graphics system is the platform's; it is taken afresh unless a device made by the
    // one taken before still lives.
    if (m_device == nullptr)
    {
        PlatformBackends* platform = GetPlatform();
        m_graphics = platform != nullptr ? &platform->GetGraphics() : nullptr;
    }
    if (m_graphics == nullptr)
        return kDeviceFail;
    const DeviceResult result = m_adapterList.Build(*m_graphics);
    if (DeviceFailed(result))
        return result;
    // The renderer builds the list again with the bounds it offers; only it can tell the player
    // that no mode fits.
    static_cast<void>(
        m_displayModeList.Build(0, kInitialMinWidth, kInitialMinHeight, kInitialMaxWidth, kInitialMaxHeight));
    return kDeviceOk;
}

DeviceResult RenderDevice::CreateDevice(uint32_t adapter, int32_t modeIndex, bool windowed)
{
    if (m_graphics == nullptr)
        return kDeviceFail;
    // The old device goes before the new one is tried. If a later step fails, there is no device
    // at all until another call succeeds.
    if (m_device != nullptr)
        ReleaseDevice();

    // These settings are written to the member because Present resets the device from it. Each
    // creation therefore starts without multisampling or vertical sync, whatever was chosen
    // before, until the setters are called again.
    PresentParameters& parameters = m_presentParameters;
    parameters.m_swapEffect = ESwapEffect_Discard;
    parameters.m_deviceWindow = m_deviceWindow;
    parameters.m_enableAutoDepthStencil = true;
    parameters.m_autoDepthStencilFormat = EFormat_D24S8;
    parameters.m_backBufferCount = 0;
    parameters.m_multisampleType = EMultisampleType_None;
    parameters.m_multisampleQuality = 0;
    parameters.m_flags = 0;
    parameters.m_presentationInterval = EPresentInterval_Immediate;

    // The comparison has to precede the block below, which overwrites m_windowed. For an unchanged
    // mode the format, size and refresh rate stay as they are, and the capability checks are
    // skipped.
    const bool sameMode = modeIndex == m_modeIndex && windowed == parameters.m_windowed && adapter == m_adapter;
    if (!sameMode)
    {
        parameters.m_backBufferFormat = EFormat_A8R8G8B8;
        if (windowed)
        {
            parameters.m_backBufferWidth = 0;
            parameters.m_backBufferHeight = 0;
            parameters.m_fullScreenRefreshRate = 0;
            parameters.m_windowed = true;
        }
        else
        {
            DisplayMode mode;
            // Only full screen needs a valid mode; a windowed device may be created with a
            // negative index.
            if (modeIndex < 0 || DeviceFailed(m_displayModeList.GetMode(uint32_t(modeIndex), mode)))
                return kDeviceFail;
            parameters.m_backBufferWidth = mode.m_width;
            parameters.m_backBufferHeight = mode.m_height;
            parameters.m_fullScreenRefreshRate = mode.m_refreshRate;
            parameters.m_windowed = false;
        }
        // The renderer runs the checks again once the device exists and acts on their results.
        CheckCompressedFiltering(adapter, modeIndex);
        CheckShaderCaps();
        DetectMultisampling();
    }

    GraphicsDevice* device = nullptr;
    // The device is given a copy, so the kept parameters remain exactly what was asked for and can
    // be used again for a reset.
    const PresentParameters copy = parameters;
    const DeviceResult result =
        m_graphics->CreateDevice(adapter, m_focusWindow, ECreateFlags_HardwareVertexProcessing, copy, device);
    if (DeviceFailed(result))
    {
        TAMSOL_DEV_REPORT("graphics device creation failed: %s (0x%08X)", DescribeDeviceResult(result),
                          unsigned(result));
        return result;
    }
    m_device = device;

    // Default caps replace a failed read, so that the caps of an earlier device are not mistaken
    // for this one's.
    if (DeviceFailed(m_device->GetDeviceCaps(m_caps)))
        m_caps = DeviceCaps{};
    // Recorded only after success, so the mode of a failed attempt is not taken for the current
    // one.
    m_adapter = adapter;
    m_modeIndex = modeIndex;
    parameters.m_flags = 0;
    // This has to follow the assignment of m_device, since the filter call fails without a device.
    // It also puts the stored level back to 1.
    SetTextureFilterLevel(1);

    if (!m_queries.HasQueries())
        m_queries.Create(m_device->GetResourceFactory());
    // Only the rings are told about a new device here. The walk over all groups in kResetOrder
    // belongs to the reset in Present.
    Notify(ERenderDeviceClient_Rings, false);
    return kDeviceOk;
}

void RenderDevice::ReleaseDevice()
{
    // Objects do not keep their device alive: everything made by it goes first.
    m_queries.Release();
    Notify(ERenderDeviceClient_Rings, true);
    // The null check lets ReleaseDevice run with no device, as happens when Shutdown is called
    // before any creation.
    if (m_device != nullptr)
        m_device->Release();
    m_device = nullptr;
}

DeviceResult RenderDevice::Shutdown()
{
    // The device goes before the pointer to the graphics system that made it. The system itself
    // belongs to the platform and is only forgotten here.
    ReleaseDevice();
    m_displayModeList.Clear();
    m_adapterList.Clear();
    m_graphics = nullptr;
    return kDeviceOk;
}

bool RenderDevice::IsDeviceLost()
{
    // Having no device counts as lost, so a caller needs just this one test.
    return m_device == nullptr || DeviceFailed(m_device->TestCooperativeLevel());
}

void RenderDevice::SleepWhileLost()
{
    if (PlatformBackends* platform = GetPlatform(); platform != nullptr)
        platform->GetClock().Sleep(kLostDeviceSleepMs);
}

void RenderDevice::Present()
{
    if (m_device == nullptr)
        return;

    // The flag was raised by an earlier PresentFrame. An internal driver error skips the frame, a
    // device still lost sleeps first so that the loop does not spin, and one that is ready to be
    // reset falls through to the block below.
    if (m_deviceLost)
    {
        const DeviceResult level = m_device->TestCooperativeLevel();
        if (level == kDeviceDriverInternalError)
            return;
        if (level == kDeviceLost)
        {
            SleepWhileLost();
            return;
        }
        if (level == kDeviceNotReset)
            m_resetPending = true;
    }

    // This is also reached without any loss, after an option setter. Several options changed
    // between two frames share a single reset.
    if (m_resetPending)
    {
        ReleaseDeviceResources();
        const PresentParameters copy = m_presentParameters;
        const DeviceResult result = m_device->Reset(copy);
        // The reset stays pending, so the next call releases everything again with no restore in
        // between. Listeners must therefore accept OnDeviceLost several times in a row.
        if (result == kDeviceLost)
        {
            SleepWhileLost();
            return;
        }
        if (DeviceSucceeded(result))
        {
            RestoreDeviceResources();
            m_resetPending = false;
            m_deviceLost = false;
        }
    }
    PresentFrame();
}

void RenderDevice::PresentFrame()
{
    // Loss is only noted here; the next Present deals with it. The device must exist, which
    // Present has checked.
    if (m_device->Present() == kDeviceLost)
        m_deviceLost = true;
}

void RenderDevice::ReleaseDeviceResources()
{
    // The state cache is notified outside the loop so that the queries can be released right after
    // it; the loop then starts at index 1.
    Notify(kLossOrder[0], true);
    m_queries.Release();
    for (size_t index = 1; index < std::size(kLossOrder); ++index)
        Notify(kLossOrder[index], true);
}

void RenderDevice::RestoreDeviceResources()
{
    for (const ERenderDeviceClient client : kResetOrder)
        Notify(client, false);
    // The ramp is built again from the stored exponents, and only if SetGamma was ever called;
    // otherwise the device keeps its own.
    if (m_gammaSet)
        m_device->SetGammaRamp(BuildGammaRamp(m_gammaRed, m_gammaGreen, m_gammaBlue));
    // New queries start idle, so a measurement that was running before the reset is dropped and
    // the published fraction stands until a new result arrives.
    m_queries.Create(m_device->GetResourceFactory());
}

// ---- Capability checks ----------------------------------------------------------------------

DeviceResult RenderDevice::CheckCompressedFiltering(uint32_t adapter, int32_t modeIndex)
{
    DisplayMode mode;
    if (m_graphics == nullptr || modeIndex < 0 ||
        DeviceFailed(m_displayModeList.GetMode(uint32_t(modeIndex), mode)))
    {
        // Without a valid mode there is no display format to ask about. Filtering then counts as
        // missing, and SetTextureFilterLevel falls back to point sampling.
        m_compressedFilteringOk = false;
        return kDeviceFail;
    }
    // Every failure code shares its high bits, so the AND stays a failure only when all five fail.
    DeviceResult combined = ~DeviceResult(0);
    for (const EFormat format : kCompressedFormats)
        combined &= m_graphics->CheckDeviceFormat(adapter, mode.m_format, EUsage_QueryFilter,
                                                  EResourceType_Texture, format);
    m_compressedFilteringOk = combined == kDeviceOk;
    return combined;
}

DeviceResult RenderDevice::CheckShaderCaps()
{
    // Both versions must reach their minimum. The answer is only returned, not stored, so a caller
    // has to act on it.
    if (m_caps.m_vertexShaderVersion >= kMinVertexShaderVersion &&
        m_caps.m_pixelShaderVersion >= kMinPixelShaderVersion)
        return kDeviceOk;
    return kDeviceFail;
}

DeviceResult RenderDevice::DetectMultisampling()
{
    if (m_graphics == nullptr)
        return kDeviceFail;
    // The types are tried in rising order and each success overwrites the last, so the highest
    // supported type remains. The questions use the format and window mode in m_presentParameters,
    // which must be filled in first.
    for (uint32_t type = EMultisampleType_None; type <= kMaxMultisampleType; ++type)
    {
        uint32_t qualityLevels = 0;
        if (DeviceSucceeded(m_graphics->CheckDeviceMultiSampleType(m_adapter, m_presentParameters.m_backBufferFormat,
                                                                   m_presentParameters.m_windowed,
                                                                   EMultisampleType(type), &qualityLevels)))
        {
            m_maxMultiSampleType = EMultisampleType(type);
            // Qualities count from zero: 4 levels give 3 as the best. The test for zero keeps the
            // unsigned subtraction from wrapping.
            m_maxMultiSampleQuality = qualityLevels > 0 ? qualityLevels - 1 : 0;
        }
    }
    if (m_maxMultiSampleType == EMultisampleType_None || m_maxMultiSampleType == EMultisampleType_NonMaskable)
        return kDeviceFail;
    m_antialiasingAvailable = true;
    return kDeviceOk;
}

uint32_t RenderDevice::GetShaderLevelCount() const
{
    // The major version serves as the level count up to the cap: a 2.x pixel shader device offers
    // 2 levels if the cap is at least 2.
    const uint32_t major = ShaderVersionMajor(m_caps.m_pixelShaderVersion);
    return major < kMaxShaderLevelCount ? major : kMaxShaderLevelCount;
}

// ---- Display options ------------------------------------------------------------------------

DeviceResult RenderDevice::SetTextureFilterLevel(uint32_t level)
{
    // The level is stored before the checks, so it is remembered even when the call fails.
    m_textureFilterLevel = level;
    if (level > 2 || m_device == nullptr)
        return kDeviceFail;

    // With filtering available, level 0 is point throughout, level 1 is linear within a mip level
    // and point between levels, and level 2 is linear in both. Without it, all three levels end up
    // as point.
    const ETextureFilter filter = m_compressedFilteringOk ? ETextureFilter_Linear : ETextureFilter_Point;
    const ETextureFilter magMin = level == 0 ? ETextureFilter_Point : filter;
    const ETextureFilter mip = level == 2 ? filter : ETextureFilter_Point;
    GraphicsDrawContext& context = m_device->GetDrawContext();
    for (uint32_t sampler = 0; sampler < kFilteredSamplerCount; ++sampler)
    {
        context.SetSamplerState(sampler, ESamplerState_MagFilter, magMin);
        context.SetSamplerState(sampler, ESamplerState_MinFilter, magMin);
        context.SetSamplerState(sampler, ESamplerState_MipFilter, mip);
    }
    return kDeviceOk;
}

DeviceResult RenderDevice::SetAntialiasing(bool on)
{
    // The flag comes from DetectMultisampling, which must have found a usable type first.
    if (!m_antialiasingAvailable)
        return kDeviceFail;
    // Type and quality are changed as a pair, because the quality found belongs to that one type.
    m_presentParameters.m_multisampleType = on ? m_maxMultiSampleType : EMultisampleType_None;
    m_presentParameters.m_multisampleQuality = on ? m_maxMultiSampleQuality : 0;
    if (m_stateCache != nullptr)
        m_stateCache->RequestRenderState(ERenderState_MultisampleAntialias, on ? 1 : 0);
    m_resetPending = true;
    return kDeviceOk;
}

DeviceResult RenderDevice::SetVerticalSync(bool on)
{
    m_presentParameters.m_presentationInterval = on ? EPresentInterval_Default : EPresentInterval_Immediate;
    m_resetPending = true;
    return kDeviceOk;
}

DeviceResult RenderDevice::SetDisplayMode(uint32_t width, uint32_t height, const DisplayMode& mode)
{
    // The size comes from the arguments; only the refresh rate is read from the mode. Window mode
    // and m_modeIndex stay unchanged.
    m_presentParameters.m_backBufferWidth = width;
    m_presentParameters.m_backBufferHeight = height;
    m_presentParameters.m_fullScreenRefreshRate = mode.m_refreshRate;
    m_resetPending = true;
    return kDeviceOk;
}

GammaRamp RenderDevice::BuildGammaRamp(float red, float green, float blue)
{
    GammaRamp ramp;
    for (uint32_t entry = 0; entry < kGammaRampEntries; ++entry)
    {
        ramp.m_red[entry] = GammaEntry(entry, red);
        ramp.m_green[entry] = GammaEntry(entry, green);
        ramp.m_blue[entry] = GammaEntry(entry, blue);
    }
    return ramp;
}

DeviceResult RenderDevice::SetGamma(float red, float green, float blue)
{
    // The exponents are kept even without a device, so that a later reset can send them.
    m_gammaRed = red;
    m_gammaGreen = green;
    m_gammaBlue = blue;
    m_gammaSet = true;
    if (m_device == nullptr)
        return kDeviceOk;
    return m_device->SetGammaRamp(BuildGammaRamp(red, green, blue));
}

// ---- Frame operations -----------------------------------------------------------------------

void RenderDevice::OcclusionQuery(bool begin)
{
    // Checked here as well as in Begin, to avoid two back buffer lookups when nothing is measured.
    if (m_queries.GetQuery(0) == nullptr)
        return;
    // A back buffer that cannot be read gives an area of 0, for which Begin publishes nothing.
    if (begin)
        m_queries.Begin(GetBackBufferWidth() * GetBackBufferHeight());
    else
        m_queries.End();
}

DeviceResult RenderDevice::Clear(bool target, bool depth, bool stencil, uint32_t colour, uint32_t stencilValue,
                                 uint32_t extraFlags)
{
    if (m_device == nullptr)
        return kDeviceFail;
    // The caller's extra flags are merged with the chosen ones, so they can add to a clear but not
    // take away from it. Depth is cleared to 1.0.
    uint32_t flags = extraFlags;
    if (target)
        flags |= EClearFlags_Target;
    if (depth)
        flags |= EClearFlags_ZBuffer;
    if (stencil)
        flags |= EClearFlags_Stencil;
    return m_device->Clear(flags, colour, 1.0f, stencilValue);
}

DeviceResult RenderDevice::ClearAll()
{
    return Clear(true, true, true, 0, 0, 0);
}

DeviceResult RenderDevice::SetClipPlane(float height)
{
    if (m_device == nullptr)
        return kDeviceFail;
    // The plane evaluates to z - height and is zero at the given height. For height 5, a point at
    // z 7 gives 2 and one at z 3 gives -2.
    return m_device->SetClipPlane(0, ClipPlane{0.0f, 0.0f, 1.0f, -height});
}

DeviceResult RenderDevice::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ,
                                       float maxZ)
{
    if (m_device == nullptr)
        return kDeviceFail;
    return m_device->SetViewport(Viewport{x, y, width, height, minZ, maxZ});
}

DeviceResult RenderDevice::SetTargets(PoolHandle colourTexture, PoolHandle depthTexture)
{
    // Naming neither target means keeping the current ones, which succeeds even without a device;
    // BeginScene therefore tests the device itself.
    if (colourTexture == kNoHandle && depthTexture == kNoHandle)
        return kDeviceOk;
    if (m_device == nullptr)
        return kDeviceFail;

    // If just one handle is given, the other surface is null and is passed on as null, so that
    // target is not kept.
    DeviceSurface* colour = AcquireTextureSurface(colourTexture);
    DeviceSurface* depth = AcquireTextureSurface(depthTexture);
    const DeviceResult targetResult = m_device->SetRenderTarget(colour);
    const DeviceResult depthResult = m_device->SetDepthStencilSurface(depth);
    if (colour != nullptr)
        colour->Release();
    if (depth != nullptr)
        depth->Release();
    // Both calls have been made by now; if both failed, the colour target's error is the one
    // reported.
    return DeviceFailed(targetResult) ? targetResult : depthResult;
}

DeviceResult RenderDevice::BeginScene(PoolHandle colourTexture, PoolHandle depthTexture)
{
    const DeviceResult targets = SetTargets(colourTexture, depthTexture);
    if (m_device == nullptr)
        return kDeviceFail;
    // The scene is begun even if the targets could not be set. A failure returned from here can
    // therefore come with an open scene.
    const DeviceResult scene = m_device->BeginScene();
    return DeviceFailed(targets) ? targets : scene;
}

DeviceResult RenderDevice::EndScene()
{
    if (m_device == nullptr)
        return kDeviceFail;
    return m_device->EndScene();
}

DeviceResult RenderDevice::CopyRenderTargetRect(PoolHandle destination, const Vector2& topLeft,
                                                const Vector2& bottomRight)
{
    if (m_device == nullptr)
        return kDeviceFail;
    DeviceSurface* source = nullptr;
    DeviceResult result = m_device->GetRenderTarget(source);
    // A successful call that yields no surface is turned into a failure, so the caller does not
    // take it for a finished copy.
    if (DeviceFailed(result) || source == nullptr)
        return DeviceFailed(result) ? result : kDeviceFail;

    const SurfaceDesc desc = source->GetDesc();
    const float width = float(desc.m_width);
    const float height = float(desc.m_height);
    // The corners are fractions of the render target. On 1280 by 720, (0.25, 0.5) to (0.75, 1)
    // becomes 320, 360, 960, 720. Results are cut to whole pixels and not clamped, so the
    // fractions should lie between 0 and 1.
    const DeviceRect rect{int32_t(topLeft.x * width), int32_t(topLeft.y * height), int32_t(bottomRight.x * width),
                          int32_t(bottomRight.y * height)};
    DeviceSurface* target = AcquireTextureSurface(destination);
    // The null rectangle makes the whole destination surface the target, so the copied part is
    // scaled to fill it.
    result = target != nullptr ? m_device->StretchRect(source, &rect, target, nullptr) : kDeviceFail;
    if (target != nullptr)
        target->Release();
    source->Release();
    return result;
}

bool RenderDevice::GetBackBufferDesc(SurfaceDesc& desc)
{
    if (m_device == nullptr)
        return false;
    DeviceSurface* backBuffer = nullptr;
    if (DeviceFailed(m_device->GetBackBuffer(backBuffer)) || backBuffer == nullptr)
        return false;
    // The description is copied out before the reference is given back, so it does not depend on
    // the surface afterwards.
    desc = backBuffer->GetDesc();
    backBuffer->Release();
    return true;
}

uint32_t RenderDevice::GetBackBufferWidth()
{
    SurfaceDesc desc;
    return GetBackBufferDesc(desc) ? desc.m_width : 0;
}

uint32_t RenderDevice::GetBackBufferHeight()
{
    SurfaceDesc desc;
    return GetBackBufferDesc(desc) ? desc.m_height : 0;
}

RenderDevice& GetRenderDevice()
{
    // Built on the first call, so other static objects may use it during their own construction.
    static RenderDevice s_device;
    return s_device;
}
