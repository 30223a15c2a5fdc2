// Screen draws whose material names no texture, through the whole renderer on the OpenGL device:
// they draw with the renderer's white default texture, so their pixels take the vertex colour.
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/services/DrawRequest.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
// Draws the same centred rectangle through two different view calls and checks the presented
// pixels. The test parameter picks the path: it goes into the hook, whose draw callback builds
// either a four-point polygon or a one-sprite request around the shared material handle. The test
// then renders, reads the frame back and samples one pixel inside the rectangle and one outside
// it.
constexpr int kUntexturedWindowEdge = 64;
/// The bin-only handle of material type 8: the screen sprites' bin 42, with the default material.
constexpr uint32_t kUntexturedHandle = RenderHandle::kDefaultListKey | 8u;
/// The drawn rectangle, as fractions of the screen.
constexpr float kLeft = 0.25f;
constexpr float kTop = 0.25f;
constexpr float kRight = 0.75f;
constexpr float kBottom = 0.75f;

enum EScreenDraw
{
    EScreenDraw_Polygon,
    EScreenDraw_Sprite,
};

/// Draws one white rectangle, as a polygon or as a sprite, with the untextured handle.
class RectangleHook final : public RenderViewDrawHook
{
public:
    explicit RectangleHook(EScreenDraw draw) : m_draw(draw) {}

    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        // Entry i of both arrays gives one corner, row by row and not round the outline: 0 is
        // (0.25, 0.25), 1 is (0.75, 0.25), 2 is (0.25, 0.75) and 3 is (0.75, 0.75). Both branches
        // share this order, so changing it affects the polygon and the sprite alike.
        const float xs[4] = {kLeft, kRight, kLeft, kRight};
        const float ys[4] = {kTop, kTop, kBottom, kBottom};
        if (m_draw == EScreenDraw_Polygon)
        {
            PolygonPoint points[4];
            for (int i = 0; i < 4; ++i)
            {
                // Only position and texture coordinates are set here, so the polygon's white comes
                // from the defaults of the point and request types, whereas the sprite below
                // spells its colour out.
                points[i].m_x = xs[i];
                points[i].m_y = ys[i];
                points[i].m_u = xs[i];
                points[i].m_v = ys[i];
            }
            PolygonDrawRequest request;
            request.m_textureHandle = kUntexturedHandle;
            request.m_points = points;
            request.m_pointCount = 4;
            view.DrawPolygon(request);
            return;
        }
        SpriteCorner corners[SpriteDrawRequest::kCornersPerSprite];
        for (int i = 0; i < 4; ++i)
            corners[i] = SpriteCorner{xs[i], ys[i], {255.0f, 255.0f, 255.0f, 255.0f}, xs[i], ys[i]};
        SpriteDrawRequest request;
        request.m_materialKey = kUntexturedHandle;
        request.m_corners = corners;
        request.m_spriteCount = 1;
        view.DrawDynamicPrimitive(request);
    }

private:
    EScreenDraw m_draw;
};

struct UntexturedCase
{
    const char* m_name;
    EScreenDraw m_draw;
};

class UntexturedPictureTest : public RendererPictureTest, public testing::WithParamInterface<UntexturedCase>
{
protected:
    UntexturedPictureTest() : RendererPictureTest("UntexturedPicture", kUntexturedWindowEdge, kUntexturedWindowEdge) {}
};

// GoogleTest appends this name to the test's name, so each case needs a unique one made of letters
// and digits.
std::string CaseName(const testing::TestParamInfo<UntexturedCase>& info)
{
    return info.param.m_name;
}
} // namespace

TEST_P(UntexturedPictureTest, AnUntexturedScreenDrawSamplesWhite)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    ASSERT_TRUE(EnsureDynamicRings());
    // The view is given the hook's address, so the hook is declared first and outlives the
    // DestroyView call at the end.
    RectangleHook hook(GetParam().m_draw);
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    renderer.RenderFrame();
    renderer.RenderFrame();

    PresentedFrame frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    // The rectangle spans pixels 16 to 48 of 64 on both axes, so 32 lies well inside it and the
    // sample at (4, 4) well outside.
    const uint32_t centre = kUntexturedWindowEdge / 2;
    const std::array<int, 3> inside = PixelRgb(frame, centre, centre);
    // Checking the channels separately makes a tinted sample fail as well as a dark one.
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(inside[c], 250) << "channel " << c << " of the rectangle";
    // Without this check, a draw that spilled white over the whole window would still pass.
    EXPECT_EQ(PixelBrightness(frame, 4, 4), 0) << "outside the rectangle the clear colour stays";
    renderer.DestroyView(view);
}

INSTANTIATE_TEST_SUITE_P(Draws, UntexturedPictureTest,
                         testing::Values(UntexturedCase{"Polygon", EScreenDraw_Polygon},
                                         UntexturedCase{"Sprite", EScreenDraw_Sprite}),
                         CaseName);
