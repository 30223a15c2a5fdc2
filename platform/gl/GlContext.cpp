/*
 * Owns the OpenGL context of an SDL window. Create makes a 3.3 core context, checks it and leaves
 * it current, so ReadCapabilities can follow directly. SetFullScreen and
 * CoverDisplayWhenFullScreen share the flags that decide whether the window is resized through the
 * window server and later put back. GlCurrentContextScope restores whichever context was current
 * before it.
 */
#include "platform/gl/GlContext.h"

#include "platform/gl/GlServerDrawableSize.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace
{
constexpr int kRequiredMajor = 3;
constexpr int kRequiredMinor = 3;

// The handle is an SDL_Window pointer in another type, so only windows made by SDL may be passed
// in.
SDL_Window* ToSdl(WindowHandle window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

std::string GlString(GLenum name)
{
    // glGetString answers null on an error, and a std::string must not be built from null.
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
} // namespace

std::unique_ptr<GlContext> GlContext::Create(WindowHandle window, std::string& error)
{
    if (window == nullptr)
    {
        error = "no window";
        return nullptr;
    }
    if ((SDL_GetWindowFlags(ToSdl(window)) & SDL_WINDOW_OPENGL) == 0)
    {
        error = "the window has no OpenGL surface";
        return nullptr;
    }
    // SDL reads these attributes when it creates the context, so they must be set before that
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kRequiredMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kRequiredMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(ToSdl(window));
    if (context == nullptr)
    {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // The epoxy queries ask the current context, so making it current has to come first. Versions
    // are major * 10 + minor: 3.3 gives 33.
    if (SDL_GL_MakeCurrent(ToSdl(window), context) != 0 || epoxy_gl_version() < int(kGlRequiredVersion) ||
        epoxy_is_desktop_gl() == 0)
    {
        error = "the OpenGL context is older than 3.3";
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return std::unique_ptr<GlContext>(new GlContext(window, context));
}

GlContext::~GlContext()
{
    // Another context that is current stays so; only this one is released before its deletion.
    if (SDL_GL_GetCurrentContext() == m_context)
    {
        SDL_GL_MakeCurrent(ToSdl(m_window), nullptr);
    }
    SDL_GL_DeleteContext(m_context);
}

void GlContext::MakeCurrent()
{
    if (SDL_GL_GetCurrentContext() != m_context)
    {
        SDL_GL_MakeCurrent(ToSdl(m_window), m_context);
    }
}

GlCapabilities GlContext::ReadCapabilities() const
{
    GlCapabilities caps;
    caps.m_version = uint32_t(epoxy_gl_version());
    // Clip control is core from 4.5 and the internal format query from 4.2, so newer contexts need
    // not list the extensions. S3TC has no such version test and relies on the extension alone.
    caps.m_clipControl = caps.m_version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    caps.m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    caps.m_internalFormatQuery = caps.m_version >= 42 || epoxy_has_gl_extension("GL_ARB_internalformat_query");
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    caps.m_maxTextureSize = uint32_t(value);
    // Cleared again so that a query that fails reads as 0, not as the texture size.
    value = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    caps.m_maxSamples = uint32_t(value);
    caps.m_renderer = GlString(GL_RENDERER);
    caps.m_vendor = GlString(GL_VENDOR);
    caps.m_versionText = GlString(GL_VERSION);
    return caps;
}

void GlContext::GetDrawableSize(int& width, int& height) const
{
    SDL_GL_GetDrawableSize(ToSdl(m_window), &width, &height);
    (void)ReadServerDrawableSize(ToSdl(m_window), width, height);
}

bool GlContext::SetSwapInterval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void GlContext::SwapWindow()
{
    SDL_GL_SwapWindow(ToSdl(m_window));
}

void GlContext::SetFullScreen(bool fullScreen)
{
    SDL_SetWindowFullscreen(ToSdl(m_window), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_fullScreen = fullScreen;
    // Each change of mode allows one new look at the window's size.
    m_coverLookedAt = false;
    // The old bounds are put back only after SDL has been told to leave full screen, and only if
    // this class had placed the window.
    if (!fullScreen && m_placedOverDisplay)
    {
        PlaceServerWindow(ToSdl(m_window), m_windowedBounds);
        m_placedOverDisplay = false;
    }
}

void GlContext::CoverDisplayWhenFullScreen()
{
    // A hidden window is made full screen when it is shown: only then is its size worth a look.
    if (!m_fullScreen || m_coverLookedAt || (SDL_GetWindowFlags(ToSdl(m_window)) & SDL_WINDOW_SHOWN) == 0)
    {
        return;
    }
    // Set before the queries, so if they fail they are not repeated until the next SetFullScreen.
    m_coverLookedAt = true;
    SDL_Rect display{};
    GlServerWindowBounds now;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(ToSdl(m_window)), &display) != 0 ||
        !ReadServerWindowBounds(ToSdl(m_window), now))
    {
        return;
    }
    const GlServerWindowBounds wanted{display.x, display.y, display.w, display.h};
    // Only the size is compared: a window as large as the display is left where it is.
    if (now.m_width == wanted.m_width && now.m_height == wanted.m_height)
    {
        return;
    }
    // The bounds are saved on the first placement only; a repeated one would otherwise replace
    // them with those of a window already placed.
    if (PlaceServerWindow(ToSdl(m_window), wanted) && !m_placedOverDisplay)
    {
        m_placedOverDisplay = true;
        m_windowedBounds = now;
    }
}

GlCurrentContextScope::GlCurrentContextScope()
    : m_window(SDL_GL_GetCurrentWindow()), m_context(SDL_GL_GetCurrentContext())
{
}

// The remembered window and context must still exist here. If none was current at construction,
// none is current afterwards.
GlCurrentContextScope::~GlCurrentContextScope()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), m_context);
}
