// The game run over the demo tree on SDL and OpenGL, the other backends null, one game tick a frame:
// the player's keys open the pause menu, its "Options", and the driving keys' page; the picture
// shows each action's name beside the name of its key. Return on the horn's row asks for the new
// key, J is pressed, and the row reads J. A text is read off the picture glyph by glyph: the game's
// own text renderer lays the expected text out in the widget's box, every glyph of it must be inked
// in its place and no ink may lie in the box outside the glyphs.
#include "app/GameMain.h"
#include "control/input/InputActionMap.h"
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRenderer.h"
#include "core/text/TextRendererQuads.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "render/device/RenderDevice.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/MenuGlyphReading.h"
#include "tests/support/app/MenuPicture.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// A namespace of its own: the test programs are built as one unit with the other picture runs.
namespace KeyMappingPicture
{
constexpr double kSecondsPerFrame = 1.0 / 120.0;
constexpr uint8_t kEscape = 1;
constexpr uint8_t kReturn = 28;
constexpr uint8_t kJ = 36;
constexpr uint8_t kE = 18;
constexpr uint8_t kW = 17;

/// The keys as the keyboard layer names them.
struct KeyName
{
    uint8_t m_code;
    const char16_t* m_name;
};
constexpr KeyName kKeyNames[] = {{DemoKeys::kUp, u"Up"},       {DemoKeys::kDown, u"Down"},
                                 {DemoKeys::kLeft, u"Left"},   {DemoKeys::kRight, u"Right"},
                                 {DemoKeys::kHandbrake, u"Space"}, {DemoKeys::kH, u"H"},
                                 {42, u"Left Shift"},          {DemoKeys::kF, u"F"},
                                 {kE, u"E"},                   {kW, u"W"},
                                 {kJ, u"J"}};

/// What the script does after waiting its ticks: tap a key, or take a picture.
constexpr int kNoPicture = kNoMenuPicture;
/// Not a picture: the game's own binding of the horn is read.
constexpr int kReadBinding = 100;
constexpr int kPictureCount = 3;
/// Escape pauses; Down four times goes from "Resume" to "Options"; Return opens the options; Down twice
/// and Return open the driving keys (picture 0); Down five times and Return wait for the horn's new
/// key (picture 1); J is the new key (picture 2); Up six times and Left reach "Accept", Return
/// hands the page's bindings to the game (the page takes no keys for 30 ticks after a capture).
constexpr MenuKeyStep kScript[] = {
    {10, kEscape, kNoPicture},         {20, DemoKeys::kDown, kNoPicture}, {8, DemoKeys::kDown, kNoPicture},
    {8, DemoKeys::kDown, kNoPicture},  {8, DemoKeys::kDown, kNoPicture},  {10, kReturn, kNoPicture},
    {20, DemoKeys::kDown, kNoPicture}, {8, DemoKeys::kDown, kNoPicture},  {8, kReturn, kNoPicture},
    {20, 0, 0},
    {4, DemoKeys::kDown, kNoPicture},  {8, DemoKeys::kDown, kNoPicture},  {8, DemoKeys::kDown, kNoPicture},
    {8, DemoKeys::kDown, kNoPicture},  {8, DemoKeys::kDown, kNoPicture},  {8, kReturn, kNoPicture},
    {20, 0, 1},
    {4, kJ, kNoPicture},
    {20, 0, 2},
    {20, DemoKeys::kUp, kNoPicture},    {8, DemoKeys::kUp, kNoPicture},    {8, DemoKeys::kUp, kNoPicture},
    {8, DemoKeys::kUp, kNoPicture},    {8, DemoKeys::kUp, kNoPicture},    {8, DemoKeys::kUp, kNoPicture},
    {8, DemoKeys::kLeft, kNoPicture},  {8, kReturn, kNoPicture},
    {20, 0, kReadBinding},
};

/// Where the driving keys' page puts its texts (data-src/GUI/Options.menu): the rows' groups and,
/// inside each, the action's and the key's text boxes.
constexpr float kRowTop = 0.13f;
constexpr float kRowStep = 0.058f;
constexpr float kTextDown = 0.006f;
constexpr float kTextHeight = 0.04f;
constexpr float kActionX = 0.12f;
constexpr float kActionWidth = 0.44f;
constexpr float kKeyX = 0.58f;
constexpr float kKeyWidth = 0.3f;

MenuTextBox ActionBox(int row)
{
    return {kActionX, kRowTop + float(row) * kRowStep + kTextDown, kActionWidth, kTextHeight};
}
MenuTextBox KeyBox(int row)
{
    return {kKeyX, kRowTop + float(row) * kRowStep + kTextDown, kKeyWidth, kTextHeight};
}
constexpr MenuTextBox kTitleBox{0.1f, 0.03f, 0.8f, 0.08f};
constexpr MenuTextBox kPromptBox{0.12f, 0.42f, 0.76f, 0.06f};

using ExpectedText = ExpectedMenuText;

using PictureSeen = MenuPictureSeen;

struct KeyMappingRun : MenuKeyRun
{
    std::u16string m_hornBinding;
    std::string m_screenAfterAccept;
    std::array<PictureSeen, kPictureCount> m_pictures;
    /// The layouts, made while the game's fonts are loaded.
    std::vector<std::vector<ExpectedText>> m_expected = std::vector<std::vector<ExpectedText>>(kPictureCount);
    std::vector<std::vector<ExpectedText>> m_wrong = std::vector<std::vector<ExpectedText>>(kPictureCount);
};
KeyMappingRun s_run;

ExpectedText LayOut(const char16_t* text, const MenuTextBox& box)
{
    return LayOutMenuText(text, box);
}

/// The driving keys' rows: each action's English name and the name of its demo key.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 10> kDrivingRows = {{
    {u"Accelerate", u"Up"},
    {u"Brake and reverse", u"Down"},
    {u"Steer left", u"Left"},
    {u"Steer right", u"Right"},
    {u"Handbrake", u"Space"},
    {u"Horn", u"H"},
    {u"Nitro", u"Left Shift"},
    {u"Get out", u"F"},
    {u"Vehicle action", u"E"},
    {u"Lean forward", u"W"},
}};
constexpr int kHornRow = 5;

void LayOutExpectations()
{
    std::vector<ExpectedText>& page = s_run.m_expected[0];
    page.push_back(LayOut(u"Driving keys", kTitleBox));
    for (size_t row = 0; row < kDrivingRows.size(); ++row)
    {
        page.push_back(LayOut(kDrivingRows[row].first, ActionBox(int(row))));
        page.push_back(LayOut(kDrivingRows[row].second, KeyBox(int(row))));
    }
    s_run.m_expected[1].push_back(LayOut(u"Press the new key or button. Escape cancels.", kPromptBox));
    s_run.m_expected[2] = {LayOut(u"Horn", ActionBox(kHornRow)), LayOut(u"J", KeyBox(kHornRow)),
                           LayOut(u"Accelerate", ActionBox(0)), LayOut(u"Up", KeyBox(0))};
    // What the boxes must not read: the horn's key before and after the change, another action.
    s_run.m_wrong[0] = {LayOut(u"J", KeyBox(kHornRow)), LayOut(u"Nitro", ActionBox(kHornRow))};
    s_run.m_wrong[2] = {LayOut(u"H", KeyBox(kHornRow))};
}

void TakePicture(int index)
{
    if (index == 0)
        LayOutExpectations();
    TakeMenuPicture(s_run.m_pictures[size_t(index)]);
}

/// The countdown, updated once per game tick by the root: it plays the script.
class ScriptingCountdown final : public MenuKeyScript
{
public:
    ScriptingCountdown() : MenuKeyScript(s_run, kScript) {}

private:
    void Act(int picture) override
    {
        if (picture != kReadBinding)
            return TakePicture(picture);
        const char16_t* const horn = GetGlobalActionMap().GetActionText("Vehicle_Horn");
        s_run.m_hornBinding = horn != nullptr ? horn : u"";
        const MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
        s_run.m_screenAfterAccept = menus != nullptr ? menus->GetScreenName(MenuManager::kOpenMenu) : "";
    }
};

/// A label's pixel: the black of a focused row's text or the white of the others', glyph cores.
bool IsInk(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    const int least = std::min({rgb[0], rgb[1], rgb[2]});
    const int most = std::max({rgb[0], rgb[1], rgb[2]});
    return most <= 40 || least >= 200;
}

testing::AssertionResult ReadsAs(const PictureSeen& seen, const ExpectedText& expected)
{
    return MenuTextReadsAs(seen, expected, IsInk);
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

void RunAndCheck()
{
    s_run = KeyMappingRun{};
    GlScriptRun start;
    start.m_secondsPerFrame = kSecondsPerFrame;
    start.m_frameLimit = "900";
    start.m_register = [] {
        auto& keyboard = static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse());
        for (const KeyName& key : kKeyNames)
            keyboard.SetKeyName(key.m_code, key.m_name);
    };
    RunGlScript<ScriptingCountdown>(start);

    ASSERT_TRUE(s_run.m_quitPosted) << "the script ran to its end (step " << s_run.m_step << ")";
    const char* const screens[kPictureCount] = {"kmVeh", "kmWait", "kmVeh"};
    for (int picture = 0; picture < kPictureCount; ++picture)
    {
        const PictureSeen& seen = s_run.m_pictures[size_t(picture)];
        ASSERT_TRUE(seen.m_taken) << "picture " << picture << " was not presented";
        EXPECT_EQ(seen.m_screen, screens[picture]) << "picture " << picture;
        for (const ExpectedText& expected : s_run.m_expected[size_t(picture)])
            EXPECT_TRUE(ReadsAs(seen, expected)) << "picture " << picture << ": \"" << Narrow(expected.m_text) << "\"";
        for (const ExpectedText& wrong : s_run.m_wrong[size_t(picture)])
            EXPECT_FALSE(ReadsAs(seen, wrong)) << "picture " << picture << " also reads \"" << Narrow(wrong.m_text)
                                               << "\"";
    }
    // "Accept" hands the new key to the game and goes back to the options' first page.
    EXPECT_EQ(Narrow(s_run.m_hornBinding), "J");
    EXPECT_EQ(s_run.m_screenAfterAccept, "Main");
}
} // namespace KeyMappingPicture

TEST(KeyMappingPicture, TheOptionsDrivingKeysPageNamesEachActionsKeyAndReadsTheNewKeyAfterARebind)
{
    KeyMappingPicture::RunAndCheck();
}
