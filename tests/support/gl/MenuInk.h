#pragma once

// The ink of a menu's labels in a presented picture: which pixel columns of a box hold a pixel of
// the label's colour, so that two boxes can be told to show the same text or different ones.
#include "platform/graphics/GraphicsTypes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

struct MenuInk
{
    std::vector<bool> m_columns;
    int m_pixels = 0;
};

/// The ink of `colour` (each channel within `tolerance`) in a box of the menu's screen, in
/// fractions of the 2-D view, which stands in the window's band from `bandTop` over `bandHeight`.
inline MenuInk ReadMenuInk(const PresentedFrame& frame, float bandTop, float bandHeight, float x, float y, float width,
                           float height, const std::array<int, 3>& colour, int tolerance)
{
    const auto column = [&](float fx) { return uint32_t(fx * float(frame.m_width)); };
    const auto row = [&](float fy) { return uint32_t((bandTop + fy * bandHeight) * float(frame.m_height)); };
    const uint32_t x0 = column(x);
    const uint32_t x1 = std::min(column(x + width), frame.m_width);
    const uint32_t y0 = row(y);
    const uint32_t y1 = std::min(row(y + height), frame.m_height);
    MenuInk ink;
    ink.m_columns.assign(x1 > x0 ? x1 - x0 : 0, false);
    for (uint32_t py = y0; py < y1; ++py)
    {
        for (uint32_t px = x0; px < x1; ++px)
        {
            const uint8_t* const pixel = &frame.m_rgba[(size_t(py) * frame.m_width + px) * 4];
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(int(pixel[c]) - colour[size_t(c)]) <= tolerance;
            if (near)
            {
                ink.m_columns[px - x0] = true;
                ++ink.m_pixels;
            }
        }
    }
    return ink;
}

/// The share of columns where two equally wide boxes differ in holding ink (0 for empty boxes).
inline float MenuInkColumnDifference(const MenuInk& a, const MenuInk& b)
{
    const size_t columns = std::min(a.m_columns.size(), b.m_columns.size());
    size_t differing = 0;
    for (size_t i = 0; i < columns; ++i)
        differing += a.m_columns[i] != b.m_columns[i] ? 1 : 0;
    return columns > 0 ? float(differing) / float(columns) : 0.0f;
}
