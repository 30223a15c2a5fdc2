/*
 * Turns the glyphs of a font into a font bank file. Render loads each character with FreeType,
 * copies its coverage, packs the copies onto square alpha pages and fills a FontBankSource with
 * metrics, glyph records and kerning. WriteFile then serialises that source in two parts, the
 * records by WriteFbnk and the pages by WritePages as a textured model, and WriteStreamedFile
 * wraps both in an inner archive that becomes the single entry of an outer one. WritePageModel and
 * WriteStreamedFile take no font data, so other writers can pass them their own texels and
 * entries.
 */
#include "tools/content/FontBankWriter.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "render/device/DdsDataWriter.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/ModelBlockWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
constexpr uint32_t kGlyphPadding = 1;                 ///< texels between glyphs on a page
// Largest value of the one-byte record fields; it also caps the copied bitmap sides and the number
// of pages.
constexpr uint32_t kMaxByte = 255;
constexpr uint32_t kOuterEntryTag = fourCC("CHNK");   ///< the inner archive, as the outer archive's entry
constexpr uint8_t kPageMaterialListFlags = 0x10;
/// Material type of the pages: screen sprites, drawn over the scene, blended by the glyphs' alpha.
constexpr uint32_t kPageMaterialType = 8;
constexpr uint32_t kOpaqueWhite = 0x00FFFFFFu;        ///< ARGB without alpha: the page's alpha is the glyph

// Saturates instead of wrapping: -3 becomes 0 and 300 becomes 255, where a bare cast would give
// 253 and 44.
uint8_t ClampByte(long value)
{
    return uint8_t(std::clamp<long>(value, 0, long(kMaxByte)));
}

// Stores the low byte first whatever the host's byte order, so 0x1234 goes out as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

/// Frees the FreeType library and face on every way out.
struct FreeTypeFont
{
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    ~FreeTypeFont()
    {
        // The face goes first, because FT_Done_FreeType also destroys the faces still open in the
        // library and would leave this pointer dangling. The null checks cover a Render that
        // stopped before either was created.
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
    }
};

/// A glyph's coverage before it is placed on a page.
struct RenderedGlyph
{
    // Page, row and column are filled in later, by PagePacker::Place.
    FontGlyph m_record;
    // The bitmap may be narrower than the record's cell, which also covers the spacing up to the
    // advance. Place copies this many texels but moves on by the cell's width.
    uint32_t m_bitmapWidth = 0;
    uint32_t m_bitmapHeight = 0;
    // One coverage byte per texel, m_bitmapWidth * m_bitmapHeight of them, with no padding between
    // rows.
    std::vector<uint8_t> m_alpha;
};

/// Shelf packing of glyph cells onto pages.
class PagePacker
{
public:
    // Puts the cell at the cursor on the last page and writes its position into the record. Cells
    // run left to right on a shelf as deep as its tallest cell; a full shelf opens the next one
    // below it, a full page opens a new page. Earlier pages are not revisited, so the order of the
    // calls decides the packing.
    bool Place(RenderedGlyph& glyph, std::vector<std::vector<uint8_t>>& pages)
    {
        const uint32_t width = glyph.m_record.m_width;
        const uint32_t height = glyph.m_record.m_height;
        if (width > FontBankWriter::kPageSide || height > FontBankWriter::kPageSide)
            return false;
        // Width is tested before height because a new shelf moves m_y. With m_x at 250, a cell 10
        // wide would end at 260, past 256, so it wraps first and its height is then measured from
        // the new shelf.
        if (pages.empty() || m_x + width > FontBankWriter::kPageSide)
        {
            m_x = 0;
            m_y += m_shelfHeight;
            m_shelfHeight = 0;
        }
        if (pages.empty() || m_y + height > FontBankWriter::kPageSide)
        {
            // Page numbers and the page count are single bytes, so there are at most 255 pages,
            // numbered 0 to 254.
            if (pages.size() == kMaxByte)
                return false;
            pages.emplace_back(size_t(FontBankWriter::kPageSide) * FontBankWriter::kPageSide, uint8_t(0));
            m_x = 0;
            m_y = 0;
            m_shelfHeight = 0;
        }
        // A cell that ends on the page's last texel keeps its row and column below 256.
        glyph.m_record.m_page = uint8_t(pages.size() - 1);
        // When cells and padding add up to exactly 256, a cell of width 0 still passes the fit
        // test; it gets column 255, not 256 wrapped to 0.
        glyph.m_record.m_column = uint8_t(std::min(m_x, kMaxByte));
        glyph.m_record.m_row = uint8_t(std::min(m_y, kMaxByte));
        std::vector<uint8_t>& page = pages.back();
        for (uint32_t y = 0; y < glyph.m_bitmapHeight && m_y + y < FontBankWriter::kPageSide; ++y)
        {
            for (uint32_t x = 0; x < glyph.m_bitmapWidth && m_x + x < FontBankWriter::kPageSide; ++x)
                page[(m_y + y) * FontBankWriter::kPageSide + m_x + x] = glyph.m_alpha[y * glyph.m_bitmapWidth + x];
        }
        // The gap texels stay 0, so the ink of neighbouring cells does not touch.
        m_x += width + kGlyphPadding;
        m_shelfHeight = std::max(m_shelfHeight, height + kGlyphPadding);
        return true;
    }

private:
    // Left edge of the next cell on the current shelf.
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    // Tallest cell of the current shelf so far, padding included; m_y moves down by this when the
    // shelf is full.
    uint32_t m_shelfHeight = 0;
};

/// A hollow box the height of the capitals, drawn for characters the font lacks.
RenderedGlyph MissingGlyph(uint32_t ascender)
{
    RenderedGlyph glyph;
    // The minimum of 3 leaves a hole inside the one-texel outline. An ascender of 20 gives a box
    // 20 high and 12 wide, an ascender of 0 one of 3 by 3.
    const uint32_t height = std::max<uint32_t>(ascender, 3);
    const uint32_t width = std::max<uint32_t>(height * 3 / 5, 3);
    glyph.m_record.m_code = FontBankData::kMissingGlyphCode;
    glyph.m_record.m_bearing = 1;
    glyph.m_record.m_width = uint8_t(width);
    glyph.m_record.m_height = uint8_t(height);
    glyph.m_bitmapWidth = width;
    glyph.m_bitmapHeight = height;
    glyph.m_alpha.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            if (x == 0 || y == 0 || x + 1 == width || y + 1 == height)
                glyph.m_alpha[y * width + x] = uint8_t(kMaxByte);
        }
    }
    return glyph;
}
}  // namespace

namespace FontBankWriter
{
bool Render(const std::string& fontPath, uint32_t pixelHeight, std::vector<char16_t> characters,
            FontBankSource& out, std::string& error)
{
    // Nothing of an earlier font survives in the caller's source. After a false return it may be
    // empty or only partly filled.
    out = FontBankSource();
    FreeTypeFont font;
    // The chain stops at the first failure, so the handles of later steps stay null for the
    // destructor. A width of 0 tells FreeType to use pixelHeight in both directions.
    if (FT_Init_FreeType(&font.m_library) != 0 || FT_New_Face(font.m_library, fontPath.c_str(), 0, &font.m_face) != 0 ||
        FT_Set_Pixel_Sizes(font.m_face, 0, pixelHeight) != 0)
    {
        error = "cannot read the font " + fontPath;
        return false;
    }
    FT_Face face = font.m_face;
    // FreeType gives these metrics, like the advances below, in 1/64 pixel; the shift leaves whole
    // pixels, so 1216 becomes 19.
    const long ascender = face->size->metrics.ascender >> 6;
    const long lineHeight = face->size->metrics.height >> 6;

    // Sorting has to come first, since std::unique drops only neighbouring duplicates. It also
    // puts the glyph records in ascending code order, which the loops below keep.
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    // The box glyph takes U+FFFE and stays last in code order.
    characters.erase(std::remove_if(characters.begin(), characters.end(),
                                    [](char16_t c) { return c >= FontBankData::kMissingGlyphCode; }),
                     characters.end());

    std::vector<RenderedGlyph> rendered;
    long widest = 0;
    long widestDigit = 0;
    for (const char16_t c : characters)
    {
        // Index 0 stands for a character the font has no glyph for; it is left out here instead of
        // being drawn as the font's own substitute.
        if (FT_Get_Char_Index(face, c) == 0 || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The copy below takes one coverage byte per texel, which only the gray mode provides. A
        // blank glyph has no rows to copy, so its mode does not matter.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
            continue;
        const long advance = slot->advance.x >> 6;
        widest = std::max(widest, advance);
        if (c >= u'0' && c <= u'9')
            widestDigit = std::max(widestDigit, advance);
        // The space yields a metric and no record, but its advance has already counted towards the
        // widest cell.
        if (c == u' ')
        {
            out.m_metrics.m_spaceWidth = ClampByte(advance);
            continue;
        }
        RenderedGlyph glyph;
        // The bearing byte cannot be negative, so ink that starts left of the pen is moved to
        // start at it.
        const long bearing = std::max<long>(slot->bitmap_left, 0);
        const long above = long(slot->bitmap_top) - ascender;   // ink above the line's top
        glyph.m_record.m_code = uint16_t(c);
        glyph.m_record.m_bearing = ClampByte(bearing);
        // The cell runs to the advance, so the glyph's width carries its right-side spacing.
        glyph.m_record.m_width = ClampByte(std::max<long>(advance - bearing, long(bitmap.width)));
        glyph.m_record.m_height = ClampByte(long(bitmap.rows));
        // With an ascender of 20, a bitmap top of 15 gives bias 0 and placement 5. A top of 23
        // gives bias 3 and placement 20 - 23 + 3 = 0, so the bias takes up what the unsigned
        // placement cannot express.
        glyph.m_record.m_bias = ClampByte(above);
        glyph.m_record.m_placement = ClampByte(ascender - long(slot->bitmap_top) + glyph.m_record.m_bias);
        glyph.m_bitmapWidth = std::min<uint32_t>(bitmap.width, kMaxByte);
        glyph.m_bitmapHeight = std::min<uint32_t>(bitmap.rows, kMaxByte);
        glyph.m_alpha.assign(size_t(glyph.m_bitmapWidth) * glyph.m_bitmapHeight, 0);
        for (uint32_t y = 0; y < glyph.m_bitmapHeight; ++y)
        {
            // Rows are copied singly because the pitch may be larger than the width. The copy
            // itself is needed because the next FT_Load_Char reuses the slot and its bitmap.
            const uint8_t* const row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            std::memcpy(&glyph.m_alpha[size_t(y) * glyph.m_bitmapWidth], row, glyph.m_bitmapWidth);
        }
        rendered.push_back(std::move(glyph));
    }
    rendered.push_back(MissingGlyph(uint32_t(std::max<long>(ascender, 0))));

    PagePacker packer;
    for (RenderedGlyph& glyph : rendered)
    {
        if (!packer.Place(glyph, out.m_pages))
        {
            error = "the glyphs do not fit " + std::to_string(kMaxByte) + " pages";
            return false;
        }
        // The record is copied only now, after Place has completed it with the page, row and
        // column.
        out.m_glyphs.push_back(glyph.m_record);
    }

    // Letter pairs the font draws closer together; the bank can only move a glyph left.
    if (FT_HAS_KERNING(face))
    {
        for (char16_t previous = 0; previous < 0x80; ++previous)
        {
            const int before = FontBankData::KerningIndex(previous);
            if (before < 0)
                continue;
            for (char16_t current = 0; current < 0x80; ++current)
            {
                const int now = FontBankData::KerningIndex(current);
                FT_Vector delta{};
                if (now < 0 || FT_Get_Kerning(face, FT_Get_Char_Index(face, previous), FT_Get_Char_Index(face, current),
                                              FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                // The row of the table is the current letter, the column the one before it. A
                // kerning of -128, in 1/64 pixel, is stored as 2; a positive one leaves the entry
                // at 0.
                if (delta.x < 0)
                    out.m_kerning[size_t(now) * FontBankData::kKerningLetters + size_t(before)] = ClampByte((-delta.x) >> 6);
            }
        }
    }

    out.m_metrics.m_lineHeight = ClampByte(lineHeight);
    out.m_metrics.m_cellWidth = ClampByte(widest);
    out.m_metrics.m_digitAdvance = ClampByte(widestDigit);
    out.m_metrics.m_pageCount = uint8_t(out.m_pages.size());
    out.m_metrics.m_layerCount = 1;
    return true;
}

std::vector<uint8_t> WriteFbnk(const FontBankSource& source)
{
    std::vector<uint8_t> out;
    out.reserve(FontBankData::EntryBytes(uint32_t(source.m_glyphs.size())));
    const uint32_t magic = FontBankData::kMagic;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(magic >> shift));
    PutU16(out, uint16_t(source.m_glyphs.size()));
    const FontBankMetrics& metrics = source.m_metrics;
    for (const uint8_t byte : {metrics.m_lineHeight, metrics.m_cellWidth, metrics.m_spaceWidth, metrics.m_extraMetric,
                               metrics.m_digitAdvance, metrics.m_pageCount, metrics.m_layerCount})
        out.push_back(byte);
    // 13 bytes are written so far (magic 4, count 2, metrics 7); zeros fill the rest so that the
    // glyph records start at kHeaderBytes.
    out.resize(FontBankData::kHeaderBytes, 0);
    for (const FontGlyph& glyph : source.m_glyphs)
    {
        // Each record takes 12 bytes, and the order of this list is the file's layout: height
        // before width, row before column.
        PutU16(out, glyph.m_code);
        for (const uint8_t byte : {glyph.m_placement, glyph.m_bearing, glyph.m_height, glyph.m_width, glyph.m_row,
                                   glyph.m_column, glyph.m_layer, glyph.m_bias, glyph.m_page, glyph.m_unused})
            out.push_back(byte);
    }
    out.insert(out.end(), source.m_kerning.begin(), source.m_kerning.end());
    return out;
}

bool WritePageModel(uint32_t pageCount, uint32_t side, const std::function<uint32_t(uint32_t, uint64_t)>& texelArgb,
                    std::vector<uint8_t>& out, std::string& error)
{
    ModelBlockSpec spec;
    spec.m_textureSet = true;
    for (uint32_t page = 0; page < pageCount; ++page)
    {
        DdsImageShape shape;
        shape.m_width = side;
        shape.m_height = side;
        ModelTextureSpec texture;
        texture.m_image = DdsDataWriter::Write(shape, [&](uint32_t, uint32_t, uint8_t* bytes, uint64_t count) {
            // The count is in bytes, so a texel is written only when all four of its bytes fit.
            // Texels are numbered from 0 in each call.
            for (uint64_t texel = 0; texel * 4 + 4 <= count; ++texel)
            {
                const uint32_t argb = texelArgb(page, texel);
                std::memcpy(bytes + texel * 4, &argb, sizeof(argb));
            }
        });
        texture.m_width = side;
        texture.m_height = side;
        spec.m_textures.push_back(std::move(texture));
        ModelMaterialSpec material;
        material.m_typeWord = kPageMaterialType;
        // Each pass adds one texture, one material and one list, so page p has index p in all
        // three; this reference relies on that.
        material.m_textures.push_back(page);
        spec.m_materials.push_back(material);
        spec.m_lists.push_back({page, 1, kPageMaterialListFlags, 0.0f});
    }
    return ModelBlockWriter::Write(spec, out, error);
}

bool WritePages(const FontBankSource& source, std::vector<uint8_t>& out, std::string& error)
{
    return WritePageModel(uint32_t(source.m_pages.size()), kPageSide,
                          [&source](uint32_t page, uint64_t texel) {
                              const std::vector<uint8_t>& alpha = source.m_pages[page];
                              // A page with too few alpha bytes is transparent past its end. A
                              // coverage of 128 gives the texel 0x80FFFFFF.
                              const uint8_t a = texel < alpha.size() ? alpha[texel] : 0;
                              return kOpaqueWhite | (uint32_t(a) << 24);
                          },
                          out, error);
}

// Names are read by the index of their entry, so there must be at least as many names as entries.
// The entries only point at their bytes, which the caller keeps alive until the return.
bool WriteStreamedFile(const std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>>& entries,
                       const std::vector<std::string>& names, const std::string& fileName, std::vector<uint8_t>& out,
                       std::string& error)
{
    ChunkArchiveWriter inner(EChunkLayout_Image);
    std::vector<uint8_t> innerBytes;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const uint32_t tag = entries[i].first;
        // Any tag other than the model's and the font bank's gets version 1.
        const uint8_t version = tag == ChunkKind::kModelDataN ? uint8_t(ModelFormat::kModelDataNVersion)
                                                              : (tag == ChunkKind::kFontBank ? kFbnkVersion : 1);
        const std::vector<uint8_t>& bytes = *entries[i].second;
        if (!inner.AddEntry(tag, version, bytes.data(), uint32_t(bytes.size()), names[i].c_str()))
        {
            error = "cannot lay out the inner archive of " + fileName;
            return false;
        }
    }
    if (!inner.Write(innerBytes, error))
    {
        // A reason given by the archive writer is kept; the general text only fills in for an
        // empty one.
        if (error.empty())
            error = "cannot lay out the inner archive of " + fileName;
        return false;
    }
    ChunkArchiveWriter outer(EChunkLayout_Streamed);
    // The inner archive must be complete by now, because its finished bytes are the payload of the
    // outer entry.
    if (!outer.AddEntry(kOuterEntryTag, 0, innerBytes.data(), uint32_t(innerBytes.size()), fileName.c_str()) ||
        !outer.Write(out, error))
    {
        if (error.empty())
            error = "cannot lay out " + fileName;
        return false;
    }
    return true;
}

bool WriteFile(const FontBankSource& source, std::vector<uint8_t>& out, std::string& error)
{
    // Both buffers are locals that outlive the call below, which receives pointers to them.
    const std::vector<uint8_t> fbnk = WriteFbnk(source);
    std::vector<uint8_t> pages;
    if (!WritePages(source, pages, error))
        return false;
    return WriteStreamedFile({{ChunkKind::kFontBank, &fbnk}, {ChunkKind::kModelDataN, &pages}}, {"FONT", "FONTPAGES"},
                             "FONT.BNK", out, error);
}
}  // namespace FontBankWriter
