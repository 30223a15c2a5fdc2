#pragma once

// Reading the "Then" HUD's speed tape off a picture as the player reads it: the label standing over
// the pointer, its narrow digits read stroke by stroke where the tape's sprite drew them.
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/HudDigitReading.h"
#include "tools/content/DemoHudData.h"
#include "ui/hud/OverlaySet.h"

#include <array>
#include <cmath>
#include <cstdint>

/// Where the tape and its pointer were drawn: the tape's rectangle in the HUD view and its texture
/// window (in the tape picture's texels), and the middle of the pointer across the view.
struct HudTapePlace
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_left = 0.0f;
    float m_right = 0.0f;
    float m_pointer = 0.0f;
    bool m_found = false;
};

/// The drawn place of the tape sprite and of the pointer sprite, as the HUD left them.
inline HudTapePlace NoteHudTape(OverlaySet& set, int32_t tapeId, int32_t pointerId)
{
    const OverlayItem* const tape = set.FindSprite(tapeId);
    const OverlayItem* const pointer = set.FindSprite(pointerId);
    if (tape == nullptr || pointer == nullptr)
        return {};
    constexpr float kTexels = float(DemoHudData::kTapeWidth);
    return {tape->m_x,
            tape->m_y,
            tape->m_width,
            tape->m_height,
            tape->m_uv[0] * kTexels,
            tape->m_uv[2] * kTexels,
            pointer->m_x + 0.5f * pointer->m_width,
            true};
}

namespace HudTapeReading
{
/// The strokes of a narrow digit (a top, b upper right, c lower right, d bottom, e lower left,
/// f upper left, g middle) at the middle of each, in texels of its 7 by 16 cell, and the two places
/// no digit lights.
inline constexpr std::array<std::array<float, 2>, 7> kStrokePoints = {
    {{3.5f, 2.0f}, {6.0f, 4.5f}, {6.0f, 11.0f}, {3.5f, 14.0f}, {1.0f, 11.0f}, {1.0f, 4.5f}, {3.5f, 8.0f}}};
inline constexpr std::array<std::array<float, 2>, 2> kDarkPoints = {{{3.5f, 4.5f}, {3.5f, 11.0f}}};
/// Texels from one digit's start to the next's in a label.
inline constexpr int32_t kCell = DemoHudData::kTapeDigitWidth + 1;

/// The pixel where the tape's texel place (x across the tape picture, y down) was drawn, or null
/// off the picture or outside the tape's window.
inline const uint8_t* PixelAt(const GamePicture& picture, const float (&viewport)[4], const HudTapePlace& tape, float x,
                              float y)
{
    if (x < tape.m_left || x > tape.m_right)
        return nullptr;
    const float across = tape.m_x + (x - tape.m_left) / (tape.m_right - tape.m_left) * tape.m_width;
    const float down = tape.m_y + y / float(DemoHudData::kTapeHeight) * tape.m_height;
    const int32_t column = int32_t((viewport[0] + across * viewport[2]) * float(picture.m_width));
    const int32_t row = int32_t((viewport[1] + down * viewport[3]) * float(picture.m_height));
    if (column < 0 || row < 0 || column >= int32_t(picture.m_width) || row >= int32_t(picture.m_height))
        return nullptr;
    return picture.At(column, row);
}

/// What a cell starting at texel column `start` shows: lit strokes against the cell's dark places.
struct Cell
{
    const uint8_t* m_dark[kDarkPoints.size()] = {};
    bool m_found = false;
};

inline Cell DarkOf(const GamePicture& picture, const float (&viewport)[4], const HudTapePlace& tape, float start)
{
    Cell cell;
    for (size_t i = 0; i < kDarkPoints.size(); ++i)
    {
        cell.m_dark[i] = PixelAt(picture, viewport, tape, start + kDarkPoints[i][0], kDarkPoints[i][1]);
        if (cell.m_dark[i] == nullptr)
            return cell;
    }
    cell.m_found = true;
    return cell;
}

inline bool Lit(const Cell& cell, const uint8_t* pixel)
{
    return pixel != nullptr && HudDigitReading::ColourDistance(pixel, cell.m_dark[0]) > HudDigitReading::kLitContrast &&
           HudDigitReading::ColourDistance(pixel, cell.m_dark[1]) > HudDigitReading::kLitContrast;
}

/// The digit of the cell starting at texel column `start`, or -1.
inline int32_t ReadDigit(const GamePicture& picture, const float (&viewport)[4], const HudTapePlace& tape, float start)
{
    const Cell cell = DarkOf(picture, viewport, tape, start);
    if (!cell.m_found)
        return -1;
    uint8_t lit = 0;
    for (size_t s = 0; s < kStrokePoints.size(); ++s)
        if (Lit(cell, PixelAt(picture, viewport, tape, start + kStrokePoints[s][0], kStrokePoints[s][1])))
            lit |= uint8_t(1u << s);
    for (int32_t digit = 0; digit < 10; ++digit)
        if (HudDigitReading::kDigitSegments[size_t(digit)] == lit)
            return digit;
    return -1;
}

/// Whether texel column `column` is dark from top to bottom, judged against the dark places of
/// the cell starting at `start`.
inline bool ColumnDark(const GamePicture& picture, const float (&viewport)[4], const HudTapePlace& tape, float start,
                       float column)
{
    const Cell cell = DarkOf(picture, viewport, tape, start);
    if (!cell.m_found)
        return false;
    for (int32_t y = 0; y < int32_t(DemoHudData::kTapeHeight); ++y)
        if (Lit(cell, PixelAt(picture, viewport, tape, column + 0.5f, float(y) + 0.5f)))
            return false;
    return true;
}

/// The number of a label of `places` digits starting at texel column `start`, with two dark
/// columns on each side (a label's digits stand one column apart, labels at least two), or -1.
inline int32_t ReadLabel(const GamePicture& picture, const float (&viewport)[4], const HudTapePlace& tape, float start,
                         int32_t places)
{
    const float end = start + float(places * kCell - 1);
    for (const float column : {start - 2.0f, start - 1.0f, end, end + 1.0f})
        if (!ColumnDark(picture, viewport, tape, start, column))
            return -1;
    int32_t number = 0;
    for (int32_t place = 0; place < places; ++place)
    {
        const int32_t digit = ReadDigit(picture, viewport, tape, start + float(place * kCell));
        if (digit < 0)
            return -1;
        number = number * 10 + digit;
    }
    return number;
}

/// The label standing over the pointer, read off the picture; -1 when none reads there. Every
/// place a label of one to three digits could start so as to cover the pointer is tried; the
/// longest label that reads wins.
inline int32_t ReadUnderPointer(const GamePicture& picture, const float (&viewport)[4], const HudTapePlace& tape)
{
    if (!tape.m_found || tape.m_width <= 0.0f)
        return -1;
    const float pointer = tape.m_left + (tape.m_pointer - tape.m_x) / tape.m_width * (tape.m_right - tape.m_left);
    for (int32_t places = 3; places >= 1; --places)
    {
        const int32_t width = places * kCell - 1;
        for (int32_t start = int32_t(std::floor(pointer)) - width + 1; start <= int32_t(std::floor(pointer)); ++start)
        {
            const int32_t label = ReadLabel(picture, viewport, tape, float(start), places);
            if (label >= 0)
                return label;
        }
    }
    return -1;
}
} // namespace HudTapeReading
