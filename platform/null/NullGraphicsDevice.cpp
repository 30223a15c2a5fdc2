/*
 * Simulates a graphics device in memory: it checks each request, carries it out on plain pixel
 * surfaces and records it with its result. The device owns a back buffer and an optional depth
 * buffer, built from the presentation parameters and replaced together by a successful Reset.
 * Clear and StretchRect write pixels, Present takes the back buffer's bytes aside, and
 * ReadPresentedFrame converts them once somebody asks. Scripted answers and the loss phase come
 * from the shared state, which the resource factory and draw context also hold. Rejected calls are
 * logged too, while the plain getters log nothing.
 */
#include "platform/null/NullGraphicsDevice.h"

#include "platform/null/NullGraphicsObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kDepthBits = 24;
constexpr uint32_t kDepthMax = (1u << kDepthBits) - 1;
constexpr uint32_t kStencilMask = 0xFF;
constexpr uint32_t kWordBytes = 4;
constexpr uint8_t kOpaqueAlpha = 0xFF;

bool IsWordColourFormat(EFormat format)
{
    return format == EFormat_A8R8G8B8 || format == EFormat_X8R8G8B8;
}

/// The part of a surface a viewport covers.
DeviceRect ClipToSurface(const Viewport& viewport, const SurfaceDesc& desc)
{
    DeviceRect rect;
    rect.m_left = int32_t(std::min(viewport.m_x, desc.m_width));
    rect.m_top = int32_t(std::min(viewport.m_y, desc.m_height));
    rect.m_right = int32_t(std::min<uint64_t>(uint64_t(viewport.m_x) + viewport.m_width, desc.m_width));
    rect.m_bottom = int32_t(std::min<uint64_t>(uint64_t(viewport.m_y) + viewport.m_height, desc.m_height));
    return rect;
}


// Rejects empty and reversed rectangles as well as ones that stick out. StretchRect divides by the
// destination's width and height and relies on this to keep them above zero. The signed tests come
// first, so the casts to unsigned only see positive values.
bool RectInside(const DeviceRect& rect, const SurfaceDesc& desc)
{
    return rect.m_left >= 0 && rect.m_top >= 0 && rect.m_left < rect.m_right && rect.m_top < rect.m_bottom &&
           uint32_t(rect.m_right) <= desc.m_width && uint32_t(rect.m_bottom) <= desc.m_height;
}

DeviceRect WholeSurface(const SurfaceDesc& desc)
{
    return DeviceRect{0, 0, int32_t(desc.m_width), int32_t(desc.m_height)};
}
}

// The shared pointer is moved into m_shared, so the later members must be built from m_shared and
// not from the emptied parameter. This depends on m_shared being declared before them in the
// class.
NullGraphicsDevice::NullGraphicsDevice(std::shared_ptr<NullGraphicsShared> shared, const DeviceCaps& caps,
                                       const PresentParameters& parameters)
    : m_shared(std::move(shared)), m_caps(caps), m_parameters(parameters), m_factory(m_shared, caps),
      m_drawContext(m_shared)
{
    CreateOwnSurfaces();
    m_shared->SetDevice(this);
}

// The surfaces are held through raw pointers and have to be released by hand. The shared state is
// told only if it still names this device, so a device registered later keeps its place.
NullGraphicsDevice::~NullGraphicsDevice()
{
    m_drawContext.Clear();
    ReleaseOwnSurfaces();
    if (m_shared->GetDevice() == this)
        m_shared->SetDevice(nullptr);
}

// Reads everything from m_parameters, so those must be resolved and stored beforehand. Each
// surface ends up with two holders: the device's own pointer and the render target or
// depth-stencil binding.
void NullGraphicsDevice::CreateOwnSurfaces()
{
    SurfaceDesc colour;
    colour.m_format = m_parameters.m_backBufferFormat;
    colour.m_usage = EUsage_RenderTarget;
    colour.m_pool = EPool_Default;
    colour.m_multisampleType = m_parameters.m_multisampleType;
    colour.m_multisampleQuality = m_parameters.m_multisampleQuality;
    colour.m_width = m_parameters.m_backBufferWidth;
    colour.m_height = m_parameters.m_backBufferHeight;
    m_backBuffer = new NullDeviceSurface(m_shared, colour, true);
    m_renderTarget.Set(m_backBuffer);
    if (m_parameters.m_enableAutoDepthStencil)
    {
        // Starting from the colour description gives the depth buffer the same size and
        // multisampling as the back buffer.
        SurfaceDesc depth = colour;
        depth.m_format = m_parameters.m_autoDepthStencilFormat;
        depth.m_usage = EUsage_DepthStencil;
        m_autoDepth = new NullDeviceSurface(m_shared, depth, true);
        m_depthStencil.Set(m_autoDepth);
    }
    m_viewport = Viewport{0, 0, colour.m_width, colour.m_height, 0.0f, 1.0f};
}

// Unbinds first, then gives up the device's own references. Whatever target the caller had bound
// is dropped here too, not just the device's surfaces. Both pointers end up null, which matters
// for m_autoDepth when the next parameters ask for no depth buffer.
void NullGraphicsDevice::ReleaseOwnSurfaces()
{
    m_renderTarget.Set(nullptr);
    m_depthStencil.Set(nullptr);
    for (NullDeviceSurface** own : {&m_backBuffer, &m_autoDepth})
    {
        if (*own != nullptr)
        {
            (*own)->ClearDeviceOwned();
            // The pointer is nulled before the reference goes, so the member never names a surface
            // that Release may have destroyed. The ownership mark above has to be cleared while
            // that reference still keeps the surface alive.
            std::exchange(*own, nullptr)->Release();
        }
    }
}

bool NullGraphicsDevice::CallersHoldResetBlockers() const
{
    for (const NullGraphicsObject* object : m_shared->GetLiveObjects())
        if (object->MustBeReleasedBeforeReset() && object->GetCallerReferenceCount() > 0)
            return true;
    return false;
}

// A scripted result is used up by the call that takes it and hides the simulated loss for that
// call.
DeviceResult NullGraphicsDevice::TestCooperativeLevel()
{
    const std::optional<DeviceResult> scripted = m_shared->TakeScriptedResult(EGraphicsCall_TestCooperativeLevel);
    const DeviceResult result = scripted ? *scripted : m_shared->AnswerCooperativeLevel();
    Log().Record(EGraphicsCall_TestCooperativeLevel, 0, {}, result);
    return result;
}

// Decides the result first and changes the device only on success. A failed Reset therefore leaves
// surfaces, bindings, parameters and loss phase as they were.
DeviceResult NullGraphicsDevice::Reset(const PresentParameters& parameters)
{
    PresentParameters resolved = parameters;
    DeviceResult result = kDeviceOk;
    const std::optional<DeviceResult> scripted = m_shared->TakeScriptedResult(EGraphicsCall_Reset);
    // Only a scripted failure decides the outcome. A scripted success is used up, but the loss,
    // strict and parameter checks still apply. This differs from Present, where any scripted
    // result stands.
    if (scripted && DeviceFailed(*scripted))
        result = *scripted;
    else if (m_shared->GetLossPhase() == ENullLossPhase_Lost)
        result = kDeviceLost;
    else if (m_strictReset && CallersHoldResetBlockers())
        result = kDeviceInvalidCall;
    else
        result = m_shared->GetConfig().ResolvePresentation(m_caps.m_adapterOrdinal, resolved);

    if (result == kDeviceOk)
    {
        // The order matters: old bindings and surfaces go before the new parameters are stored,
        // and CreateOwnSurfaces reads those parameters. Draw states return to 0 and clip planes to
        // their initial value, while the gamma ramp and the present count survive.
        m_drawContext.Clear();
        ReleaseOwnSurfaces();
        m_parameters = resolved;
        CreateOwnSurfaces();
        m_clipPlanes = {};
        m_inScene = false;
        m_shared->EndLoss();
        ++m_resetCount;
    }
    // Logs the resolved copy, so a windowed size passed as 0 appears as the client size once the
    // checks have got that far.
    Log().Record(EGraphicsCall_Reset, 0,
                 {double(resolved.m_backBufferWidth), double(resolved.m_backBufferHeight),
                  double(resolved.m_backBufferFormat), resolved.m_windowed ? 1.0 : 0.0,
                  double(resolved.m_multisampleType), double(resolved.m_multisampleQuality),
                  double(resolved.m_presentationInterval)},
                 result);
    return result;
}

// A scripted result wins over the loss phase, so a scripted Ok presents even while the device is
// lost. Without a script, any phase other than None answers DeviceLost. The scene flag is not
// consulted.
DeviceResult NullGraphicsDevice::Present()
{
    DeviceResult result = kDeviceOk;
    const std::optional<DeviceResult> scripted = m_shared->TakeScriptedResult(EGraphicsCall_Present);
    if (scripted)
        result = *scripted;
    else if (m_shared->GetLossPhase() != ENullLossPhase_None)
        result = kDeviceLost;

    if (result == kDeviceOk)
    {
        ++m_presentCount;
        const SurfaceDesc desc = m_backBuffer->GetDesc();
        // Back buffers in other formats still count as presented, but their pixels are not
        // captured, and ReadPresentedFrame goes on returning the last captured frame.
        if (IsWordColourFormat(desc.m_format))
        {
            const std::span<const uint8_t> pixels = std::as_const(*m_backBuffer).GetPixels();
            if (m_parameters.m_swapEffect == ESwapEffect_Discard)
            {
                // A discarding present leaves the back buffer undefined: its bytes become the
                // presented frame's, and it takes the older frame's in exchange.
                if (m_presentedPixels.size() != pixels.size())
                    m_presentedPixels.assign(pixels.size(), 0);
                m_backBuffer->ExchangePixels(m_presentedPixels);
            }
            else
            {
                m_presentedPixels.assign(pixels.begin(), pixels.end());
            }
            // Description and pitch are kept beside the bytes, so the frame can still be read
            // after a Reset has replaced the back buffer.
            m_presentedDesc = desc;
            m_presentedPitch = m_backBuffer->GetPitch();
            m_presentedUnread = true;
        }
    }
    Log().Record(EGraphicsCall_Present, 0, {}, result);
    return result;
}

// Converts a captured frame at most once and answers repeated calls from m_lastFrame. Frames
// presented between two reads are never converted. Returns false and leaves the output alone until
// there is a frame to give.
bool NullGraphicsDevice::ReadPresentedFrame(PresentedFrame& frame)
{
    if (m_presentedUnread)
    {
        const SurfaceDesc& desc = m_presentedDesc;
        m_lastFrame.m_width = desc.m_width;
        m_lastFrame.m_height = desc.m_height;
        m_lastFrame.m_rgba.resize(size_t(desc.m_width) * desc.m_height * kWordBytes);
        for (uint32_t y = 0; y < desc.m_height; ++y)
        {
            for (uint32_t x = 0; x < desc.m_width; ++x)
            {
                // Source rows are a pitch apart, while the output is tightly packed. An A8R8G8B8
                // word 0x80FF4020 lies in memory as 20 40 FF 80 and comes out as FF 40 20 80. For
                // X8R8G8B8 the fourth byte carries no alpha, so the output gets FF.
                const uint8_t* bgra = m_presentedPixels.data() + size_t(y) * m_presentedPitch + size_t(x) * kWordBytes;
                uint8_t* rgba = m_lastFrame.m_rgba.data() + (size_t(y) * desc.m_width + x) * kWordBytes;
                rgba[0] = bgra[2];
                rgba[1] = bgra[1];
                rgba[2] = bgra[0];
                rgba[3] = desc.m_format == EFormat_A8R8G8B8 ? bgra[3] : kOpaqueAlpha;
            }
        }
        m_presentedUnread = false;
    }
    if (m_lastFrame.m_rgba.empty())
        return false;
    frame = m_lastFrame;
    return true;
}

// Stores the whole ramp but logs only the first and last red entries.
DeviceResult NullGraphicsDevice::SetGammaRamp(const GammaRamp& ramp)
{
    m_gammaRamp = ramp;
    Log().Record(EGraphicsCall_SetGammaRamp, 0, {double(ramp.m_red[0]), double(ramp.m_red[kGammaRampEntries - 1])});
    return kDeviceOk;
}

DeviceResult NullGraphicsDevice::GetDeviceCaps(DeviceCaps& caps)
{
    caps = m_caps;
    return kDeviceOk;
}

// A nested BeginScene is refused but leaves the scene open, so one EndScene closes it.
DeviceResult NullGraphicsDevice::BeginScene()
{
    const DeviceResult result = m_inScene ? kDeviceInvalidCall : kDeviceOk;
    m_inScene = true;
    Log().Record(EGraphicsCall_BeginScene, 0, {}, result);
    return result;
}

DeviceResult NullGraphicsDevice::EndScene()
{
    const DeviceResult result = m_inScene ? kDeviceOk : kDeviceInvalidCall;
    m_inScene = false;
    Log().Record(EGraphicsCall_EndScene, 0, {}, result);
    return result;
}

// Checks all arguments before writing, so a refused clear changes no pixels. Asking for depth or
// stencil without a bound depth surface refuses the colour part too. A NaN depth fails both range
// comparisons. Formats without a fill here are accepted and logged, but their pixels stay as they
// are.
DeviceResult NullGraphicsDevice::Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil)
{
    const uint32_t depthFlags = EClearFlags_ZBuffer | EClearFlags_Stencil;
    NullDeviceSurface* target = m_renderTarget.Get();
    NullDeviceSurface* depthSurface = m_depthStencil.Get();
    const bool valid = flags != 0 && (flags & ~(EClearFlags_Target | depthFlags)) == 0 &&
                       ((flags & depthFlags) == 0 || depthSurface != nullptr) && depth >= 0.0f && depth <= 1.0f;
    if (valid && (flags & EClearFlags_Target) != 0 && IsWordColourFormat(target->GetDesc().m_format))
        target->FillWords(ClipToSurface(m_viewport, target->GetDesc()), 0, colour);
    if (valid && (flags & depthFlags) != 0 && depthSurface->GetDesc().m_format == EFormat_D24S8)
    {
        // Depth takes the upper 24 bits of the word and stencil the lower 8. Clearing only depth
        // to 1.0 gives keep 0x000000FF and set 0xFFFFFF00. Clearing only stencil to 5 gives keep
        // 0xFFFFFF00 and set 5. With both flags keep becomes 0 and the whole word is replaced.
        uint32_t keep = 0xFFFFFFFFu;
        uint32_t set = 0;
        if ((flags & EClearFlags_ZBuffer) != 0)
        {
            keep &= kStencilMask;
            set |= uint32_t(std::lround(double(depth) * kDepthMax)) << (32 - kDepthBits);
        }
        if ((flags & EClearFlags_Stencil) != 0)
        {
            keep &= ~kStencilMask;
            set |= stencil & kStencilMask;
        }
        depthSurface->FillWords(ClipToSurface(m_viewport, depthSurface->GetDesc()), keep, set);
    }
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_Clear, 0, {double(flags), double(colour), double(depth), double(stencil)}, result);
    return result;
}

// The viewport must lie wholly within the current render target, so a new target has to be set
// first. A refused viewport leaves the old one in force.
DeviceResult NullGraphicsDevice::SetViewport(const Viewport& viewport)
{
    const SurfaceDesc desc = m_renderTarget.Get()->GetDesc();
    const bool valid = uint64_t(viewport.m_x) + viewport.m_width <= desc.m_width &&
                       uint64_t(viewport.m_y) + viewport.m_height <= desc.m_height &&
                       viewport.m_minZ >= 0.0f && viewport.m_maxZ <= 1.0f && viewport.m_minZ <= viewport.m_maxZ;
    if (valid)
        m_viewport = viewport;
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetViewport, 0,
                 {double(viewport.m_x), double(viewport.m_y), double(viewport.m_width), double(viewport.m_height),
                  double(viewport.m_minZ), double(viewport.m_maxZ)},
                 result);
    return result;
}

// Null fails the cast and is refused, so a render target stays bound for the device's whole
// working life; Clear, SetViewport and GetRenderTarget use it without a null test. Success also
// resets the viewport to the full target, which discards an earlier SetViewport.
DeviceResult NullGraphicsDevice::SetRenderTarget(DeviceSurface* surface)
{
    auto* target = dynamic_cast<NullDeviceSurface*>(surface);
    const bool valid = target != nullptr && (target->GetDesc().m_usage & EUsage_RenderTarget) != 0;
    if (valid)
    {
        m_renderTarget.Set(target);
        const SurfaceDesc desc = target->GetDesc();
        m_viewport = Viewport{0, 0, desc.m_width, desc.m_height, 0.0f, 1.0f};
    }
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetRenderTarget, 0, {double(GetNullObjectId(surface))}, result);
    return result;
}

// Adds a reference that the caller must release.
DeviceResult NullGraphicsDevice::GetRenderTarget(DeviceSurface*& surface)
{
    surface = m_renderTarget.Get();
    surface->AddRef();
    return kDeviceOk;
}

DeviceResult NullGraphicsDevice::SetDepthStencilSurface(DeviceSurface* surface)
{
    auto* depth = dynamic_cast<NullDeviceSurface*>(surface);
    // Null is a valid request and unbinds. A surface of another backend also casts to null, but is
    // refused because the pointer passed in was not null.
    const bool valid = surface == nullptr || (depth != nullptr && IsDepthFormat(depth->GetDesc().m_format));
    if (valid)
        m_depthStencil.Set(depth);
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetDepthStencilSurface, 0, {double(GetNullObjectId(surface))}, result);
    return result;
}

// With nothing bound the output is set to null and the answer is NotFound; otherwise the caller
// must release the added reference.
DeviceResult NullGraphicsDevice::GetDepthStencilSurface(DeviceSurface*& surface)
{
    surface = m_depthStencil.Get();
    if (surface == nullptr)
        return kDeviceNotFound;
    surface->AddRef();
    return kDeviceOk;
}

DeviceResult NullGraphicsDevice::GetBackBuffer(DeviceSurface*& surface)
{
    surface = m_backBuffer;
    surface->AddRef();
    return kDeviceOk;
}

// Copies between two different surfaces of the same colour format, scaling by nearest texel
// without any filtering. A null rectangle means the whole surface, and the destination must be
// usable as a render target.
DeviceResult NullGraphicsDevice::StretchRect(DeviceSurface* source, const DeviceRect* sourceRect,
                                             DeviceSurface* destination, const DeviceRect* destinationRect)
{
    auto* from = dynamic_cast<NullDeviceSurface*>(source);
    auto* to = dynamic_cast<NullDeviceSurface*>(destination);
    DeviceRect fromRect;
    DeviceRect toRect;
    bool valid = from != nullptr && to != nullptr && from != to;
    if (valid)
    {
        const SurfaceDesc fromDesc = from->GetDesc();
        const SurfaceDesc toDesc = to->GetDesc();
        // Filled in before the check, so the log shows the rectangles even when they are what
        // caused the refusal.
        fromRect = sourceRect != nullptr ? *sourceRect : WholeSurface(fromDesc);
        toRect = destinationRect != nullptr ? *destinationRect : WholeSurface(toDesc);
        valid = RectInside(fromRect, fromDesc) && RectInside(toRect, toDesc) &&
                (toDesc.m_usage & EUsage_RenderTarget) != 0 && fromDesc.m_format == toDesc.m_format &&
                GetFormatBitsPerPixel(fromDesc.m_format) != 0 && !IsDepthFormat(fromDesc.m_format);
    }
    if (valid)
    {
        // Nearest texel: destination pixel d takes source pixel from + (d - to) * fromSize / toSize.
        const uint32_t pixelBytes = GetFormatBitsPerPixel(from->GetDesc().m_format) / 8;
        const std::span<const uint8_t> fromPixels = std::as_const(*from).GetPixels();
        const std::span<uint8_t> toPixels = to->GetPixels();
        for (int32_t y = 0; y < toRect.GetHeight(); ++y)
        {
            // Integer division rounds down, so the source position stays below the rectangle's far
            // edge. Stretching 2 rows to 4 reads rows 0, 0, 1, 1, and shrinking 4 to 2 reads rows
            // 0 and 2. The product is made in 64 bits to avoid overflow.
            const int64_t sy = fromRect.m_top + int64_t(y) * fromRect.GetHeight() / toRect.GetHeight();
            for (int32_t x = 0; x < toRect.GetWidth(); ++x)
            {
                const int64_t sx = fromRect.m_left + int64_t(x) * fromRect.GetWidth() / toRect.GetWidth();
                std::memcpy(toPixels.data() + size_t(toRect.m_top + y) * to->GetPitch() +
                                size_t(toRect.m_left + x) * pixelBytes,
                            fromPixels.data() + size_t(sy) * from->GetPitch() + size_t(sx) * pixelBytes, pixelBytes);
            }
        }
    }
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_StretchRect, 0,
                 {double(GetNullObjectId(source)), double(fromRect.m_left), double(fromRect.m_top),
                  double(fromRect.m_right), double(fromRect.m_bottom), double(GetNullObjectId(destination)),
                  double(toRect.m_left), double(toRect.m_top), double(toRect.m_right), double(toRect.m_bottom)},
                 result);
    return result;
}

DeviceResult NullGraphicsDevice::SetClipPlane(uint32_t index, const ClipPlane& plane)
{
    // The first limit guards the array and the second is what the adapter offers, which may be
    // lower.
    const bool valid = index < kClipPlanes && index < m_caps.m_maxUserClipPlanes;
    if (valid)
        m_clipPlanes[index] = plane;
    const DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    Log().Record(EGraphicsCall_SetClipPlane, 0,
                 {double(index), double(plane[0]), double(plane[1]), double(plane[2]), double(plane[3])}, result);
    return result;
}
