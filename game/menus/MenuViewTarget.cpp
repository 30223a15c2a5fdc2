/*
 * Turns the menus' pictures, movies and texts into draws on a render view. Outside a page a draw
 * goes out at once; between BeginPage and EndPage it is held in one of two lists, so that what
 * belongs behind is drawn first whatever order the widgets came in. Held texts carry their own
 * characters, as the caller's buffers may have changed by the time the page ends. Measuring uses
 * the same style as drawing and is never held.
 */
#include "game/menus/MenuViewTarget.h"

#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "render/core/RenderView.h"
#include "render/services/ViewTextTarget.h"
#include "ui/MenuBackgroundMovie.h"

#include <algorithm>
#include <string>

void MenuViewTarget::DrawQuad(uint32_t materialKey, const MenuRect& rect, const MenuUv& uv, const MenuColour& colour)
{
    TextQuad quad;
    quad.m_red = colour.m_r;
    quad.m_green = colour.m_g;
    quad.m_blue = colour.m_b;
    quad.m_alpha = colour.m_a;
    quad.m_x = rect.m_x;
    quad.m_y = rect.m_y;
    quad.m_width = rect.m_width;
    quad.m_height = rect.m_height;
    quad.m_u0 = uv.m_u0;
    quad.m_v0 = uv.m_v0;
    quad.m_u1 = uv.m_u1;
    quad.m_v1 = uv.m_v1;
    ViewTextTarget::MakeCorners(quad, m_corners);
    SpriteDrawRequest request;
    request.m_materialKey = materialKey;
    request.m_frame = 0;
    request.m_corners = m_corners;
    request.m_spriteCount = 1;
    m_view.DrawDynamicPrimitive(request);
}

void MenuViewTarget::DrawPicture(uint32_t pictureId, const MenuRect& rect, const MenuUv& uv, const MenuColour& colour)
{
    HeldDraw draw;
    draw.m_materialKey = pictureId;
    draw.m_rect = rect;
    draw.m_uv = uv;
    draw.m_colour = colour;
    // The held copy has been moved from by now, so the immediate draw uses the caller's arguments.
    if (!Hold(std::move(draw)))
        DrawQuad(pictureId, rect, uv, colour);
}

void MenuViewTarget::DrawMovie(const MenuMovieFrame& frame, const MenuRect& rect, const MenuUv& uv)
{
    // Passing through DrawPicture lets a movie be held and layered within a page like any picture.
    DrawPicture(frame.m_texture, rect, uv, MenuColour{});
}

void MenuViewTarget::BeginPage()
{
    m_inPage = true;
    m_behind = false;
    // Draws left from a page that wasn't ended are dropped here.
    m_held[0].clear();
    m_held[1].clear();
}

void MenuViewTarget::SetBehind(bool behind)
{
    m_behind = behind;
}

void MenuViewTarget::EndPage()
{
    m_inPage = false;
    m_behind = false;
    // List 0, the draws behind, goes out before list 1. Submit draws directly and doesn't pass
    // through Hold, so the lists don't grow while they are walked.
    for (std::vector<HeldDraw>& draws : m_held)
    {
        for (const HeldDraw& draw : draws)
            Submit(draw);
        draws.clear();
    }
}

bool MenuViewTarget::Hold(HeldDraw draw)
{
    if (!m_inPage)
        return false;
    // Order within a list is kept. Picture A in front, picture B behind and then text C in front
    // give {B} and {A, C}, drawn as B, A, C.
    m_held[m_behind ? 0 : 1].push_back(std::move(draw));
    return true;
}

void MenuViewTarget::Submit(const HeldDraw& draw)
{
    if (!draw.m_isText)
        return DrawQuad(draw.m_materialKey, draw.m_rect, draw.m_uv, draw.m_colour);
    MenuTextDraw text = draw.m_text;
    // The copied pointer only tells which kind of text this was; it may no longer point at valid
    // characters, so it is replaced by the string held with the draw before anything reads it.
    if (text.m_wide != nullptr)
        text.m_wide = draw.m_wide.c_str();
    if (text.m_narrow != nullptr)
        text.m_narrow = draw.m_narrow.c_str();
    SubmitText(text);
}

TextStyle MenuViewTarget::StyleOf(const MenuTextDraw& text) const
{
    TextStyle style;
    style.m_red = text.m_colour.m_r;
    style.m_green = text.m_colour.m_g;
    style.m_blue = text.m_colour.m_b;
    style.m_alpha = text.m_colour.m_a;
    style.m_fontSlot = m_text != nullptr ? m_text->CurrentSlot() : 0;
    style.m_stringTable = text.m_table;
    style.m_x = text.m_box.m_x;
    style.m_y = text.m_box.m_y;
    style.m_wrapWidth = text.m_box.m_width;
    style.m_scaleX = text.m_scaleX;
    style.m_scaleY = text.m_scaleY;
    style.m_extraAdvance = text.m_extra;
    // A style value beyond Centre falls back to left.
    style.m_justify = text.m_style <= TextStyle::EJustify_Centre ? int(text.m_style) : int(TextStyle::EJustify_Left);
    return style;
}

void MenuViewTarget::DrawText(const MenuTextDraw& text)
{
    if (m_text == nullptr)
        return;
    HeldDraw draw;
    draw.m_isText = true;
    draw.m_text = text;
    // The characters are kept: a widget may draw a text from a buffer of its own drawing.
    if (text.m_wide != nullptr)
        draw.m_wide = text.m_wide;
    if (text.m_narrow != nullptr)
        draw.m_narrow = text.m_narrow;
    if (!Hold(std::move(draw)))
        SubmitText(text);
}

// Needs a text renderer: DrawText returns early without one, so no text is held or submitted then.
// Wide characters win over narrow ones, and the string id is used when neither is given and the
// table isn't negative.
void MenuViewTarget::SubmitText(const MenuTextDraw& text)
{
    const TextStyle style = StyleOf(text);
    const TextFormatArg arguments[3] = {text.m_arguments[0], text.m_arguments[1], text.m_arguments[2]};
    ViewTextTarget target(m_view);
    if (text.m_wide != nullptr)
        (void)m_text->DrawWideText(&target, style, text.m_wide, arguments);
    else if (text.m_narrow != nullptr)
        (void)m_text->DrawText(&target, style, text.m_narrow, arguments);
    else if (text.m_table >= 0)
        (void)m_text->DrawStringIdText(&target, style, text.m_textId, arguments);
}

// A negative length measures the whole text with its arguments filled in, choosing the source in
// the same order as SubmitText. Any other length measures that many leading characters, and
// without a text renderer the width is 0.
float MenuViewTarget::MeasureText(const MenuTextDraw& text, int length)
{
    if (m_text == nullptr)
        return 0.0f;
    const TextStyle style = StyleOf(text);
    const TextFormatArg arguments[3] = {text.m_arguments[0], text.m_arguments[1], text.m_arguments[2]};
    if (length < 0)
    {
        if (text.m_wide != nullptr)
            return m_text->MeasureWideText(false, style, text.m_wide, arguments).m_width;
        if (text.m_narrow != nullptr)
            return m_text->MeasureText(false, style, text.m_narrow, arguments).m_width;
        return text.m_table >= 0 ? m_text->MeasureStringIdText(false, style, text.m_textId, arguments).m_width : 0.0f;
    }
    // A prefix: the characters are measured as they stand, without their format.
    const char16_t* wide = text.m_wide != nullptr ? text.m_wide : nullptr;
    // A text given by id has no characters of its own, so they are fetched from the string table
    // to cut the prefix from.
    if (wide == nullptr && text.m_narrow == nullptr)
        wide = LookUpText(text.m_table, text.m_textId);
    if (wide != nullptr)
    {
        const std::u16string whole(wide);
        // Cut into a string of its own because the measuring call takes a terminated text. A
        // length past the end is clamped: for "Options", 3 measures "Opt" and 20 measures all
        // seven characters.
        const std::u16string prefix = whole.substr(0, std::min(whole.size(), size_t(length)));
        return m_text->MeasureWideText(false, style, prefix.c_str()).m_width;
    }
    if (text.m_narrow != nullptr)
    {
        const std::string whole(text.m_narrow);
        const std::string prefix = whole.substr(0, std::min(whole.size(), size_t(length)));
        return m_text->MeasureText(false, style, prefix.c_str()).m_width;
    }
    return 0.0f;
}

const char16_t* MenuViewTarget::LookUpText(int table, uint32_t textId)
{
    // The negative table is ruled out before StringCount is asked about it, and the id must be
    // below that count. Null makes MeasureText return 0.
    if (m_strings == nullptr || table < 0 || textId >= m_strings->StringCount(table))
        return nullptr;
    return m_strings->GetString(table, textId);
}
