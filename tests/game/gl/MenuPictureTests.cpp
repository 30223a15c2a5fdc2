// A menu screen made by the content builder, loaded by the menu manager with its pictures going to
// the renderer under the menu's texture group, and drawn through the menu view target on the
// OpenGL device: the panel's colour, the bar's cells for an answer of 60, the title's glyphs in
// the title's box, and the focus highlight moving to the second button on a Menu_Down.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/FontBank.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "game/menus/MenuViewTarget.h"
#include "render/core/RenderModes.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/resources/SpoolableRenderResource.h"
#include "tests/support/MenuTestSupport.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/MenuSourceReader.h"
#include "tools/content/StringTableWriter.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "ui/MenuPage.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kMenuId = 1;
constexpr uint32_t kFontPixelHeight = 20;
/// Focus indexes are the screen's widget indexes: the buttons follow the panel, title and bar.
constexpr int32_t kFirstButton = 3;

/// The screen: a red panel, a white title, a green bar of four cells over the panel, three buttons
/// whose focused row is yellow and normal row grey.
constexpr const char* kMenuText = R"(design 640 480
picture 0 FFC02020
picture 1 FF20C040
picture 2 FFF0C020
picture 3 FF404040
string 0 ENG MENU TEST
string 0 FRE MENU TEST
string 0 GER MENU TEST
screen Main focus=3
  picture 0.05 0.05 0.9 0.9 picture=0
  text 0.1 0.08 0.8 0.12 text=0
  bar 0.1 0.3 0.15 0.08 cells=4 background=128 picture=1 query=test_bar
  group 0.1 0.5 0.4 0.1 down=focus:4 up=focus:5
    row
      picture 0 0 0.4 0.1 picture=2
    row
      picture 0 0 0.4 0.1 picture=3
  end
  group 0.1 0.65 0.4 0.1 down=focus:5 up=focus:3
    row
      picture 0 0 0.4 0.1 picture=2
    row
      picture 0 0 0.4 0.1 picture=3
  end
  group 0.1 0.8 0.4 0.1 down=focus:3 up=focus:4
    row
      picture 0 0 0.4 0.1 picture=2
    row
      picture 0 0 0.4 0.1 picture=3
  end
)";

constexpr std::array<int, 3> kPanel = {0xC0, 0x20, 0x20};
constexpr std::array<int, 3> kBarColour = {0x20, 0xC0, 0x40};
constexpr std::array<int, 3> kHighlight = {0xF0, 0xC0, 0x20};
constexpr std::array<int, 3> kButton = {0x40, 0x40, 0x40};
/// A bar cell's background: the bar's picture at alpha 128 of 255 over the panel.
constexpr float kBackgroundAlpha = 128.0f / 255.0f;
constexpr int kTolerance = 12;
/// The blend's rounding and the device's filtering leave a little more room.
constexpr int kBlendTolerance = 20;

std::array<int, 3> Blend(const std::array<int, 3>& top, const std::array<int, 3>& under, float alpha)
{
    std::array<int, 3> out{};
    for (size_t c = 0; c < 3; ++c)
        out[c] = int(float(top[c]) * alpha + float(under[c]) * (1.0f - alpha) + 0.5f);
    return out;
}

/// Draws the open menu each frame through a MenuViewTarget.
class MenuHook final : public RenderViewDrawHook
{
public:
    MenuHook(MenuManager& menus, TextRenderer& text, StringTableManager& strings)
        : m_menus(menus), m_text(text), m_strings(strings)
    {
    }
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        view.SetCamera(Matrix44::Identity());
        MenuViewTarget target(view, &m_text, &m_strings);
        m_menus.Draw(target);
    }

private:
    MenuManager& m_menus;
    TextRenderer& m_text;
    StringTableManager& m_strings;
};

/// Answers the bar's query with 60.
class BarAnswer final : public EventListener
{
public:
    explicit BarAnswer(GuiQueryChannel& queries) : m_queries(queries) {}
    void OnEvent(const char* name, const char*) override
    {
        if (std::string(name) == "test_bar")
            m_queries.SetFloat(60.0f);
    }

private:
    GuiQueryChannel& m_queries;
};

class MenuPictureTest : public RendererPictureTest
{
protected:
    MenuPictureTest() : RendererPictureTest("MenuPicture", kWidth, kHeight) {}

    void SetUp() override
    {
        RendererPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        std::vector<uint8_t> font;
        ASSERT_TRUE(WriteAsciiFontBank(kFontPixelHeight, font, error)) << error;
        m_files.Put("FONTS/FONT.BNK", font);
        MenuSource source;
        std::vector<uint8_t> file;
        ASSERT_TRUE(MenuTest::WriteMenuFromText(kMenuText, source, file, error)) << error;
        m_files.Put("TERRITORY/EUROPE/GUI/TEST.MEC", file);
        std::vector<uint8_t> strings;
        ASSERT_TRUE(StringTableWriter::Write(source.m_strings[1], strings, error)) << error;
        m_files.Put("TERRITORY/EUROPE/LOCALE/FRENCH/GUI/TEST.TXT", strings);
    }

    /// Within `tolerance` of the colour at (x, y), fractions of the window.
    static testing::AssertionResult Near(const PresentedFrame& frame, float x, float y, const std::array<int, 3>& colour,
                                         int tolerance = kTolerance)
    {
        return PixelNear(frame, uint32_t(x * kWidth), uint32_t(y * kHeight), colour, tolerance);
    }
};
} // namespace

TEST_F(MenuPictureTest, BuilderScreenShowsPanelBarTitleAndMovingHighlight)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    SpoolableRenderResource* pages = nullptr;
    SpoolableRenderResource* pictures = nullptr;
    ASSERT_NE(renderer.CreateDefaultRenderResource(pages), nullptr);
    ASSERT_NE(renderer.CreateDefaultRenderResource(pictures), nullptr);
    {
        StringTableManager strings;
        GuiQueryChannel queries;
        SetService<StringTableManager>(EService_StringTableManager, &strings);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, &queries);
        BarAnswer answer(queries);
        EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher);
        ASSERT_NE(events, nullptr);
        ASSERT_TRUE(events->Subscribe(&answer));
        TextRenderer text;
        text.SetPageResource(0, pages);
        ASSERT_TRUE(text.AcquireFontBankAndWait("FONTS\\FONT.BNK"));
        {
            MenuManager menus;
            MenuTest::HeldInputs inputs;
            menus.Page().SetInputs(&inputs);
            menus.SetPictureReceiver(pictures);
            ASSERT_TRUE(menus.LoadMenu("GUI\\TEST", kMenuId, false));
            for (int poll = 0; poll < 100 && !menus.ProcessPending(); ++poll)
            {
            }
            ASSERT_TRUE(menus.ProcessPending());
            menus.OpenMenu(kMenuId);
            ASSERT_TRUE(menus.IsOpen(kMenuId));
            menus.Update(kMenuId);
            EXPECT_EQ(menus.GetFocus(kMenuId), kFirstButton);

            MenuHook hook(menus, text, strings);
            RenderView* view = nullptr;
            ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
            renderer.RenderFrame();
            renderer.RenderFrame();
            PresentedFrame frame;
            ASSERT_TRUE(ReadPresentedFrame(frame));
            ASSERT_EQ(frame.m_width, uint32_t(kWidth));

            // The panel, from the menu's pictures under its texture group.
            EXPECT_TRUE(Near(frame, 0.8f, 0.9f, kPanel));
            // The bar at 60 of 4 cells: two full cells, the third full for its left 40 %, the fourth
            // only its background.
            const std::array<int, 3> background = Blend(kBarColour, kPanel, kBackgroundAlpha);
            EXPECT_TRUE(Near(frame, 0.1f + 0.15f * 0.5f, 0.34f, kBarColour)) << "cell 1";
            EXPECT_TRUE(Near(frame, 0.25f + 0.15f * 0.5f, 0.34f, kBarColour)) << "cell 2";
            EXPECT_TRUE(Near(frame, 0.4f + 0.15f * 0.2f, 0.34f, kBarColour)) << "cell 3, filled part";
            EXPECT_TRUE(Near(frame, 0.4f + 0.15f * 0.75f, 0.34f, background, kBlendTolerance)) << "cell 3, the rest";
            EXPECT_TRUE(Near(frame, 0.55f + 0.15f * 0.5f, 0.34f, background, kBlendTolerance)) << "cell 4";
            EXPECT_TRUE(Near(frame, 0.75f, 0.34f, kPanel)) << "beyond the bar";
            // The title: white glyph pixels in its box and nowhere else.
            int inside = 0;
            int outside = 0;
            for (uint32_t y = 0; y < uint32_t(kHeight); ++y)
                for (uint32_t x = 0; x < uint32_t(kWidth); ++x)
                {
                    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
                    if (rgb[0] < 160 || rgb[1] < 160 || rgb[2] < 160)
                        continue;
                    const bool inBox = x >= uint32_t(0.1f * kWidth) - 2 && x <= uint32_t(0.9f * kWidth) + 2 &&
                                       y >= uint32_t(0.08f * kHeight) - 2 && y <= uint32_t(0.2f * kHeight) + 2;
                    ++(inBox ? inside : outside);
                }
            EXPECT_GT(inside, 40);
            EXPECT_EQ(outside, 0);
            // The first button holds the highlight.
            EXPECT_TRUE(Near(frame, 0.3f, 0.55f, kHighlight)) << "button 1";
            EXPECT_TRUE(Near(frame, 0.3f, 0.70f, kButton)) << "button 2";
            EXPECT_TRUE(Near(frame, 0.3f, 0.85f, kButton)) << "button 3";

            // Menu_Down: the highlight moves to the second button.
            inputs.Hold(EMenuAction_Down);
            menus.Update(kMenuId);
            inputs.ReleaseAll();
            menus.Update(kMenuId);
            EXPECT_EQ(menus.GetFocus(kMenuId), kFirstButton + 1);
            renderer.RenderFrame();
            renderer.RenderFrame();
            ASSERT_TRUE(ReadPresentedFrame(frame));
            EXPECT_TRUE(Near(frame, 0.3f, 0.55f, kButton)) << "button 1";
            EXPECT_TRUE(Near(frame, 0.3f, 0.70f, kHighlight)) << "button 2";
            EXPECT_TRUE(Near(frame, 0.3f, 0.85f, kButton)) << "button 3";

            renderer.DestroyView(view);
            ASSERT_TRUE(renderer.SetRenderMode(ERenderMode_ImmediateUnload));
            menus.UnloadAll();
            for (int poll = 0; poll < 100 && !menus.ProcessPending(); ++poll)
            {
            }
            menus.Page().SetInputs(nullptr);
        }
        EXPECT_TRUE(text.Shutdown());
        events->Unsubscribe(&answer);
        SetService<StringTableManager>(EService_StringTableManager, nullptr);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
    }
    renderer.ReleaseRenderResource(pictures);
    renderer.ReleaseRenderResource(pages);
    EXPECT_TRUE(renderer.SetRenderMode(ERenderMode_Normal));
}
