#pragma once

#include <cstdint>

class MinimapCanvas;
class OverlaySet;

/// Where the map lies on the screen: fractions of the window.
struct MinimapViewport
{
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_width = 1.0f;
    float m_height = 1.0f;
};

/// What the map reads of one overlay sprite: its place, its pixel size on a 1280 by 720
/// picture, its texture rectangle, colour (alpha already times its group's) and texture handle.
struct MinimapSprite
{
    /// Overlay sprites take their textures from this table, plus the item's texture index.
    static constexpr uint32_t kTextureTable = 0x3C0000u;

    bool m_present = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_pixelWidth = 0.0f;
    float m_pixelHeight = 0.0f;
    float m_uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};      ///< left, top, right, bottom
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  ///< 0-1
    uint32_t m_texture = kTextureTable;
};

/// The letterbox of a picture authored for 16:9 shown in a 4:3 band: positions and heights
/// shrink toward the middle, unless the display is 16:9.
float LetterboxY(float y);
float LetterboxHeight(float height);

/// Draws the sprite over a rectangle of the view (fractions of its viewport), unrotated.
void DrawSpriteOver(MinimapCanvas& canvas, const MinimapSprite& sprite, const MinimapViewport& rectangle);

/// Draws the sprite centred at a map-view position (x, y in -1..1 of the view), at its pixel size
/// against the icon scale (the share of the screen the view covers), turned by the angle; nothing
/// outside -0.25..1.25 of the view.
void DrawSpriteAtMapPosition(MinimapCanvas& canvas, const MinimapSprite& sprite, float x, float y, float angle,
                             float iconScaleWidth, float iconScaleHeight);

/// The first item of the set with the id, read as a sprite: kind 1, or kind 1 or 3 when
/// `rotatedToo`; hidden in the set when `hide`. Not present when the set or the item is missing.
MinimapSprite ReadOverlaySprite(OverlaySet* set, int32_t id, bool rotatedToo, bool hide);
