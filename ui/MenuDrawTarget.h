#pragma once

#include <cstdint>

struct MenuMovieFrame;

/// A rectangle in screen fractions: (0, 0) top left, (1, 1) bottom right.
struct MenuRect
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

/// Texture coordinates of a quad.
struct MenuUv
{
    float m_u0 = 0.0f;
    float m_v0 = 0.0f;
    float m_u1 = 1.0f;
    float m_v1 = 1.0f;
};

struct MenuColour
{
    float m_r = 1.0f;
    float m_g = 1.0f;
    float m_b = 1.0f;
    float m_a = 1.0f;
};

/// A text as a widget draws it: a string id of a table, or a given wide or narrow text, with up to
/// three format arguments, in a box.
struct MenuTextDraw
{
    MenuRect m_box;
    MenuColour m_colour;
    uint8_t m_style = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_extra = 0.0f;
    int m_table = -1;
    uint32_t m_textId = 0;
    const char16_t* m_wide = nullptr;
    const char* m_narrow = nullptr;
    int32_t m_arguments[3] = {};
};

/// Where the menus draw and measure: the menu view's quads and the text renderer.
class MenuDrawTarget
{
public:
    virtual ~MenuDrawTarget() = default;
    /// A quad of picture (texture group << 16 | index).
    virtual void DrawPicture(uint32_t pictureId, const MenuRect& rect, const MenuUv& uv, const MenuColour& colour) = 0;
    virtual void DrawMovie(const MenuMovieFrame& frame, const MenuRect& rect, const MenuUv& uv) = 0;
    virtual void DrawText(const MenuTextDraw& text) = 0;
    /// The width (screen fraction) the text would take; with `length` >= 0 only its first
    /// `length` characters.
    virtual float MeasureText(const MenuTextDraw& text, int length = -1) = 0;
    /// The text of a string id of a table, or null.
    virtual const char16_t* LookUpText(int table, uint32_t textId) = 0;
    /// A page's drawing begins and ends: what it draws between SetBehind(true) and SetBehind(false)
    /// (its background) shows behind the rest of the page, whatever the order of the calls. A target
    /// that draws in call order keeps the defaults.
    virtual void BeginPage() {}
    virtual void SetBehind(bool /*behind*/) {}
    virtual void EndPage() {}
};
