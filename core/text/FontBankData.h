#pragma once

#include <cstddef>
#include <cstdint>

/// One glyph record of an "FBNK" entry, as read.
struct FontGlyph
{
    uint16_t m_code = 0;          ///< UTF-16 character
    uint8_t m_placement = 0;      ///< vertical placement, pixels from the line top
    uint8_t m_bearing = 0;        ///< horizontal bearing, pixels
    uint8_t m_height = 0;         ///< pixels
    uint8_t m_width = 0;          ///< pixels
    uint8_t m_row = 0;            ///< texture row, 1/256 of the page
    uint8_t m_column = 0;         ///< texture column, 1/256 of the page
    uint8_t m_layer = 0;
    uint8_t m_bias = 0;           ///< subtracted from the placement
    uint8_t m_page = 0;
    uint8_t m_unused = 0;

    /// Placement minus bias as a signed number of pixels (a bias above the placement lifts the
    /// glyph above the line top rather than wrapping round to a far offset).
    int VerticalOffset() const { return int(m_placement) - int(m_bias); }
};

/// Why an "FBNK" entry was refused.
enum [[nodiscard]] EFontBankError
{
    EFontBankError_None = 0,
    EFontBankError_Short,           ///< fewer bytes than the header, glyph table and kerning need
    EFontBankError_BadMagic,
    EFontBankError_NoPages,         ///< a page or layer count of 0 while glyphs exist
    EFontBankError_PageOutOfRange,  ///< a glyph on a page or layer the bank does not have
    EFontBankError_NotSorted,       ///< glyph codes not strictly ascending
};

/// One-line description of an error.
const char* FontBankErrorText(EFontBankError error);

/// The metrics, glyph table and kerning table of an "FBNK" entry (little-endian):
///   0  magic 0x40218F3F        4  glyph count G (uint16)
///   6  line height             7  fixed cell width      8  space width
///   9  a further metric        10 fixed digit advance   11 texture pages   12 layers per page
///   16 G glyph records of 12 bytes, sorted by code      16 + 12 G  52 x 52 kerning bytes
/// The entry's bytes are read in place and must outlive the view. Every count is checked against
/// the entry's size and every glyph's page and layer against the bank's, so lookups and drawing
/// never leave the entry.
class FontBankData
{
public:
    static constexpr uint32_t kMagic = 0x40218F3Fu;
    static constexpr uint32_t kHeaderBytes = 16;
    static constexpr uint32_t kGlyphBytes = 12;
    static constexpr uint32_t kKerningLetters = 52;        ///< A-Z then a-z
    static constexpr uint32_t kKerningBytes = kKerningLetters * kKerningLetters;
    static constexpr uint16_t kMissingGlyphCode = 0xFFFE;  ///< drawn for characters without glyphs

    /// Bytes of an entry with `glyphCount` glyphs.
    static constexpr size_t EntryBytes(uint32_t glyphCount)
    {
        return kHeaderBytes + size_t(glyphCount) * kGlyphBytes + kKerningBytes;
    }

    /// Takes an entry; on an error the view stays empty (no glyphs, zero metrics).
    EFontBankError Parse(const uint8_t* entry, size_t size);
    void Clear() { *this = FontBankData(); }
    bool IsLoaded() const { return m_entry != nullptr; }

    uint32_t GlyphCount() const { return m_glyphCount; }
    /// The record at `index` (< GlyphCount).
    FontGlyph Glyph(uint32_t index) const;
    /// The index of the glyph of `code`, or -1 (binary search of the sorted table).
    int32_t FindGlyph(char16_t code) const;
    /// Pixels the pair (previous, current) moves the current glyph left; 0 unless both are letters.
    uint8_t Kerning(char16_t previous, char16_t current) const;
    /// Accented Latin-1 letters folded to their base letter; other characters unchanged.
    static char16_t FoldLetter(char16_t c);
    /// 0-25 for A-Z, 26-51 for a-z, -1 otherwise.
    static int KerningIndex(char16_t c);

    uint8_t LineHeight() const { return m_metrics[0]; }
    uint8_t CellWidth() const { return m_metrics[1]; }
    uint8_t SpaceWidth() const { return m_metrics[2]; }
    uint8_t ExtraMetric() const { return m_metrics[3]; }
    uint8_t DigitAdvance() const { return m_metrics[4]; }
    uint8_t PageCount() const { return m_metrics[5]; }
    uint8_t LayerCount() const { return m_metrics[6]; }

private:
    static constexpr uint32_t kMetricBytes = 7;

    const uint8_t* m_entry = nullptr;
    uint32_t m_glyphCount = 0;
    uint8_t m_metrics[kMetricBytes] = {};
};
