#include "ui/hud/MinimapCanvas.h"

#include "render/core/RenderView.h"

void MinimapViewCanvas::DrawModel(const DrawRequest& request)
{
    m_view.DrawModel(request);
}

void MinimapViewCanvas::DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4])
{
    SpriteDrawRequest request;
    request.m_materialKey = textureHandle;
    request.m_corners = corners;
    request.m_spriteCount = 1;
    m_view.DrawDynamicPrimitive(request);
}
