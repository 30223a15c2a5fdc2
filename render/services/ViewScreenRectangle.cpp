/*
 * Turns a coloured rectangle into one four-corner sprite and submits it to the view, using the
 * text path's corner builder so that both scale colours and order corners alike.
 */
#include "render/services/ViewScreenRectangle.h"

#include "core/text/TextRendererQuads.h"
#include "render/core/RenderView.h"
#include "render/services/ViewTextTarget.h"

void ViewScreenRectangle::Draw(RenderView& view, const ScreenRectangle& rectangle)
{
    // A glyph quad spanning the whole of a texture, drawn without the texture.
    TextQuad quad;
    quad.m_red = rectangle.m_colour[0];
    quad.m_green = rectangle.m_colour[1];
    quad.m_blue = rectangle.m_colour[2];
    quad.m_alpha = rectangle.m_colour[3];
    quad.m_x = rectangle.m_x;
    quad.m_y = rectangle.m_y;
    quad.m_width = rectangle.m_width;
    quad.m_height = rectangle.m_height;
    quad.m_u1 = 1.0f;
    quad.m_v1 = 1.0f;
    SpriteCorner corners[SpriteDrawRequest::kCornersPerSprite];
    ViewTextTarget::MakeCorners(quad, corners);
    SpriteDrawRequest request;
    request.m_materialKey = kUntexturedKey;
    // A local array is enough here, because the submission copies the corners before the draw call
    // returns.
    request.m_corners = corners;
    request.m_spriteCount = 1;
    view.DrawDynamicPrimitive(request);
}
