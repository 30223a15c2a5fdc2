#pragma once

#include <cstdint>

class RenderView;

/// A plain coloured rectangle over a screen view: position and size as fractions of the view,
/// colour components 0-1 with alpha as the opacity. `m_top` asks for it over everything else.
struct ScreenRectangle
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_top = false;
    /// Where the rectangle sorts among the view's drawing: over the HUD (top), under it while a
    /// scripted scene or an in-game menu is open, or between.
    uint32_t m_sortKey = 0;
};

/// The renderer's drawing of plain rectangles into a screen view, for the full-screen fades and
/// flashes of the camera. The renderer (service 4) implements this beside its RendererService
/// interface; use it while the view is being drawn (inside its draw hook).
class ScreenRectangleRenderer
{
public:
    virtual ~ScreenRectangleRenderer() = default;

    /// Queues the rectangle on the view; nothing for a null view.
    virtual void DrawScreenRectangle(RenderView* view, const ScreenRectangle& rectangle) = 0;

    /// The renderer in the service table as this interface; null when there is none or it does
    /// not draw rectangles.
    static ScreenRectangleRenderer* Get();
};
