/*
 * Places glyphs in a single pass, moving a pen along the current line, which is the last entry of
 * m_lines. Pen positions are relative to their line's start, so when a word wraps, its glyphs
 * already placed are shifted left instead of being laid out again. BreakLine closes a line and
 * opens the next, and the end of Layout closes the last one. Each Layout call replaces the earlier
 * result that the accessors read.
 */
#include "core/text/TextLayout.h"

#include "core/text/FontBankData.h"
#include "core/text/TextRendererStyle.h"

#include <algorithm>

namespace
{
constexpr int kFixedCell = TextStyle::ELayoutFlag_FixedCell;
constexpr int kFixedDigits = TextStyle::ELayoutFlag_FixedDigits;
constexpr char16_t kFullWidthFirst = 0xFF01;
constexpr char16_t kFullWidthLast = 0xFF5E;
constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr float kHairSpace = -1.0f;   ///< one pixel at the font scale, not a fraction of the space width

bool IsLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x2028 || c == 0x2029;
}

/// The space width fraction of a breakable space, kHairSpace for the hair space, 0 otherwise.
float BreakSpaceWidth(char16_t c)
{
    switch (c)
    {
    case 0x0020: case 0x115F: case 0x1160: case 0x2001: case 0x2003: case 0x2004: case 0x2005: case 0x2007:
    case 0x3000: case 0x3164: case 0xFFA0:
        return 1.0f;
    case 0x2000:
        return 2.0f;
    case 0x2002: case 0x2006: case 0x2008: case 0x202F:
        return 0.5f;
    case 0x2009:
        return 0.25f;
    case 0x200A:
        return kHairSpace;
    default:
        return 0.0f;
    }
}

bool IsIgnored(char16_t c)
{
    return c == 0x0F0B || c == 0x0F0C || (c >= 0x200B && c <= 0x200F) || c == 0x2027 || (c >= 0x202A && c <= 0x202E) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
}  // namespace

float TextLayout::WidestLine() const
{
    float widest = 0.0f;
    for (uint32_t line = 0; line < m_lineCount; ++line)
        widest = std::max(widest, m_lines[line].m_width);
    return widest;
}

// The current line gets its count and width before the limit is tested, so it is complete even
// when the answer is false.
bool TextLayout::BreakLine(uint32_t end, float width)
{
    TextLine& line = m_lines[m_lineCount - 1];
    line.m_count = uint16_t(end - line.m_first);
    line.m_width = width;
    if (m_lineCount == kMaxLines)
        return false;
    TextLine& next = m_lines[m_lineCount++];
    // Clears what an earlier layout left in this slot.
    next = TextLine();
    next.m_first = uint16_t(end);
    next.m_y = line.m_y + m_lineAdvance;
    return true;
}

void TextLayout::Layout(const FontBankData& bank, const TextLayoutSettings& settings, const char16_t* text,
                        uint32_t length, bool wrap)
{
    const float scaleX = settings.m_fontScale * settings.m_scaleX;
    m_lineAdvance = float(bank.LineHeight()) * settings.m_fontScale * settings.m_scaleY;
    m_glyphCount = 0;
    // Even an empty text has one line, so its height is one line advance.
    m_lineCount = 1;
    m_lines[0] = TextLine();
    m_lines[0].m_y = settings.m_top;

    float pen = 0.0f;
    char16_t previous = 0;
    // The last break point of the line: the first glyph after it, and the pen before and after the space.
    bool hasBreak = false;
    uint32_t breakGlyph = 0;
    float breakWidth = 0.0f;
    float breakPen = 0.0f;

    for (uint32_t at = 0; at < length && text != nullptr; ++at)
    {
        const char16_t c = text[at];
        if (IsLineBreak(c))
        {
            // A carriage return with a line feed after it makes one break, not two.
            if (c == 0x0D && at + 1 < length && text[at + 1] == 0x0A)
                ++at;
            if (!BreakLine(m_glyphCount, pen))
                return;
            pen = 0.0f;
            // Keeps the next line's first glyph from being kerned against the character before the
            // break.
            previous = 0;
            hasBreak = false;
            continue;
        }
        // Neither the pen nor previous changes, so kerning works across an ignored character.
        if (IsIgnored(c))
            continue;
        const float space = BreakSpaceWidth(c);
        if (space != 0.0f || c == kNoBreakSpace)
        {
            // The hair space is not multiplied by m_scaleX; the others are. With a space width of
            // 8 and scaleX 2, U+2002 advances 8 * 0.5 * 2 = 8.
            const float advance = space == kHairSpace ? settings.m_fontScale
                                                      : float(bank.SpaceWidth()) * (space != 0.0f ? space : 1.0f) * scaleX;
            if (c != kNoBreakSpace)
            {
                // In a run of spaces the last one is kept, so breakWidth then includes the earlier
                // ones.
                hasBreak = true;
                breakGlyph = m_glyphCount;
                breakWidth = pen;
                breakPen = pen + advance;
            }
            pen += advance;
            previous = c;
            continue;
        }

        int32_t index = bank.FindGlyph(c);
        if (index < 0)
            index = bank.FindGlyph(FontBankData::kMissingGlyphCode);
        // Without even the missing-glyph entry, the character is dropped and takes no room.
        if (index < 0)
            continue;
        // Leaves the loop instead of returning, so the last line is still closed below.
        if (m_glyphCount == kMaxGlyphs)
            break;
        const FontGlyph glyph = bank.Glyph(uint32_t(index));
        const float inked = float(glyph.m_bearing + glyph.m_width) * scaleX;
        float penX = pen;
        float advance = 0.0f;
        // Tested first, so digits keep the digit advance when both fixed modes are set. They get
        // neither kerning nor extra advance.
        if ((settings.m_flags & kFixedDigits) != 0 && IsDigit(c))
        {
            advance = float(bank.DigitAdvance()) * scaleX;
        }
        else if ((settings.m_flags & kFixedCell) != 0 || (c >= kFullWidthFirst && c <= kFullWidthLast))
        {
            // Centres the ink in the cell. With cell 20, width 10, bearing 2, scale 1 and pen 100,
            // penX is 100 + 5 - 2 = 103 and the advance 20 - 3 = 17, so the pen ends at 120.
            penX = pen + (float(bank.CellWidth()) - float(glyph.m_width)) * 0.5f * scaleX - float(glyph.m_bearing) * scaleX;
            advance = (float(bank.CellWidth()) + settings.m_extraAdvance) * scaleX;
            advance += pen - penX;   // measured from the glyph's own pen below
        }
        else
        {
            penX = pen - float(bank.Kerning(previous, c)) * scaleX;
            advance = inked + settings.m_extraAdvance * scaleX;
        }

        TextLine& line = m_lines[m_lineCount - 1];
        // A glyph too wide for the box stays if it is the line's first; breaking before it would
        // only leave an empty line.
        if (wrap && penX + inked > settings.m_wrapWidth && m_glyphCount > line.m_first)
        {
            float shift = 0.0f;
            uint32_t end = m_glyphCount;
            float width = pen;
            // A break with no glyph before it, as after leading spaces, is not used. For "AB CD"
            // with glyphs of 10, a space of 5 and a wrap width of 40, D would end at 45: the line
            // closes at width 20, shift is 25, C moves to 0 and D to 10.
            if (hasBreak && breakGlyph > line.m_first)
            {
                end = breakGlyph;
                width = breakWidth;
                shift = breakPen;
            }
            else
            {
                shift = pen;
                // The glyph opens the new line without kerning against the last one.
                if ((settings.m_flags & (kFixedCell | kFixedDigits)) == 0)
                    penX = pen;
            }
            if (!BreakLine(end, width))
            {
                // No line is left for the glyphs that would move: they are not placed.
                m_glyphCount = end;
                return;
            }
            for (uint32_t moved = end; moved < m_glyphCount; ++moved)
                m_glyphs[moved].m_penX -= shift;
            pen -= shift;
            penX -= shift;
            // The recorded break belongs to the closed line, and its pen values do not fit the new
            // one.
            hasBreak = false;
        }
        m_glyphs[m_glyphCount++] = PlacedGlyph{uint16_t(index), c, penX};
        pen = penX + advance;
        previous = c;
    }
    // Closed by hand because BreakLine would open another line. The width includes trailing
    // spaces.
    TextLine& last = m_lines[m_lineCount - 1];
    last.m_count = uint16_t(m_glyphCount - last.m_first);
    last.m_width = pen;
}
