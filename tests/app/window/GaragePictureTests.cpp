// The garage on SDL and OpenGL, the other backends null, with a clock that moves one game tick a
// frame: the car driven into the north garage by the player's keys stands on its turntable at the
// screen's middle; the money read-out's digits change when springs are bought, and three presses
// of the paint page's "Red +" raise the red of the car's base colour by three steps and the red of
// the pixel at the screen's middle, which the car's paint covers. The main page's money and the
// purchase's price read as the player reads them, glyph by glyph.
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/GarageVisitKeys.h"
#include "tests/support/app/MenuGlyphReading.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/gl/MenuInk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace GaragePicture
{
using namespace GarageVisitKeys;

constexpr double kSecondsPerFrame = 1.0 / 120.0;
constexpr const char* kSaveName = "garage";
constexpr int32_t kStartMoney = 5000;
constexpr int32_t kSpringsPrice = 200;
/// The paint page's parts page opens on "Body colour", the colour page on "Red +" (its tenth
/// widget).
constexpr int32_t kRedPlus = 10;
constexpr int kRedPresses = 3;
/// The least rise of the middle pixel's red for the paint's 60 more (of 255), and how far its
/// green and blue may move with the turning car's light.
constexpr int kLeastRedRise = 20;
constexpr int kLightShift = 8;
/// The money read-out's box on the main page (data-src/GUI/VEGarage*.menu) and its white ink.
constexpr float kMoneyX = 0.35f;
constexpr float kMoneyY = 0.07f;
constexpr float kMoneyWidth = 0.3f;
constexpr float kMoneyHeight = 0.04f;
constexpr std::array<int, 3> kInk = {0xFF, 0xFF, 0xFF};
constexpr int kInkTolerance = 60;
constexpr int kLeastInk = 20;
/// The price's box on the purchase's confirmation.
constexpr MenuTextBox kMoneyBox{kMoneyX, kMoneyY, kMoneyWidth, kMoneyHeight};
constexpr MenuTextBox kPriceBox{0.25f, 0.36f, 0.5f, 0.1f};

/// A text's picture and what it must read, and must not.
struct ReadText
{
    MenuPictureSeen m_picture;
    ExpectedMenuText m_expected;
    ExpectedMenuText m_wrong;
};

struct Seen
{
    GarageWalkSeen m_walk;
    /// The car's base colour as the garage holds it, and the screen's middle pixel, before and
    /// after the red presses.
    std::array<int, 3> m_paint{};
    std::array<int, 3> m_middle{};
    std::array<int, 3> m_paintAfterRed{};
    std::array<int, 3> m_middleAfterRed{};
    MenuInk m_moneyBefore;
    MenuInk m_moneyAfter;
    int32_t m_moneyAfterPurchase = -1;
    int m_pictures = 0;
    bool m_quitPosted = false;
    /// The money on the main page before and after the purchase, and the price on "BuyConf".
    ReadText m_moneyTextBefore;
    ReadText m_moneyTextAfter;
    ReadText m_priceText;
};
Seen s_seen;

std::u16string Dollars(const char16_t* label, int32_t amount)
{
    const std::string digits = std::to_string(amount);
    return std::u16string(label) + u"$" + std::u16string(digits.begin(), digits.end());
}

/// The picture now, with the text the box must read and one it must not: the amount with a digit
/// more (the glyph reading tells where glyphs stand, not which of the same width they are; the
/// money's other digits after the purchase are the ink columns' test).
void ReadBox(ReadText& read, const char16_t* label, int32_t amount, const MenuTextBox& box)
{
    TakeMenuPicture(read.m_picture);
    const std::u16string text = Dollars(label, amount);
    const std::u16string wrong = Dollars(label, amount * 10);
    read.m_expected = LayOutMenuText(text.c_str(), box);
    read.m_wrong = LayOutMenuText(wrong.c_str(), box);
}

/// The labels' white.
bool IsWhiteInk(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return std::min({rgb[0], rgb[1], rgb[2]}) >= 200;
}

bool ReadFrame(PresentedFrame& frame)
{
    if (!ReadShownFrame(frame) || frame.m_width == 0 || frame.m_height == 0)
        return false;
    ++s_seen.m_pictures;
    return true;
}

std::array<int, 3> MiddlePixel()
{
    PresentedFrame frame;
    if (!ReadFrame(frame))
        return {-1, -1, -1};
    const uint8_t* const pixel = &frame.m_rgba[(size_t(frame.m_height / 2) * frame.m_width + frame.m_width / 2) * 4];
    return {pixel[0], pixel[1], pixel[2]};
}

MenuInk MoneyInk()
{
    PresentedFrame frame;
    if (!ReadFrame(frame))
        return {};
    return ReadMenuInk(frame, GetViewportTopFraction(), GetViewportHeightFraction(), kMoneyX, kMoneyY, kMoneyWidth,
                       kMoneyHeight, kInk, kInkTolerance);
}

std::array<int, 3> Paint()
{
    const GarageEditor& editor = GarageEditor::Get();
    return {editor.GetColourChannel(0), editor.GetColourChannel(1), editor.GetColourChannel(2)};
}

/// In the garage: the pictures of the car and the money; "Performance", "Suspension", "Springs",
/// "Yes" and back to the main page; the money again; "Paint", "Body colour", three "Red +".
class Script final : public GarageKeyScript
{
public:
    Script() : GarageKeyScript(s_seen.m_walk) {}

private:
    enum EStep
    {
        EStep_Shown,
        EStep_Buying,
        EStep_BackToMain,
        EStep_ToPaint,
        EStep_Red,
        EStep_Done,
    };

    void InGarage() override
    {
        switch (EStep(Step()))
        {
        case EStep_Shown:
            if (Settled() && FocusOn(kGarageMenu, kGaragePerformance))
            {
                s_seen.m_moneyBefore = MoneyInk();
                ReadBox(s_seen.m_moneyTextBefore, u"Money: ", kStartMoney, kMoneyBox);
                Tap(kReturn);
                NextStep();
            }
            break;
        case EStep_Buying:
            if (Settled())
            {
                if (ScreenOf(kGarageMenu) == "BuyConf" && !s_seen.m_priceText.m_picture.m_taken)
                    ReadBox(s_seen.m_priceText, u"Price: ", kSpringsPrice, kPriceBox);
                if (++m_presses < 4)
                    Tap(kReturn);
                else
                {
                    s_seen.m_moneyAfterPurchase = Money();
                    m_presses = 0;
                    NextStep();
                }
            }
            break;
        case EStep_BackToMain:
            if (Settled())
            {
                if (ScreenOf(kGarageMenu) != "Main")
                    Tap(kEscape);
                else if (FocusOn(kGarageMenu, kGaragePaint))
                {
                    s_seen.m_moneyAfter = MoneyInk();
                    ReadBox(s_seen.m_moneyTextAfter, u"Money: ", kStartMoney - kSpringsPrice, kMoneyBox);
                    Tap(kReturn);
                    NextStep();
                }
            }
            break;
        case EStep_ToPaint:
            // The parts page: "Body colour" opens the colour page, on "Red +".
            if (Settled())
            {
                if (ScreenOf(kGarageMenu) == "PS_Colo" && Menus().GetFocus(kGarageMenu) == kRedPlus)
                {
                    s_seen.m_paint = Paint();
                    s_seen.m_middle = MiddlePixel();
                    Log("colour page");
                    NextStep();
                }
                else if (++m_presses > 4)
                {
                    Log("no colour page");
                    NextStep();
                    NextStep();
                }
                else
                    Tap(kReturn);
            }
            break;
        case EStep_Red:
            if (Settled())
            {
                if (m_reds++ < kRedPresses)
                    Tap(kReturn);
                else
                {
                    s_seen.m_paintAfterRed = Paint();
                    s_seen.m_middleAfterRed = MiddlePixel();
                    NextStep();
                }
            }
            break;
        case EStep_Done:
            PostQuitOnce(s_seen.m_quitPosted);
            break;
        }
    }

    int m_presses = 0;
    int m_reds = 0;
};


std::string Text(const std::array<int, 3>& colour)
{
    return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," + std::to_string(colour[2]);
}

void RunAndLook()
{
    s_seen = Seen{};
    GlScriptRun start;
    start.m_secondsPerFrame = kSecondsPerFrame;
    start.m_frameLimit = "9000";
    start.m_save = kSaveName;
    start.m_changeTree = [](MemoryHostFileSystem& tree) {
        ForceLevel(tree, kLevel);
        AddProgressSave(tree, kSaveName, {}, kStartMoney);
    };
    RunGlScript<Script>(start);

    ASSERT_TRUE(s_seen.m_quitPosted) << "the script ran to its end\n" << s_seen.m_walk.m_log;
    ASSERT_EQ(s_seen.m_pictures, 4) << s_seen.m_walk.m_log;
    // The texts as the player reads them: the money before and after, the price asked.
    for (const ReadText* read : {&s_seen.m_moneyTextBefore, &s_seen.m_priceText, &s_seen.m_moneyTextAfter})
    {
        const std::string text = NarrowMenuText(read->m_expected.m_text);
        ASSERT_TRUE(read->m_picture.m_taken) << text << " was not seen\n" << s_seen.m_walk.m_log;
        EXPECT_TRUE(MenuTextReadsAs(read->m_picture, read->m_expected, IsWhiteInk)) << text;
        EXPECT_FALSE(MenuTextReadsAs(read->m_picture, read->m_wrong, IsWhiteInk))
            << "also reads " << NarrowMenuText(read->m_wrong.m_text);
    }
    EXPECT_EQ(s_seen.m_moneyAfterPurchase, kStartMoney - kSpringsPrice);
    EXPECT_GE(s_seen.m_moneyBefore.m_pixels, kLeastInk) << "the money shows";
    EXPECT_GE(s_seen.m_moneyAfter.m_pixels, kLeastInk);
    EXPECT_GT(MenuInkColumnDifference(s_seen.m_moneyBefore, s_seen.m_moneyAfter), 0.0f)
        << "other digits after the purchase";
    // The car stands on the turntable at the screen's middle: the pixel there is its body in its
    // red paint, not the garage's grey floor and walls behind it.
    EXPECT_GT(s_seen.m_middle[0], 2 * s_seen.m_middle[1]) << Text(s_seen.m_middle);
    EXPECT_GT(s_seen.m_middle[0], 2 * s_seen.m_middle[2]) << Text(s_seen.m_middle);
    // Each press steps the red by twice the button's step of 10.
    EXPECT_EQ(s_seen.m_paintAfterRed[0], std::min(255, s_seen.m_paint[0] + kRedPresses * 20))
        << Text(s_seen.m_paint) << " then " << Text(s_seen.m_paintAfterRed) << "; middle pixel "
        << Text(s_seen.m_middle) << " then " << Text(s_seen.m_middleAfterRed);
    EXPECT_EQ(s_seen.m_paintAfterRed[1], s_seen.m_paint[1]);
    EXPECT_EQ(s_seen.m_paintAfterRed[2], s_seen.m_paint[2]);
    // The pixel follows the paint: redder, its green and blue as they were (the car turns on its
    // stand between the pictures, so its light may shift a little).
    EXPECT_GE(s_seen.m_middleAfterRed[0], s_seen.m_middle[0] + kLeastRedRise)
        << Text(s_seen.m_middle) << " then " << Text(s_seen.m_middleAfterRed);
    EXPECT_NEAR(s_seen.m_middleAfterRed[1], s_seen.m_middle[1], kLightShift);
    EXPECT_NEAR(s_seen.m_middleAfterRed[2], s_seen.m_middle[2], kLightShift);
}
} // namespace GaragePicture

TEST(GaragePicture, TheCarStandsInTheMiddleTheMoneyDigitsChangeAndRedPlusReddensItsPaint)
{
    GaragePicture::RunAndLook();
}
