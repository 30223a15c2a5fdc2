#pragma once

// A menu text read off a presented picture glyph by glyph: the game's own text renderer lays the
// expected text out in the widget's box, every glyph of it must be inked in its place and no ink
// may lie in the box outside the glyphs. What counts as ink is the caller's: the colours of the
// page's labels, against its background.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextRenderer.h"
#include "core/text/TextRendererQuads.h"
#include "tests/support/app/MenuPicture.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// A text widget's box, in fractions of the menu's 2-D view.
struct MenuTextBox
{
    float m_x;
    float m_y;
    float m_width;
    float m_height;
};

/// A text expected in a box, with the glyph rectangles the game's text renderer gives it there.
struct ExpectedMenuText
{
    std::u16string m_text;
    MenuTextBox m_box;
    std::vector<TextQuad> m_glyphs;
};

/// Collects the glyph quads a text is laid out as.
class MenuGlyphRecorder final : public TextQuadTarget
{
public:
    void DrawTextQuads(const TextQuadBatch& batch) override
    {
        for (uint32_t i = 0; i < batch.m_count; ++i)
            m_glyphs.push_back(batch.m_quads != nullptr ? batch.m_quads[i] : batch.m_vertices[i]);
    }
    std::vector<TextQuad> m_glyphs;
};

/// Lays the text out as the menus lay out a text widget: its box's corner and width, left
/// justified, scale 1, in the current font. Call it while the game's fonts are loaded.
inline ExpectedMenuText LayOutMenuText(const char16_t* text, const MenuTextBox& box)
{
    ExpectedMenuText expected{text, box, {}};
    auto* const renderer = GetService<TextRenderer>(EService_TextRenderer);
    if (renderer == nullptr)
        return expected;
    TextStyle style;
    style.m_fontSlot = renderer->CurrentSlot();
    style.m_x = box.m_x;
    style.m_y = box.m_y;
    style.m_wrapWidth = box.m_width;
    MenuGlyphRecorder recorder;
    (void)renderer->DrawWideText(&recorder, style, text);
    expected.m_glyphs = std::move(recorder.m_glyphs);
    return expected;
}

/// Whether a pixel is a label's ink.
using MenuInkTest = std::function<bool(const PresentedFrame&, uint32_t, uint32_t)>;

/// Pixels between a glyph's rectangle and the ink seen in it (the bitmap's padding and its faint
/// edges): the rectangles are wider than the glyphs' strokes, and as tall ("$" stops a pixel
/// further above its rectangle's foot than the letters).
inline constexpr uint32_t kMenuGlyphSlackAcross = 6;
inline constexpr uint32_t kMenuGlyphSlackDown = 4;

struct MenuPixelRect
{
    uint32_t m_x0, m_y0, m_x1, m_y1;
};

inline MenuPixelRect MenuBoxToPixels(const MenuPictureSeen& seen, float x, float y, float width, float height)
{
    const auto column = [&](float fx) { return uint32_t(std::clamp(fx, 0.0f, 1.0f) * float(seen.m_frame.m_width)); };
    const auto row = [&](float fy) {
        return uint32_t(std::clamp(seen.m_top + fy * seen.m_height, 0.0f, 1.0f) * float(seen.m_frame.m_height));
    };
    return {column(x), row(y), column(x + width), row(y + height)};
}

/// Whether the picture reads the text in its box: every glyph holds ink spanning its place, and the
/// box holds no ink outside the glyphs (a pixel of slack round each).
inline testing::AssertionResult MenuTextReadsAs(const MenuPictureSeen& seen, const ExpectedMenuText& expected,
                                                const MenuInkTest& isInk)
{
    const PresentedFrame& frame = seen.m_frame;
    std::vector<MenuPixelRect> glyphs;
    for (const TextQuad& glyph : expected.m_glyphs)
        glyphs.push_back(MenuBoxToPixels(seen, glyph.m_x, glyph.m_y, glyph.m_width, glyph.m_height));
    if (expected.m_glyphs.empty() && !expected.m_text.empty())
        return testing::AssertionFailure() << "the text renderer laid out no glyphs";
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        // A blank lays out an empty quad and needs no ink.
        const MenuPixelRect& rect = glyphs[i];
        if (rect.m_x1 <= rect.m_x0 + 1 || rect.m_y1 <= rect.m_y0 + 1)
            continue;
        // The glyph's ink spans its rectangle: a glyph's bitmap is cut to its shape, so the ink of
        // another text seldom reaches all four sides of it.
        MenuPixelRect ink{rect.m_x1, rect.m_y1, rect.m_x0, rect.m_y0};
        for (uint32_t y = rect.m_y0; y < std::min(rect.m_y1, frame.m_height); ++y)
        {
            for (uint32_t x = rect.m_x0; x < std::min(rect.m_x1, frame.m_width); ++x)
            {
                if (!isInk(frame, x, y))
                    continue;
                ink = {std::min(ink.m_x0, x), std::min(ink.m_y0, y), std::max(ink.m_x1, x + 1),
                       std::max(ink.m_y1, y + 1)};
            }
        }
        if (ink.m_x1 <= ink.m_x0)
            return testing::AssertionFailure() << "glyph " << i << " of the text has no ink";
        if (ink.m_x0 > rect.m_x0 + kMenuGlyphSlackAcross || ink.m_x1 + kMenuGlyphSlackAcross < rect.m_x1 ||
            ink.m_y0 > rect.m_y0 + kMenuGlyphSlackDown || ink.m_y1 + kMenuGlyphSlackDown < rect.m_y1)
            return testing::AssertionFailure() << "glyph " << i << "'s ink spans (" << ink.m_x0 << ", " << ink.m_y0
                                               << ")-(" << ink.m_x1 << ", " << ink.m_y1 << "), its place (" << rect.m_x0
                                               << ", " << rect.m_y0 << ")-(" << rect.m_x1 << ", " << rect.m_y1 << ")";
    }
    const MenuPixelRect box =
        MenuBoxToPixels(seen, expected.m_box.m_x, expected.m_box.m_y, expected.m_box.m_width, expected.m_box.m_height);
    int stray = 0;
    for (uint32_t y = box.m_y0; y < std::min(box.m_y1, frame.m_height); ++y)
    {
        for (uint32_t x = box.m_x0; x < std::min(box.m_x1, frame.m_width); ++x)
        {
            if (!isInk(frame, x, y))
                continue;
            const bool inGlyph = std::any_of(glyphs.begin(), glyphs.end(), [x, y](const MenuPixelRect& r) {
                return x + 1 >= r.m_x0 && x <= r.m_x1 && y + 1 >= r.m_y0 && y <= r.m_y1;
            });
            stray += inGlyph ? 0 : 1;
        }
    }
    if (stray > 2)
        return testing::AssertionFailure() << stray << " ink pixels lie outside the text's glyphs";
    return testing::AssertionSuccess();
}

inline std::string NarrowMenuText(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}
