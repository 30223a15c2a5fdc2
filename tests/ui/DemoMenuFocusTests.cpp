// The demo's menus as written in data-src: on every screen the focus starts on a button and every
// move from a button lands on a button, so the keys always have something to act on. The pause
// map's screen, the save pages that wait for the storage and the name entry (of a save's name or
// a code) are the ones without buttons.
#include "tests/support/MenuTestSupport.h"
#include "tools/content/MenuSourceReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace MenuTest;

namespace
{
bool ReadMenu(const char* name, MenuSource& out, std::string& error)
{
    std::ifstream file(std::string(TAMSOL_DATA_SRC_DIR) + "/GUI/" + name + ".menu");
    std::stringstream text;
    text << file.rdbuf();
    return file.good() && MenuSourceReader::Read(text.str(), out, error);
}

bool OnAButton(const MenuPageController& controller)
{
    const MenuScreen* const screen = controller.CurrentScreen();
    const MenuWidget* const widget = screen != nullptr ? screen->Widget(uint32_t(controller.GetFocus())) : nullptr;
    return widget != nullptr && widget->Kind() == EMenuWidgetKind_Group;
}

/// Lets the screen's intro run out, then presses the action once.
void Press(MenuPageController& controller, HeldInputs& inputs, int action)
{
    inputs.ReleaseAll();
    for (int i = 0; i < 40; ++i)
        Step(controller, inputs);
    inputs.Hold(action);
    Step(controller, inputs);
    inputs.ReleaseAll();
    Step(controller, inputs);
}

class DemoMenuFocus : public testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(DemoMenuFocus, EveryScreenStartsOnAButtonAndEveryMoveLandsOnOne)
{
    ServiceScope services;
    MenuSource source;
    std::string error;
    ASSERT_TRUE(ReadMenu(GetParam(), source, error)) << error;
    MenuPageController controller;
    ASSERT_TRUE(Attach(controller, source.m_layout));
    const int moves[] = {EMenuAction_Up, EMenuAction_Down, EMenuAction_Left, EMenuAction_Right};
    for (uint32_t screen = 0; screen < controller.ScreenCount(); ++screen)
    {
        ASSERT_TRUE(controller.OpenScreenAt(int32_t(screen), true));
        const std::string name = controller.GetScreenName();
        // The pause map's screen has no buttons: its keys (Return among them) belong to the map; the
        // save pages that wait take no keys, and the name entry's keys type the name or the code.
        if (name == "Map" || name == "Checking" || name == "Checkin" || name == "LSDing" || name == "NameEntr" ||
            name == "NameEnt")
            continue;
        EXPECT_TRUE(OnAButton(controller)) << name << ": starts on widget " << controller.GetFocus();
        HeldInputs inputs;
        for (int move : moves)
        {
            Press(controller, inputs, move);
            EXPECT_STREQ(controller.GetScreenName(), name.c_str());
            EXPECT_TRUE(OnAButton(controller))
                << name << ": move " << move << " lands on widget " << controller.GetFocus();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, DemoMenuFocus, testing::Values("FRONTEND", "Options", "PAUSENOW", "PAUSETHEN"),
                         [](const testing::TestParamInfo<const char*>& menu) { return std::string(menu.param); });
