/*
 * Turns a screen rectangle, or four ready-made corners, into a one-sprite draw request for the
 * view, with the texture handle as its material key. The rectangle form builds its corners and
 * then goes through the corner form. The observer, one pointer shared by the whole program, is
 * therefore told of both kinds just before the quad is drawn.
 */
#include "ui/hud/OverlayQuad.h"

#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "render/services/ViewTextTarget.h"

namespace
{
OverlayQuadObserver* s_observer = nullptr;
} // namespace

OverlayQuadObserver* SetOverlayQuadObserver(OverlayQuadObserver* observer)
{
    // Answering the previous observer lets a caller put it back when done.
    OverlayQuadObserver* const previous = s_observer;
    s_observer = observer;
    return previous;
}

void DrawOverlayQuad(RenderView& view, uint32_t textureHandle, const OverlayRect& rect, const float* uv,
                     const float* colour)
{
    TextQuad quad;
    quad.m_red = colour[0];
    quad.m_green = colour[1];
    quad.m_blue = colour[2];
    quad.m_alpha = colour[3];
    quad.m_x = rect.m_x;
    quad.m_y = rect.m_y;
    quad.m_width = rect.m_width;
    quad.m_height = rect.m_height;
    quad.m_u0 = uv[0];
    quad.m_v0 = uv[1];
    quad.m_u1 = uv[2];
    quad.m_v1 = uv[3];
    SpriteCorner corners[SpriteDrawRequest::kCornersPerSprite];
    ViewTextTarget::MakeCorners(quad, corners);
    DrawOverlayCorners(view, textureHandle, corners);
}

void DrawOverlayCorners(RenderView& view, uint32_t textureHandle, const SpriteCorner* corners)
{
    if (s_observer != nullptr)
        s_observer->OnOverlayQuad(textureHandle, corners);
    SpriteDrawRequest request;
    request.m_materialKey = textureHandle;
    request.m_frame = 0;
    request.m_corners = corners;
    request.m_spriteCount = 1;
    view.DrawDynamicPrimitive(request);
}
