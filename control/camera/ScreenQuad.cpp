/*
 * Fills in the stored rectangle and passes it with the current view to the renderer, if there is
 * one. A call during fast-forward leaves the previous rectangle as it was.
 */
#include "control/camera/ScreenQuad.h"

#include "core/app/flow/GameFlowFlags.h"

void ScreenQuad::Draw(float x, float y, float width, float height, const float (&colour)[4], bool top)
{
    if (GameFlowFlags::Get().m_fastForward)
        return;
    m_rectangle.m_x = x;
    m_rectangle.m_y = y;
    m_rectangle.m_width = width;
    m_rectangle.m_height = height;
    for (int c = 0; c < 4; ++c)
        m_rectangle.m_colour[c] = colour[c];
    m_rectangle.m_top = top;
    // Top wins over the scene state, so an overlay keeps its key even while a menu is open.
    m_rectangle.m_sortKey = top ? kTopSortKey : m_noScene ? kPlaySortKey : kSuspendedSortKey;
    if (ScreenRectangleRenderer* renderer = ScreenRectangleRenderer::Get())
        renderer->DrawScreenRectangle(m_view, m_rectangle);
}
