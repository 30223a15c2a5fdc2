#include "tests/support/gl/ServerWindowPlace.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace
{
/// The topmost shown window of that title at or below `window`, or 0 (windows an earlier run of
/// the same program left shown lie below the one shown last).
Window FindTitled(Display* display, Window window, std::string_view title, int depth)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr)
    {
        const bool same = title == name;
        XFree(name);
        XWindowAttributes attributes{};
        if (same && XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return window;
    }
    // Top-level windows, and their frames' children when a window manager reparents them.
    if (depth == 2)
        return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    // Children come bottom first.
    Window found = 0;
    for (unsigned int i = count; i > 0 && found == 0; --i)
        found = FindTitled(display, children[i - 1], title, depth + 1);
    if (children != nullptr)
        XFree(children);
    return found;
}
} // namespace

bool FindServerWindowPlace(std::string_view title, ServerWindowPlace& place)
{
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window root = DefaultRootWindow(display);
    const Window window = FindTitled(display, root, title, 0);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    const bool found = window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
                       XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) != 0;
    if (found)
    {
        place = ServerWindowPlace{x,
                                  y,
                                  attributes.width,
                                  attributes.height,
                                  DisplayWidth(display, DefaultScreen(display)),
                                  DisplayHeight(display, DefaultScreen(display))};
    }
    XCloseDisplay(display);
    return found;
}
