#pragma once

// Reading the HUD's digit sprites off a picture as the player reads them: each cell's seven
// strokes, lit or dark, make a digit.
#include "tests/support/app/GamePicture.h"
#include "ui/hud/OverlaySet.h"

#include <array>
#include <cstdint>
#include <cstdlib>

/// Where a digit sprite was drawn: its rectangle in the HUD view and its texture window.
struct HudDigitCell
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_uvWidth = 0.0f;
    bool m_found = false;
};

/// The cells of the sprites of the ids, in order (a missing sprite's cell is not found).
template <size_t Places>
void NoteHudDigitCells(OverlaySet& set, const int32_t (&ids)[Places], HudDigitCell (&out)[Places])
{
    for (size_t i = 0; i < Places; ++i)
    {
        const OverlayItem* const item = set.FindSprite(ids[i]);
        if (item == nullptr)
            continue;
        out[i] = HudDigitCell{item->m_x, item->m_y, item->m_width, item->m_height, item->m_uv[2] - item->m_uv[0], true};
    }
}

namespace HudDigitReading
{
/// The seven segments of a digit (a top, b upper right, c lower right, d bottom, e lower left,
/// f upper left, g middle), each at the middle of its stroke in a cell of 10 by 16 texels.
inline constexpr std::array<std::array<float, 2>, 7> kSegmentPoints = {
    {{4.5f, 1.5f}, {7.5f, 4.5f}, {7.5f, 11.0f}, {4.5f, 13.5f}, {1.5f, 11.0f}, {1.5f, 4.5f}, {4.5f, 7.5f}}};
/// Two places no digit ever lights: the middles of its upper and lower halves.
inline constexpr std::array<std::array<float, 2>, 2> kDarkPoints = {{{4.5f, 4.5f}, {4.5f, 11.0f}}};
inline constexpr std::array<uint8_t, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
/// A lit stroke differs from both of the cell's dark places by this much (summed over red, green
/// and blue): the digits are drawn opaque, in a colour of their own, over whatever lies behind.
inline constexpr int32_t kLitContrast = 150;

/// The pixel of the picture where a texel of the cell's digit was drawn, or null off the picture;
/// `viewport` is the HUD view's place on the picture (left, top, width, height as fractions).
inline const uint8_t* PixelAt(const GamePicture& picture, const float (&viewport)[4], const HudDigitCell& cell,
                              const std::array<float, 2>& texel)
{
    const float texelsAcross = cell.m_uvWidth * 128.0f;
    const float x = cell.m_x + (texel[0] + 0.5f) / texelsAcross * cell.m_width;
    const float y = cell.m_y + (texel[1] + 0.5f) / 16.0f * cell.m_height;
    const int32_t column = int32_t((viewport[0] + x * viewport[2]) * float(picture.m_width));
    const int32_t row = int32_t((viewport[1] + y * viewport[3]) * float(picture.m_height));
    if (column < 0 || row < 0 || column >= int32_t(picture.m_width) || row >= int32_t(picture.m_height))
        return nullptr;
    return picture.At(column, row);
}

inline int32_t ColourDistance(const uint8_t* a, const uint8_t* b)
{
    return std::abs(int32_t(a[0]) - int32_t(b[0])) + std::abs(int32_t(a[1]) - int32_t(b[1])) +
           std::abs(int32_t(a[2]) - int32_t(b[2]));
}

/// The digit a cell shows, read from its lit strokes; -1 when the strokes make no digit.
inline int32_t ReadDigit(const GamePicture& picture, const float (&viewport)[4], const HudDigitCell& cell)
{
    const uint8_t* dark[kDarkPoints.size()];
    for (size_t i = 0; i < kDarkPoints.size(); ++i)
    {
        dark[i] = PixelAt(picture, viewport, cell, kDarkPoints[i]);
        if (dark[i] == nullptr)
            return -1;
    }
    uint8_t lit = 0;
    for (size_t s = 0; s < kSegmentPoints.size(); ++s)
    {
        const uint8_t* const stroke = PixelAt(picture, viewport, cell, kSegmentPoints[s]);
        if (stroke != nullptr && ColourDistance(stroke, dark[0]) > kLitContrast &&
            ColourDistance(stroke, dark[1]) > kLitContrast)
            lit |= uint8_t(1u << s);
    }
    for (int32_t digit = 0; digit < 10; ++digit)
    {
        if (kDigitSegments[size_t(digit)] == lit)
            return digit;
    }
    return -1;
}

/// The number a row of cells reads, or -1 when a cell reads no digit.
template <size_t Places>
int32_t ReadNumber(const GamePicture& picture, const float (&viewport)[4], const HudDigitCell (&cells)[Places])
{
    int32_t number = 0;
    for (const HudDigitCell& cell : cells)
    {
        const int32_t digit = cell.m_found ? ReadDigit(picture, viewport, cell) : -1;
        if (digit < 0)
            return -1;
        number = number * 10 + digit;
    }
    return number;
}
} // namespace HudDigitReading
