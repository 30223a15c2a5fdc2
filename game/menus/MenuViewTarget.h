#pragma once

#include "core/text/TextRendererStyle.h"
#include "render/services/DrawRequest.h"
#include "ui/MenuDrawTarget.h"

#include <cstdint>

class RenderView;
class StringTableManager;
class TextRenderer;

/// The menus drawn on a render view: pictures and movie frames go as screen sprites the way the
/// text quads go (the material key is the picture id, texture group << 16 | index, as a font page's
/// is its slot's load argument << 16 | page), texts through the text renderer's current font.
/// Quads reach the view in the order they are drawn. Use it while the view is being drawn.
class MenuViewTarget final : public MenuDrawTarget
{
public:
    /// Without a text renderer texts are neither drawn nor measured; without the string tables
    /// no text id is found.
    MenuViewTarget(RenderView& view, TextRenderer* text, const StringTableManager* strings)
        : m_view(view), m_text(text), m_strings(strings)
    {
    }

    void DrawPicture(uint32_t pictureId, const MenuRect& rect, const MenuUv& uv, const MenuColour& colour) override;
    void DrawMovie(const MenuMovieFrame& frame, const MenuRect& rect, const MenuUv& uv) override;
    void DrawText(const MenuTextDraw& text) override;
    float MeasureText(const MenuTextDraw& text, int length = -1) override;
    const char16_t* LookUpText(int table, uint32_t textId) override;

    /// The text renderer's style of a menu text: its box's corner and width, colour, scales and
    /// extra advance; the style byte is the justification (0 left, 1 right, 2 centre; others left).
    TextStyle StyleOf(const MenuTextDraw& text) const;

private:
    void DrawQuad(uint32_t materialKey, const MenuRect& rect, const MenuUv& uv, const MenuColour& colour);

    RenderView& m_view;
    TextRenderer* m_text;
    const StringTableManager* m_strings;
    /// The quad's corners; the submission copies them before the draw call returns.
    SpriteCorner m_corners[SpriteDrawRequest::kCornersPerSprite];
};
