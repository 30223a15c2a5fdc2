// Plain coloured screen rectangles (the camera effects' fades and flashes) through the whole
// renderer on the OpenGL device: they blend over the picture by their opacity.
#include "core/app/views/ScreenRectangleRenderer.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/services/DrawRequest.h"
#include "render/services/ViewScreenRectangle.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
constexpr int kRectangleWindowEdge = 32;

/// A white picture, then a black rectangle of the given opacity over its left half.
class FadeHook final : public RenderViewDrawHook
{
public:
    explicit FadeHook(float opacity) : m_opacity(opacity) {}

    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        ScreenRectangle white;
        white.m_width = 1.0f;
        white.m_height = 1.0f;
        white.m_colour[0] = white.m_colour[1] = white.m_colour[2] = white.m_colour[3] = 1.0f;
        ViewScreenRectangle::Draw(view, white);
        ScreenRectangle fade;
        fade.m_width = 0.5f;
        fade.m_height = 1.0f;
        fade.m_colour[3] = m_opacity;
        ViewScreenRectangle::Draw(view, fade);
    }

private:
    float m_opacity;
};

class ScreenRectanglePictureTest : public RendererPictureTest
{
protected:
    ScreenRectanglePictureTest() : RendererPictureTest("ScreenRectanglePicture", kRectangleWindowEdge, kRectangleWindowEdge) {}

    /// The brightness of the faded left half and of the untouched right half.
    void DrawFade(float opacity, std::array<int, 3>& faded, std::array<int, 3>& untouched)
    {
        Renderer renderer;
        ASSERT_TRUE(CreateDevice(renderer));
        ASSERT_TRUE(EnsureDynamicRings());
        FadeHook hook(opacity);
        RenderView* view = nullptr;
        ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
        renderer.RenderFrame();
        renderer.RenderFrame();
        PresentedFrame frame;
        ASSERT_TRUE(ReadPresentedFrame(frame));
        faded = PixelRgb(frame, kRectangleWindowEdge / 4, kRectangleWindowEdge / 2);
        untouched = PixelRgb(frame, 3 * kRectangleWindowEdge / 4, kRectangleWindowEdge / 2);
        renderer.DestroyView(view);
    }
};
} // namespace

TEST_F(ScreenRectanglePictureTest, AHalfFadedBlackFadeDarkensThePictureByHalf)
{
    std::array<int, 3> faded{};
    std::array<int, 3> untouched{};
    DrawFade(0.5f, faded, untouched);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_GE(untouched[c], 250) << "channel " << c << " beside the fade";
        EXPECT_NEAR(faded[c], 128, 16) << "channel " << c << " under the fade";
    }
}

TEST_F(ScreenRectanglePictureTest, AFullyCoveringFadeHidesThePictureAndAClearedOneLeavesIt)
{
    std::array<int, 3> faded{};
    std::array<int, 3> untouched{};
    DrawFade(1.0f, faded, untouched);
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(faded[c], 5) << "channel " << c;
    DrawFade(0.0f, faded, untouched);
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(faded[c], 250) << "channel " << c;
}
