// A line of text drawn with the content builder's font bank through the whole renderer on the
// OpenGL device: the pages load as textures through the renderer's resource and the glyphs land
// inside the box the text renderer measures for the line, and nowhere else.
#include "core/text/FontBank.h"
#include "core/text/TextRenderer.h"
#include "render/core/RenderModes.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/ViewTextTarget.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/FontBankWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
/// The window matches the text renderer's virtual screen: one virtual pixel is one pixel.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr uint32_t kFontPixelHeight = 20;
constexpr const char* kFontPath = "FONTS\\FONT.BNK";
constexpr const char* kLine = "Tamsol: Pelorand 1234";
/// Where the line starts, normalised.
constexpr float kLineX = 0.2f;
constexpr float kLineY = 0.4f;
/// A glyph pixel: red and green well above the clear colour (the text is yellow).
constexpr uint8_t kGlyphLevel = 96;
/// Pixels the box is widened by on every side: the half-pixel shift of screen sprites and the
/// filtering of glyph edges.
constexpr int kBoxMargin = 2;
/// A line of 21 characters covers far more than this many pixels of its box.
constexpr int kMinimumGlyphPixels = 300;
/// Glyph shapes light well under this share of the rectangle round the lit pixels; quads drawn
/// without the pages' alpha fill most of it.
constexpr float kMaximumCoverage = 0.5f;

/// Draws the line in yellow through a ViewTextTarget every frame.
class TextHook final : public RenderViewDrawHook
{
public:
    explicit TextHook(TextRenderer& text) : m_text(text) {}

    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        view.SetCamera(Matrix44::Identity());
        ViewTextTarget target(view);
        m_drawn = m_text.DrawText(&target, Style(), kLine);
    }

    static TextStyle Style()
    {
        TextStyle style;
        style.m_red = 1.0f;
        style.m_green = 1.0f;
        style.m_blue = 0.0f;
        style.m_x = kLineX;
        style.m_y = kLineY;
        return style;
    }

    TextExtent m_drawn;

private:
    TextRenderer& m_text;
};

/// The renderer's picture set-up with a font bank from the content builder in the game folder.
class TextPictureTest : public RendererPictureTest
{
protected:
    TextPictureTest() : RendererPictureTest("TextPicture", kWindowWidth, kWindowHeight) {}

    void SetUp() override
    {
        RendererPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<uint8_t> fontFile;
        std::string error;
        ASSERT_TRUE(WriteAsciiFontBank(kFontPixelHeight, fontFile, error)) << error;
        m_files.Put("FONTS/FONT.BNK", fontFile);
    }
};

bool IsGlyphPixel(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return rgb[0] >= kGlyphLevel && rgb[1] >= kGlyphLevel && rgb[2] < kGlyphLevel;
}
} // namespace

TEST_F(TextPictureTest, GlyphsOfTheLineFillItsMeasuredBoxAndNothingOutside)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    SpoolableRenderResource* pages = nullptr;
    ASSERT_NE(renderer.CreateDefaultRenderResource(pages), nullptr);
    {
        TextRenderer text;
        text.SetPageResource(0, pages);
        ASSERT_TRUE(text.AcquireFontBankAndWait(kFontPath));
        ASSERT_TRUE(text.Bank(0)->IsLoaded());
        // The pages are a model container under the slot's load argument: page 0 has a material.
        const uint32_t page0 = text.Bank(0)->Argument() * FontBank::kPageIdStride;
        EXPECT_NE(GetRendererState().GetMaterial(page0, 0, false), nullptr);

        TextHook hook(text);
        RenderView* view = nullptr;
        ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
        renderer.RenderFrame();
        renderer.RenderFrame();
        PresentedFrame frame;
        ASSERT_TRUE(ReadPresentedFrame(frame));
        ASSERT_EQ(frame.m_width, uint32_t(kWindowWidth));
        ASSERT_EQ(frame.m_height, uint32_t(kWindowHeight));

        const TextExtent measured = text.MeasureText(true, TextHook::Style(), kLine);
        EXPECT_FLOAT_EQ(hook.m_drawn.m_width, measured.m_width);
        ASSERT_GT(measured.m_width, 0.0f);
        const int left = int(std::floor(kLineX * kWindowWidth)) - kBoxMargin;
        const int right = int(std::ceil((kLineX + measured.m_width) * kWindowWidth)) + kBoxMargin;
        const int top = int(std::floor(kLineY * kWindowHeight)) - kBoxMargin;
        const int bottom = int(std::ceil((kLineY + measured.m_height) * kWindowHeight)) + kBoxMargin;
        const int quarter = (right - left) / 4;
        int inside = 0;
        int outside = 0;
        int firstQuarter = 0;
        int lastQuarter = 0;
        int litLeft = kWindowWidth;
        int litRight = -1;
        int litTop = kWindowHeight;
        int litBottom = -1;
        for (int y = 0; y < kWindowHeight; ++y)
            for (int x = 0; x < kWindowWidth; ++x)
            {
                if (!IsGlyphPixel(frame, uint32_t(x), uint32_t(y)))
                    continue;
                if (x < left || x >= right || y < top || y >= bottom)
                {
                    ++outside;
                    continue;
                }
                ++inside;
                litLeft = std::min(litLeft, x);
                litRight = std::max(litRight, x);
                litTop = std::min(litTop, y);
                litBottom = std::max(litBottom, y);
                firstQuarter += x < left + quarter ? 1 : 0;
                lastQuarter += x >= right - quarter ? 1 : 0;
            }
        EXPECT_GT(inside, kMinimumGlyphPixels);
        EXPECT_EQ(outside, 0);
        // The whole line shows, from its first glyph to its last.
        EXPECT_GT(firstQuarter, 0);
        EXPECT_GT(lastQuarter, 0);
        // Shapes, not filled rectangles: the pages' alpha reaches the screen.
        const int litArea = (litRight - litLeft + 1) * (litBottom - litTop + 1);
        EXPECT_LT(float(inside), kMaximumCoverage * float(litArea));

        renderer.DestroyView(view);
        // The pages unload at once, not frames later: nothing renders while the text renderer waits.
        ASSERT_TRUE(renderer.SetRenderMode(ERenderMode_ImmediateUnload));
        EXPECT_TRUE(text.Shutdown());
    }
    renderer.ReleaseRenderResource(pages);
    EXPECT_TRUE(renderer.SetRenderMode(ERenderMode_Normal));
}
