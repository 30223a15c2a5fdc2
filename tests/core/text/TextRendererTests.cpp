/*
 * Lays out and draws text with a small font bank built in memory, then checks the lines, pen
 * positions and quads that come out. The fixture wraps the bank's bytes in an archive image and
 * attaches it to a FontBank; measuring or drawing fills the bank's layout, and drawing also sends
 * quads to a target that records them. Layout values are in pixels, while positions, extents and
 * quads are fractions of the 640 by 480 screen, so the expected values convert between the two.
 * Style settings stay on the bank between calls, so the order of steps within a test matters.
 */
#include "core/files/ChunkArchive.h"
#include "core/text/FontBank.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextLayout.h"
#include "tests/support/FontBankTestBank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FontTest;

namespace
{
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
constexpr uint32_t kArgument = 41;
constexpr float kGlyph = kGlyphWidth;   // pixels each test glyph advances

/// Keeps a copy of every batch submitted.
class RecordingTarget final : public TextQuadTarget
{
public:
    struct Batch
    {
        uint32_t m_textureId;
        uint32_t m_layer;
        std::vector<TextQuad> m_quads;
    };
    std::vector<Batch> m_batches;

    // The quads are copied out of the batch, so the record stays valid whatever the caller does
    // with its array afterwards.
    void DrawTextQuads(const TextQuadBatch& batch) override
    {
        EXPECT_LE(batch.m_count, TextQuadBatch::kMaxQuads);
        m_batches.push_back({batch.m_textureId, batch.m_layer, {batch.m_quads, batch.m_quads + batch.m_count}});
    }
    std::vector<TextQuad> AllQuads() const
    {
        std::vector<TextQuad> quads;
        for (const Batch& batch : m_batches)
            quads.insert(quads.end(), batch.m_quads.begin(), batch.m_quads.end());
        return quads;
    }
};

/// A font bank attached from an in-memory inner archive, as a loader would attach it.
class TextDrawing : public testing::Test
{
protected:
    // Can be called again within a test to swap banks, so the old chunk is detached before
    // m_image, whose bytes the archive was attached to, is replaced. The ASSERT macros only leave
    // this function, not the test that called it.
    void Attach(const BankSpec& spec)
    {
        m_bank.DetachChunk();
        m_image = InnerImage(spec.Bytes());
        ASSERT_TRUE(m_archive.AttachImage(m_image.data(), m_image.size()));
        m_bank.AttachChunkWithArgument(kArgument, m_archive, 0);
        ASSERT_TRUE(m_bank.IsLoaded());
    }
    void SetUp() override
    {
        BankSpec spec = AsciiBank();
        // The pair is ordered: A followed by V is drawn closer, V followed by A is not.
        spec.SetKerning(u'A', u'V', 3);
        spec.Add(0x2460);
        spec.Add(0xFF01);
        Attach(spec);
    }
    TextExtent Measure(const char16_t* text, bool wrap = true) { return m_bank.MeasureWideText(wrap, text, {}); }
    float PenX(uint32_t glyph) const { return m_bank.Layout().Glyph(glyph).m_penX; }
    // Spaces move the pen but place no glyph, so the returned text has none: "aaaa bbbb" on one
    // line reads back as "aaaabbbb".
    std::u16string LineText(uint32_t line) const
    {
        std::u16string text;
        const TextLine& record = m_bank.Layout().Line(line);
        for (uint32_t at = record.m_first; at < uint32_t(record.m_first) + record.m_count; ++at)
            text.push_back(m_bank.Layout().Glyph(at).m_character);
        return text;
    }

    std::vector<uint8_t> m_image;
    ChunkArchive m_archive;
    FontBank m_bank;
    RecordingTarget m_target;
};

TEST_F(TextDrawing, WrapAtAQuarterBreaksAtSpacesAndInsideLongWords)
{
    m_bank.SetPosition(0.0f, 0.0f, 0.25f);   // 160 pixels
    const TextExtent extent = Measure(u"aaaa bbbb cccc dddd eeee ffff");
    ASSERT_EQ(m_bank.Layout().LineCount(), 2u);
    EXPECT_EQ(LineText(0), u"aaaabbbbccccdddd");
    EXPECT_EQ(LineText(1), u"eeeeffff");
    EXPECT_FLOAT_EQ(m_bank.Layout().Line(0).m_width, 4 * 4 * kGlyph + 3 * kSpaceWidth);
    EXPECT_FLOAT_EQ(PenX(16), 0.0f);   // the moved word starts its line
    EXPECT_FLOAT_EQ(extent.m_width, (4 * 4 * kGlyph + 3 * kSpaceWidth) / kScreenWidth);
    EXPECT_FLOAT_EQ(extent.m_height, 2 * kLineHeight / kScreenHeight);

    // A word longer than the width breaks before the glyph that would pass it.
    Measure(std::u16string(30, u'x').c_str());
    ASSERT_EQ(m_bank.Layout().LineCount(), 2u);
    EXPECT_EQ(m_bank.Layout().Line(0).m_count, 20u);   // 20 x 8 ends exactly on 160
    EXPECT_EQ(m_bank.Layout().Line(1).m_count, 10u);
    EXPECT_FLOAT_EQ(PenX(20), 0.0f);

    // Without wrapping it stays one line.
    Measure(std::u16string(30, u'x').c_str(), false);
    EXPECT_EQ(m_bank.Layout().LineCount(), 1u);
}

// The box starts at 0.1 and is 0.5 wide, so its right edge is 0.6. "Hello" is 40 of 640 pixels, or
// 0.0625, which puts its first glyph at 0.1 for left, 0.5375 for right and 0.31875 for centre.
TEST_F(TextDrawing, JustificationPlacesTheLineInTheBox)
{
    const float width = 5 * kGlyph / kScreenWidth;
    const struct
    {
        int m_justify;
        float m_x;
    } cases[] = {{TextStyle::EJustify_Left, 0.1f},
                 {TextStyle::EJustify_Right, 0.6f - width},
                 {TextStyle::EJustify_Centre, 0.1f + (0.5f - width) / 2}};
    for (const auto& c : cases)
    {
        // Without this, AllQuads would also return the quads of the earlier justifications.
        m_target.m_batches.clear();
        m_bank.SetPosition(0.1f, 0.2f, 0.5f);
        m_bank.SetJustification(c.m_justify);
        const TextExtent extent = m_bank.DrawText(&m_target, "Hello", {});
        EXPECT_FLOAT_EQ(extent.m_width, width);
        const std::vector<TextQuad> quads = m_target.AllQuads();
        ASSERT_EQ(quads.size(), 5u);
        EXPECT_NEAR(quads[0].m_x, c.m_x, 1e-6f) << "justification " << c.m_justify;
        EXPECT_NEAR(quads[4].m_x, c.m_x + 4 * kGlyph / kScreenWidth, 1e-6f);
    }
}

TEST_F(TextDrawing, QuadsCarryColourPlaceSizeAndTexture)
{
    BankSpec spec;
    FontGlyph& a = spec.Add(u'A');
    a.m_bearing = 2;
    a.m_column = 40;
    a.m_row = 64;
    FontGlyph& high = spec.Add(u'B');
    high.m_placement = 1;
    high.m_bias = 4;   // lifted above the line's top rather than wrapped round
    spec.Add(0x2460);
    Attach(spec);
    // The start is pixel 160 across and 240 down, the terms added in the expected positions below.
    m_bank.SetPosition(0.25f, 0.5f, 0.0f);
    m_bank.SetColour(0.5f, 0.25f, 0.125f, 0.75f);
    m_bank.SetScale(2.0f, 3.0f);
    m_bank.DrawWideText(&m_target, u"AB\u2460", {});
    const std::vector<TextQuad> quads = m_target.AllQuads();
    ASSERT_EQ(quads.size(), 3u);
    const TextQuad& q = quads[0];
    EXPECT_FLOAT_EQ(q.m_red, 0.5f);
    EXPECT_FLOAT_EQ(q.m_alpha, 0.75f);
    // The bearing is scaled but the start position is not: 2 x 2 + 160 = 164 pixels, or 0.25625 of
    // the width.
    EXPECT_FLOAT_EQ(q.m_x, (2 * 2.0f + 160.0f) / kScreenWidth);
    EXPECT_FLOAT_EQ(q.m_y, (2 * 3.0f + 240.0f) / kScreenHeight);
    EXPECT_FLOAT_EQ(q.m_width, kGlyph * 2.0f / kScreenWidth);
    EXPECT_FLOAT_EQ(q.m_height, kGlyphHeight * 3.0f / kScreenHeight);
    // Texture coordinates come from the glyph's unscaled cell on a 256 pixel page, so the text
    // scale changes the quad's size but not the part of the page it shows.
    EXPECT_FLOAT_EQ(q.m_u0, 40 / 256.0f);
    EXPECT_FLOAT_EQ(q.m_v0, 64 / 256.0f);
    EXPECT_FLOAT_EQ(q.m_u1, (40 + kGlyph) / 256.0f);
    EXPECT_FLOAT_EQ(q.m_v1, (64 + kGlyphHeight) / 256.0f);
    // Placement 1 less bias 4 gives -3, scaled by 3 to 9 pixels above the start. The difference
    // has to stay signed for this to work.
    EXPECT_FLOAT_EQ(quads[1].m_y, (-3 * 3.0f + 240.0f) / kScreenHeight);
    // Button icons keep their own colour and take the text's alpha.
    EXPECT_FLOAT_EQ(quads[2].m_red, 1.0f);
    EXPECT_FLOAT_EQ(quads[2].m_blue, 1.0f);
    EXPECT_FLOAT_EQ(quads[2].m_alpha, 0.75f);
    ASSERT_EQ(m_target.m_batches.size(), 1u);
    // A texture id is the attach argument times the stride, plus the page number, here page 0.
    EXPECT_EQ(m_target.m_batches[0].m_textureId, kArgument * FontBank::kPageIdStride);
}

// A batch ends when it is full or when the page or layer changes. The 200 a's split into 128 and
// 72, the b's start a new batch because they are on page 1, and the c's share that page but need
// their own batch for layer 1.
TEST_F(TextDrawing, BatchesHoldAtMost128QuadsOfOnePageAndLayer)
{
    BankSpec spec;
    spec.m_metrics[5] = 2;   // pages
    spec.m_metrics[6] = 2;   // layers
    spec.Add(u'a', 0);
    spec.Add(u'b', 1);
    spec.Add(u'c', 1).m_layer = 1;
    Attach(spec);
    const std::u16string text = std::u16string(200, u'a') + std::u16string(100, u'b') + std::u16string(3, u'c');
    m_bank.DrawWideText(&m_target, text.c_str(), {});
    ASSERT_EQ(m_target.m_batches.size(), 4u);
    const uint32_t page0 = kArgument * FontBank::kPageIdStride;
    const struct
    {
        uint32_t m_texture, m_layer;
        size_t m_count;
    } expected[] = {{page0, 0, 128}, {page0, 0, 72}, {page0 + 1, 0, 100}, {page0 + 1, 1, 3}};
    for (size_t batch = 0; batch < 4; ++batch)
    {
        EXPECT_EQ(m_target.m_batches[batch].m_textureId, expected[batch].m_texture) << batch;
        EXPECT_EQ(m_target.m_batches[batch].m_layer, expected[batch].m_layer) << batch;
        EXPECT_EQ(m_target.m_batches[batch].m_quads.size(), expected[batch].m_count) << batch;
    }
}

TEST_F(TextDrawing, KerningAndTheFixedModes)
{
    Measure(u"AVA");
    // 8 - 3 = 5 for the V. The last A follows at 13, since only the A to V step is shortened.
    EXPECT_FLOAT_EQ(PenX(1), kGlyph - 3);   // A then V: moved left by the pair's kerning
    EXPECT_FLOAT_EQ(PenX(2), 2 * kGlyph - 3);
    Measure(u"\u00C0V");   // À folds to A; no glyph, so only V is placed
    EXPECT_EQ(m_bank.Layout().GlyphCount(), 1u);

    // Digits advance by the fixed width whatever their own, so the letter after two of them starts
    // at twice that width.
    m_bank.SetLayoutFlags(TextStyle::ELayoutFlag_FixedDigits);
    Measure(u"11a");
    EXPECT_FLOAT_EQ(PenX(1), kDigitAdvance);
    EXPECT_FLOAT_EQ(PenX(2), 2 * kDigitAdvance);

    m_bank.SetLayoutFlags(TextStyle::ELayoutFlag_FixedCell);
    Measure(u"AV");
    // Half of the cell's spare room goes on each side of the glyph, while the pen itself moves by
    // whole cells.
    const float centre = (kCellWidth - kGlyph) / 2;
    EXPECT_FLOAT_EQ(PenX(0), centre);
    EXPECT_FLOAT_EQ(PenX(1), kCellWidth + centre);

    // The flag has to be cleared here, or the next check would pass because of it rather than
    // because of the character.
    m_bank.SetLayoutFlags(0);
    Measure(u"\uFF01");   // full-width forms sit in the cell without the flag
    EXPECT_FLOAT_EQ(PenX(0), centre);

    m_bank.SetExtraAdvance(2.0f);
    m_bank.SetFontScale(2.0f);
    const TextExtent extent = Measure(u"ab");
    // The font scale applies to the extra advance as well as to the glyph: (8 + 2) x 2 = 20.
    EXPECT_FLOAT_EQ(PenX(1), (kGlyph + 2.0f) * 2.0f);
    EXPECT_FLOAT_EQ(extent.m_height, kLineHeight * 2.0f / kScreenHeight);
}

TEST_F(TextDrawing, SpacesBreaksAndIgnoredCharacters)
{
    // The second glyph's pen shows how wide each space is: U+2000 counts as two spaces, U+2002 as
    // a half, U+2009 as a quarter and U+200A as one pixel. The characters in the last row add no
    // width and no glyph.
    const struct
    {
        const char16_t* m_text;
        float m_secondPen;
    } spaces[] = {
        {u"a b", kGlyph + kSpaceWidth},          {u"a\u2000b", kGlyph + 2 * kSpaceWidth},
        {u"a\u2002b", kGlyph + kSpaceWidth / 2}, {u"a\u2009b", kGlyph + kSpaceWidth / 4},
        {u"a\u200Ab", kGlyph + 1},               {u"a\u00A0b", kGlyph + kSpaceWidth},
        {u"a\u3000b", kGlyph + kSpaceWidth},     {u"a\u200B\uFEFF\u202Ab", kGlyph},
    };
    for (const auto& c : spaces)
    {
        Measure(c.m_text);
        ASSERT_EQ(m_bank.Layout().GlyphCount(), 2u);
        EXPECT_FLOAT_EQ(PenX(1), c.m_secondPen) << std::u16string(c.m_text).size();
    }
    // A no-break space gives no break point: the pair moves as one word.
    m_bank.SetPosition(0.0f, 0.0f, 20.0f / kScreenWidth);
    // The box is 20 pixels wide. The text is treated as one word too long for it, so it breaks
    // before the c and leaves two glyphs on the first line. An ordinary space would have moved
    // "bc" down together and left one.
    Measure(u"a\u00A0bc");
    EXPECT_EQ(m_bank.Layout().Line(0).m_count, 2u);

    m_bank.SetPosition(0.0f, 0.1f, 0.0f);
    // CR LF counts as one break, and LF, U+2028 and a lone CR as one each, so four breaks give
    // five lines. The first line is at 0.1 x 480 = 48 pixels.
    Measure(u"a\r\nb\nc\u2028d\re");
    ASSERT_EQ(m_bank.Layout().LineCount(), 5u);
    EXPECT_FLOAT_EQ(m_bank.Layout().Line(4).m_y, 48.0f + 4 * kLineHeight);
}

TEST_F(TextDrawing, MissingGlyphsAndTheLimits)
{
    BankSpec spec;
    spec.Add(u'a');
    // A width of 5, unlike that of the other glyphs, lets the pen position after it prove which
    // glyph was used.
    spec.Add(FontBankData::kMissingGlyphCode).m_width = 5;
    Attach(spec);
    Measure(u"a\u00E9a");
    ASSERT_EQ(m_bank.Layout().GlyphCount(), 3u);
    EXPECT_EQ(m_bank.Layout().Glyph(1).m_glyph, 1);   // drawn with the U+FFFE glyph
    EXPECT_FLOAT_EQ(PenX(2), kGlyph + 5);

    // This bank has nothing to stand in for the missing character, so it is left out and takes no
    // glyph slot.
    Attach(AsciiBank());
    Measure(u"a\u00E9a");
    EXPECT_EQ(m_bank.Layout().GlyphCount(), 2u);   // skipped

    std::u16string manyLines;
    for (int line = 0; line < 25; ++line)
        manyLines += u"x\n";
    // Of the 25 one-glyph lines only the first 20 are kept, and the height counts just those.
    const TextExtent extent = Measure(manyLines.c_str());
    EXPECT_EQ(m_bank.Layout().LineCount(), TextLayout::kMaxLines);
    EXPECT_EQ(m_bank.Layout().GlyphCount(), TextLayout::kMaxLines);
    EXPECT_FLOAT_EQ(extent.m_height, TextLayout::kMaxLines * kLineHeight / kScreenHeight);

    // Wrapped text that needs more than the 20 lines: the glyphs that would open line 21 are not placed.
    m_bank.SetPosition(0.0f, 0.0f, 20.0f / kScreenWidth);
    // One "ab" takes 16 of the 20 pixels, so each of the 25 words needs its own line. The first 20
    // fit, which gives 40 glyphs, and the last line must end exactly at the glyph count so that no
    // glyph is left outside a line.
    Measure(u"ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab");
    ASSERT_EQ(m_bank.Layout().LineCount(), TextLayout::kMaxLines);
    const TextLine& last = m_bank.Layout().Line(TextLayout::kMaxLines - 1);
    EXPECT_EQ(uint32_t(last.m_first) + last.m_count, m_bank.Layout().GlyphCount());
    EXPECT_EQ(m_bank.Layout().GlyphCount(), 2 * TextLayout::kMaxLines);
    // In a box of 20 pixels the next text would run into the line limit long before its 1022
    // glyphs were placed.
    m_bank.SetPosition(0.0f, 0.0f, 0.0f);

    const std::u16string many(1022, u'y');
    m_bank.SetScale(0.1f, 0.1f);
    Measure(many.c_str());
    EXPECT_EQ(m_bank.Layout().GlyphCount(), 1022u);
    const TextFormatArg args[] = {u"zzz", u"zzz"};
    // The limit holds for the formatted text: 1022 letters plus "zzz" would make 1025, and the
    // last three are dropped.
    m_bank.MeasureWideText(true, (many + u"%S").c_str(), args);
    EXPECT_EQ(m_bank.Layout().GlyphCount(), TextFormatter::kMaxChars);
}

TEST_F(TextDrawing, StringIdTextUsesTheTranslationAsASafeFormat)
{
    std::u16string table = u"\uFEFF<ID>00004</ID><TEXT>Lap %d of %d %s</TEXT>";
    StringTableManager strings;   // after its text, which must outlive it
    // The previous service is put back at the end, because strings is a local and the table must
    // not keep pointing to it.
    StringTableManager* const previous = GetService<StringTableManager>(EService_StringTableManager);
    SetService<StringTableManager>(EService_StringTableManager, &strings);
    ASSERT_EQ(strings.LoadTableFromMemory(table.data(), uint32_t(table.size() * 2)), 0);
    m_bank.SetStringTable(0);
    // One argument for three conversions: the first %d becomes 2 and the other two stay as text.
    // Without the spaces that leaves "Lap2of%d%s", 10 glyphs.
    const TextFormatArg args[] = {2};
    m_bank.DrawStringIdText(&m_target, 4, args);
    EXPECT_EQ(m_bank.Layout().GlyphCount(), std::u16string(u"Lap2of%d%s").size());
    EXPECT_EQ(m_target.AllQuads().size(), m_bank.Layout().GlyphCount());
    // An id that isn't in the table gives empty text, which clears the layout left by the draw
    // before it.
    m_bank.MeasureStringIdText(true, 99, {});
    EXPECT_EQ(m_bank.Layout().GlyphCount(), 0u);
    SetService<StringTableManager>(EService_StringTableManager, previous);
}
}  // namespace
