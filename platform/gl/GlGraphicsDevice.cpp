/*
 * Implements the graphics device on an OpenGL context. It owns the context, the back buffer and
 * the automatic depth buffer, and passes states, targets and clears to m_draw. Create and Reset
 * both run ApplyPresentParameters and then bind the default targets. Presenting, blitting, reading
 * back and linking test programs change OpenGL bindings without going through m_draw, so those
 * paths call InvalidateBindings afterwards. m_link is the state shared with surfaces, effects and
 * the factory; its m_alive flag tells them whether the device still exists.
 */
#include "platform/gl/GlGraphicsDevice.h"

#include "platform/gl/GlContext.h"
#include "platform/gl/GlProgram.h"
#include "platform/gl/GlSurface.h"

#include <epoxy/gl.h>

namespace
{
constexpr int kSwapWithVerticalBlank = 1;
constexpr int kSwapImmediately = 0;

DeviceRect WholeRect(const SurfaceDesc& desc)
{
    return DeviceRect{0, 0, int32_t(desc.m_width), int32_t(desc.m_height)};
}
} // namespace

// `device` stays null unless all steps succeed. On failure Release drops the half-made device, so
// the destructor must cope with missing surfaces. Initialise has to run first because it makes the
// context current and sets up what the later steps use.
DeviceResult GlGraphicsDevice::Create(std::unique_ptr<GlContext> context, const GlCapabilities& caps,
                                      const GlBackendOptions& options, const DeviceCaps& deviceCaps,
                                      const PresentParameters& parameters, GlGraphicsDevice*& device)
{
    device = nullptr;
    GlGraphicsDevice* made = new GlGraphicsDevice(std::move(context), caps, options, deviceCaps);
    std::string error;
    if (!made->Initialise(error))
    {
        made->Release();
        return kDeviceNotAvailable;
    }
    const DeviceResult applied = made->ApplyPresentParameters(parameters);
    if (DeviceFailed(applied))
    {
        made->Release();
        return applied;
    }
    // Needs to know whether a depth buffer exists, so it can only run after
    // ApplyPresentParameters.
    made->m_draw.ResetStatesAndBindings(made->m_autoDepthStencil != nullptr);
    made->BindDefaultTargets();
    device = made;
    return kDeviceOk;
}

// C++ initialises members in the order of their declaration, not of this list. m_link, m_caps and
// m_clipControl are used to build later members, so they must be declared before m_draw and
// m_factory.
GlGraphicsDevice::GlGraphicsDevice(std::unique_ptr<GlContext> context, const GlCapabilities& caps,
                                   const GlBackendOptions& options, const DeviceCaps& deviceCaps)
    : m_context(std::move(context)), m_link(std::make_shared<GlDeviceLink>()), m_caps(caps),
      m_deviceCaps(deviceCaps), m_clipControl(caps.m_clipControl && options.m_useClipControl),
      m_draw(m_link, m_clipControl), m_factory(m_link, caps.m_maxTextureSize, m_draw)
{
    // Effects read this flag through the link when they decide whether a technique that needs
    // compressed textures can run.
    m_link->m_nativeS3tc = caps.m_s3tc && options.m_useS3tc;
}

// The context must be current while OpenGL names are deleted. Everything the device owns is
// released while m_alive is still true, because objects such as effects skip their OpenGL work
// once it is false.
GlGraphicsDevice::~GlGraphicsDevice()
{
    m_context->MakeCurrent();
    m_draw.Shutdown();
    if (m_backBuffer != nullptr)
        m_backBuffer->Release();
    if (m_autoDepthStencil != nullptr)
        m_autoDepthStencil->Release();
    for (uint32_t program : m_testPrograms)
    {
        DeleteGlProgram(program);
    }
    m_factory.GetProgramCache().DeletePrograms();
    m_presenter.Shutdown();
    m_blitter.Shutdown();
    // Objects still held by callers leave their OpenGL names alone from now on.
    m_link->m_alive = false;
    m_link->m_activeQuery = nullptr;
}

bool GlGraphicsDevice::Initialise(std::string& error)
{
    m_context->MakeCurrent();
    // Rows are packed without padding in both directions. With OpenGL's default alignment of 4, a
    // row of 3 pixels at 3 bytes would be taken as 12 bytes instead of 9.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (m_clipControl)
    {
        // Direct3D's depth range 0 to 1, and window row 0 at the top of the picture.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    }
    m_blitter.Initialise();
    if (!m_presenter.Initialise(error))
    {
        return false;
    }
    m_draw.Initialise(false);
    return true;
}

// Works on a copy, fills in missing values, checks them all and only then touches surfaces. A
// request refused by the checks therefore leaves the current buffers and m_parameters as they
// were.
DeviceResult GlGraphicsDevice::ApplyPresentParameters(const PresentParameters& parameters)
{
    PresentParameters applied = parameters;
    // One missing dimension is enough to take both from the window. Full screen has no such
    // fallback and must name its size.
    if (applied.m_backBufferWidth == 0 || applied.m_backBufferHeight == 0)
    {
        if (!applied.m_windowed)
        {
            return kDeviceInvalidCall;
        }
        int width = 0;
        int height = 0;
        m_context->GetDrawableSize(width, height);
        applied.m_backBufferWidth = uint32_t(width);
        applied.m_backBufferHeight = uint32_t(height);
    }
    if (applied.m_backBufferFormat == EFormat_Unknown)
    {
        applied.m_backBufferFormat = EFormat_A8R8G8B8;
    }
    // Types below 2Samples count as no multisampling, and the surface description then gets type
    // None and quality 0.
    const bool multisampled = applied.m_multisampleType >= EMultisampleType_2Samples;
    // The number of the multisample type is compared directly with the device's sample limit, so
    // it is used as the sample count. The only automatic depth format accepted is D24S8.
    if ((applied.m_backBufferFormat != EFormat_A8R8G8B8 && applied.m_backBufferFormat != EFormat_X8R8G8B8) ||
        applied.m_multisampleType > kMaxMultisampleType ||
        (multisampled && uint32_t(applied.m_multisampleType) > m_caps.m_maxSamples) ||
        (applied.m_enableAutoDepthStencil && applied.m_autoDepthStencilFormat != EFormat_D24S8) ||
        applied.m_backBufferWidth > m_caps.m_maxTextureSize || applied.m_backBufferHeight > m_caps.m_maxTextureSize)
    {
        return kDeviceInvalidCall;
    }

    SurfaceDesc colour;
    colour.m_format = applied.m_backBufferFormat;
    colour.m_usage = EUsage_RenderTarget;
    colour.m_pool = EPool_Default;
    colour.m_multisampleType = multisampled ? applied.m_multisampleType : EMultisampleType_None;
    colour.m_multisampleQuality = multisampled ? applied.m_multisampleQuality : 0;
    colour.m_width = applied.m_backBufferWidth;
    colour.m_height = applied.m_backBufferHeight;
    // Copied from the colour description so that size and sample count agree; OpenGL calls a
    // framebuffer incomplete when the sample counts of its renderbuffers differ.
    SurfaceDesc depth = colour;
    depth.m_format = EFormat_D24S8;
    depth.m_usage = EUsage_DepthStencil;

    // An existing back buffer is reallocated in place, so pointers handed out by GetBackBuffer
    // still name the device's back buffer after a Reset.
    if (m_backBuffer == nullptr)
    {
        m_backBuffer = GlSurface::CreateRenderbuffer(m_link, colour);
    }
    else if (!m_backBuffer->Reallocate(colour))
    {
        return kDeviceOutOfVideoMemory;
    }
    if (m_backBuffer == nullptr)
    {
        return kDeviceOutOfVideoMemory;
    }
    if (applied.m_enableAutoDepthStencil)
    {
        if (m_autoDepthStencil == nullptr)
            m_autoDepthStencil = GlSurface::CreateRenderbuffer(m_link, depth);
        else if (!m_autoDepthStencil->Reallocate(depth))
            return kDeviceOutOfVideoMemory;
        if (m_autoDepthStencil == nullptr)
            return kDeviceOutOfVideoMemory;
    }
    else if (m_autoDepthStencil != nullptr)
    {
        // Reset has unbound the targets before it gets here, so the depth buffer is no longer
        // bound for drawing when this reference goes.
        m_autoDepthStencil->Release();
        m_autoDepthStencil = nullptr;
    }
    m_presenter.Resize(colour.m_width, colour.m_height);
    m_context->SetFullScreen(!applied.m_windowed);
    // A driver that cannot change the interval keeps its own; the picture is the same.
    m_context->SetSwapInterval(applied.m_presentationInterval == EPresentInterval_Immediate ? kSwapImmediately
                                                                                           : kSwapWithVerticalBlank);
    // Stored last and with the defaults filled in, so m_parameters describes what was really
    // applied.
    m_parameters = applied;
    return kDeviceOk;
}

// The depth buffer may be null here, which binds colour alone. The back buffer must exist.
void GlGraphicsDevice::BindDefaultTargets()
{
    m_draw.SetTargets(m_backBuffer, m_autoDepthStencil);
    SetFullViewport(*m_backBuffer);
}

// Only width and height are set; the other fields keep the defaults of Viewport.
void GlGraphicsDevice::SetFullViewport(const GlSurface& target)
{
    const SurfaceDesc desc = target.GetDesc();
    Viewport viewport;
    viewport.m_width = desc.m_width;
    viewport.m_height = desc.m_height;
    m_draw.SetViewport(viewport);
}

// States are reset and targets bound again even when the new parameters are refused, so the device
// is left with its default targets and outside a scene. The caller learns of the refusal from the
// result.
DeviceResult GlGraphicsDevice::Reset(const PresentParameters& parameters)
{
    m_context->MakeCurrent();
    // Nothing stays bound across a reset, as with any device.
    m_draw.SetTargets(nullptr, nullptr);
    const DeviceResult applied = ApplyPresentParameters(parameters);
    m_draw.ResetStatesAndBindings(m_autoDepthStencil != nullptr);
    BindDefaultTargets();
    m_inScene = false;
    return applied;
}

DeviceResult GlGraphicsDevice::Present()
{
    m_context->MakeCurrent();
    m_context->CoverDisplayWhenFullScreen();
    int width = 0;
    int height = 0;
    m_context->GetDrawableSize(width, height);
    // A drawable of zero size short-circuits, so the presenter is not called for it.
    // m_presentedWindow is filled only if m_keepWindow is set.
    const bool shown = width > 0 && height > 0 &&
                       m_presenter.Present(m_blitter, m_backBuffer->GetAttachment(), width, height,
                                           m_keepWindow ? &m_presentedWindow : nullptr);
    // Done before the result is looked at, since a failed present may have changed bindings too.
    m_draw.InvalidateBindings();
    // A 0 by 0 window gives kDeviceOk without a swap; a 1280 by 720 window whose present failed
    // gives kDeviceFail.
    if (!shown)
    {
        // A minimised window shows nothing; the frame is not lost for that.
        return width > 0 && height > 0 ? kDeviceFail : kDeviceOk;
    }
    m_context->SwapWindow();
    return kDeviceOk;
}

DeviceResult GlGraphicsDevice::SetGammaRamp(const GammaRamp& ramp)
{
    m_presenter.SetGammaRamp(ramp);
    m_draw.InvalidateBindings();
    return kDeviceOk;
}

DeviceResult GlGraphicsDevice::GetDeviceCaps(DeviceCaps& caps)
{
    caps = m_deviceCaps;
    return kDeviceOk;
}

// Scenes do not nest: a second BeginScene without an EndScene is refused, and so is an EndScene
// without a BeginScene.
DeviceResult GlGraphicsDevice::BeginScene()
{
    if (m_inScene)
    {
        return kDeviceInvalidCall;
    }
    m_inScene = true;
    return kDeviceOk;
}

DeviceResult GlGraphicsDevice::EndScene()
{
    if (!m_inScene)
    {
        return kDeviceInvalidCall;
    }
    m_inScene = false;
    // Hand the scene's commands to the driver now rather than at the swap.
    glFlush();
    return kDeviceOk;
}

DeviceResult GlGraphicsDevice::Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil)
{
    return m_draw.Clear(flags, colour, depth, stencil);
}

DeviceResult GlGraphicsDevice::SetViewport(const Viewport& viewport)
{
    const GlSurface* target = m_draw.GetRenderTargetSurface();
    if (target == nullptr)
    {
        return kDeviceInvalidCall;
    }
    const SurfaceDesc desc = target->GetDesc();
    // The sums are made in 64 bits so that a huge offset cannot wrap round and pass. On a target
    // 1024 wide, x 600 with width 500 reaches 1100 and is refused. Equal near and far depths are
    // allowed.
    if (uint64_t(viewport.m_x) + viewport.m_width > desc.m_width ||
        uint64_t(viewport.m_y) + viewport.m_height > desc.m_height || viewport.m_minZ < 0.0f ||
        viewport.m_maxZ > 1.0f || viewport.m_minZ > viewport.m_maxZ)
    {
        return kDeviceInvalidCall;
    }
    m_draw.SetViewport(viewport);
    return kDeviceOk;
}

// The cast is unchecked, so the surface must come from this backend. The depth buffer stays bound,
// while the viewport is always reset to cover the new target; a caller who wants another one must
// set it afterwards.
DeviceResult GlGraphicsDevice::SetRenderTarget(DeviceSurface* surface)
{
    GlSurface* target = static_cast<GlSurface*>(surface);
    // A surface of a texture needs render target usage; one without a texture only has to be a
    // colour surface.
    if (target == nullptr || target->IsDepthStencil() ||
        (target->GetTexture() != nullptr && (target->GetDesc().m_usage & EUsage_RenderTarget) == 0))
    {
        return kDeviceInvalidCall;
    }
    m_draw.SetTargets(target, m_draw.GetDepthStencilSurface());
    SetFullViewport(*target);
    return kDeviceOk;
}

// The caller gets a reference of its own and must release it. GetDepthStencilSurface and
// GetBackBuffer follow the same rule.
DeviceResult GlGraphicsDevice::GetRenderTarget(DeviceSurface*& surface)
{
    surface = m_draw.GetRenderTargetSurface();
    if (surface == nullptr)
    {
        return kDeviceNotFound;
    }
    surface->AddRef();
    return kDeviceOk;
}

// Unlike the render target, null is accepted here and unbinds the depth buffer.
DeviceResult GlGraphicsDevice::SetDepthStencilSurface(DeviceSurface* surface)
{
    GlSurface* depth = static_cast<GlSurface*>(surface);
    if (depth != nullptr && !depth->IsDepthStencil())
    {
        return kDeviceInvalidCall;
    }
    m_draw.SetTargets(m_draw.GetRenderTargetSurface(), depth);
    return kDeviceOk;
}

DeviceResult GlGraphicsDevice::GetDepthStencilSurface(DeviceSurface*& surface)
{
    surface = m_draw.GetDepthStencilSurface();
    if (surface == nullptr)
    {
        return kDeviceNotFound;
    }
    surface->AddRef();
    return kDeviceOk;
}

DeviceResult GlGraphicsDevice::GetBackBuffer(DeviceSurface*& surface)
{
    m_backBuffer->AddRef();
    surface = m_backBuffer;
    return kDeviceOk;
}

// A missing rectangle stands for the whole surface. Copying within one surface is refused.
DeviceResult GlGraphicsDevice::StretchRect(DeviceSurface* source, const DeviceRect* sourceRect,
                                           DeviceSurface* destination, const DeviceRect* destinationRect)
{
    const GlSurface* from = static_cast<const GlSurface*>(source);
    GlSurface* to = static_cast<GlSurface*>(destination);
    if (from == nullptr || to == nullptr || from == to)
    {
        return kDeviceInvalidCall;
    }
    const DeviceRect fromRect = sourceRect != nullptr ? *sourceRect : WholeRect(from->GetDesc());
    const DeviceRect toRect = destinationRect != nullptr ? *destinationRect : WholeRect(to->GetDesc());
    const bool copied = m_blitter.Blit(from->GetAttachment(), fromRect, to->GetAttachment(), toRect);
    // The destination's contents may have changed, so the stencil value recorded for it is
    // replaced by -1, whether or not the copy succeeded.
    to->SetKnownStencil(-1);
    m_draw.InvalidateBindings();
    return copied ? kDeviceOk : kDeviceInvalidCall;
}

// Only one clip plane is supported, at index 0.
DeviceResult GlGraphicsDevice::SetClipPlane(uint32_t index, const ClipPlane& plane)
{
    if (index != 0)
    {
        return kDeviceInvalidCall;
    }
    m_draw.SetClipPlane(plane);
    return kDeviceOk;
}

bool GlGraphicsDevice::ReadPresentedFrame(PresentedFrame& frame)
{
    const bool read = m_presenter.ReadPresentedFrame(m_blitter, frame);
    m_draw.InvalidateBindings();
    return read;
}

// Programs are linked on first use and kept until the device is destroyed. EGlTestProgram_Count or
// anything above it turns the test program off.
DeviceResult GlGraphicsDevice::UseTestProgram(EGlTestProgram program)
{
    if (program >= EGlTestProgram_Count)
    {
        m_draw.SetProgram(0);
        return kDeviceOk;
    }
    if (m_testPrograms[program] == 0)
    {
        std::string log;
        m_testPrograms[program] = LinkGlProgram(
            BuildGlShaderSource(EGlShaderStage_Vertex, GlTestProgramBody(program, EGlShaderStage_Vertex)),
            BuildGlShaderSource(EGlShaderStage_Fragment, GlTestProgramBody(program, EGlShaderStage_Fragment)), log);
        // Must come before the result is checked, so that a failed link also makes m_draw forget
        // its bindings.
        m_draw.InvalidateBindings();
        // The entry stays 0 after a failure, so the next call tries to link again.
        if (m_testPrograms[program] == 0)
        {
            return kDeviceFail;
        }
    }
    m_draw.SetProgram(m_testPrograms[program]);
    return kDeviceOk;
}

uint32_t GlGraphicsDevice::DrainGlErrors()
{
    // OpenGL keeps at most one error per kind; the loop ends once all are read.
    constexpr uint32_t kMaxErrorKinds = 16;
    uint32_t errors = 0;
    // The cap also ends the loop if glGetError keeps reporting an error, as it may without a
    // usable context. Reading an error clears it, so the count covers what has piled up since the
    // last call.
    while (errors < kMaxErrorKinds && glGetError() != GL_NO_ERROR)
    {
        ++errors;
    }
    return errors;
}

// Reads through the blitter, so m_draw has to drop its bindings even if nothing could be read.
DeviceResult GlGraphicsDevice::ReadSurface(DeviceSurface* surface, PresentedFrame& image)
{
    const GlSurface* glSurface = static_cast<const GlSurface*>(surface);
    if (glSurface == nullptr)
    {
        return kDeviceInvalidCall;
    }
    const bool read = m_blitter.Read(glSurface->GetAttachment(), image);
    m_draw.InvalidateBindings();
    return read ? kDeviceOk : kDeviceInvalidCall;
}
