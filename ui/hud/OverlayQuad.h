#pragma once

#include <cstdint>

class RenderView;
struct SpriteCorner;

/// A screen rectangle (fractions of the screen, y down).
struct OverlayRect
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

/// One textured quad into the view's 2-D sprites: the rectangle, the texture rectangle (left, top,
/// right, bottom) and the colour (red, green, blue, alpha; 0..1). Inside a draw hook.
void DrawOverlayQuad(RenderView& view, uint32_t textureHandle, const OverlayRect& rect, const float* uv,
                     const float* colour);
/// Four corners (top left, top right, bottom left, bottom right) of one textured quad.
void DrawOverlayCorners(RenderView& view, uint32_t textureHandle, const SpriteCorner* corners);

/// Sees every quad the overlays draw (their texts excepted): the texture handle and the four corners.
/// For tools and tests that look at what a frame drew.
class OverlayQuadObserver
{
public:
    virtual ~OverlayQuadObserver() = default;
    virtual void OnOverlayQuad(uint32_t textureHandle, const SpriteCorner* corners) = 0;
};

/// Installs the observer (null: none); answers the one installed before.
OverlayQuadObserver* SetOverlayQuadObserver(OverlayQuadObserver* observer);
