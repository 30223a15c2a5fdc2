/*
 * Drives a MenuPageController through whole screens: focus movement, key repeat, opening screens
 * and going back, and the events and sounds that result. The Menu fixture attaches a layout,
 * enters it and then feeds it held inputs one update at a time; tests read the outcome from the
 * controller, the service log and the recorded sounds. Screens change through links, through calls
 * by name, or by going back through the history. Frame also draws, which animated screens need in
 * order to progress.
 */
#include "tests/support/MenuTestSupport.h"

#include <gtest/gtest.h>

using namespace MenuTest;

namespace
{
struct Menu
{
    explicit Menu(MenuLayoutSource source)
    {
        // EXPECT is used because ASSERT returns from the function, which gtest does not support in
        // a constructor. A layout that fails to attach is reported, and the test continues.
        EXPECT_TRUE(Attach(m_controller, source));
        m_controller.Enter();
    }
    void Step() { MenuTest::Step(m_controller, m_inputs); }
    // Takes two updates: one with the key down and one with it up. The second makes the next Press
    // of the same key a new press instead of a continued hold.
    void Press(int action)
    {
        m_inputs.Hold(action);
        Step();
        m_inputs.ReleaseAll();
        Step();
    }
    /// Updates and draws (which steps the animations).
    void Frame()
    {
        Step();
        m_controller.Draw(m_target);
    }

    // Comes first so that the services exist before the controller is built and entered, and go
    // after it is destroyed.
    ServiceScope m_services;
    MenuPageController m_controller;
    HeldInputs m_inputs;
    RecordingTarget m_target;
};

MenuLayoutSource Layout(std::vector<MenuScreenSource> screens)
{
    MenuLayoutSource source;
    source.m_screens = std::move(screens);
    return source;
}
}

TEST(MenuNavigation, DownMovesTheFocusAndPlaysTheMoveSoundOnce)
{
    Menu menu(Layout({ButtonColumn("Main", 3)}));
    menu.m_services.LoadSounds();
    EXPECT_EQ(menu.m_controller.GetFocus(), 0);
    menu.Press(EMenuAction_Down);
    EXPECT_EQ(menu.m_controller.GetFocus(), 1);
    ASSERT_EQ(menu.m_services.m_sounds.m_played.size(), 1u);
    EXPECT_EQ(menu.m_services.m_sounds.m_played[0].m_sound, 0);
    EXPECT_EQ(menu.m_services.m_log.Count("reset_attractmode"), 2) << "from the move and the handled input";
    // The first Up returns from button 1 to button 0. The second follows a link that leads
    // nowhere, so the focus stays at 0.
    menu.Press(EMenuAction_Up);
    menu.Press(EMenuAction_Up);
    EXPECT_EQ(menu.m_controller.GetFocus(), 0) << "a link to no widget is dropped";
}

TEST(MenuNavigation, DisabledFocusTriesDownRightUpLeftThenBacksOut)
{
    // Only the Left link of the disabled group leads somewhere: it is tried fourth.
    MenuLayoutWriter::GroupOptions leftOnly;
    // Link type 0 moves the focus, here to widget 1. The other directions keep their defaults,
    // which lead to no widget.
    leftOnly.m_links[2] = {0, 1};
    Menu found(Layout({Screen("Main", {Button(leftOnly, 0.1f), Button({}, 0.3f)})}));
    // The widget is disabled after the screen was entered, so the focus is already on it and has
    // to find its way off.
    found.m_controller.CurrentScreen()->Widget(0)->Disable();
    // One direction is tried per update. Down, Right and Up use up these three, so the focus still
    // stands on the disabled widget.
    for (int i = 0; i < 3; ++i)
        found.Step();
    EXPECT_EQ(found.m_controller.GetFocus(), 0);
    found.Step();
    EXPECT_EQ(found.m_controller.GetFocus(), 1);

    MenuLayoutWriter::ScreenOptions options;
    options.m_bytes80to88[3] = 1;    // back when nothing can take the focus
    options.m_backEvent = "stuck_back";
    Menu stuck(Layout({Screen("Main", {Button({}, 0.1f)}, options)}));
    stuck.m_controller.CurrentScreen()->Widget(0)->Disable();
    for (int i = 0; i < 3; ++i)
        stuck.Step();
    EXPECT_EQ(stuck.m_services.m_log.Count("stuck_back"), 0);
    stuck.Step();
    EXPECT_EQ(stuck.m_services.m_log.Count("stuck_back"), 1) << "after the fourth direction failed";
    EXPECT_EQ(stuck.m_services.m_log.Count("exitmenu"), 1) << "on the first screen";
}

// The press itself moves at update 0 and the first repeat comes at 30. At 0.5 the next are 40 and
// 50; at 1.0 they are 35, 40, 45 and 50. The loop ends at 52, before the next repeat at 60 or 55.
TEST(MenuNavigation, HeldDownRepeatsAfterThirtyThenEveryTenOrFiveUpdates)
{
    for (const auto& [value, expected] : {std::pair{0.5f, std::vector<int>{0, 30, 40, 50}},
                                          std::pair{1.0f, std::vector<int>{0, 30, 35, 40, 45, 50}}})
    {
        // Forty buttons leave room for the six moves at most, so the end of the column cannot hide
        // a repeat.
        Menu menu(Layout({ButtonColumn("Main", 40)}));
        menu.m_inputs.m_value = value;
        menu.m_inputs.Hold(EMenuAction_Down);
        std::vector<int> moves;
        int32_t focus = menu.m_controller.GetFocus();
        for (int update = 0; update <= 52; ++update)
        {
            menu.Step();
            if (menu.m_controller.GetFocus() != focus)
                moves.push_back(update);
            focus = menu.m_controller.GetFocus();
        }
        EXPECT_EQ(moves, expected) << "analogue value " << value;
    }
}

TEST(MenuNavigation, SelectNeverRepeats)
{
    MenuLayoutWriter::GroupOptions options;
    options.m_actions[4] = "pressed";
    Menu menu(Layout({Screen("Main", {Button(options, 0.1f)})}));
    menu.m_inputs.Hold(EMenuAction_Select);
    // Sixty updates reach well past the 30 after which a held direction would repeat.
    for (int i = 0; i < 60; ++i)
        menu.Step();
    EXPECT_EQ(menu.m_services.m_log.Count("pressed"), 1);
}

TEST(MenuScreens, TypeOneLinkOpensItsScreenAfterTheOutros)
{
    MenuLayoutWriter::GroupOptions options;
    // Slot 4 is the Select link. Type 1 opens a screen, and the target 1 is the index of Help in
    // the layout.
    options.m_links[4] = {1, 1};
    MenuLayoutSource source = Layout({Screen("Main", {Button(options, 0.1f)}), ButtonColumn("Help", 1)});
    source.m_animations.push_back({{16, 0}, {0.1f, 0.0f}, {0, 0}});    // a fade out of 12 updates
    // Slot 2 of a widget's animations is its outro, and the 0 is an index into the layout's
    // animation records.
    source.m_screens[0].m_rows[0][0].m_animations[2] = 0;
    Menu menu(std::move(source));
    menu.m_inputs.Hold(EMenuAction_Select);
    menu.Frame();
    menu.m_inputs.ReleaseAll();
    int frames = 0;
    // The limit of 100 keeps a change that never happens from hanging the test.
    while (std::string(menu.m_controller.GetScreenName()) == "Main" && frames < 100)
    {
        menu.Frame();
        ++frames;
    }
    EXPECT_STREQ(menu.m_controller.GetScreenName(), "Help");
    EXPECT_GE(frames, 10) << "the change waited for the fade";
    EXPECT_LT(frames, 20);
    EXPECT_EQ(menu.m_controller.GetHistoryDepth(), 1u);
    menu.Press(EMenuAction_Cancel);
    menu.Frame();
    EXPECT_STREQ(menu.m_controller.GetScreenName(), "Main") << "back returns";
}

// Forty opens would make entries 0 to 39, but 32 fit, so 8 to 39 remain. Going back 32 times ends
// on entry 8, which is names[2], CCC.
TEST(MenuScreens, HistoryKeepsTheNewestThirtyTwo)
{
    const char* const names[] = {"AAA", "BBB", "CCC"};
    Menu menu(Layout({ButtonColumn(names[0], 1), ButtonColumn(names[1], 1), ButtonColumn(names[2], 1)}));
    // The history's entry i is the screen left by open i: names[i % 3].
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(menu.m_controller.OpenScreen(names[(i + 1) % 3], true));
    EXPECT_EQ(menu.m_controller.GetHistoryDepth(), 32u);
    for (int i = 0; i < 32; ++i)
        menu.m_controller.Back(true);
    EXPECT_EQ(menu.m_controller.GetHistoryDepth(), 0u);
    EXPECT_STREQ(menu.m_controller.GetScreenName(), names[8 % 3]) << "entries 0 to 7, the oldest, were dropped";
}

TEST(MenuScreens, NamesMatchOnSevenCharactersWithoutCase)
{
    // The last two names differ in their seventh character alone. MisFailed is compared by its
    // first seven, which are those of MisFail.
    Menu menu(Layout({ButtonColumn("Main", 1), ButtonColumn("MisFail", 1), ButtonColumn("MisFai2", 1)}));
    EXPECT_TRUE(menu.m_controller.SwitchToScreen("MisFailed"));
    EXPECT_STREQ(menu.m_controller.GetScreenName(), "MisFail");
    EXPECT_TRUE(menu.m_controller.SwitchToScreen("main"));
    EXPECT_STREQ(menu.m_controller.GetScreenName(), "Main");
    EXPECT_FALSE(menu.m_controller.SwitchToScreen("Other"));
}

TEST(MenuScreens, BackOnAScreenThatIgnoresItDoesNothing)
{
    MenuLayoutWriter::ScreenOptions options;
    // This byte makes the screen ignore the back input. Without it, backing out of the first
    // screen would post exitmenu.
    options.m_bytes80to88[2] = 1;
    Menu menu(Layout({ButtonColumn("Main", 1, options)}));
    menu.Press(EMenuAction_Cancel);
    EXPECT_EQ(menu.m_services.m_log.Count("exitmenu"), 0);
}

TEST(MenuScreens, DefaultFocusAndLinksPastTheWidgetsAreSafe)
{
    MenuLayoutWriter::ScreenOptions options;
    options.m_defaultFocus = 99;
    // The links are given as up, then down. From button 0, Down leads to 500 and Up to -7; both
    // are dropped, as are the default focus of 99 and the later SetFocus(64).
    std::vector<MenuWidgetSource> buttons = {Button(FocusLinks(-7, 500), 0.1f), Button(FocusLinks(0, 1), 0.3f)};
    Menu menu(Layout({Screen("Main", std::move(buttons), options)}));
    EXPECT_EQ(menu.m_controller.GetFocus(), 0);
    menu.Press(EMenuAction_Down);
    menu.Press(EMenuAction_Up);
    EXPECT_EQ(menu.m_controller.GetFocus(), 0);
    menu.m_controller.SetFocus(64);
    EXPECT_EQ(menu.m_controller.GetFocus(), 0);
}

TEST(MenuScreens, EnteringPostsTheEnterEventAndSelectPostsTheAction)
{
    MenuLayoutWriter::ScreenOptions options;
    options.m_enterEvent = "entered_main";
    MenuLayoutWriter::GroupOptions group;
    group.m_actions[4] = "Play";
    Menu menu(Layout({Screen("Main", {Button(group, 0.1f)}, options)}));
    menu.m_services.LoadSounds();
    // The fixture's constructor has already entered the screen, so the event is in the log before
    // any input.
    EXPECT_EQ(menu.m_services.m_log.Count("entered_main"), 1);
    menu.Press(EMenuAction_Select);
    EXPECT_EQ(menu.m_services.m_log.Count("play"), 1);
    ASSERT_FALSE(menu.m_services.m_sounds.m_played.empty());
    // Sound 1 is the select sound; a move plays sound 0.
    EXPECT_EQ(menu.m_services.m_sounds.m_played.back().m_sound, 1);
}
