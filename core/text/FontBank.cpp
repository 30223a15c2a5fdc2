/*
 * Draws and measures formatted text with a font loaded from a chunk. The setters leave a style
 * that lasts for later calls. Each draw or measure formats its text into m_formatter, lays it out
 * into m_layout and answers the extent as fractions of the screen; drawing then turns the placed
 * glyphs into textured quads and hands them to the target in batches. The screen size must be set
 * before anything is drawn.
 */
#include "core/text/FontBank.h"

#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/files/ChunkKinds.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTableManager.h"

namespace
{
constexpr float kTexelsPerPage = 256.0f;   ///< texture coordinates are in 1/256 of the page
}

FontBank::FontBank() : ChunkResource(ChunkKind::kFontBank) {}

void FontBank::AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex)
{
    // Kept because Emit builds the texture ids of the font's pages from it. A parse error is
    // reported and remembered in m_loadError, not returned to the caller.
    m_argument = argument;
    m_loadError = m_data.Parse(archive.EntryData(entryIndex), archive.EntrySize(entryIndex));
    if (m_loadError != EFontBankError_None)
        ReportLoadedEntry(entryIndex, archive.EntryTag(entryIndex), FontBankErrorText(m_loadError));
}

void FontBank::DetachChunk()
{
    m_data.Clear();
    m_loadError = EFontBankError_None;
}

void FontBank::SetColour(float red, float green, float blue, float alpha)
{
    m_colour[0] = red;
    m_colour[1] = green;
    m_colour[2] = blue;
    m_colour[3] = alpha;
}

void FontBank::SetJustification(int justify)
{
    m_justify = justify;
}

void FontBank::SetPosition(float x, float y, float wrapWidth)
{
    // Positions come in as fractions of the screen and are kept in pixels: x = 0.5 on a 1280-pixel
    // screen is stored as 640. The wrap width stays a fraction until WrapPixels, and zero or less
    // means the full screen width.
    m_boxX = x * m_screenWidth;
    m_boxY = y * m_screenHeight;
    m_wrapWidth = wrapWidth <= 0.0f ? 1.0f : wrapWidth;
}

void FontBank::SetUniformScale(float scale)
{
    SetScale(scale, scale);
}

void FontBank::SetScale(float x, float y)
{
    m_scaleX = x;
    m_scaleY = y;
}

void FontBank::SetStringTable(int index)
{
    m_stringTable = index;
}

void FontBank::SetExtraAdvance(float pixels)
{
    m_extraAdvance = pixels;
}

void FontBank::SetLayoutFlags(int flags)
{
    m_layoutFlags = flags;
}

// The font data's own value, with none of the scales applied.
int FontBank::GetCellWidth() const
{
    return m_data.CellWidth();
}

int FontBank::GetLineHeight() const
{
    return m_data.LineHeight();
}

void FontBank::SetScreenSize(float width, float height)
{
    // The box is kept in pixels: carry it over to the new size.
    m_boxX = m_screenWidth > 0.0f ? m_boxX / m_screenWidth * width : 0.0f;
    // Must run before the new size is stored, since it divides by the old one: a box at 360 of 720
    // lines moves to 540 of 1080. Without an old size the box goes to 0.
    m_boxY = m_screenHeight > 0.0f ? m_boxY / m_screenHeight * height : 0.0f;
    m_screenWidth = width;
    m_screenHeight = height;
}

void FontBank::SetFontScale(float scale)
{
    m_fontScale = scale;
}

TextFormatContext FontBank::Context() const
{
    TextFormatContext context;
    // Looked up for each call, so the bank keeps no pointer to a manager that may be replaced.
    context.m_strings = GetService<StringTableManager>(EService_StringTableManager);
    context.m_table = m_stringTable;
    context.m_actions = m_actions;
    return context;
}

const char16_t* FontBank::StringIdFormat(uint32_t stringId) const
{
    const auto* const strings = GetService<StringTableManager>(EService_StringTableManager);
    return strings != nullptr ? strings->GetString(m_stringTable, stringId) : u"";
}

float FontBank::WrapPixels() const
{
    return m_wrapWidth * m_screenWidth;
}

// Works on the text already in m_formatter, so Format must come first. Without a screen size the
// extent keeps its initial values, which avoids a division by zero.
TextExtent FontBank::LayOut(bool wrap)
{
    TextLayoutSettings settings;
    settings.m_fontScale = m_fontScale;
    settings.m_scaleX = m_scaleX;
    settings.m_scaleY = m_scaleY;
    settings.m_extraAdvance = m_extraAdvance;
    settings.m_flags = m_layoutFlags;
    settings.m_top = m_boxY;
    settings.m_wrapWidth = WrapPixels();
    m_layout.Layout(m_data, settings, m_formatter.Text(), m_formatter.Length(), wrap);
    TextExtent extent;
    if (m_screenWidth > 0.0f && m_screenHeight > 0.0f)
    {
        extent.m_width = m_layout.WidestLine() / m_screenWidth;
        extent.m_height = m_layout.Height() / m_screenHeight;
    }
    return extent;
}

// Left edge of a line in pixels. With the box at 100, a wrap width of 400 and a line of 150, right
// gives 350 and centre 225; other values align left. A line wider than the wrap width starts left
// of the box in both cases.
float FontBank::LineX(const TextLine& line) const
{
    switch (m_justify)
    {
    case TextStyle::EJustify_Right: return m_boxX + WrapPixels() - line.m_width;
    case TextStyle::EJustify_Centre: return m_boxX + (WrapPixels() - line.m_width) * 0.5f;
    default: return m_boxX;
    }
}

void FontBank::Submit(TextQuadTarget* target)
{
    if (m_batch.m_count != 0 && target != nullptr)
    {
        m_batch.m_quads = m_batch.m_vertices;
        target->DrawTextQuads(m_batch);
    }
    // Cleared even when there is no target, so that Emit can refill the vertices from index 0.
    m_batch.m_count = 0;
}

void FontBank::Emit(TextQuadTarget* target)
{
    const float scaleX = m_fontScale * m_scaleX;
    const float scaleY = m_fontScale * m_scaleY;
    // A batch carries one texture and one layer, so the whole text is walked again for each pair
    // of page and layer, and glyphs of other pairs are skipped. Two pages with two layers take
    // four walks.
    for (uint32_t page = 0; page < m_data.PageCount(); ++page)
    {
        for (uint32_t layer = 0; layer < m_data.LayerCount(); ++layer)
        {
            m_batch.m_count = 0;
            m_batch.m_textureId = m_argument * kPageIdStride + page;
            m_batch.m_layer = layer;
            for (uint32_t lineIndex = 0; lineIndex < m_layout.LineCount(); ++lineIndex)
            {
                const TextLine& line = m_layout.Line(lineIndex);
                const float lineX = LineX(line);
                for (uint32_t at = line.m_first; at < uint32_t(line.m_first) + line.m_count; ++at)
                {
                    const PlacedGlyph& placed = m_layout.Glyph(at);
                    const FontGlyph glyph = m_data.Glyph(placed.m_glyph);
                    if (glyph.m_page != page || glyph.m_layer != layer)
                        continue;
                    // Icon characters are drawn in white instead of the text colour but keep its
                    // alpha, so they fade with the text.
                    const bool icon = placed.m_character >= kIconFirst && placed.m_character <= kIconLast;
                    TextQuad& quad = m_batch.m_vertices[m_batch.m_count++];
                    quad.m_red = icon ? 1.0f : m_colour[0];
                    quad.m_green = icon ? 1.0f : m_colour[1];
                    quad.m_blue = icon ? 1.0f : m_colour[2];
                    quad.m_alpha = m_colour[3];
                    // Pixel sums are divided by the screen size into fractions. Only x adds the
                    // box position here, through LineX; the box's top was given to the layout as
                    // m_top.
                    quad.m_x = (float(glyph.m_bearing) * scaleX + placed.m_penX + lineX) / m_screenWidth;
                    quad.m_y = (float(glyph.VerticalOffset()) * scaleY + line.m_y) / m_screenHeight;
                    quad.m_width = float(glyph.m_width) * scaleX / m_screenWidth;
                    quad.m_height = float(glyph.m_height) * scaleY / m_screenHeight;
                    // A glyph 16 texels wide at column 64 runs from 0.25 to 0.3125.
                    quad.m_u0 = float(glyph.m_column) / kTexelsPerPage;
                    quad.m_v0 = float(glyph.m_row) / kTexelsPerPage;
                    quad.m_u1 = float(glyph.m_column + glyph.m_width) / kTexelsPerPage;
                    quad.m_v1 = float(glyph.m_row + glyph.m_height) / kTexelsPerPage;
                    // A full batch goes out at once, before another quad could be added beyond
                    // kMaxQuads.
                    if (m_batch.m_count == TextQuadBatch::kMaxQuads)
                        Submit(target);
                }
            }
            // Sends what is left for this pair; nothing is drawn when no glyph matched.
            Submit(target);
        }
    }
}

TextExtent FontBank::DrawWideText(TextQuadTarget* target, const char16_t* format, std::span<const TextFormatArg> args)
{
    m_formatter.Format(format, args, Context());
    const TextExtent extent = LayOut(true);
    // Emit divides by the screen size, so drawing is skipped until both sides are positive.
    if (m_screenWidth > 0.0f && m_screenHeight > 0.0f)
        Emit(target);
    return extent;
}

TextExtent FontBank::DrawText(TextQuadTarget* target, const char* format, std::span<const TextFormatArg> args)
{
    m_formatter.Format(format, args, Context());
    const TextExtent extent = LayOut(true);
    if (m_screenWidth > 0.0f && m_screenHeight > 0.0f)
        Emit(target);
    return extent;
}

TextExtent FontBank::DrawStringIdText(TextQuadTarget* target, uint32_t stringId, std::span<const TextFormatArg> args)
{
    // The looked-up string is itself the format, so its placeholders are filled from args.
    return DrawWideText(target, StringIdFormat(stringId), args);
}

// Shares m_formatter and m_layout with drawing, so measuring replaces the text and layout of the
// previous call. With wrap false the layout is asked not to wrap, whereas drawing always asks for
// wrapping.
TextExtent FontBank::MeasureWideText(bool wrap, const char16_t* format, std::span<const TextFormatArg> args)
{
    m_formatter.Format(format, args, Context());
    return LayOut(wrap);
}

TextExtent FontBank::MeasureText(bool wrap, const char* format, std::span<const TextFormatArg> args)
{
    m_formatter.Format(format, args, Context());
    return LayOut(wrap);
}

TextExtent FontBank::MeasureStringIdText(bool wrap, uint32_t stringId, std::span<const TextFormatArg> args)
{
    return MeasureWideText(wrap, StringIdFormat(stringId), args);
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<FontBank>, EObjectType_FontBank);
}};
