#pragma once

#include <cstdint>

class FontBankData;

/// The scales and box a text is laid out with; lengths in pixels of the virtual screen.
struct TextLayoutSettings
{
    float m_fontScale = 1.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_extraAdvance = 0.0f;     ///< unscaled pixels after each character
    int m_flags = 0;                 ///< TextStyle::ELayoutFlag bits
    float m_top = 0.0f;              ///< y of the first line
    float m_wrapWidth = 0.0f;        ///< lines break before passing it (when wrapping)
};

/// A glyph placed on a line: its index in the bank and the pen x its bearing is measured from,
/// relative to the line's start.
struct PlacedGlyph
{
    uint16_t m_glyph = 0;
    char16_t m_character = 0;
    float m_penX = 0.0f;
};

/// A line: its run of placed glyphs, width and y (pixels).
struct TextLine
{
    uint16_t m_first = 0;
    uint16_t m_count = 0;
    float m_width = 0.0f;
    float m_y = 0.0f;
};

/// Lays a text out with a bank's metrics: line breaks, the breakable and ignored spaces, glyph
/// advances with kerning or the fixed cell and digit modes, and word wrap. At most kMaxGlyphs
/// glyphs and kMaxLines lines; the rest of the text is not placed. Fixed storage, no allocation.
class TextLayout
{
public:
    static constexpr uint32_t kMaxGlyphs = 1024;
    static constexpr uint32_t kMaxLines = 20;

    void Layout(const FontBankData& bank, const TextLayoutSettings& settings, const char16_t* text, uint32_t length,
                bool wrap);

    uint32_t GlyphCount() const { return m_glyphCount; }
    const PlacedGlyph& Glyph(uint32_t index) const { return m_glyphs[index]; }
    uint32_t LineCount() const { return m_lineCount; }
    const TextLine& Line(uint32_t index) const { return m_lines[index]; }
    /// Pixels: the widest line, and the lines' height (each line one line advance).
    float WidestLine() const;
    float Height() const { return float(m_lineCount) * m_lineAdvance; }

private:
    /// Closes the current line at `count` glyphs with the width; false when no line is left for
    /// the next one (layout then stops).
    bool BreakLine(uint32_t end, float width);

    PlacedGlyph m_glyphs[kMaxGlyphs];
    TextLine m_lines[kMaxLines];
    uint32_t m_glyphCount = 0;
    uint32_t m_lineCount = 0;
    float m_lineAdvance = 0.0f;
};
