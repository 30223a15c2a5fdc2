#include "ui/hud/MinimapCanvas.h"

#include "render/core/RenderView.h"
#include "ui/hud/OverlayQuad.h"

namespace
{
/// The light a map model is drawn in: the request's tint as its ambient, alone, with no light of
/// its own. The models are white or in their own colours, so a marker shows in its tint and a tile
/// (tinted white) as it is. The fourth component keeps a black tint from reading as "no ambient".
DrawLightInstance TintLight(const Vector4& tint)
{
    DrawLightInstance light;
    light.m_ambientColour = {tint.x, tint.y, tint.z, 1.0f};
    light.m_direction = {0.0f, 0.0f, -1.0f, 0.0f};
    light.m_colour = {0.0f, 0.0f, 0.0f, 1.0f};
    light.m_mode = DrawLightInstance::kModeAlone;
    return light;
}
} // namespace

void MinimapViewCanvas::DrawModel(const DrawRequest& request)
{
    // The plain model draw gives the shader no colour of the request's: the tint reaches the map's
    // models as the light they are drawn in.
    m_view.DrawModelLit(request, TintLight(request.m_tint));
}

void MinimapViewCanvas::DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4])
{
    // The overlays' own quad path, which tools and tests can watch.
    DrawOverlayCorners(m_view, textureHandle, corners);
}
