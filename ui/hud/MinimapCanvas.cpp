#include "ui/hud/MinimapCanvas.h"

#include "render/core/RenderView.h"
#include "ui/hud/OverlayQuad.h"

void MinimapViewCanvas::DrawModel(const DrawRequest& request)
{
    m_view.DrawModel(request);
}

void MinimapViewCanvas::DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4])
{
    // The overlays' own quad path, which tools and tests can watch.
    DrawOverlayCorners(m_view, textureHandle, corners);
}
