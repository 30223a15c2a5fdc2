// The game run over the demo tree on SDL and OpenGL, the other backends null, with a clock that
// moves one game tick a frame: a scripted Escape in play opens the pause menu, and the picture
// the device presents shows its panel over the frozen world with the first button highlighted,
// the title and each button's label in the game's own font, and the progress bar inside the panel.
#include "app/GameMain.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"
#include "tests/support/app/MenuPicture.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/gl/MenuInk.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double kSecondsPerFrame = 1.0 / 120.0;
constexpr uint8_t kEscape = 1;
/// Game ticks of play before the Escape, and of the open menu before the picture is read: the
/// renderer draws a frame only every few ticks of this clock, so several frames with the menu pass.
constexpr int kPlayTicks = 10;
constexpr int kMenuTicks = 60;

/// The pause menu's colours (data-src/GUI/PAUSETHEN.menu): its panel, and its buttons' focused row.
constexpr std::array<int, 3> kPanel = {0x1E, 0x3A, 0x78};
constexpr std::array<int, 3> kHighlight = {0xF0, 0xC0, 0x20};
constexpr std::array<int, 3> kButton = {0x40, 0x50, 0x60};
constexpr int kTolerance = 12;
/// The labels' colours: black on the focused row, the text widgets' default white elsewhere.
constexpr std::array<int, 3> kFocusedLabel = {0x00, 0x00, 0x00};
constexpr std::array<int, 3> kLabel = {0xFF, 0xFF, 0xFF};
/// Glyph edges blend into the button; their cores are within this of the label colour.
constexpr int kInkTolerance = 60;
/// The screen's boxes: the title's text and the eleven buttons (x, y, width, height).
constexpr float kButtonX = 0.3f;
constexpr float kButtonWidth = 0.4f;
constexpr float kButtonHeight = 0.055f;
constexpr std::array<float, 11> kButtonTops = {0.2f,   0.262f, 0.324f, 0.386f, 0.448f, 0.51f,
                                               0.572f, 0.634f, 0.696f, 0.758f, 0.82f};
constexpr float kTitleTop = 0.07f;
/// A label's ink covers at least this many pixels; two labels differ in at least this share of
/// the button's columns.
constexpr int kLeastInk = 40;
constexpr float kLeastDifference = 0.04f;
/// The mouse pointer's box at the screen's top left (32 by 32 of the menus' 640 by 480 design).
constexpr float kPointerWidth = 32.0f / 640.0f;
constexpr float kPointerHeight = 32.0f / 480.0f;
/// A step between neighbouring pixels larger than this is an edge; the smooth sky has none, a few
/// may come from a cloud's rim.
constexpr int kSharpStep = 90;
constexpr int kMostSharpSteps = 8;

struct PauseMenuSeen : MenuPictureSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    bool m_open = false;
    bool m_frozen = false;
    bool m_quitPosted = false;
};
PauseMenuSeen s_seen;

SessionController* Session()
{
    return PlaySession();
}

void Key(bool down)
{
    QueueScriptedKey(kEscape, down);
}

/// The countdown, updated once per game tick by the root: it plays the script.
class ScriptingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = Session();
        ++s_seen.m_ticks;
        switch (s_seen.m_phase)
        {
        case 0:
            if (session != nullptr && session->GetWorldSteps() > 0)
                Next();
            break;
        case 1:
            if (s_seen.m_ticks == kPlayTicks)
            {
                Key(true);
                Next();
            }
            break;
        case 2:
            if (s_seen.m_ticks == 1)
                Key(false);
            if (s_seen.m_ticks == kMenuTicks)
            {
                s_seen.m_open = session != nullptr && session->GetPauseMenu().IsOpen();
                s_seen.m_frozen = GameFlowFlags::Get().m_worldFrozen;
                TakeMenuPicture(s_seen);
                Next();
            }
            break;
        default:
            PostQuitOnce(s_seen.m_quitPosted);
            break;
        }
    }

private:
    static void Next()
    {
        ++s_seen.m_phase;
        s_seen.m_ticks = 0;
    }
};


/// Within the tolerance of the colour at (x, y) of the menu's screen (fractions of the 2-D view,
/// which stands in the window's letterbox band).
testing::AssertionResult MenuPixelNear(float x, float y, const std::array<int, 3>& colour)
{
    const PresentedFrame& frame = s_seen.m_frame;
    const uint32_t px = uint32_t(x * float(frame.m_width));
    const uint32_t py = uint32_t((s_seen.m_top + y * s_seen.m_height) * float(frame.m_height));
    return PixelNear(frame, px, py, colour, kTolerance);
}
/// The label ink seen in a box of the menu's screen.
using Ink = MenuInk;

Ink InkIn(float x, float y, float width, float height, const std::array<int, 3>& colour)
{
    return ReadMenuInk(s_seen.m_frame, s_seen.m_top, s_seen.m_height, x, y, width, height, colour, kInkTolerance);
}

/// How many pixels of a box of the menu's screen differ from their right neighbour by more than a
/// glyph's edge on the sky does (summed over red, green and blue).
int SharpSteps(float x, float y, float width, float height)
{
    const PresentedFrame& frame = s_seen.m_frame;
    const auto column = [&](float fx) { return uint32_t(fx * float(frame.m_width)); };
    const auto row = [&](float fy) { return uint32_t((s_seen.m_top + fy * s_seen.m_height) * float(frame.m_height)); };
    int steps = 0;
    for (uint32_t py = row(y); py < std::min(row(y + height), frame.m_height); ++py)
        for (uint32_t px = column(x); px + 1 < std::min(column(x + width), frame.m_width); ++px)
        {
            const uint8_t* const pixel = &frame.m_rgba[(size_t(py) * frame.m_width + px) * 4];
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference += std::abs(int(pixel[c]) - int(pixel[c + 4]));
            steps += difference > kSharpStep ? 1 : 0;
        }
    return steps;
}

/// The share of columns where two equally wide boxes differ in holding ink.
float ColumnDifference(const Ink& a, const Ink& b)
{
    return MenuInkColumnDifference(a, b);
}
} // namespace

TEST(PauseMenuPicture, EscapeInPlayShowsThePausePanelWithTheFirstButtonHighlighted)
{
    s_seen = PauseMenuSeen{};
    RunGlScript<ScriptingCountdown>(kSecondsPerFrame, "600");

    ASSERT_TRUE(s_seen.m_quitPosted) << "the script ran to its end (phase " << s_seen.m_phase << ")";
    EXPECT_TRUE(s_seen.m_open);
    EXPECT_TRUE(s_seen.m_frozen);
    EXPECT_EQ(s_seen.m_screen, "MAIN");
    ASSERT_TRUE(s_seen.m_taken) << "no picture presented";
    // The panel, beside the buttons, by the first and by the last.
    EXPECT_TRUE(MenuPixelNear(0.27f, 0.4f, kPanel));
    EXPECT_TRUE(MenuPixelNear(0.27f, 0.8f, kPanel));
    // The first button is focused, the second is not (sampled right of their short labels).
    EXPECT_TRUE(MenuPixelNear(0.68f, 0.225f, kHighlight)) << "button 1";
    EXPECT_TRUE(MenuPixelNear(0.68f, 0.287f, kButton)) << "button 2";

    // The title above the buttons, and each button's label inside it: "Resume", "Restart",
    // "Other era", "Save/Load", "Options", "Progress", "Codes", "Teleport", "Help", "Credits" and "Quit" each
    // leave a pattern of ink columns of their own.
    const Ink title = InkIn(kButtonX, kTitleTop, kButtonWidth, kButtonHeight, kLabel);
    EXPECT_GE(title.m_pixels, kLeastInk) << "the title";
    std::vector<Ink> labels;
    for (size_t i = 0; i < kButtonTops.size(); ++i)
    {
        labels.push_back(InkIn(kButtonX, kButtonTops[i], kButtonWidth, kButtonHeight, i == 0 ? kFocusedLabel : kLabel));
        EXPECT_GE(labels.back().m_pixels, kLeastInk) << "the label of button " << i + 1;
    }
    for (size_t i = 0; i < labels.size(); ++i)
    {
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_GE(ColumnDifference(labels[i], labels[j]), kLeastDifference)
                << "the labels of buttons " << i + 1 << " and " << j + 1 << " look alike";
    }
    // The progress bar's four cells end inside the panel, short of its right edge.
    EXPECT_TRUE(MenuPixelNear(0.72f, 0.155f, kPanel)) << "right of the bar";
    // The mouse pointer's place at the top left: the demo has no pointer picture, so nothing is
    // drawn there and the frozen world's sky shows, smooth, with no sharp steps between pixels.
    EXPECT_LE(SharpSteps(0.0f, 0.0f, kPointerWidth, kPointerHeight), kMostSharpSteps) << "the pointer's corner";
}
