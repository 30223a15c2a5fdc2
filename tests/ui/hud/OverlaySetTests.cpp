/*
 * Checks how an overlay file becomes a set of items and how that set answers lookups and draws.
 * Each set test describes items in a source, has the writer turn them into bytes and reads those
 * back, sometimes after damaging them. Drawing is judged by a recorder that collects quads while
 * it is in scope. The last test works on a single item with no file at all.
 */
#include "tests/ui/hud/OverlayTestFiles.h"
#include "ui/hud/OverlaySet.h"

#include "render/core/RenderView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Gives four items with ids 10, 60, 60 and 20. Id 60 is used twice, first by a text and then by a
// sprite, which the lookup test depends on.
OverlayFileSource ThreeItems()
{
    OverlayFileSource source;
    source.m_items = {OverlaySprite(10, 1), OverlayText(60, 2), OverlaySprite(60, 3)};
    OverlayItemSource turned = OverlaySprite(20, 4);
    // Kind 3 is the rotated sprite; the pivot is in pixels and the angle in radians.
    turned.m_kind = 3;
    turned.m_pivotX = 32;
    turned.m_pivotY = 16;
    turned.m_angle = 0.5f;
    source.m_items.push_back(turned);
    return source;
}

bool Read(OverlaySet& set, const std::vector<uint8_t>& bytes, EOverlayFileFault* fault = nullptr)
{
    return set.ReadImage(bytes.data(), bytes.size(), fault);
}
} // namespace

TEST(OverlaySet, ReadsItemsInFileOrderWithSizesOverTheReferenceAndNoRunTimeFieldsFromTheFile)
{
    // The writer's output is patched below, so the bytes are kept here rather than passed straight
    // to Read.
    std::vector<uint8_t> bytes = OverlayFileWriter::Write(ThreeItems());
    // What the file holds where a text and its arguments would be pointers is never read.
    const size_t text = OverlayFileWriter::kHeaderBytes + OverlayFileWriter::kRecordBytes;
    // Non-zero bytes go into the text item's run-time fields; if the reader took them over, the
    // empty text and zero arguments below would fail.
    for (size_t offset = 64; offset < 68; ++offset)
        bytes[text + offset] = 0x41;
    for (size_t offset = 72; offset < 88; ++offset)
        bytes[text + offset] = 0x7F;
    OverlaySet set;
    ASSERT_TRUE(Read(set, bytes));
    ASSERT_EQ(set.GetCount(), 4);
    EXPECT_FLOAT_EQ(set.GetReferenceWidth(), 1280.0f);
    // Sizes are stored in pixels and divided by the reference: 64 / 1280 = 0.05 of the screen
    // width.
    EXPECT_FLOAT_EQ(set.GetItem(0).m_width, 64.0f / 1280.0f);
    EXPECT_FLOAT_EQ(set.GetItem(0).m_height, 32.0f / 720.0f);
    EXPECT_FLOAT_EQ(set.GetItem(1).m_wrapWidth, 320.0f / 1280.0f);
    EXPECT_EQ(set.GetItem(1).m_stringId, 1);
    EXPECT_STREQ(set.GetItem(1).GetText(), "");
    for (uint32_t a = 0; a < OverlayItem::kArgumentCount; ++a)
        EXPECT_EQ(set.GetItem(1).Argument(a).GetNumber(), 0);
    // The pivot stays in pixels, unlike the sizes.
    EXPECT_EQ(set.GetItem(3).m_pivotX, 32);
    EXPECT_FLOAT_EQ(set.GetItem(3).m_angle, 0.5f);
}

TEST(OverlaySet, ReferenceSizesOfOneOrLessOrNoNumberReadAsTheDefaults)
{
    struct Case
    {
        float m_width;
        float m_height;
        float m_expectedWidth;
        float m_expectedHeight;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Width and height are judged apart: the third case replaces only its width. Exactly 1.0 is
    // refused and 1.5 is kept, so the limit itself is excluded.
    for (const Case& c : {Case{0.5f, 1.0f, 640.0f, 480.0f}, Case{nan, inf, 640.0f, 480.0f},
                          Case{-inf, 1.5f, 640.0f, 1.5f}, Case{800.0f, 600.0f, 800.0f, 600.0f}})
    {
        OverlayFileSource source = ThreeItems();
        source.m_referenceWidth = c.m_width;
        source.m_referenceHeight = c.m_height;
        OverlaySet set;
        ASSERT_TRUE(Read(set, OverlayFileWriter::Write(source)));
        EXPECT_FLOAT_EQ(set.GetReferenceWidth(), c.m_expectedWidth) << c.m_width;
        EXPECT_FLOAT_EQ(set.GetReferenceHeight(), c.m_expectedHeight) << c.m_height;
        // Item sizes must use the replaced reference, not the one in the file: 64 / 640 = 0.1 for
        // the default.
        EXPECT_FLOAT_EQ(set.GetItem(0).m_width, 64.0f / c.m_expectedWidth);
    }
}

// One bad item spoils the whole file: the set ends up empty instead of keeping the good items
// before it.
TEST(OverlaySet, DamagedFilesReadAsAnEmptySetWithTheirFault)
{
    const std::vector<uint8_t> good = OverlayFileWriter::Write(ThreeItems());
    struct Case
    {
        const char* m_name;
        std::vector<uint8_t> m_bytes;
        EOverlayFileFault m_fault;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> bytes = good;
    // Byte 97 of a record is its kind, here that of the third item.
    bytes[OverlayFileWriter::kHeaderBytes + 2 * OverlayFileWriter::kRecordBytes + 97] = 4;
    cases.push_back({"a kind-4 item after two good ones", bytes, EOverlayFileFault_Kind});
    bytes = good;
    PutWord(bytes, 0, 0xF1A690BCu);
    cases.push_back({"wrong magic", bytes, EOverlayFileFault_Magic});
    bytes = good;
    // The word at 4 is the item count; the file holds four.
    PutWord(bytes, 4, 5);
    cases.push_back({"one item more than the file holds", bytes, EOverlayFileFault_ItemsPastEnd});
    bytes = good;
    // 38347923 x 112 is 4294967376, which is 80 in 32 bits, so a size check done in 32 bits would
    // accept it.
    PutWord(bytes, 4, 0x02492493u);   // x 112 wraps round 32 bits to a small number
    cases.push_back({"a count whose size wraps", bytes, EOverlayFileFault_ItemsPastEnd});
    bytes = good;
    // The word at 8 is the offset of the items. It lies 16 below the 32-bit limit, so adding the
    // items' size in 32 bits would wrap as well.
    PutWord(bytes, 8, 0xFFFFFFF0u);
    cases.push_back({"an offset past the end", bytes, EOverlayFileFault_ItemsPastEnd});
    cases.push_back({"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 20),
                     EOverlayFileFault_Short});
    for (const Case& c : cases)
    {
        OverlaySet set;
        // Starts at None, so a failed read that doesn't report its fault is noticed.
        EOverlayFileFault fault = EOverlayFileFault_None;
        EXPECT_FALSE(Read(set, c.m_bytes, &fault)) << c.m_name;
        EXPECT_EQ(fault, c.m_fault) << c.m_name;
        EXPECT_EQ(set.GetCount(), 0) << c.m_name;
        EXPECT_EQ(set.FindItem(10), nullptr) << c.m_name;
    }
    OverlaySet empty;
    EXPECT_TRUE(Read(empty, OverlayFileWriter::Write(OverlayFileSource{}))) << "no items is well formed";
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(OverlaySet, FindItemAnswersTheFirstItemOfTheIdOnlyWhenItsKindMatches)
{
    OverlaySet set;
    ASSERT_TRUE(Read(set, OverlayFileWriter::Write(ThreeItems())));
    // The search stops at the first item with the id; it does not go on to the sprite that shares
    // it.
    EXPECT_EQ(set.FindItem(60, EOverlayKind_Sprite), nullptr) << "the first item 60 is a text";
    ASSERT_NE(set.FindItem(60), nullptr);
    EXPECT_EQ(set.FindItem(60)->m_kind, EOverlayKind_Text);
    EXPECT_EQ(set.FindText(60), set.FindItem(60));
    // Compared by address, so this must be the stored item itself and not a copy.
    EXPECT_EQ(set.FindRotatedSprite(20), &set.GetItem(3));
    EXPECT_EQ(set.FindSprite(20), nullptr);
    EXPECT_EQ(set.FindItem(-1), nullptr);
    EXPECT_EQ(set.FindItem(11), nullptr);
}

TEST(OverlaySet, GroupsHideTheirItemsAndTheirAlphaScalesThem)
{
    OverlayFileSource source;
    // The second argument is the group. Groups 40 and -1 are out of range, so those items are read
    // but not drawn.
    source.m_items = {OverlaySprite(1, 0), OverlaySprite(2, 5), OverlaySprite(3, 5), OverlaySprite(4, 40),
                      OverlaySprite(5, -1)};
    source.m_items[2].m_visible = false;
    OverlaySet set;
    ASSERT_TRUE(Read(set, OverlayFileWriter::Write(source)));
    RenderView view(RenderView::kTypeMain);
    {
        OverlayQuadRecorder drawn;
        set.Draw(view);
        ASSERT_EQ(drawn.m_quads.size(), 2u) << "item 3 hidden itself; groups 40 and -1 are never drawn";
        EXPECT_EQ(drawn.m_quads[1].m_texture, OverlayItem::kTextureBase);
    }
    // The sprites' own alpha is 0.8, so half of it gives 0.4; the item in group 0 must stay as it
    // was.
    set.SetGroupAlpha(5, 0.5f);
    {
        OverlayQuadRecorder drawn;
        set.Draw(view);
        ASSERT_EQ(drawn.m_quads.size(), 2u);
        EXPECT_NEAR(OverlayQuadRecorder::Alpha(drawn.m_quads[0]), 0.8f, 1e-5f);
        EXPECT_NEAR(OverlayQuadRecorder::Alpha(drawn.m_quads[1]), 0.4f, 1e-5f) << "alpha 0.5 halves the group";
    }
    // Item 3 is made visible first, so that only the group can be what hides it.
    set.GetItem(2).m_visible = true;
    set.SetGroupVisible(5, false);
    {
        OverlayQuadRecorder drawn;
        set.Draw(view);
        EXPECT_EQ(drawn.m_quads.size(), 1u) << "a hidden group hides its items whatever they say";
    }
    // Group alpha is held within 0 to 1: 3 becomes 1 and -2 becomes 0.
    set.SetGroupAlpha(6, 3.0f);
    set.SetGroupAlpha(7, -2.0f);
    EXPECT_FLOAT_EQ(set.GetGroupAlpha(6), 1.0f);
    EXPECT_FLOAT_EQ(set.GetGroupAlpha(7), 0.0f);
}

TEST(OverlaySet, ARotatedSpriteTurnsAboutItsPivot)
{
    OverlayFileSource source;
    OverlayItemSource item = OverlaySprite(7);
    item.m_kind = 3;
    item.m_x = 0.5f;
    item.m_y = 0.5f;
    // For a 64 by 32 sprite this pivot is the centre.
    item.m_pivotX = 32;
    item.m_pivotY = 16;
    item.m_angle = float(M_PI / 2.0);
    source.m_items = {item};
    OverlaySet set;
    ASSERT_TRUE(Read(set, OverlayFileWriter::Write(source)));
    RenderView view(RenderView::kTypeMain);
    OverlayQuadRecorder drawn;
    set.Draw(view);
    ASSERT_EQ(drawn.m_quads.size(), 1u);
    const SpriteCorner& topLeft = drawn.m_quads[0].m_corners[0];
    // (-32, -16) turned a quarter: x' = y = -16, y' = -x = 32, about the pivot at (0.5 + 32/1280, 0.5 + 16/720).
    EXPECT_NEAR(topLeft.m_x, 0.5f + 32.0f / 1280.0f - 16.0f / 1280.0f, 1e-5f);
    // The turn happens in pixels and each axis is divided by its own reference afterwards; turning
    // screen fractions would skew the sprite, as 1280 and 720 differ.
    EXPECT_NEAR(topLeft.m_y, 0.5f + 16.0f / 720.0f + 32.0f / 720.0f, 1e-5f);
    // Texture coordinates stay with their corner: only the position turns.
    EXPECT_FLOAT_EQ(topLeft.m_u, 0.0f);
}

TEST(OverlayItem, TextsAndArgumentsAreCopiedAndCut)
{
    OverlayItem item;
    char caller[300];
    // 299 characters and a terminator, longer than the item or the argument keeps.
    std::memset(caller, 'x', sizeof(caller) - 1);
    caller[sizeof(caller) - 1] = '\0';
    item.SetText(caller);
    item.Argument(1).SetText(caller);
    caller[0] = 'y';
    // The cut leaves room for the terminator, so one character fewer than the buffer size remains.
    EXPECT_EQ(std::strlen(item.GetText()), OverlayItem::kTextBytes - 1);
    EXPECT_EQ(item.GetText()[0], 'x') << "the caller's buffer changing later changes nothing";
    EXPECT_EQ(std::strlen(item.Argument(1).GetText()), OverlayArgument::kTextBytes - 1);
    EXPECT_TRUE(item.Argument(1).IsText());
    // Arguments count from 0, so argument 1 takes the second number. Setting a number also drops
    // the text it held.
    item.SetArgumentNumbers(1, -2, 3, 4);
    EXPECT_FALSE(item.Argument(1).IsText());
    EXPECT_EQ(item.Argument(1).GetNumber(), -2);
    EXPECT_STREQ(item.Argument(1).GetText(), "");
    // A null text is accepted and reads back as an empty one.
    item.SetText(nullptr);
    EXPECT_STREQ(item.GetText(), "");
}
