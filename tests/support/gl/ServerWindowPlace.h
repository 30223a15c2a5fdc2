#pragma once

#include <string_view>

/// A window as the X server has it: its top-left corner on the root window and its size, and the
/// root window's (the screen's) size.
struct ServerWindowPlace
{
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
};

/// Looks on the X display the program runs on, through a connection of its own, for the topmost
/// shown top-level window of that title (a window manager's frame is looked through) and reads its
/// place as the server has it. False without a display or such a window.
bool FindServerWindowPlace(std::string_view title, ServerWindowPlace& place);
