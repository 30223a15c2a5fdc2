#pragma once

#include "core/app/views/ScreenRectangleRenderer.h"

#include <cstdint>

class RenderView;

/// The rectangle camera effects draw with: it remembers the view it draws into and the last
/// rectangle, and hands each rectangle to the renderer. Nothing is drawn while the world
/// fast-forwards (the loading picture is up meanwhile).
class ScreenQuad
{
public:
    /// Sort keys: a top rectangle; one while no scripted scene or menu is open; one while one is.
    static constexpr uint32_t kTopSortKey = 2883590;
    static constexpr uint32_t kPlaySortKey = 2883589;
    static constexpr uint32_t kSuspendedSortKey = 2883588;

    /// Set by the camera effect manager while no scripted scene or in-game menu is open.
    void SetNoSceneOpen(bool noScene) { m_noScene = noScene; }

    void SetView(RenderView* view) { m_view = view; }
    RenderView* GetView() const { return m_view; }

    /// A rectangle at (x, y) of width by height (fractions of the view) in the colour (RGBA, 0-1);
    /// `top` puts it over everything else.
    void Draw(float x, float y, float width, float height, const float (&colour)[4], bool top);

    const ScreenRectangle& GetRectangle() const { return m_rectangle; }

private:
    RenderView* m_view = nullptr;
    ScreenRectangle m_rectangle;
    bool m_noScene = true;
};
