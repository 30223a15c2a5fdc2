/*
 * Tests single widgets and their animators: bars, groups, icons, choices and lists are asked
 * directly for their drawing or their input event. OneScreen puts the widgets on one attached
 * screen, without entering it, and draws them into a RecordingTarget whose quads and texts are
 * then compared. Widgets that show live values ask the query channel, where a test installs a
 * handler before drawing. Animation tests put record indexes into a widget's slots and step the
 * animators by hand, since no drawing does it for them.
 */
#include "tests/support/MenuTestSupport.h"
#include "ui/MenuGroupWidget.h"
#include "ui/MenuWidgetKinds.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MenuTest;

namespace
{
/// A controller holding one screen of the given widgets.
struct OneScreen
{
    explicit OneScreen(std::vector<MenuWidgetSource> widgets, std::vector<AnimationRecord> animations = {})
    {
        MenuLayoutSource source;
        source.m_animations = std::move(animations);
        source.m_screens.push_back(Screen("Main", std::move(widgets)));
        // Texture group 36 ends up in the picture numbers that the drawing tests check. EXPECT is
        // used because gtest's ASSERT cannot stand in a constructor.
        EXPECT_TRUE(Attach(m_controller, source, 36));
    }
    // Dereferences without a check, so the index must be that of a widget given to the
    // constructor.
    MenuWidget& At(uint32_t index) { return *m_controller.Screen(0)->Widget(index); }
    void Draw(uint32_t index)
    {
        At(index).Draw(m_target, m_controller.TextureGroup());
    }

    ServiceScope m_services;
    MenuPageController m_controller;
    RecordingTarget m_target;
};

/// Answers the bar's query with a value.
void AnswerBar(ServiceScope& services, float value)
{
    // The value is captured by copy because the handler is called after this function has
    // returned. The services are captured by reference and must outlive their own handler, which
    // they store.
    services.m_log.m_onQuery = [&services, value](const std::string& name) {
        if (name == "bar_value")
            services.m_queries.SetFloat(value);
    };
}
}

struct BarCase
{
    const char* m_name;
    uint8_t m_cells;
    float m_value;
    /// Expected foreground quads: x offset in cells and width fraction of a cell.
    std::vector<std::pair<float, float>> m_filled;
};

class MenuBarDrawing : public testing::TestWithParam<BarCase>
{
};

// The answer is a percentage spread over the cells: 60 of 100 over four cells is 2.4, giving two
// whole quads and one of 0.4. The last quad's texture is cut by the same fraction, so the picture
// is cropped and not squeezed.
TEST_P(MenuBarDrawing, ForegroundCoversTheAnsweredShare)
{
    const BarCase& bar = GetParam();
    // The two zeros are the gap between cells and the background alpha. With no gap, cell i starts
    // at 0.2 + 0.1 * i, and with alpha 0 no background quads join the count.
    OneScreen screen({Widget(EMenuWidgetKind_Bar, MenuLayoutWriter::BarRecord(1, bar.m_cells, 0, 0, "bar_value", 2), 0.2f,
                             0.5f, 0.1f, 0.05f)});
    AnswerBar(screen.m_services, bar.m_value);
    screen.Draw(0);
    ASSERT_EQ(screen.m_target.m_quads.size(), bar.m_filled.size());
    for (size_t i = 0; i < bar.m_filled.size(); ++i)
    {
        const DrawnQuad& quad = screen.m_target.m_quads[i];
        EXPECT_NEAR(quad.m_rect.m_x, 0.2f + 0.1f * bar.m_filled[i].first, 1e-5f) << "quad " << i;
        EXPECT_NEAR(quad.m_rect.m_width, 0.1f * bar.m_filled[i].second, 1e-5f) << "quad " << i;
        EXPECT_NEAR(quad.m_uv.m_u1, bar.m_filled[i].second, 1e-5f) << "texture cut with the cell";
        // A picture number holds the texture group in its upper 16 bits and the picture in the
        // lower ones: group 36 and picture 2 make 2359298.
        EXPECT_EQ(quad.m_picture, 36u << 16 | 2u);
    }
}

// Answers are limited to 0 to 100, so 250 fills both cells and -5 fills none. Not-a-number
// compares false with everything, so an ordinary range check would not catch it; it has to come
// out as empty.
INSTANTIATE_TEST_SUITE_P(
    Bars, MenuBarDrawing,
    testing::Values(BarCase{"OneCellAt50FillsTheLeftHalf", 1, 50.0f, {{0.0f, 0.5f}}},
                    BarCase{"FourCellsAt60ShowTwoAndFourTenths", 4, 60.0f, {{0, 1}, {1, 1}, {2, 0.4f}}},
                    BarCase{"AnswerAbove100IsFull", 2, 250.0f, {{0, 1}, {1, 1}}},
                    BarCase{"NegativeAnswerIsEmpty", 2, -5.0f, {}},
                    BarCase{"NotANumberIsEmpty", 2, std::nanf(""), {}}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST(MenuBar, BackgroundCellsAreAllDrawnAtTheirAlpha)
{
    // The alpha byte 51 of 255 is 0.2, and the gap of 64 on a width of 640 is 0.1. With cells 0.1
    // wide, the backgrounds start at 0.2, 0.4, 0.6 and 0.8.
    OneScreen screen({Widget(EMenuWidgetKind_Bar, MenuLayoutWriter::BarRecord(1, 4, 64, 51, "bar_value", 2), 0.2f, 0.5f,
                             0.1f, 0.05f)});
    AnswerBar(screen.m_services, 60.0f);
    screen.Draw(0);
    int backgrounds = 0;
    for (const DrawnQuad& quad : screen.m_target.m_quads)
    {
        // Foreground quads are recorded in the same list; the low alpha tells the backgrounds
        // apart.
        if (quad.m_colour.m_a < 0.5f)
        {
            EXPECT_NEAR(quad.m_colour.m_a, 0.2f, 1e-5f);
            EXPECT_NEAR(quad.m_rect.m_x, 0.2f + float(backgrounds) * (0.1f + 64.0f / 640.0f), 1e-5f) << "one gap apart";
            ++backgrounds;
        }
    }
    EXPECT_EQ(backgrounds, 4);
}

struct LinkCase
{
    const char* m_name;
    int m_action;
    uint8_t m_linkType;
    const char* m_actionText;
    // Expected event bits: 1 moves the focus, 2 opens a screen, 4 posts the action, 8 goes back.
    uint32_t m_flags;
    // The link's target for focus and open links, 0 for a back link, and -1 when no link applied.
    int32_t m_target;
};

class MenuGroupInput : public testing::TestWithParam<LinkCase>
{
};

TEST_P(MenuGroupInput, LinksAndActionsMakeTheEvent)
{
    const LinkCase& link = GetParam();
    MenuLayoutWriter::GroupOptions options;
    // Links and actions are indexed by distance from Up, so the slots must keep the order of the
    // input actions.
    const int direction = link.m_action - EMenuAction_Up;
    // The target is 3 in every case, so an expected 0 or -1 shows that the link type did not use
    // it.
    options.m_links[size_t(direction)] = {link.m_linkType, 3};
    options.m_actions[size_t(direction)] = link.m_actionText;
    OneScreen screen({Button(options, 0.1f)});
    MenuEvent event;
    screen.At(0).Input(link.m_action, event, false);
    EXPECT_EQ(event.m_flags, link.m_flags);
    EXPECT_EQ(event.m_target, link.m_target);
    // Without the post flag the action text carries no meaning, so it is not compared.
    if (link.m_flags & EMenuEventFlag_Post)
    {
        EXPECT_STREQ(event.m_action, link.m_actionText);
    }
}

// A back link on a direction keeps its action, giving 8 + 4 = 12, whereas on Select the same link
// drops it and gives 8. An unknown type such as 7 leaves the event untouched.
INSTANTIATE_TEST_SUITE_P(
    Links, MenuGroupInput,
    testing::Values(LinkCase{"DownFocusLink", EMenuAction_Down, 0, kMenuNoAction, 1, 3},
                    LinkCase{"DownOpenLink", EMenuAction_Down, 1, kMenuNoAction, 2, 3},
                    LinkCase{"DownBackLink", EMenuAction_Down, 2, kMenuNoAction, 8, 0},
                    LinkCase{"DownBackLinkWithAction", EMenuAction_Down, 2, "go_back", 12, 0},
                    LinkCase{"SelectBackLinkDropsTheAction", EMenuAction_Select, 2, "resume", 8, 0},
                    LinkCase{"SelectWithoutLinkPostsTheAction", EMenuAction_Select, 0xFF, "Play", 4, -1},
                    LinkCase{"UnknownLinkTypeDoesNothing", EMenuAction_Left, 7, kMenuNoAction, 0, -1}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST(MenuGroup, ReverseSwapsUpWithDownAndLeftWithRight)
{
    OneScreen screen({Button(FocusLinks(5, 6), 0.1f)});
    MenuEvent event;
    screen.At(0).Input(EMenuAction_Up, event, true);
    // The links are up 5 and down 6. Reversed, the Up input follows the down link.
    EXPECT_EQ(event.m_target, 6);
}

TEST(MenuGroup, ExtraActionsPostOnlyWhenSetAndPlayTheSelectSound)
{
    MenuLayoutWriter::GroupOptions options;
    // An empty text counts as not set: no event and no sound.
    options.m_extraFirst = "";
    options.m_extraSecond = "extra_b";
    OneScreen screen({Button(options, 0.1f)});
    screen.m_services.LoadSounds();
    MenuEvent event;
    screen.At(0).Input(EMenuAction_ExtraFirst, event, false);
    EXPECT_EQ(event.m_flags, 0u);
    EXPECT_TRUE(screen.m_services.m_sounds.m_played.empty());
    screen.At(0).Input(EMenuAction_ExtraSecond, event, false);
    EXPECT_EQ(event.m_flags, uint32_t(EMenuEventFlag_Post));
    EXPECT_STREQ(event.m_action, "extra_b");
    ASSERT_EQ(screen.m_services.m_sounds.m_played.size(), 1u);
    EXPECT_EQ(screen.m_services.m_sounds.m_played[0].m_sound, 1);
}

TEST(MenuGroup, DrawsTheRowOfItsStateAndTheCheckedRowInsteadOfAny)
{
    OneScreen screen({Button({}, 0.1f)});
    MenuWidget& group = screen.At(0);
    // In a default button the row number equals the picture number: 0 focused, 1 unfocused, 2
    // disabled.
    const std::pair<std::function<void()>, uint32_t> states[] = {
        {[&] { group.OnFocus(); }, 0u}, {[&] { group.OnBlur(); }, 1u}, {[&] { group.Disable(); }, 2u}};
    for (const auto& [apply, picture] : states)
    {
        apply();
        // The target keeps adding quads, so it is emptied before each draw to leave one quad to
        // inspect.
        screen.m_target.m_quads.clear();
        screen.Draw(0);
        ASSERT_EQ(screen.m_target.m_quads.size(), 1u);
        EXPECT_EQ(screen.m_target.m_quads[0].m_picture & 0xFFFF, picture);
    }
    // A checked group draws row 3 whatever its state. A default button has no picture there, so
    // nothing may appear, not even the disabled picture from before.
    group.SetChecked(1);
    screen.m_target.m_quads.clear();
    screen.Draw(0);
    EXPECT_TRUE(screen.m_target.m_quads.empty()) << "row 3 is empty";
}

TEST(MenuIcon, WithoutQueryShowsItsOffPictureInItsOffColour)
{
    const float off[4] = {0.5f, 0.0f, 0.0f, 1.0f};
    // The record names picture 4 for on and 5 for off. Having no query to ask counts as off.
    OneScreen screen({Widget(EMenuWidgetKind_Icon, MenuLayoutWriter::IconRecord(off, 4, 5, kMenuNoAction))});
    screen.Draw(0);
    ASSERT_EQ(screen.m_target.m_quads.size(), 1u);
    EXPECT_EQ(screen.m_target.m_quads[0].m_picture & 0xFFFF, 5u);
    EXPECT_FLOAT_EQ(screen.m_target.m_quads[0].m_colour.m_r, 0.5f);
}

TEST(MenuChoice, IndexesOutsideTheTwelveChoicesDrawNothing)
{
    OneScreen screen({Widget(EMenuWidgetKind_Choice, MenuLayoutWriter::ChoiceRecord({7, 8}, 0, "choice"))});
    // Captured by reference, so the loop below changes the answer without installing a new
    // handler.
    int answer = 1;
    screen.m_services.m_log.m_onQuery = [&](const std::string& name) {
        if (name == "choice")
            screen.m_services.m_queries.SetQuad(answer, 10, 20, 30);
    };
    // The first value of the quad selects the choice: 1 picks text 8 from {7, 8}. The other three
    // go along as the text's arguments, which puts 30 at index 2.
    screen.Draw(0);
    ASSERT_EQ(screen.m_target.m_texts.size(), 1u);
    EXPECT_EQ(screen.m_target.m_texts[0].m_textId, 8u);
    EXPECT_EQ(screen.m_target.m_texts[0].m_arguments[2], 30);
    // One below the first index, one past the last valid index of 11, and one far outside. The
    // count of texts must stay at the 1 drawn before.
    for (int outside : {-1, 12, 1000})
    {
        answer = outside;
        screen.Draw(0);
    }
    EXPECT_EQ(screen.m_target.m_texts.size(), 1u);
}

TEST(MenuList, RowCountsOfZeroAndOneAreSafe)
{
    const float white[4] = {1, 1, 1, 1};
    OneScreen screen({Widget(EMenuWidgetKind_List, MenuLayoutWriter::ListRecord(white, "ZERO", 0, 0)),
                      Widget(EMenuWidgetKind_List, MenuLayoutWriter::ListRecord(white, "ONE", 1, 0))});
    // The casts hold because both widgets were made as lists, in this order.
    auto& zero = static_cast<MenuListWidget&>(screen.At(0));
    auto& one = static_cast<MenuListWidget&>(screen.At(1));
    // Items 0 to 29 are accepted and the 31st is refused, however few rows the list shows.
    for (int i = 0; i < 31; ++i)
    {
        (void)zero.AddItem(u"item");
        EXPECT_EQ(one.AddItem(u"item"), i < 30) << "a 31st item is refused";
    }
    screen.Draw(0);
    EXPECT_TRUE(screen.m_target.m_texts.empty());
    // More presses than there are items, so scrolling is pushed past the end as well. With one
    // row, r - 2 in 32-bit unsigned arithmetic would be 4294967295.
    for (int i = 0; i < 40; ++i)
        one.CaptureInput(EMenuAction_Down);
    EXPECT_EQ(one.CurrentRow(), 0u);
    EXPECT_EQ(one.FirstShown(), 0u) << "r - 2 does not wrap for one row";
    screen.Draw(1);
    EXPECT_EQ(screen.m_target.m_texts.size(), 1u);
    // The record says ONE; lists are found by name without regard to case.
    EXPECT_EQ(MenuListWidget::Find("one"), &one);
}

TEST(MenuAnimator, WidgetWithoutAnimationsDrawsAtScaleOneAndFullColour)
{
    OneScreen screen({Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0), 0.1f, 0.2f, 0.3f, 0.4f)});
    EXPECT_EQ(screen.At(0).Animator(), nullptr);
    screen.Draw(0);
    // at() throws when nothing was drawn, which gtest reports as a failure instead of reading past
    // the end.
    const DrawnQuad& quad = screen.m_target.m_quads.at(0);
    EXPECT_FLOAT_EQ(quad.m_rect.m_x, 0.1f);
    EXPECT_FLOAT_EQ(quad.m_rect.m_width, 0.3f);
    EXPECT_FLOAT_EQ(quad.m_colour.m_a, 1.0f);
}

TEST(MenuAnimator, WaveOpcodesNineteenAndTwentyAreOppositeInSign)
{
    MenuWidgetSource left = Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0));
    // Slot 1 holds the looping animation. The number is an index into the record list, so 0 is a
    // real animation and not an absence of one.
    left.m_animations[1] = 0;
    MenuWidgetSource right = left;
    right.m_animations[1] = 1;
    OneScreen screen({left, right}, {{{19, 0}, {1.0f, 0.0f}, {0.05f, 0.0f}}, {{20, 0}, {1.0f, 0.0f}, {0.05f, 0.0f}}});
    HeldInputs inputs;
    for (int i = 0; i < 30; ++i)
    {
        screen.m_controller.Update(inputs);
        // Drawing would normally step the animators. This test does not draw, so it steps them
        // after each controller update.
        screen.At(0).StepAnimator();
        screen.At(1).StepAnimator();
    }
    const float a = screen.At(0).Animator()->OffsetX();
    const float b = screen.At(1).Animator()->OffsetX();
    // Guards the comparison below, which two offsets of zero would also pass.
    EXPECT_GT(std::fabs(a), 0.01f);
    EXPECT_FLOAT_EQ(a, -b);
}

TEST(MenuAnimator, PeriodsNotAboveZeroOrNotFiniteEndTheTrack)
{
    MenuWidgetSource widget = Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0));
    widget.m_animations[0] = 0;
    widget.m_animations[1] = 1;
    // The first record, in the intro slot, has a period of 0; the second, in the loop slot, has
    // not-a-number. Neither can be divided by or waited for, so both tracks must end at once and
    // leave alpha and scale at 1.
    OneScreen screen({widget}, {{{1, 0}, {0.0f, 0.0f}, {0, 0}}, {{11, 0}, {std::nanf(""), 0.0f}, {2.0f, 0}}});
    WidgetAnimator& animator = *screen.At(0).Animator();
    animator.Start(false);
    for (int i = 0; i < 4; ++i)
        animator.Step();
    EXPECT_FLOAT_EQ(animator.Alpha(), 1.0f) << "the fade ends at once";
    // The ended intro hands over to the loop phase within the four steps, although the loop's own
    // track has nothing to run.
    EXPECT_EQ(animator.Phase(), WidgetAnimator::EPhase_Loop);
    EXPECT_FLOAT_EQ(animator.Scale(), 1.0f) << "the pulse never runs";
}

TEST(MenuAnimator, ShrinkMirrorsGrowAndLoopIndexZeroWorks)
{
    MenuWidgetSource grow = Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0));
    grow.m_animations[1] = 0;
    MenuWidgetSource shrink = grow;
    shrink.m_animations[1] = 1;
    // Same duration and size, opposite opcodes: 13 goes from scale 1 to 2 and 14 from 2 to 1.
    OneScreen screen({grow, shrink}, {{{13, 0}, {0.1f, 0.0f}, {2.0f, 0}}, {{14, 0}, {0.1f, 0.0f}, {2.0f, 0}}});
    HeldInputs inputs;
    // Three updates fall inside the 0.1 duration, so both widgets must be caught on the way and
    // not at an end.
    for (int i = 0; i < 3; ++i)
    {
        screen.m_controller.Update(inputs);
        screen.At(0).StepAnimator();
        screen.At(1).StepAnimator();
    }
    EXPECT_GT(screen.At(0).Animator()->Scale(), 1.0f);
    EXPECT_GT(screen.At(1).Animator()->Scale(), 1.0f);
    EXPECT_LT(screen.At(1).Animator()->Scale(), 2.0f);
    // Thirty more updates are well past the duration. Both must rest exactly on their end values
    // and neither overshoot nor start again.
    for (int i = 0; i < 30; ++i)
    {
        screen.m_controller.Update(inputs);
        screen.At(0).StepAnimator();
        screen.At(1).StepAnimator();
    }
    EXPECT_FLOAT_EQ(screen.At(0).Animator()->Scale(), 2.0f);
    EXPECT_FLOAT_EQ(screen.At(1).Animator()->Scale(), 1.0f);
}
