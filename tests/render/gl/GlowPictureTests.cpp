// The glow chain drawn through the whole renderer on the OpenGL device: a small white square on a
// dark back buffer, read back from the presented frame without and with the glow.
#include "render/passes/PostProcessCommands.h"
#include "render/passes/PostProcessProducers.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int kWindowEdge = 128;
/// The square's half edge in clip space: 8 pixels across in the middle of the window.
constexpr float kSquareHalfEdge = 0.0625f;
/// The bin the dark picture is drawn in, among the opaque bins before the glow's.
constexpr uint32_t kPictureBin = 20;
/// The dark background (A8R8G8B8), well below the glow threshold.
constexpr uint32_t kBackground = 0xFF101010u;

/// Draws the picture with render commands: the back buffer cleared dark and a white square from
/// the white texture; with `m_glow` set, the glow chain over it.
class GlowHook final : public CommandListHook
{
public:
    bool m_glow = false;
    GlowSettings m_settings;

protected:
    bool Make(PostProcessCommands& commands) override
    {
        commands.StartBin(kPictureBin);
        commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
        if (ClearCommand* const clear = commands.AddClear(true, true, true))
            clear->m_colour = kBackground;
        if (PassCommand* const square = commands.AddPass(ERenderCommandTarget_White))
        {
            square->m_objectMatrix.m_rows[0].x = kSquareHalfEdge;
            square->m_objectMatrix.m_rows[1].y = kSquareHalfEdge;
        }
        const bool made = commands.GetCount() == 3;
        return m_glow ? made && BuildGlowChain(commands, m_settings) : made;
    }
};

class GlowPictureTest : public RendererPictureTest
{
protected:
    GlowPictureTest() : RendererPictureTest("GlowPicture", kWindowEdge, kWindowEdge) {}

    static PresentedFrame Present(Renderer& renderer)
    {
        renderer.RenderFrame();
        PresentedFrame frame;
        EXPECT_TRUE(ReadPresentedFrame(frame));
        return frame;
    }
};

/// Glow settings and how far out from the square, and by how much at least (red + green + blue),
/// the glow brightens the picture.
struct GlowCase
{
    const char* m_name;
    GlowSettings m_settings;
    uint32_t m_reach;    ///< pixels out from the square's edge that are checked
    int m_minimumGain;   ///< 0-765
};

GlowSettings Settings(float multiply, uint8_t threshold, uint8_t finalBlend)
{
    GlowSettings settings;
    settings.m_initialCopyRadius = 0.0055f;
    settings.m_glowMultiply = multiply;
    settings.m_thresholdRed = settings.m_thresholdGreen = settings.m_thresholdBlue = threshold;
    settings.m_filterPassCount = 4;
    settings.m_perPassBlend = 100;
    settings.m_filterInitialRadius = 2;
    settings.m_filterRadiusIncrement = 4;
    settings.m_finalBlend = finalBlend;
    return settings;
}

class GlowPictureCases : public GlowPictureTest, public testing::WithParamInterface<GlowCase>
{
};
} // namespace

TEST_P(GlowPictureCases, TheGlowBrightensThePixelsAroundABrightSquareAndLeavesTheRestDark)
{
    GlowHook hook;
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    // The view covers the whole back buffer: the target switches set that as the viewport and the
    // glow's copy reads all of it.
    view->SetViewportSize(1.0f, 1.0f);
    ASSERT_TRUE(EnsureDynamicRings());

    const PresentedFrame before = Present(renderer);
    ASSERT_TRUE(hook.m_made);
    ASSERT_EQ(before.m_width, uint32_t(kWindowEdge));
    ASSERT_EQ(before.m_height, uint32_t(kWindowEdge));

    hook.m_glow = true;
    hook.m_settings = GetParam().m_settings;
    const PresentedFrame after = Present(renderer);
    ASSERT_TRUE(hook.m_made);
    EXPECT_EQ(hook.m_appended, hook.m_count);

    const uint32_t centre = kWindowEdge / 2;
    const uint32_t squareEdge = uint32_t(kSquareHalfEdge * kWindowEdge / 2.0f);   // pixels from the centre
    // The square itself is white in both pictures.
    EXPECT_GT(PixelBrightness(before, centre, centre), 700);
    EXPECT_GT(PixelBrightness(after, centre, centre), 700);
    // Just outside the square, on all four sides: dark before, brighter with the glow.
    const uint32_t near = squareEdge + GetParam().m_reach - 1;
    const uint32_t around[4][2] = {
        {centre + near, centre}, {centre - near - 1, centre}, {centre, centre + near}, {centre, centre - near - 1}};
    for (const auto& at : around)
    {
        const int dark = PixelBrightness(before, at[0], at[1]);
        EXPECT_LT(dark, 3 * 0x20) << at[0] << "," << at[1];
        EXPECT_GE(PixelBrightness(after, at[0], at[1]), dark + GetParam().m_minimumGain) << at[0] << "," << at[1];
    }
    // Far from it nothing changes.
    const uint32_t far[3][2] = {{8, 8}, {kWindowEdge - 8, kWindowEdge - 8}, {centre + squareEdge + 20, centre}};
    for (const auto& at : far)
    {
        EXPECT_NEAR(PixelBrightness(after, at[0], at[1]), PixelBrightness(before, at[0], at[1]), 3)
            << at[0] << "," << at[1];
        EXPECT_LT(PixelBrightness(after, at[0], at[1]), 3 * 0x20) << at[0] << "," << at[1];
    }

    renderer.DestroyView(view);
}

// The starting tweakables (threshold 230, multiply 1, final blend 20) give a faint glow right at
// the square's edge; a lower threshold, a doubled multiply and the full final blend a strong one
// a few pixels wide.
INSTANTIATE_TEST_SUITE_P(Settings, GlowPictureCases,
                         testing::Values(GlowCase{"StartingTweakables", Settings(1.0f, 230, 20), 1, 3 * 4},
                                         GlowCase{"Strong", Settings(2.0f, 128, 100), 3, 3 * 40}),
                         [](const testing::TestParamInfo<GlowCase>& entry) { return std::string(entry.param.m_name); });
