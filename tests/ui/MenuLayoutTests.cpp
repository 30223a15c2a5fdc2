/*
 * Builds menu layouts in memory, writes them as bytes and checks which of them a
 * MenuPageController accepts and what it then holds. Nearly all tests start from one layout with
 * every widget kind and change its source, its size table or the written bytes. Accepted layouts
 * are compared by their counts per kind, while refused ones must leave a menu without screens. The
 * tests reach into the shared layout by index, so its order of screens and widgets matters to
 * them.
 */
#include "tests/support/MenuTestSupport.h"
#include "ui/MenuGroupWidget.h"

#include <gtest/gtest.h>

using namespace MenuTest;

namespace
{
/// One screen of every kind: a picture, a text, a group of two rows (picture; text and movie
/// frame), a movie frame, a bar, a list, an icon and a choice; and a second screen.
MenuLayoutSource EveryKind()
{
    // Row 0 of a screen holds its top-level widgets. Later tests expect the group at index 2
    // there, and the refusals expect exactly one animation ahead of the size table.
    const float white[4] = {1, 1, 1, 1};
    MenuLayoutSource source;
    source.m_animations.push_back({{1, 0}, {0.25f, 0.0f}, {0.0f, 0.0f}});
    MenuWidgetSource group = Widget(EMenuWidgetKind_Group, MenuLayoutWriter::GroupRecord({}));
    group.m_rows.push_back({Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(1))});
    group.m_rows.push_back({Widget(EMenuWidgetKind_Text, MenuLayoutWriter::TextRecord(2, 0, 1, 1)),
                            Widget(EMenuWidgetKind_MovieFrame, {})});
    source.m_screens.push_back(Screen(
        "Main", {Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0)),
                 Widget(EMenuWidgetKind_Text, MenuLayoutWriter::TextRecord(1, 0, 1, 1)), group,
                 Widget(EMenuWidgetKind_MovieFrame, {}),
                 Widget(EMenuWidgetKind_Bar, MenuLayoutWriter::BarRecord(1, 4, 2, 128, "bar_value", 3)),
                 Widget(EMenuWidgetKind_List, MenuLayoutWriter::ListRecord(white, "LIST", 3, 0)),
                 Widget(EMenuWidgetKind_Icon, MenuLayoutWriter::IconRecord(white, 4, 5, kMenuNoAction)),
                 Widget(EMenuWidgetKind_Choice, MenuLayoutWriter::ChoiceRecord({1, 2}, 0, "choice"))}));
    source.m_screens.push_back(ButtonColumn("Help", 2));
    return source;
}

struct KindCounts
{
    // Entry 0 counts the screens and the entries from 1 on the widget kinds, hence one more than
    // there are kinds.
    uint32_t m_counts[kMenuWidgetKinds + 1];
};

KindCounts CountsOf(const MenuPageController& controller)
{
    KindCounts counts{};
    for (uint32_t kind = 0; kind <= kMenuWidgetKinds; ++kind)
        counts.m_counts[kind] = controller.KindCount(kind);
    return counts;
}

// Children of groups are counted as well as top-level widgets. The group entry is Main's one group
// plus one for each of Help's two buttons, 1 + 2 = 3, and 2 * 3 stands for three more widgets in
// each button.
constexpr KindCounts kEveryKindCounts{{2, 2 + 2 * 3, 2, 1 + 2, 2, 1, 1, 1, 1}};
}

TEST(MenuLayout, BuilderLayoutReadsBackWithItsCountsPerKind)
{
    ServiceScope services;
    MenuPageController controller;
    ASSERT_TRUE(Attach(controller, EveryKind(), 37));
    const KindCounts counts = CountsOf(controller);
    for (uint32_t kind = 0; kind <= kMenuWidgetKinds; ++kind)
        EXPECT_EQ(counts.m_counts[kind], kEveryKindCounts.m_counts[kind]) << "kind " << kind;
    EXPECT_EQ(controller.ScreenCount(), 2u);
    // Only top-level widgets count here: Main has eight, and the three children inside its group
    // are left out.
    EXPECT_EQ(controller.Screen(0)->WidgetCount(), 8u);
    EXPECT_EQ(controller.AnimationCount(), 1u);
    EXPECT_EQ(controller.TextureGroup(), 37u);
    EXPECT_STREQ(controller.GetScreenName(), "Main");
    // The group's children sit at the group's position plus their own.
    const auto* group = static_cast<const MenuGroupWidget*>(controller.Screen(0)->Widget(2));
    // The cast to the group type holds because index 2 of Main is the group. Its second row has
    // the text and the movie frame, hence two children.
    EXPECT_EQ(group->RowCount(), 2u);
    EXPECT_EQ(group->ChildCount(1), 2u);
}

/// Size tables of other tools: records longer than this program's (extra bytes skipped) or a
/// screen record shorter (defaults for the rest) build the same menu.
class MenuLayoutSizes : public testing::TestWithParam<std::pair<const char*, int>>
{
};

// The size table is changed before writing, so the bytes carry records of the other sizes together
// with the table that announces them. Reading must step by the sizes in the file: a wrong step
// would misplace the records that follow and upset the counts or the second screen's name.
TEST_P(MenuLayoutSizes, OtherToolsRecordSizesBuildTheSameMenu)
{
    ServiceScope services;
    MenuSizeTable sizes = MenuLayoutWriter::CurrentSizes();
    const int change = GetParam().second;
    if (change > 0)
    {
        // Entry 0 keeps its size; the growth applies from the screen record's entry, 1, onwards.
        for (uint32_t i = 1; i < kMenuSizeTableEntries; ++i)
            sizes.m_sizes[i] += uint32_t(change);
    }
    else
        sizes.m_sizes[1] = uint32_t(int(sizes.m_sizes[1]) + change);
    MenuLayoutSource source = EveryKind();
    const std::vector<uint8_t> bytes = MenuLayoutWriter::Write(source, sizes);
    MenuPageController controller;
    ASSERT_TRUE(controller.AttachLayout(bytes.data(), uint32_t(bytes.size()), 36));
    const KindCounts counts = CountsOf(controller);
    for (uint32_t kind = 0; kind <= kMenuWidgetKinds; ++kind)
        EXPECT_EQ(counts.m_counts[kind], kEveryKindCounts.m_counts[kind]) << "kind " << kind;
    EXPECT_STREQ(controller.Screen(1)->Name(), "Help");
    const MenuScreenRecord& record = controller.Screen(1)->Record();
    // The background is checked only where the shortened record no longer reaches it. Going by the
    // case names the full record has 92 bytes: 92 - 52 = 40 is within 72 and is checked, 92 - 12 =
    // 80 is not.
    if (change < 0 && sizes.m_sizes[1] <= 72)
    {
        EXPECT_EQ(record.m_background, -1) << "a missing background is the default";
    }
    // Expected for every size in the list, whether the record was lengthened or cut.
    EXPECT_EQ(record.m_carouselGlideX, 1);
    EXPECT_EQ(record.m_gateValue, -1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuLayoutSizes,
                         testing::Values(std::pair{"RecordsEightBytesLonger", 8}, std::pair{"ScreenRecordOf80", -12},
                                         std::pair{"ScreenRecordOf40", -52}),
                         [](const auto& entry) { return std::string(entry.param.first); });

/// Layouts refused whole: the menu then has no screens and ignores screen requests.
struct RefusedLayout
{
    const char* m_name;
    // Runs before the layout is written and may change the source, the size table or both.
    std::function<void(MenuLayoutSource&, MenuSizeTable&)> m_damage;
    uint32_t m_screenRecordBytes = 0;    ///< written over the file's T1 when not 0
};

class MenuLayoutRefusals : public testing::TestWithParam<RefusedLayout>
{
};

TEST_P(MenuLayoutRefusals, LayoutIsRefusedWholeAndTheMenuHasNoScreens)
{
    ServiceScope services;
    MenuLayoutSource source = EveryKind();
    MenuSizeTable sizes = MenuLayoutWriter::CurrentSizes();
    GetParam().m_damage(source, sizes);
    std::vector<uint8_t> bytes = MenuLayoutWriter::Write(source, sizes);
    // A size this large is put into the finished bytes, so the writer never has to lay out records
    // of that length. The added 4 steps over the table's entry 0.
    if (GetParam().m_screenRecordBytes != 0)
    {
        // The table entry T1 after the header and the animation record.
        const uint32_t size = GetParam().m_screenRecordBytes;
        std::memcpy(bytes.data() + kMenuLayoutHeaderBytes + kAnimationRecordBytes + 4, &size, 4);
    }
    MenuPageController controller;
    EXPECT_FALSE(controller.AttachLayout(bytes.data(), uint32_t(bytes.size()), 36));
    EXPECT_EQ(controller.ScreenCount(), 0u);
    EXPECT_FALSE(controller.SwitchToScreen("Main"));
    HeldInputs inputs;
    inputs.Hold(EMenuAction_Down);
    RecordingTarget target;
    // A refused menu must still take an update with a key held and a draw call, and add no quads
    // to the target.
    controller.Update(inputs);
    controller.Draw(target);
    EXPECT_TRUE(target.m_quads.empty());
}

// Each case changes one thing in a layout that is otherwise accepted, so the refusal can be put
// down to that change. A first screen of 2 is past the end because the two screens are 0 and 1.
// The last case changes nothing in the source and relies on the patched size: 0xFFFFFFF0 is so
// near the 32-bit limit that adding 16 to it wraps to 0.
INSTANTIATE_TEST_SUITE_P(
    Refusals, MenuLayoutRefusals,
    testing::Values(
        RefusedLayout{"GroupMovieChildSkippedByOtherSize", [](MenuLayoutSource&, MenuSizeTable& sizes) { sizes.m_sizes[6] = 40; }},
        RefusedLayout{"FirstScreenPastTheScreens", [](MenuLayoutSource& source, MenuSizeTable&) { source.m_firstScreen = 2; }},
        RefusedLayout{"DesignWidthZero", [](MenuLayoutSource& source, MenuSizeTable&) { source.m_designWidth = 0; }},
        RefusedLayout{"DesignHeightZero", [](MenuLayoutSource& source, MenuSizeTable&) { source.m_designHeight = 0; }},
        RefusedLayout{"SixtyFiveWidgetsOnAScreen",
                      [](MenuLayoutSource& source, MenuSizeTable&) {
                          // Added to Main's eight top-level widgets, these make 66.
                          for (int i = 0; i < 58; ++i)
                              source.m_screens[0].m_rows[0].push_back(
                                  Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0)));
                      }},
        RefusedLayout{"GroupOfFiveRows",
                      [](MenuLayoutSource& source, MenuSizeTable&) {
                          // The group has two rows already, so this appends three empty ones.
                          MenuWidgetSource& group = source.m_screens[0].m_rows[0][2];
                          group.m_rows.resize(5);
                      }},
        RefusedLayout{"GroupRowOfNineChildren",
                      [](MenuLayoutSource& source, MenuSizeTable&) {
                          // Replaces the single picture of the first row with nine.
                          MenuWidgetSource& group = source.m_screens[0].m_rows[0][2];
                          group.m_rows[0].assign(9, Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0)));
                      }},
        RefusedLayout{"ScreenRecordPastTheEntry", [](MenuLayoutSource&, MenuSizeTable&) {}, 0xFFFFFFF0u}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST(MenuLayout, SixtyFiveScreensAreRefused)
{
    ServiceScope services;
    MenuLayoutSource source;
    for (int i = 0; i < 65; ++i)
        source.m_screens.push_back(ButtonColumn("S" + std::to_string(i), 1));
    MenuPageController controller;
    EXPECT_FALSE(Attach(controller, source));
    // The same controller must accept the layout once one screen is dropped, which sets the limit
    // at 64 and shows that a refusal does not spoil a later attach.
    source.m_screens.resize(64);
    EXPECT_TRUE(Attach(controller, source));
}

TEST(MenuLayout, EveryCutOfALayoutIsRefusedWithoutReadingPastIt)
{
    ServiceScope services;
    const std::vector<uint8_t> bytes = MenuLayoutWriter::Write(EveryKind(), MenuLayoutWriter::CurrentSizes());
    MenuPageController controller;
    // Steps of 7 bytes keep the run short and still cut at every offset within a four-byte field:
    // 0, 7, 14 and 21 leave remainders 0, 3, 2 and 1. The first pass gives an empty layout.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        // A copy of exactly the cut length, so that a read past it is seen by the sanitizer.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(controller.AttachLayout(part.data(), uint32_t(part.size()), 36)) << "cut at " << cut;
    }
    // The uncut bytes are accepted, so the refusals above came from the cuts alone.
    EXPECT_TRUE(controller.AttachLayout(bytes.data(), uint32_t(bytes.size()), 36));
}

// An unknown kind, or a group within a group, must add no widget and must not disturb the reading
// of what follows it. Both counts therefore stay those of the unchanged layout.
TEST(MenuLayout, KindBytesOutsideOneToEightAreConsumedAlone)
{
    ServiceScope services;
    MenuLayoutSource source = EveryKind();
    MenuWidgetSource stray;
    stray.m_kind = 9;
    source.m_screens[0].m_rows[0].insert(source.m_screens[0].m_rows[0].begin(), stray);
    MenuWidgetSource nested;
    nested.m_kind = EMenuWidgetKind_Group;
    // The stray widget at the front has moved Main's group from index 2 to 3.
    source.m_screens[0].m_rows[0][3].m_rows[0].push_back(nested);    // a group inside a group
    MenuPageController controller;
    ASSERT_TRUE(Attach(controller, source));
    EXPECT_EQ(controller.Screen(0)->WidgetCount(), 8u);
    EXPECT_EQ(controller.KindCount(EMenuWidgetKind_Group), kEveryKindCounts.m_counts[EMenuWidgetKind_Group]);
}
