/*
 * Reads a bitmap font's tables straight from the bytes of its entry. Parse checks the size, pages,
 * layers and code order once; Glyph, FindGlyph and Kerning then index the entry without checking
 * again, so they depend on a parse that succeeded. Only the metrics are copied out, and the glyph
 * and kerning bytes stay in the caller's memory.
 */
#include "core/text/FontBankData.h"

#include <cstring>

namespace
{
constexpr uint32_t kCountOffset = 4;
constexpr uint32_t kMetricsOffset = 6;

// Built byte by byte, so records need no alignment and the host's byte order does not matter.
uint16_t ReadU16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

uint32_t ReadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

/// Base letters of U+00C0-U+00FF; 0 where the character is not a foldable letter.
constexpr char kLatin1Folds[] = "AAAAAA\0CEEEEIIIIDNOOOOO\0OUUUUY\0\0aaaaaa\0ceeeeiiii\0nooooo\0ouuuuy\0y";
constexpr char16_t kLatin1First = 0xC0;
// The embedded zeros count as table places; one lost or added would shift the letters after it.
static_assert(sizeof(kLatin1Folds) - 1 == 0x100 - kLatin1First);
}  // namespace

const char* FontBankErrorText(EFontBankError error)
{
    switch (error)
    {
    case EFontBankError_None: return "no error";
    case EFontBankError_Short: return "entry shorter than its glyph count needs";
    case EFontBankError_BadMagic: return "not an FBNK entry (bad magic)";
    case EFontBankError_NoPages: return "glyphs without texture pages or layers";
    case EFontBankError_PageOutOfRange: return "a glyph on a page or layer the bank does not have";
    case EFontBankError_NotSorted: return "glyph records not sorted by character code";
    }
    return "unknown error";
}

EFontBankError FontBankData::Parse(const uint8_t* entry, size_t size)
{
    // Cleared first, so each error return below leaves an empty bank rather than the previous one.
    Clear();
    if (entry == nullptr || size < EntryBytes(0))
        return EFontBankError_Short;
    if (ReadU32(entry) != kMagic)
        return EFontBankError_BadMagic;
    const uint32_t count = ReadU16(entry + kCountOffset);
    // The full size is only known once the count is read: 10 glyphs need 16 + 120 + 2704 = 2840
    // bytes.
    if (size < EntryBytes(count))
        return EFontBankError_Short;
    const uint8_t pages = entry[kMetricsOffset + 5];
    const uint8_t layers = entry[kMetricsOffset + 6];
    if (count != 0 && (pages == 0 || layers == 0))
        return EFontBankError_NoPages;
    // Glyphs are checked through a local view, so this object takes the entry only after the last
    // record passes.
    FontBankData view;
    view.m_entry = entry;
    view.m_glyphCount = count;
    for (uint32_t index = 0; index < count; ++index)
    {
        const FontGlyph glyph = view.Glyph(index);
        if (glyph.m_page >= pages || glyph.m_layer >= layers)
            return EFontBankError_PageOutOfRange;
        // Equal codes are refused too, so a code names at most one glyph.
        if (index > 0 && view.Glyph(index - 1).m_code >= glyph.m_code)
            return EFontBankError_NotSorted;
    }
    *this = view;
    // Must follow the assignment above, which overwrites the metrics with the view's zeros.
    std::memcpy(m_metrics, entry + kMetricsOffset, kMetricBytes);
    return EFontBankError_None;
}

FontGlyph FontBankData::Glyph(uint32_t index) const
{
    const uint8_t* const record = m_entry + kHeaderBytes + size_t(index) * kGlyphBytes;
    FontGlyph glyph;
    glyph.m_code = ReadU16(record);
    glyph.m_placement = record[2];
    glyph.m_bearing = record[3];
    glyph.m_height = record[4];
    glyph.m_width = record[5];
    glyph.m_row = record[6];
    glyph.m_column = record[7];
    glyph.m_layer = record[8];
    glyph.m_bias = record[9];
    glyph.m_page = record[10];
    glyph.m_unused = record[11];
    return glyph;
}

int32_t FontBankData::FindGlyph(char16_t code) const
{
    // The match, if there is one, lies in [low, high). An empty bank skips the loop and so never
    // touches its null entry.
    uint32_t low = 0;
    uint32_t high = m_glyphCount;
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        const uint16_t found = ReadU16(m_entry + kHeaderBytes + size_t(middle) * kGlyphBytes);
        if (found == code)
            return int32_t(middle);
        if (found < code)
            low = middle + 1;
        else
            high = middle;
    }
    return -1;
}

char16_t FontBankData::FoldLetter(char16_t c)
{
    if (c < kLatin1First || c > 0xFF)
        return c;
    // U+00E9 is place 41 of the table, which holds 'e'.
    const char folded = kLatin1Folds[c - kLatin1First];
    return folded != 0 ? char16_t(folded) : c;
}

int FontBankData::KerningIndex(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return int(kKerningLetters / 2) + (c - u'a');
    return -1;
}

uint8_t FontBankData::Kerning(char16_t previous, char16_t current) const
{
    if (m_entry == nullptr)
        return 0;
    const int before = KerningIndex(FoldLetter(previous));
    const int now = KerningIndex(FoldLetter(current));
    if (before < 0 || now < 0)
        return 0;
    // Rows go by the current letter, columns by the previous one: 'A' then 'V' reads byte 21 x 52
    // + 0 = 1092 of the table.
    return m_entry[kHeaderBytes + size_t(m_glyphCount) * kGlyphBytes + size_t(now) * kKerningLetters + size_t(before)];
}
