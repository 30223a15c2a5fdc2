#pragma once

/// A window's place on the X server's screen: its top-left corner on the root window and its size.
struct GlServerWindowBounds
{
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;

    bool operator==(const GlServerWindowBounds&) const = default;
};

/// Where the X server has the SDL window now (after every request sent so far has been carried
/// out): SDL answers what it last asked for, which no one may have done. False (bounds untouched)
/// on other systems.
bool ReadServerWindowBounds(void* sdlWindow, GlServerWindowBounds& bounds);

/// Moves and sizes the SDL window on the X server itself and waits until the server has done it;
/// false on other systems.
bool PlaceServerWindow(void* sdlWindow, const GlServerWindowBounds& bounds);
