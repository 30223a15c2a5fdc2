#pragma once

#include "core/app/ScreenRectangleRenderer.h"

class RenderView;

/// The rectangle camera effects draw with: it remembers the view it draws into and the last
/// rectangle, and hands each rectangle to the renderer. Nothing is drawn while the world
/// fast-forwards (the loading picture is up meanwhile).
class ScreenQuad
{
public:
    void SetView(RenderView* view) { m_view = view; }
    RenderView* GetView() const { return m_view; }

    /// A rectangle at (x, y) of width by height (fractions of the view) in the colour (RGBA, 0-1);
    /// `top` puts it over everything else.
    void Draw(float x, float y, float width, float height, const float (&colour)[4], bool top);

    const ScreenRectangle& GetRectangle() const { return m_rectangle; }

private:
    RenderView* m_view = nullptr;
    ScreenRectangle m_rectangle;
};
