#include "platform/gl/GlServerWindowPlacement.h"

// Kept apart: the X11 headers define macros (None, Bool, Status) other sources must not see.
#include <SDL.h>
#include <SDL_syswm.h>

namespace
{
#if defined(SDL_VIDEO_DRIVER_X11)
/// The X display and window of an SDL window on X11; false for any other kind.
bool GetX11Window(void* sdlWindow, Display*& display, Window& window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
    {
        return false;
    }
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}
#endif
} // namespace

bool ReadServerWindowBounds(void* sdlWindow, GlServerWindowBounds& bounds)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window window = 0;
    if (!GetX11Window(sdlWindow, display, window))
    {
        return false;
    }
    XSync(display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
    {
        return false;
    }
    // A window manager's frame makes the window's own position relative to the frame.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    if (XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child) == 0)
    {
        return false;
    }
    bounds = GlServerWindowBounds{rootX, rootY, attributes.width, attributes.height};
    return true;
#else
    (void)sdlWindow, (void)bounds;
    return false;
#endif
}

bool PlaceServerWindow(void* sdlWindow, const GlServerWindowBounds& bounds)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window window = 0;
    if (!GetX11Window(sdlWindow, display, window) || bounds.m_width <= 0 || bounds.m_height <= 0)
    {
        return false;
    }
    XMoveResizeWindow(display, window, bounds.m_x, bounds.m_y, unsigned(bounds.m_width), unsigned(bounds.m_height));
    XSync(display, False);
    return true;
#else
    (void)sdlWindow, (void)bounds;
    return false;
#endif
}
