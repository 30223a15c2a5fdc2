#pragma once

#include "core/text/TextRendererStyle.h"
#include "render/services/DrawRequest.h"
#include "ui/MenuDrawTarget.h"

#include <cstdint>
#include <string>
#include <vector>

class RenderView;
class StringTableManager;
class TextRenderer;

/// The menus drawn on a render view: pictures and movie frames go as screen sprites the way the
/// text quads go (the material key is the picture id, texture group << 16 | index, as a font page's
/// is its slot's load argument << 16 | page), texts through the text renderer's current font.
/// Quads reach the view in the order they are drawn, except that a page's background, drawn after
/// its widgets, is handed to the view first, so that the view's sprites in submission order show it
/// behind them. Use it while the view is being drawn.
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
    void BeginPage() override;
    void SetBehind(bool behind) override;
    void EndPage() override;

    /// The text renderer's style of a menu text: its box's corner and width, colour, scales and
    /// extra advance; the style byte is the justification (0 left, 1 right, 2 centre; others left).
    TextStyle StyleOf(const MenuTextDraw& text) const;

private:
    /// A draw of a page held until the page ends: a quad, or a text with its characters kept.
    struct HeldDraw
    {
        bool m_isText = false;
        uint32_t m_materialKey = 0;
        MenuRect m_rect;
        MenuUv m_uv;
        MenuColour m_colour;
        MenuTextDraw m_text;
        std::u16string m_wide;
        std::string m_narrow;
    };

    /// The draw goes on its way: held while a page is drawn, else to the view at once.
    bool Hold(HeldDraw draw);
    void Submit(const HeldDraw& draw);
    void SubmitText(const MenuTextDraw& text);
    void DrawQuad(uint32_t materialKey, const MenuRect& rect, const MenuUv& uv, const MenuColour& colour);

    RenderView& m_view;
    TextRenderer* m_text;
    const StringTableManager* m_strings;
    /// The quad's corners; the submission copies them before the draw call returns.
    SpriteCorner m_corners[SpriteDrawRequest::kCornersPerSprite];
    bool m_inPage = false;
    bool m_behind = false;
    std::vector<HeldDraw> m_held[2]; ///< the page's background, then the rest
};
