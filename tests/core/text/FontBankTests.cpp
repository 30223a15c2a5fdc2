/*
 * Checks font banks from their bytes up to drawn quads. The first tests parse a bank built in
 * memory, whole and then damaged, with no files involved. The fixture tests put bank files into a
 * memory file system and let a TextRenderer load them into its slots. Acquiring a path only starts
 * a load, so a test must poll the renderer or run the job queue before it looks at the glyphs.
 * Slots are shared by path and counted by reference, and the last release unloads the bank.
 * Renderer and queue stand in the global service table during a test, and their predecessors are
 * put back afterwards.
 */
#include "core/files/ChunkArchive.h"
#include "core/text/FontBank.h"
#include "core/text/FontBankData.h"
#include "core/time/JobQueue.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRenderer.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/FontBankTestBank.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace FontTest;

namespace
{
TEST(FontBankData, ReadsTheBuilderLayout)
{
    BankSpec spec = AsciiBank();
    spec.SetKerning(u'A', u'V', 3);
    const std::vector<uint8_t> bytes = spec.Bytes();
    // The bank covers '!' to '~', 0x21 to 0x7E, which makes 94 glyphs. The space is not among
    // them, and adding a kerning pair does not change the size.
    ASSERT_EQ(bytes.size(), FontBankData::EntryBytes(94));
    FontBankData bank;
    ASSERT_EQ(bank.Parse(bytes.data(), bytes.size()), EFontBankError_None);
    EXPECT_EQ(bank.GlyphCount(), 94u);
    EXPECT_EQ(bank.LineHeight(), kLineHeight);
    EXPECT_EQ(bank.CellWidth(), kCellWidth);
    EXPECT_EQ(bank.SpaceWidth(), kSpaceWidth);
    EXPECT_EQ(bank.DigitAdvance(), kDigitAdvance);
    EXPECT_EQ(bank.PageCount(), 1);
    for (const char16_t c : {u'!', u'A', u'm', u'~'})
    {
        const int32_t index = bank.FindGlyph(c);
        // FindGlyph answers -1 for an unknown character, which must not reach Glyph as an index.
        ASSERT_GE(index, 0);
        EXPECT_EQ(bank.Glyph(uint32_t(index)).m_code, c);
    }
    // A space has no glyph of its own; its advance comes from SpaceWidth.
    EXPECT_EQ(bank.FindGlyph(u' '), -1);
    EXPECT_EQ(bank.FindGlyph(0x2460), -1);
    // Pairs of letters, accented ones folded to their base letter; anything else has none.
    EXPECT_EQ(bank.Kerning(u'A', u'V'), 3);
    // U+00C5 is an A with a ring, so it takes the pair of A and V. The next check swaps the
    // letters: a pair counts in one direction only.
    EXPECT_EQ(bank.Kerning(u'\u00C5', u'V'), 3);
    EXPECT_EQ(bank.Kerning(u'V', u'A'), 0);
    EXPECT_EQ(bank.Kerning(u'1', u'V'), 0);
    EXPECT_EQ(FontBankData::FoldLetter(u'\u00FF'), u'y');
    // The multiplication sign lies among the accented capitals but is not a letter, so it stays as
    // it is, while its neighbour U+00D8 folds to O.
    EXPECT_EQ(FontBankData::FoldLetter(u'\u00D7'), u'\u00D7');
    EXPECT_EQ(FontBankData::FoldLetter(u'\u00D8'), u'O');
}

struct DamageCase
{
    const char* m_name;
    // Changes the bytes of a valid three-glyph bank in place, including their number.
    std::function<void(std::vector<uint8_t>&)> m_damage;
    EFontBankError m_expected;
};

class FontBankDamage : public testing::TestWithParam<DamageCase>
{
};

TEST_P(FontBankDamage, IsRefusedAndLeavesNoGlyphs)
{
    BankSpec spec;
    spec.Add(u'A');
    spec.Add(u'B');
    spec.Add(u'C');
    std::vector<uint8_t> bytes = spec.Bytes();
    GetParam().m_damage(bytes);
    FontBankData bank;
    EXPECT_EQ(bank.Parse(bytes.data(), bytes.size()), GetParam().m_expected);
    // A refused bank must behave like an empty one, so that lookups find nothing from the part
    // already read.
    EXPECT_FALSE(bank.IsLoaded());
    EXPECT_EQ(bank.GlyphCount(), 0u);
    EXPECT_EQ(bank.FindGlyph(u'A'), -1);
    EXPECT_EQ(bank.Kerning(u'A', u'B'), 0);
}

// Offset of the second glyph record, the one for 'B'. Its neighbours 'A' and 'C' let a single
// changed byte break the order.
constexpr size_t kRecord1 = FontBankData::kHeaderBytes + FontBankData::kGlyphBytes;

// Each entry breaks one rule. In NotSorted the codes become A, Z, C, and in DuplicateCode A, A, C,
// so equal codes are refused as well as falling ones. KerningCut loses just the last byte, which
// already makes the bank too short.
const DamageCase kDamageCases[] = {
    {"Empty", [](std::vector<uint8_t>& b) { b.clear(); }, EFontBankError_Short},
    {"HeaderOnly", [](std::vector<uint8_t>& b) { b.resize(FontBankData::kHeaderBytes); }, EFontBankError_Short},
    {"KerningCut", [](std::vector<uint8_t>& b) { b.pop_back(); }, EFontBankError_Short},
    {"GlyphCountPastTheEntry", [](std::vector<uint8_t>& b) { b[4] = 0xFF; b[5] = 0xFF; }, EFontBankError_Short},
    {"BadMagic", [](std::vector<uint8_t>& b) { b[0] = 'F'; }, EFontBankError_BadMagic},
    {"NoPages", [](std::vector<uint8_t>& b) { b[11] = 0; }, EFontBankError_NoPages},
    {"NoLayers", [](std::vector<uint8_t>& b) { b[12] = 0; }, EFontBankError_NoPages},
    {"PagePastTheCount", [](std::vector<uint8_t>& b) { b[kRecord1 + 10] = 1; }, EFontBankError_PageOutOfRange},
    {"LayerPastTheCount", [](std::vector<uint8_t>& b) { b[kRecord1 + 8] = 5; }, EFontBankError_PageOutOfRange},
    {"NotSorted", [](std::vector<uint8_t>& b) { b[kRecord1] = 'Z'; }, EFontBankError_NotSorted},
    {"DuplicateCode", [](std::vector<uint8_t>& b) { b[kRecord1] = 'A'; }, EFontBankError_NotSorted},
};

INSTANTIATE_TEST_SUITE_P(Cases, FontBankDamage, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& entry) { return entry.param.m_name; });

/// The text renderer over a memory file system holding font bank files below the FRENCH locale.
class TextRendererSlots : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        // The renderer's loads go through the queue in the service table, so the test's queue has
        // to be in place before the renderer is made.
        m_previousQueue = GetService<JobQueue>(EService_JobQueue);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        const std::vector<uint8_t> file = FontFile(AsciiBank().Bytes());
        // Five names for the same bytes, one more than there are slots.
        for (const char* name : {"FONT.BNK", "AFONT.BNK", "BFONT.BNK", "CFONT.BNK", "DFONT.BNK"})
            m_files.Put(std::string("TERRITORY/EUROPE/LOCALE/FRENCH/FONTS/") + name, file);
        BankSpec damaged = AsciiBank();
        // No such page exists, so the file is found and read but its bank is refused.
        damaged.m_glyphs[3].m_page = 9;
        m_files.Put("TERRITORY/EUROPE/LOCALE/FRENCH/FONTS/BADFONT.BNK", FontFile(damaged.Bytes()));
        m_renderer = std::make_unique<TextRenderer>();
    }
    void TearDown() override
    {
        // The renderer goes first, while its queue is still registered and the files still exist.
        m_renderer.reset();
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
    }
    // Advances loads by polling the renderer, without running the queue. The limit of 1000 polls
    // turns a stuck load into a failed test. The final check polls once more after success, so
    // PollFontLoad must keep answering true when nothing is left to do.
    void Wait()
    {
        for (int poll = 0; poll < 1000 && !m_renderer->PollFontLoad(); ++poll)
        {
        }
        ASSERT_TRUE(m_renderer->PollFontLoad());
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    JobQueue m_queue;
    JobQueue* m_previousQueue = nullptr;
    // Declared after the files and the queue, so it is also destroyed before them.
    std::unique_ptr<TextRenderer> m_renderer;
};

TEST_F(TextRendererSlots, SamePathInOtherCaseSharesTheSlot)
{
    const int slot = m_renderer->AcquireFontBank("LANG:FONTS\\FONT.BNK");
    ASSERT_EQ(slot, 0);
    Wait();
    ASSERT_NE(m_renderer->Bank(slot), nullptr);
    EXPECT_TRUE(m_renderer->Bank(slot)->IsLoaded());
    EXPECT_EQ(m_renderer->Bank(slot)->Argument(), TextRenderer::kArgumentBase);
    // The same file in lower case only raises the count to 2; the slot keeps the spelling it was
    // first given.
    EXPECT_EQ(m_renderer->AcquireFontBank("lang:fonts\\font.bnk"), slot);
    EXPECT_EQ(m_renderer->ReferenceCount(slot), 2);
    // The count falls from 2 to 1, so nothing is unloaded and no load is pending.
    m_renderer->ReleaseFontBank(slot);
    EXPECT_TRUE(m_renderer->PollFontLoad());
    EXPECT_TRUE(m_renderer->Bank(slot)->IsLoaded());
    EXPECT_STREQ(m_renderer->FontBankPath(slot), "LANG:FONTS\\FONT.BNK");
    m_renderer->ReleaseFontBank(slot);
    Wait();
    // Slot 0 keeps its bank object after the last release, only emptied. Other slots lose theirs,
    // as the next test shows for slot 2.
    EXPECT_FALSE(m_renderer->Bank(slot)->IsLoaded());
    EXPECT_STREQ(m_renderer->FontBankPath(slot), "");
    EXPECT_EQ(m_renderer->ReferenceCount(slot), 0);
}

TEST_F(TextRendererSlots, FifthPathAnswersNoSlot)
{
    const char* const paths[] = {"LANG:FONTS\\AFONT.BNK", "LANG:FONTS\\BFONT.BNK", "LANG:FONTS\\CFONT.BNK",
                                 "LANG:FONTS\\DFONT.BNK"};
    for (int index = 0; index < TextRenderer::kSlotCount; ++index)
    {
        EXPECT_EQ(m_renderer->AcquireFontBank(paths[index]), index);
        Wait();
        ASSERT_NE(m_renderer->Bank(index), nullptr);
        EXPECT_TRUE(m_renderer->Bank(index)->IsLoaded());
        EXPECT_EQ(m_renderer->Bank(index)->Argument(), TextRenderer::kArgumentBase + uint32_t(index));
    }
    // All four slots are referenced, so a fifth path is turned away rather than replacing a bank.
    EXPECT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\FONT.BNK"), TextRenderer::kNoSlot);
    // A released slot (other than 0) goes away whole and is taken by the next path.
    m_renderer->ReleaseFontBank(2);
    Wait();
    EXPECT_EQ(m_renderer->Bank(2), nullptr);
    EXPECT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\FONT.BNK"), 2);
    Wait();
    EXPECT_TRUE(m_renderer->Bank(2)->IsLoaded());
}

TEST_F(TextRendererSlots, MissingAndDamagedBanks)
{
    EXPECT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\NONE.BNK"), TextRenderer::kNoSlot);
    // A missing file is refused at once and leaves slot 0 free, which the damaged bank below then
    // takes.
    EXPECT_EQ(m_renderer->ReferenceCount(0), 0);
    EXPECT_EQ(m_renderer->AcquireFontBank(nullptr), TextRenderer::kNoSlot);
    EXPECT_EQ(m_renderer->AcquireFontBank(std::string(400, 'x').c_str()), TextRenderer::kNoSlot);

    const int slot = m_renderer->AcquireFontBank("LANG:FONTS\\BADFONT.BNK");
    // The damage shows only when the contents are parsed, so acquiring still succeeds and the
    // error appears after the wait.
    ASSERT_EQ(slot, 0);
    Wait();
    EXPECT_FALSE(m_renderer->Bank(slot)->IsLoaded());
    EXPECT_EQ(m_renderer->Bank(slot)->LoadError(), EFontBankError_PageOutOfRange);
    TextStyle style;
    const TextExtent extent = m_renderer->MeasureText(true, style, "ABC");
    // Text measured with an unloaded bank has no width.
    EXPECT_EQ(extent.m_width, 0.0f);
}

namespace
{
/// Keeps the render modes it is switched to.
class ModeRecordingRenderer final : public RendererService
{
public:
    bool CreateDevice() override { return true; }
    void RenderFrame() override {}
    void Detach() override {}
    int32_t Resize(int /*width*/, int /*height*/) override { return 0; }
    uint32_t GetFrameCounter() const override { return 0; }
    bool SetRenderMode(uint32_t mode) override
    {
        m_modes.push_back(mode);
        return true;
    }
    // Answers normal mode until the first switch, like a renderer nobody has touched.
    uint32_t GetRenderMode() const override { return m_modes.empty() ? ERenderMode_Normal : m_modes.back(); }

    std::vector<uint32_t> m_modes;
};
} // namespace

TEST_F(TextRendererSlots, StartUpShutdownAndReload)
{
    ModeRecordingRenderer modes;
    RendererService* const previousRenderer = GetService<RendererService>(EService_RendererService);
    // The recorder is a local object and must leave the service table before the test ends. The
    // checks until then use EXPECT, so a failure does not skip the line that restores the previous
    // renderer.
    SetService<RendererService>(EService_RendererService, &modes);

    EXPECT_TRUE(m_renderer->AcquireFontBankAndWait("LANG:FONTS\\FONT.BNK"));
    EXPECT_FALSE(m_renderer->AcquireFontBankAndWait("LANG:FONTS\\FONT.BNK"));
    EXPECT_TRUE(m_renderer->Bank(0)->IsLoaded());
    EXPECT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\AFONT.BNK"), 1);
    // The second reference has to survive the reload, which is checked below together with the
    // path.
    EXPECT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\AFONT.BNK"), 1);
    Wait();
    // No Wait follows: both banks must be loaded again when this returns.
    m_renderer->ReloadFontBanks();
    // Unloaded at once, made again at once, then back to normal.
    EXPECT_EQ(modes.m_modes, (std::vector<uint32_t>{ERenderMode_ImmediateUnload, ERenderMode_ImmediateCreate,
                                                    ERenderMode_Normal}));
    SetService<RendererService>(EService_RendererService, previousRenderer);
    EXPECT_TRUE(m_renderer->Bank(0)->IsLoaded());
    EXPECT_TRUE(m_renderer->Bank(1)->IsLoaded());
    EXPECT_EQ(m_renderer->ReferenceCount(1), 2);
    EXPECT_STREQ(m_renderer->FontBankPath(1), "LANG:FONTS\\AFONT.BNK");
    EXPECT_TRUE(m_renderer->Shutdown());
    // Shutdown unloads the bank in slot 0 but leaves the object, so it can still be asked.
    EXPECT_FALSE(m_renderer->Bank(0)->IsLoaded());
    EXPECT_TRUE(m_renderer->AcquireFontBankAndWait(nullptr));
}

/// Keeps the quads submitted.
class QuadList final : public TextQuadTarget
{
public:
    std::vector<TextQuad> m_quads;
    std::vector<uint32_t> m_textures;
    void DrawTextQuads(const TextQuadBatch& batch) override
    {
        // Copies the quads, so the list does not depend on the batch after the call. One texture
        // id is kept for each batch, not for each quad.
        m_quads.insert(m_quads.end(), batch.m_quads, batch.m_quads + batch.m_count);
        m_textures.push_back(batch.m_textureId);
    }
};

TEST_F(TextRendererSlots, DrawsWithTheStyleOfItsFontSlot)
{
    ASSERT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\AFONT.BNK"), 0);
    // The same glyphs as slot 0, but another bank argument, so only the texture id below can tell
    // which slot was drawn.
    ASSERT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\BFONT.BNK"), 1);
    Wait();
    TextStyle style;
    style.m_fontSlot = 1;
    style.m_x = 0.1f;
    style.m_y = 0.25f;
    style.m_wrapWidth = 0.5f;
    style.m_justify = TextStyle::EJustify_Right;
    style.m_alpha = 0.5f;
    QuadList quads;
    const TextExtent extent = m_renderer->DrawText(&quads, style, "Pay %d", std::vector<TextFormatArg>{42});
    // "Pay 42" has six characters, and the space makes no quad.
    ASSERT_EQ(quads.m_quads.size(), 5u);
    // Right-justified text ends at x plus the wrap width, 0.1 + 0.5 = 0.6, so it starts its own
    // width to the left of that.
    EXPECT_NEAR(quads.m_quads[0].m_x, 0.6f - extent.m_width, 1e-6f);
    // On a screen 480 high, 0.25 is 120; with the 2 added the quad starts at 122 / 480.
    EXPECT_NEAR(quads.m_quads[0].m_y, (0.25f * 480.0f + 2.0f) / 480.0f, 1e-6f);
    EXPECT_FLOAT_EQ(quads.m_quads[0].m_alpha, 0.5f);
    // A single id means that all five quads came in one batch, from the bank in slot 1.
    EXPECT_EQ(quads.m_textures, std::vector<uint32_t>{(TextRenderer::kArgumentBase + 1) * FontBank::kPageIdStride});
    EXPECT_EQ(m_renderer->CurrentSlot(), 1);
    EXPECT_EQ(m_renderer->GetLineHeight(style), kLineHeight);
    EXPECT_EQ(m_renderer->GetCellWidth(style), kCellWidth);

    // The virtual screen and font scale reach every bank.
    m_renderer->SetFontScale(2.0f);
    const TextExtent scaled = m_renderer->MeasureText(false, style, "Pay 42");
    EXPECT_FLOAT_EQ(scaled.m_width, 2 * extent.m_width);
    m_renderer->SetScreenSize(1280.0f, 960.0f);
    // Widths are fractions of the screen. Font scale 2 doubled the width, and the larger screen
    // halves it again, which gives the first value.
    EXPECT_FLOAT_EQ(m_renderer->MeasureText(false, style, "Pay 42").m_width, extent.m_width);

    style.m_fontSlot = 3;   // holds no bank
    EXPECT_EQ(m_renderer->DrawText(&quads, style, "x").m_width, 0.0f);
    EXPECT_EQ(m_renderer->GetLineHeight(style), 0);
}

TEST_F(TextRendererSlots, TheJobQueueAdvancesALoad)
{
    ASSERT_EQ(m_renderer->AcquireFontBank("LANG:FONTS\\FONT.BNK"), 0);
    // Here the queue alone drives the load; the renderer is not polled by hand.
    for (int run = 0; run < 1000 && !m_queue.IsIdle(); ++run)
        m_queue.Run();
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_TRUE(m_renderer->Bank(0)->IsLoaded());
}
}  // namespace
