#pragma once

// Font bank bytes for the text tests: "FBNK" entries with glyphs of chosen metrics, the inner
// archive a loader dispatches, and the streamed file the text renderer opens.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/text/FontBankData.h"
#include "core/files/FourCC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace FontTest
{
constexpr uint8_t kLineHeight = 16;
constexpr uint8_t kCellWidth = 12;
constexpr uint8_t kSpaceWidth = 4;
constexpr uint8_t kDigitAdvance = 10;
constexpr uint8_t kGlyphWidth = 8;
constexpr uint8_t kGlyphHeight = 12;

/// A bank under construction: metrics, glyph records in order, kerning.
struct BankSpec
{
    uint8_t m_metrics[7] = {kLineHeight, kCellWidth, kSpaceWidth, 0, kDigitAdvance, 1, 1};
    std::vector<FontGlyph> m_glyphs;
    std::vector<uint8_t> m_kerning = std::vector<uint8_t>(FontBankData::kKerningBytes, 0);

    /// Adds a glyph of the standard size at texture column `column`.
    FontGlyph& Add(char16_t code, uint8_t page = 0, uint8_t width = kGlyphWidth)
    {
        FontGlyph glyph;
        glyph.m_code = code;
        glyph.m_placement = 2;
        glyph.m_height = kGlyphHeight;
        glyph.m_width = width;
        glyph.m_column = uint8_t(m_glyphs.size() * 9);
        glyph.m_row = 20;
        glyph.m_page = page;
        m_glyphs.push_back(glyph);
        return m_glyphs.back();
    }
    /// Glyphs for every character of [first, last].
    void AddRange(char16_t first, char16_t last)
    {
        for (char16_t c = first; c <= last; ++c)
            Add(c);
    }
    void SetKerning(char16_t previous, char16_t current, uint8_t pixels)
    {
        m_kerning[size_t(FontBankData::KerningIndex(current)) * FontBankData::kKerningLetters +
                  size_t(FontBankData::KerningIndex(previous))] = pixels;
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out = {0x3F, 0x8F, 0x21, 0x40, uint8_t(m_glyphs.size() & 0xFF), uint8_t(m_glyphs.size() >> 8)};
        out.insert(out.end(), m_metrics, m_metrics + 7);
        out.resize(FontBankData::kHeaderBytes, 0);
        for (const FontGlyph& g : m_glyphs)
        {
            const uint8_t record[12] = {uint8_t(g.m_code & 0xFF), uint8_t(g.m_code >> 8), g.m_placement, g.m_bearing,
                                        g.m_height, g.m_width, g.m_row, g.m_column, g.m_layer, g.m_bias, g.m_page,
                                        g.m_unused};
            out.insert(out.end(), record, record + 12);
        }
        out.insert(out.end(), m_kerning.begin(), m_kerning.end());
        return out;
    }
};

/// The inner archive image: the "FBNK" entry and a stand-in for the pages' "MDXN" entry.
inline std::vector<uint8_t> InnerImage(const std::vector<uint8_t>& fbnk)
{
    ChunkArchiveWriter writer(EChunkLayout_Image);
    const uint8_t pages[16] = {};
    std::vector<uint8_t> out;
    std::string error;
    writer.AddEntry(ChunkKind::kFontBank, 1, fbnk.data(), uint32_t(fbnk.size()), "FONT");
    writer.AddEntry(ChunkKind::kModelDataN, 1, pages, sizeof(pages), "PAGES");
    EXPECT_TRUE(writer.Write(out, error)) << error;
    return out;
}

/// The font bank file: a streamed archive whose entry 0 is the inner archive.
inline std::vector<uint8_t> FontFile(const std::vector<uint8_t>& fbnk)
{
    const std::vector<uint8_t> inner = InnerImage(fbnk);
    ChunkArchiveWriter writer(EChunkLayout_Streamed);
    std::vector<uint8_t> out;
    std::string error;
    writer.AddEntry(fourCC("CHNK"), 0, inner.data(), uint32_t(inner.size()), "FONT.BNK");
    EXPECT_TRUE(writer.Write(out, error)) << error;
    return out;
}

/// A bank with glyphs for printable ASCII (no space glyph: the space is a metric).
inline BankSpec AsciiBank()
{
    BankSpec spec;
    spec.AddRange(u'!', u'~');
    return spec;
}
}  // namespace FontTest
