/*
 * Draws the HUD's map into whichever render view is passed in: the minimap on screen, the map
 * plane behind it, or the full map. Draw wraps the view in a canvas, and DrawInto sets lens,
 * camera and light before choosing a path by comparing the view with m_screenView and m_mapView.
 * The plane path layers background, tiles, arrows, alert and markers; the minimap path layers
 * disc, ring and icons. Camera, tiles and markers share one frame in map units, where world x is
 * negated and world z becomes y.
 */
#include "ui/hud/HudScreen.h"

#include "core/app/timing/GameClock.h"
#include "render/core/RenderView.h"
#include "render/core/ViewLighting.h"
#include "render/services/DynamicVertex.h"
#include "render/services/DynamicVertexBuffer.h"
#include "ui/hud/MinimapCanvas.h"

#include "core/maths/MathsConstants.h"

#include <cmath>

namespace
{
constexpr float kTileSpacing = 3.0f;          ///< map units between tile centres
constexpr float kTileOrigin = 16.5f;          ///< map units from the map's middle to tile 0's centre
constexpr float kTileWindowNear = 8500.0f;    ///< world units: the tile rows and columns drawn round the centre
constexpr float kTileWindowFar = 9500.0f;
// Equals kTileSpacing / kWorldToMap, 3 / 0.002, so the spacing, the scale and this value have to
// change together.
constexpr float kTileWorldSize = 1500.0f;

int32_t TileIndexFrom(float world)
{
    // The cast cuts toward zero, so -0.7 gives 0 and a centre slightly beyond the first tile still
    // selects row or column 0.
    return int32_t(world);
}

DynamicVertex ToDynamic(const HudScreen::MapVertex& vertex)
{
    return DynamicVertex{{vertex.m_position[0], vertex.m_position[1], vertex.m_position[2]},
                         {vertex.m_normal[0], vertex.m_normal[1], vertex.m_normal[2]},
                         vertex.m_uv[0],
                         vertex.m_uv[1],
                         vertex.m_colour};
}

SpriteCorner Corner(float x, float y, float u, float v, const Vector4& colour)
{
    SpriteCorner corner;
    corner.m_x = x;
    corner.m_y = y;
    corner.m_u = u;
    corner.m_v = v;
    corner.m_colour = {colour.x * 255.0f, colour.y * 255.0f, colour.z * 255.0f, colour.w * 255.0f};
    return corner;
}

/// A quad over the whole view with a texture rectangle (left, top, right, bottom).
void DrawViewQuad(MinimapCanvas& canvas, uint32_t texture, const Vector4& colour, const float (&uv)[4])
{
    const SpriteCorner corners[4] = {Corner(0.0f, 0.0f, uv[0], uv[1], colour), Corner(1.0f, 0.0f, uv[2], uv[1], colour),
                                     Corner(0.0f, 1.0f, uv[0], uv[3], colour), Corner(1.0f, 1.0f, uv[2], uv[3], colour)};
    canvas.DrawSprite(texture, corners);
}
} // namespace

float HudScreen::InterpolatedHeading(float fraction) const
{
    float from = m_previousHeading;
    float to = m_record1.m_heading;
    // Adding a full turn to the smaller heading makes the blend take the short way round. From 3.0
    // to -3.0 at fraction 0.5, the target becomes 3.283 and the result about 3.142, not 0. The
    // result is not wrapped back, which does not matter to the sine and cosine in CameraMatrix.
    if (std::fabs(to - from) >= kPi)
    {
        if (from < to)
            from += kTwoPi;
        else
            to += kTwoPi;
    }
    return from + (to - from) * fraction;
}

Matrix44 HudScreen::CameraMatrix() const
{
    const GameClock* clock = GameClock::Get();
    // Without a clock the fraction is 0, which gives the previous heading. Only the heading is
    // interpolated; the position below comes straight from m_record1.
    const float h = InterpolatedHeading(clock != nullptr ? clock->m_interpolationFraction : 0.0f);
    const float c = std::cos(h);
    const float s = std::sin(h);
    Matrix44 camera;
    camera.m_rows[0] = {c, s, 0.0f, 0.0f};
    camera.m_rows[1] = {-s, c, 0.0f, 0.0f};
    camera.m_rows[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    // The zoom is the camera's height over the map plane, so a larger zoom shows more of the map.
    camera.m_rows[3] = {m_record1.m_position.x * -MapElementList::kWorldToMap,
                        m_record1.m_position.z * MapElementList::kWorldToMap, m_zoom, 1.0f};
    return camera;
}

void HudScreen::Draw(RenderView* view)
{
    if (view == nullptr || !m_visible)
        return;
    MinimapViewCanvas canvas(*view);
    DrawInto(canvas, *view);
}

void HudScreen::DrawInto(MinimapCanvas& canvas, RenderView& view)
{
    if (!m_visible)
        return;
    view.SetFieldOfView(kFieldOfView);
    view.SetAspect(m_aspect);
    // Set before any drawing because DrawDisc reads this matrix back from the view.
    view.SetCamera(CameraMatrix());
    // The map shows its models in their own colours: a white ambient light and no sun (the map's
    // canvas draws each model in a light of its own tint, so markers take their element's colour).
    const Vector4 down{0.0f, 0.0f, -1.0f, 0.0f};
    view.SetLightingLock(0);
    view.SetAmbientColour({1.0f, 1.0f, 1.0f, 1.0f});
    view.SetDirectionalLight(ViewLight{down, {0.0f, 0.0f, 0.0f, 1.0f}}, &down);
    if (&view == m_screenView && !m_fullMap)
    {
        DrawMinimapScreen(canvas, view);
        return;
    }
    // The screen view gets the plane only while the full map is open, and the map view only while
    // it is closed. Any other view draws nothing here.
    if ((&view == m_screenView && m_fullMap) || (&view == m_mapView && !m_fullMap))
        DrawMapPlane(canvas, view);
}

void HudScreen::DrawMinimapScreen(MinimapCanvas& canvas, RenderView& view)
{
    view.SetViewportOrigin(m_viewport.m_left, m_viewport.m_top);
    view.SetViewportSize(m_viewport.m_width, m_viewport.m_height);
    DrawDisc(view);
    if (m_ring.m_present)
        DrawSpriteOver(canvas, m_ring, MinimapViewport{});
    m_elements.Draw(canvas, false, EMapDrawPass_Icons);
}

void HudScreen::DrawDisc(RenderView& view)
{
    // Its vertices lie in the camera's frame, in front of it, so it is drawn with the camera's
    // matrix: a model draw, under the icons that the view draws after it.
    if (!MakeBuffers())
        return;
    DynamicVertex* const staging = m_discBuffer->GetStagingArea();
    for (uint32_t i = 0; i < kDiscVertexCount; ++i)
        staging[i] = ToDynamic(m_disc[i]);
    m_discBuffer->Commit(0, kDiscVertexCount);
    m_discBuffer->Draw(0, view.GetCameraMatrix(), view, 0);
}

void HudScreen::DrawMapPlane(MinimapCanvas& canvas, RenderView& view)
{
    if (m_fullMap)
    {
        view.SetViewportOrigin(m_viewport.m_left, m_viewport.m_top);
        view.SetViewportSize(m_viewport.m_width, m_viewport.m_height);
        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        DrawViewQuad(canvas, kBlackTexture, {0.0f, 0.0f, 0.0f, 1.0f}, whole);
    }
    else
    {
        view.SetViewportOrigin(0.0f, 0.0f);
        view.SetViewportSize(1.0f, 1.0f);
        DrawViewQuad(canvas, m_frame.m_texture, {1.0f, 1.0f, 1.0f, 1.0f}, m_frame.m_uv);
    }
    DrawTiles(canvas);
    if (m_fullMap)
        DrawRouteArrows(view);
    if (m_alert || m_alertCountdown > 0)
        DrawAlert(canvas);
    // For the minimap, DrawMinimapScreen draws the icon pass instead, so the map view takes only
    // the area pass.
    if (m_fullMap)
        m_elements.Draw(canvas, true, EMapDrawPass_Icons);
    m_elements.Draw(canvas, m_fullMap, EMapDrawPass_Areas);
}

void HudScreen::DrawTiles(MinimapCanvas& canvas)
{
    int32_t firstRow = 0;
    int32_t lastRow = int32_t(kTileRows) - 1;
    int32_t firstColumn = 0;
    int32_t lastColumn = int32_t(kTileColumns) - 1;
    if (!m_fullMap)
    {
        const float x = m_record1.m_position.x;
        const float z = m_record1.m_position.z;
        // Near and far are 1000 apart and a tile is 1500 wide, so at most two rows and two columns
        // result. At z = 0, 8500 / 1500 and 9500 / 1500 give rows 5 and 6; at z = 700 both give 5.
        // The clamps keep the range on the grid, and a centre far outside leaves first above last,
        // so no tile is drawn.
        firstRow = std::max(firstRow, TileIndexFrom((kTileWindowNear - z) / kTileWorldSize));
        lastRow = std::min(lastRow, TileIndexFrom((kTileWindowFar - z) / kTileWorldSize));
        firstColumn = std::max(firstColumn, TileIndexFrom((kTileWindowNear - x) / kTileWorldSize));
        lastColumn = std::min(lastColumn, TileIndexFrom((kTileWindowFar - x) / kTileWorldSize));
    }
    for (int32_t r = firstRow; r <= lastRow; ++r)
        for (int32_t c = firstColumn; c <= lastColumn; ++c)
        {
            const int32_t tile = TileAt(uint32_t(r), uint32_t(c));
            if (tile < 0)
                continue;
            DrawRequest request;
            request.m_world = Matrix44::Identity();
            // Rows run down in y and columns up in x: row 2, column 1 is centred at (-13.5, 10.5).
            request.m_world.m_rows[3] = {kTileSpacing * float(c) - kTileOrigin, kTileOrigin - kTileSpacing * float(r),
                                         0.0f, 1.0f};
            request.m_tint = {1.0f, 1.0f, 1.0f, 1.0f};
            request.m_handle = MapElementList::kMapModelTable + uint32_t(tile);
            request.m_flags = MapElementList::kModelFlags;
            request.m_alpha = 1.0f;
            request.m_damage[0] = 0.0f;
            request.m_damage[1] = 0.0f;
            for (uint8_t& byte : request.m_extra)
                byte = 0;
            canvas.DrawModel(request);
        }
}

void HudScreen::DrawAlert(MinimapCanvas& canvas)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const Vector4 colour = m_fullMap ? Vector4{0.0f, 0.0f, 0.0f, 0.0f} : m_alertColour;
    DrawViewQuad(canvas, kAlertTexture, colour, whole);
}

void HudScreen::DrawRouteArrows(RenderView& view)
{
    if (!MakeBuffers())
        return;
    for (uint32_t a = 0; a < m_routeArrowCount; ++a)
    {
        // Each arrow is staged, committed and drawn under its own index, so the staging area is
        // asked for again on each pass.
        DynamicVertex* const staging = m_arrowBuffer->GetStagingArea();
        for (uint32_t i = 0; i < kRouteArrowVertices; ++i)
            staging[i] = ToDynamic(m_routeArrows[a * kRouteArrowVertices + i]);
        m_arrowBuffer->Commit(a, kRouteArrowVertices);
        // The arrow vertices are already in map units and need no transform, unlike the disc,
        // which follows the camera.
        m_arrowBuffer->Draw(a, Matrix44::Identity(), view, 0);
    }
}
