/*
 * Answers questions about displays, modes, formats and limits, and makes devices, with SDL
 * describing the displays and an OpenGL context describing the driver. Adapter numbers are SDL
 * display indexes, checked against GetAdapterCount, which starts the video subsystem on first
 * need. The context's capabilities and sample counts are cached together, filled either by
 * ProbeDevice on the caller's window or by GetCapabilities on a hidden one. A successful probe
 * also leaves its context behind, and CreateDevice takes it over when the window is the same.
 */
#include "platform/gl/GlGraphicsSystem.h"

#include "platform/BackendMakers.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlGraphicsDevice.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
/// Shader models a 3.3 context stands in for: version words the renderer compares.
constexpr uint32_t kShaderModelMajor = 3;
constexpr uint32_t kShaderModelMinor = 0;
constexpr uint32_t kSimultaneousTextures = 8;
constexpr uint32_t kUserClipPlanes = 1;
constexpr uint32_t kMaxPrimitiveCount = 0xFFFFF;
constexpr uint32_t kMaxVertexIndex = 0xFFFFFF;
constexpr uint32_t kProbeWindowEdge = 1;   ///< pixels

/// The device format of an SDL pixel format; Unknown for the ones with no such number.
EFormat FormatOfPixels(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case SDL_PIXELFORMAT_RGB888:
        return EFormat_X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888:
        return EFormat_A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565:
        return EFormat_R5G6B5;
    case SDL_PIXELFORMAT_RGB555:
        return EFormat_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB2101010:
        return EFormat_A2R10G10B10;
    // ListModes refuses Unknown as a wanted format, so display modes in other pixel layouts are
    // never listed. GetAdapterDisplayMode can still hand one out, with Unknown as its format.
    default:
        return EFormat_Unknown;
    }
}

// A negative refresh rate is raised to 0 before the cast, which would otherwise turn it into a
// huge unsigned number.
DisplayMode ToDisplayMode(const SDL_DisplayMode& mode)
{
    return DisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(0, mode.refresh_rate)),
                       FormatOfPixels(mode.format)};
}

// Cuts the text to N - 1 characters so that the terminator always fits: "OpenGL" into an array of
// 4 gives "Ope" and the zero. N must be at least 1. Characters after the terminator are left as
// they were.
template <size_t N>
void CopyText(std::array<char, N>& destination, const std::string& text)
{
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(destination.data(), text.data(), length);
    destination[length] = '\0';
}

/// The multisample counts OpenGL offers for RGBA8 renderbuffers in the current context.
std::vector<uint32_t> ReadSampleCounts(const GlCapabilities& caps)
{
    std::vector<uint32_t> counts;
    if (caps.m_internalFormatQuery)
    {
        // Asked in two steps, first how many counts there are, then the counts themselves. The
        // number starts at 0, so a query that writes nothing gives an empty list and the second
        // call is skipped.
        GLint number = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &number);
        std::vector<GLint> values(size_t(std::max(number, 0)));
        if (!values.empty())
        {
            glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, GLsizei(values.size()), values.data());
        }
        for (GLint value : values)
        {
            counts.push_back(uint32_t(value));
        }
    }
    else
    {
        // Without the query the counts are taken to be the powers of two up to the driver's
        // maximum: a maximum of 8 gives 2, 4 and 8, and a maximum below 2 gives none.
        for (uint32_t count = 2; count <= caps.m_maxSamples; count *= 2)
        {
            counts.push_back(count);
        }
    }
    return counts;
}

// Of the limits, only the texture size is taken from the context; the rest are constants, the same
// whatever the driver reports.
DeviceCaps MakeDeviceCaps(const GlCapabilities& caps, uint32_t adapter)
{
    DeviceCaps deviceCaps;
    deviceCaps.m_deviceType = EDeviceType_Hal;
    deviceCaps.m_adapterOrdinal = adapter;
    deviceCaps.m_vertexShaderVersion = VertexShaderVersion(kShaderModelMajor, kShaderModelMinor);
    deviceCaps.m_pixelShaderVersion = PixelShaderVersion(kShaderModelMajor, kShaderModelMinor);
    deviceCaps.m_maxTextureWidth = caps.m_maxTextureSize;
    deviceCaps.m_maxTextureHeight = caps.m_maxTextureSize;
    deviceCaps.m_maxSimultaneousTextures = kSimultaneousTextures;
    deviceCaps.m_maxUserClipPlanes = kUserClipPlanes;
    deviceCaps.m_maxStreams = GlDrawContext::kStreamCount;
    deviceCaps.m_maxPrimitiveCount = kMaxPrimitiveCount;
    deviceCaps.m_maxVertexIndex = kMaxVertexIndex;
    deviceCaps.m_numSimultaneousRenderTargets = 1;
    return deviceCaps;
}
} // namespace

GlGraphicsSystem::~GlGraphicsSystem()
{
    // The kept context goes first, while the video subsystem it was made under is still running.
    m_probeContext.reset();
    if (m_videoStarted)
    {
        // SDL counts the starts of a subsystem, so this gives back only the one start made by
        // StartVideo.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Only success is remembered. After a failure the next call tries again.
bool GlGraphicsSystem::StartVideo()
{
    if (!m_videoStarted)
    {
        m_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return m_videoStarted;
}

// Setting m_probed here spares GetCapabilities its hidden window once a probe has succeeded. A
// later probe overwrites the stored values in place, so a pointer handed out by GetCapabilities
// then shows the new ones.
void GlGraphicsSystem::RecordCapabilities(const GlCapabilities& caps, const std::vector<uint32_t>& sampleCounts)
{
    m_capabilities = caps;
    m_sampleCounts = sampleCounts;
    m_probed = true;
}

DeviceResult GlGraphicsSystem::ProbeDevice(WindowHandle window)
{
    if (window == nullptr || !StartVideo())
    {
        return kDeviceFail;
    }
    // Declared before the new context, so its destructor runs after that local is gone, on every
    // way out.
    GlCurrentContextScope restore;
    // The previous probe's context is dropped before the new attempt, so a failed probe leaves
    // none for TakeContext to find. Capabilities recorded earlier stay.
    m_probeContext.reset();
    std::string error;
    std::unique_ptr<GlContext> context = GlContext::Create(window, error);
    if (context == nullptr)
    {
        return kDeviceNotAvailable;
    }
    const GlCapabilities caps = context->ReadCapabilities();
    // The sample counts are read with direct OpenGL calls, so this must happen while the new
    // context is current.
    RecordCapabilities(caps, ReadSampleCounts(caps));
    m_probeContext = std::move(context);
    m_probeWindowId = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window));
    return kDeviceOk;
}

// Moving the member out empties it whatever follows, so a probe's context is handed out at most
// once. One made on another window is destroyed here, not kept for later.
std::unique_ptr<GlContext> GlGraphicsSystem::TakeContext(WindowHandle window, std::string& error)
{
    // Ids are not reused, so a kept context never goes to a later window at a freed one's address.
    std::unique_ptr<GlContext> kept = std::move(m_probeContext);
    // SDL answers 0 for a window it does not know. Without the test against 0, two failed lookups
    // would count as the same window.
    if (kept != nullptr && m_probeWindowId != 0 &&
        SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window)) == m_probeWindowId)
    {
        kept->MakeCurrent();
        return kept;
    }
    kept.reset();
    return GlContext::Create(window, error);
}

// The hidden-window attempt is made at most once. If it fails the answer stays null, and
// CreateDevice keeps refusing, until a ProbeDevice succeeds. A video subsystem that did not start
// does not use up the attempt, because m_probed is set only after StartVideo.
const GlCapabilities* GlGraphicsSystem::GetCapabilities()
{
    if (!m_probed && StartVideo())
    {
        m_probed = true;
        GlCurrentContextScope restore;
        SDL_Window* window = SDL_CreateWindow("", 0, 0, kProbeWindowEdge, kProbeWindowEdge,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window != nullptr)
        {
            std::string error;
            std::unique_ptr<GlContext> context = GlContext::Create(reinterpret_cast<WindowHandle>(window), error);
            if (context != nullptr)
            {
                const GlCapabilities caps = context->ReadCapabilities();
                RecordCapabilities(caps, ReadSampleCounts(caps));
            }
            // The context was made on this window, so it has to go before the window does.
            context.reset();
            SDL_DestroyWindow(window);
        }
    }
    return m_capabilities ? &*m_capabilities : nullptr;
}

uint32_t GlGraphicsSystem::GetAdapterCount()
{
    if (!StartVideo())
    {
        return 0;
    }
    // SDL reports failure as a negative number. It becomes 0 adapters, and then every adapter
    // number is refused.
    return uint32_t(std::max(0, SDL_GetNumVideoDisplays()));
}

DeviceResult GlGraphicsSystem::GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& identifier)
{
    if (adapter >= GetAdapterCount())
    {
        return kDeviceInvalidCall;
    }
    identifier = AdapterIdentifier{};
    const GlCapabilities* caps = GetCapabilities();
    const char* displayName = SDL_GetDisplayName(int(adapter));
    CopyText(identifier.m_deviceName, displayName != nullptr ? displayName : "");
    // Without a context the call still answers Ok, with the display's name alone filled in.
    if (caps != nullptr)
    {
        CopyText(identifier.m_description, caps->m_renderer);
        CopyText(identifier.m_driver, "OpenGL " + caps->m_versionText + " (" + caps->m_vendor + ")");
    }
    return kDeviceOk;
}

DeviceResult GlGraphicsSystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode& mode)
{
    SDL_DisplayMode current{};
    // The adapter is checked first, so SDL is never asked about a display outside its range. The
    // desktop mode is the one the user had set, even while a full-screen window has changed the
    // resolution.
    if (adapter >= GetAdapterCount() || SDL_GetDesktopDisplayMode(int(adapter), &current) != 0)
    {
        return kDeviceInvalidCall;
    }
    mode = ToDisplayMode(current);
    return kDeviceOk;
}

// Built afresh on each call. An unknown adapter, an Unknown format and a failed SDL count
// (negative, so the loop never runs) all give an empty list.
std::vector<DisplayMode> GlGraphicsSystem::ListModes(uint32_t adapter, EFormat format)
{
    std::vector<DisplayMode> modes;
    if (adapter >= GetAdapterCount() || format == EFormat_Unknown)
    {
        return modes;
    }
    const int count = SDL_GetNumDisplayModes(int(adapter));
    for (int index = 0; index < count; ++index)
    {
        SDL_DisplayMode sdlMode{};
        if (SDL_GetDisplayMode(int(adapter), index, &sdlMode) == 0)
        {
            const DisplayMode mode = ToDisplayMode(sdlMode);
            if (mode.m_format == format && std::find(modes.begin(), modes.end(), mode) == modes.end())
            {
                modes.push_back(mode);
            }
        }
    }
    // SDL lists the largest first; the modes are handed out smallest first.
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        // Width decides, then height, then refresh rate: 800x600 at 60, 800x600 at 75, 1024x768 at
        // 60.
        if (a.m_width != b.m_width)
            return a.m_width < b.m_width;
        if (a.m_height != b.m_height)
            return a.m_height < b.m_height;
        return a.m_refreshRate < b.m_refreshRate;
    });
    return modes;
}

uint32_t GlGraphicsSystem::GetAdapterModeCount(uint32_t adapter, EFormat format)
{
    return uint32_t(ListModes(adapter, format).size());
}

// The index counts within the sorted list of this one format, from 0 to GetAdapterModeCount - 1. A
// bad adapter gives an empty list and so fails the same test. On refusal `mode` is left untouched.
DeviceResult GlGraphicsSystem::EnumAdapterModes(uint32_t adapter, EFormat format, uint32_t index, DisplayMode& mode)
{
    const std::vector<DisplayMode> modes = ListModes(adapter, format);
    if (index >= modes.size())
    {
        return kDeviceInvalidCall;
    }
    mode = modes[index];
    return kDeviceOk;
}

// InvalidCall means the question could not be asked (no such adapter, or no context); NotAvailable
// means the format does not suit the usage. The adapter's own format plays no part in the answer.
DeviceResult GlGraphicsSystem::CheckDeviceFormat(uint32_t adapter, EFormat /*adapterFormat*/, uint32_t usage,
                                                 EResourceType type, EFormat checkFormat)
{
    if (adapter >= GetAdapterCount() || GetCapabilities() == nullptr)
    {
        return kDeviceInvalidCall;
    }
    const bool renderTarget = (usage & EUsage_RenderTarget) != 0;
    const bool depthStencil = (usage & EUsage_DepthStencil) != 0;
    switch (checkFormat)
    {
    case EFormat_A8R8G8B8:
    case EFormat_X8R8G8B8:
        return depthStencil ? kDeviceNotAvailable : kDeviceOk;
    case EFormat_L8:
        // Luminance targets are not made by the device (only textures).
        return depthStencil || (renderTarget && type == EResourceType_Surface) ? kDeviceNotAvailable : kDeviceOk;
    case EFormat_D24S8:
        // Offered only when the depth-stencil usage is asked for and the render-target usage is
        // not; a request with neither is refused too.
        return renderTarget || !depthStencil ? kDeviceNotAvailable : kDeviceOk;
    case EFormat_Dxt1:
    case EFormat_Dxt2:
    case EFormat_Dxt3:
    case EFormat_Dxt4:
    case EFormat_Dxt5:
        // Filterable with or without the driver's S3TC: without it they are decoded at upload.
        return renderTarget || depthStencil ? kDeviceNotAvailable : kDeviceOk;
    default:
        return kDeviceNotAvailable;
    }
}

// The quality count is zeroed before any check, so each refusal leaves 0 behind, and success gives
// one level. The pointer may be null.
DeviceResult GlGraphicsSystem::CheckDeviceMultiSampleType(uint32_t adapter, EFormat surfaceFormat, bool /*windowed*/,
                                                          EMultisampleType type, uint32_t* qualityLevels)
{
    if (qualityLevels != nullptr)
    {
        *qualityLevels = 0;
    }
    if (adapter >= GetAdapterCount() || GetCapabilities() == nullptr ||
        (surfaceFormat != EFormat_A8R8G8B8 && surfaceFormat != EFormat_X8R8G8B8 && surfaceFormat != EFormat_D24S8))
    {
        return kDeviceInvalidCall;
    }
    bool offered = type == EMultisampleType_None;
    if (type == EMultisampleType_NonMaskable)
    {
        // The non-maskable type names no particular count, so one offered count of any size is
        // enough.
        offered = !m_sampleCounts.empty();
    }
    else if (type >= EMultisampleType_2Samples)
    {
        // The type's numeric value is compared directly with the sample count, so this relies on
        // each enumerator being equal to the number of samples it stands for.
        offered = std::find(m_sampleCounts.begin(), m_sampleCounts.end(), uint32_t(type)) != m_sampleCounts.end();
    }
    if (!offered)
    {
        return kDeviceNotAvailable;
    }
    if (qualityLevels != nullptr)
    {
        *qualityLevels = 1;
    }
    return kDeviceOk;
}

DeviceResult GlGraphicsSystem::GetDeviceCaps(uint32_t adapter, DeviceCaps& caps)
{
    const GlCapabilities* glCaps = GetCapabilities();
    if (adapter >= GetAdapterCount() || glCaps == nullptr)
    {
        return kDeviceInvalidCall;
    }
    caps = MakeDeviceCaps(*glCaps, adapter);
    return kDeviceOk;
}

// The window in the parameters wins over the focus window, which is only the fallback. `device` is
// null from the start, so every early return leaves it so.
DeviceResult GlGraphicsSystem::CreateDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t /*behaviour*/,
                                            const PresentParameters& parameters, GraphicsDevice*& device)
{
    device = nullptr;
    const WindowHandle window = parameters.m_deviceWindow != nullptr ? parameters.m_deviceWindow : focusWindow;
    if (window == nullptr || adapter >= GetAdapterCount())
    {
        return kDeviceInvalidCall;
    }
    // Comes before TakeContext, so that any hidden window and its context have come and gone
    // before the device's context is taken.
    if (GetCapabilities() == nullptr)
    {
        return kDeviceNotAvailable;
    }
    std::string error;
    std::unique_ptr<GlContext> context = TakeContext(window, error);
    if (context == nullptr)
    {
        return kDeviceNotAvailable;
    }
    // Read again from the context the device will own; the cached values may come from another
    // window's context.
    const GlCapabilities caps = context->ReadCapabilities();
    GlGraphicsDevice* made = nullptr;
    const DeviceResult result =
        GlGraphicsDevice::Create(std::move(context), caps, m_options, MakeDeviceCaps(caps, adapter), parameters, made);
    device = made;
    return result;
}

std::unique_ptr<GraphicsSystem> MakeGlGraphicsSystem()
{
    return std::make_unique<GlGraphicsSystem>();
}
