/*
 * Turns a MinimapSprite into four textured corners and hands them to the canvas in one call. One
 * path stretches the sprite over a rectangle; the other centres it on a map position, sizes it
 * from its pixels and rotates it. Both fill the corners through SetCorner in the order top left,
 * top right, bottom left, bottom right. The letterbox helpers stand apart and depend on the
 * current viewport height.
 */
#include "ui/hud/MinimapSprite.h"

#include "core/app/views/ViewportFractions.h"
#include "ui/hud/MinimapCanvas.h"

#include <cmath>

namespace
{
// A 16:9 picture as wide as a 4:3 one has (4/3) / (16/9) = 0.75 of its height.
constexpr float kLetterboxScale = 0.75f;
constexpr float kPictureWidth = 1280.0f;   ///< pixels of the picture the overlays are authored for
constexpr float kPictureHeight = 720.0f;
constexpr float kOutsideMargin = 0.25f;    ///< how far beyond the viewport a sprite is still drawn

// A viewport that fills the window's height counts as 16:9; a smaller fraction means there are
// bars.
bool IsSixteenByNine()
{
    return GetViewportHeightFraction() >= 1.0f;
}

void SetCorner(SpriteCorner& corner, float x, float y, float u, float v, const MinimapSprite& sprite)
{
    corner.m_x = x;
    corner.m_y = y;
    corner.m_u = u;
    corner.m_v = v;
    // The corners take colour on a 0-255 scale, the sprite holds 0-1.
    corner.m_colour = {sprite.m_colour[0] * 255.0f, sprite.m_colour[1] * 255.0f, sprite.m_colour[2] * 255.0f,
                       sprite.m_colour[3] * 255.0f};
}
} // namespace

float LetterboxY(float y)
{
    // The middle stays put: 0.5 gives 0.5, while 0.1 gives 0.5 - 0.4 * 0.75 = 0.2.
    return IsSixteenByNine() ? y : 0.5f + (y - 0.5f) * kLetterboxScale;
}

float LetterboxHeight(float height)
{
    return IsSixteenByNine() ? height : height * kLetterboxScale;
}

void DrawSpriteOver(MinimapCanvas& canvas, const MinimapSprite& sprite, const MinimapViewport& rectangle)
{
    const float right = rectangle.m_left + rectangle.m_width;
    const float bottom = rectangle.m_top + rectangle.m_height;
    SpriteCorner corners[4];
    SetCorner(corners[0], rectangle.m_left, rectangle.m_top, sprite.m_uv[0], sprite.m_uv[1], sprite);
    SetCorner(corners[1], right, rectangle.m_top, sprite.m_uv[2], sprite.m_uv[1], sprite);
    SetCorner(corners[2], rectangle.m_left, bottom, sprite.m_uv[0], sprite.m_uv[3], sprite);
    SetCorner(corners[3], right, bottom, sprite.m_uv[2], sprite.m_uv[3], sprite);
    canvas.DrawSprite(sprite.m_texture, corners);
}

void DrawSpriteAtMapPosition(MinimapCanvas& canvas, const MinimapSprite& sprite, float x, float y, float angle,
                             float iconScaleWidth, float iconScaleHeight)
{
    // Maps -1..1 to 0..1 without flipping y, so y = -1 lands at v = 0.
    const float u = (x + 1.0f) * 0.5f;
    const float v = (y + 1.0f) * 0.5f;
    // Tests the centre alone; the margin keeps sprites that still overlap the edge.
    if (u < -kOutsideMargin || u > 1.0f + kOutsideMargin || v < -kOutsideMargin || v > 1.0f + kOutsideMargin)
        return;
    // The scales are divisors below, so zero must not get through.
    if (iconScaleWidth <= 0.0f || iconScaleHeight <= 0.0f)
        return;
    // Half sizes in fractions of the view, whose share of the screen the icon scale is.
    const float halfWidth = sprite.m_pixelWidth * 0.5f / (iconScaleWidth * kPictureWidth);
    // A 36-pixel height at icon scale 0.25 gives 18 / (0.25 * 720) = 0.1 of the view.
    const float halfHeight = sprite.m_pixelHeight * 0.5f / (iconScaleHeight * kPictureHeight);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float offsets[4][2] = {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {-halfWidth, halfHeight},
                                 {halfWidth, halfHeight}};
    const float uvs[4][2] = {{sprite.m_uv[0], sprite.m_uv[1]}, {sprite.m_uv[2], sprite.m_uv[1]},
                             {sprite.m_uv[0], sprite.m_uv[3]}, {sprite.m_uv[2], sprite.m_uv[3]}};
    SpriteCorner corners[4];
    for (int i = 0; i < 4; ++i)
    {
        // A quarter turn takes the offset (0.05, 0) to (0, 0.05), from x towards y.
        const float dx = offsets[i][0] * c - offsets[i][1] * s;
        const float dy = offsets[i][0] * s + offsets[i][1] * c;
        SetCorner(corners[i], u + dx, v + dy, uvs[i][0], uvs[i][1], sprite);
    }
    canvas.DrawSprite(sprite.m_texture, corners);
}
