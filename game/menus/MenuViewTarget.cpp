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
    DrawQuad(pictureId, rect, uv, colour);
}

void MenuViewTarget::DrawMovie(const MenuMovieFrame& frame, const MenuRect& rect, const MenuUv& uv)
{
    DrawQuad(frame.m_texture, rect, uv, MenuColour{});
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
    style.m_justify = text.m_style <= TextStyle::EJustify_Centre ? int(text.m_style) : int(TextStyle::EJustify_Left);
    return style;
}

void MenuViewTarget::DrawText(const MenuTextDraw& text)
{
    if (m_text == nullptr)
        return;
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
    if (wide == nullptr && text.m_narrow == nullptr)
        wide = LookUpText(text.m_table, text.m_textId);
    if (wide != nullptr)
    {
        const std::u16string whole(wide);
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
    if (m_strings == nullptr || table < 0 || textId >= m_strings->StringCount(table))
        return nullptr;
    return m_strings->GetString(table, textId);
}
