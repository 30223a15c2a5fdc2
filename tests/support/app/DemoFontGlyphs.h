#pragma once

// The demo font's printable ASCII glyphs, drawn as the content builder draws them: what the picture
// runs that read the game's text off the screen compare each drawn cell with.
#include "tools/content/DemoTextData.h"
#include "tools/content/FontBankWriter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct DemoFontGlyphs
{
    FontBankSource m_source;
    std::string m_error;
    bool m_made = false;

    DemoFontGlyphs()
    {
        std::vector<char16_t> characters;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            characters.push_back(c);
        m_made = FontBankWriter::Render(FontBankWriter::kDemoFontPath, DemoTextData::kFontPixelHeight, characters,
                                        m_source, m_error);
    }

    const FontGlyph* Find(char c) const
    {
        for (const FontGlyph& glyph : m_source.m_glyphs)
            if (glyph.m_code == uint16_t(uint8_t(c)))
                return &glyph;
        return nullptr;
    }

    /// The printable glyph, the space aside, that `difference` finds least different from what is
    /// read; `none` when no glyph is.
    template <typename Difference>
    char Closest(const Difference& difference, char none) const
    {
        char best = none;
        float bestDifference = std::numeric_limits<float>::max();
        for (const FontGlyph& glyph : m_source.m_glyphs)
        {
            if (glyph.m_code < 0x21 || glyph.m_code >= 0x7F)
                continue;
            const float found = difference(glyph);
            if (found < bestDifference)
            {
                bestDifference = found;
                best = char(glyph.m_code);
            }
        }
        return best;
    }

    /// The glyph's coverage (0-1) at a texel position, filtered between texels as the page is.
    float Coverage(const FontGlyph& glyph, float u, float v) const
    {
        const auto texel = [&](int32_t x, int32_t y) {
            if (x < 0 || y < 0 || x >= int32_t(glyph.m_width) || y >= int32_t(glyph.m_height))
                return 0.0f;
            const std::vector<uint8_t>& page = m_source.m_pages[glyph.m_page];
            return float(page[size_t(glyph.m_row + y) * FontBankWriter::kPageSide + size_t(glyph.m_column + x)]) /
                   255.0f;
        };
        const float fu = u - 0.5f;
        const float fv = v - 0.5f;
        const auto x0 = int32_t(std::floor(fu));
        const auto y0 = int32_t(std::floor(fv));
        const float ax = fu - float(x0);
        const float ay = fv - float(y0);
        return (texel(x0, y0) * (1.0f - ax) + texel(x0 + 1, y0) * ax) * (1.0f - ay) +
               (texel(x0, y0 + 1) * (1.0f - ax) + texel(x0 + 1, y0 + 1) * ax) * ay;
    }
};
