#pragma once

#include "core/text/FontBankData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

/// The metric bytes of a font bank.
struct FontBankMetrics
{
    uint8_t m_lineHeight = 0;
    uint8_t m_cellWidth = 0;
    uint8_t m_spaceWidth = 0;
    uint8_t m_extraMetric = 0;
    uint8_t m_digitAdvance = 0;
    uint8_t m_pageCount = 0;
    uint8_t m_layerCount = 1;
};

/// Everything a font bank file holds: metrics, glyph records (written in the order given),
/// kerning bytes and the texture pages (kPageSide squared alpha bytes each).
struct FontBankSource
{
    FontBankMetrics m_metrics;
    std::vector<FontGlyph> m_glyphs;
    std::array<uint8_t, FontBankData::kKerningBytes> m_kerning{};
    std::vector<std::vector<uint8_t>> m_pages;
};

/// Writes font banks: renders a font's glyphs onto texture pages with FreeType, and lays out the
/// "FBNK" entry and the file (a streamed chunk archive whose entry 0 is an inner archive of the
/// "FBNK" entry and an "MDXN" model whose material list p draws page p).
namespace FontBankWriter
{
inline constexpr const char* kDemoFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr uint32_t kPageSide = 256;          ///< texels; glyph rows and columns are page texels
inline constexpr uint8_t kFbnkVersion = 1;

/// Renders the characters (sorted, duplicates dropped, those the font lacks left out) at the pixel
/// height, with the font's kerning of letter pairs, plus a box glyph for U+FFFE. False with a
/// one-line reason when the font cannot be read or the glyphs do not fit 255 pages.
bool Render(const std::string& fontPath, uint32_t pixelHeight, std::vector<char16_t> characters,
            FontBankSource& out, std::string& error);
/// The "FBNK" entry's bytes.
std::vector<uint8_t> WriteFbnk(const FontBankSource& source);
/// The "MDXN" model of the pages; false with a reason.
[[nodiscard]] bool WritePages(const FontBankSource& source, std::vector<uint8_t>& out, std::string& error);
/// A model of `pageCount` square pages of `side` texels, whose material list p draws page p; each
/// texel's colour (0xAARRGGBB) from texelArgb(page, texel). False with a reason.
[[nodiscard]] bool WritePageModel(uint32_t pageCount, uint32_t side,
                                  const std::function<uint32_t(uint32_t, uint64_t)>& texelArgb,
                                  std::vector<uint8_t>& out, std::string& error);
/// A streamed archive whose one entry (named fileName) is an archive of the tagged entries, named
/// in order; false with a reason.
[[nodiscard]] bool WriteStreamedFile(const std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>>& entries,
                                     const std::vector<std::string>& names, const std::string& fileName,
                                     std::vector<uint8_t>& out, std::string& error);
/// The whole file; false with a reason.
[[nodiscard]] bool WriteFile(const FontBankSource& source, std::vector<uint8_t>& out, std::string& error);
}
