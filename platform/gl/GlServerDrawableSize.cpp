#include "platform/gl/GlServerDrawableSize.h"

// Kept apart: the X11 headers define macros (None, Bool, Status) other sources must not see.
#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/glx.h>

bool ReadServerDrawableSize(void* sdlWindow, int& width, int& height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    {
        return false;
    }
    Display* const display = info.info.x11.display;
    const Window window = info.info.x11.window;
    // A context made through EGL leaves GLX without a current drawable.
    if (display == nullptr || !epoxy_has_glx(display) || glXGetCurrentDrawable() != window)
    {
        return false;
    }
    unsigned int serverWidth = 0;
    unsigned int serverHeight = 0;
    glXQueryDrawable(display, window, GLX_WIDTH, &serverWidth);
    glXQueryDrawable(display, window, GLX_HEIGHT, &serverHeight);
    if (serverWidth == 0 || serverHeight == 0)
    {
        return false;
    }
    width = int(serverWidth);
    height = int(serverHeight);
    return true;
#else
    (void)sdlWindow, (void)width, (void)height;
    return false;
#endif
}
