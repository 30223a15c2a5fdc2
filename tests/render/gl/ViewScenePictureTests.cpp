// The demo box drawn through the whole renderer on the OpenGL device: a view with a fixed camera,
// a sun straight overhead and blue fog, read back from the presented frame.
#include "render/services/DrawRequest.h"
#include "render/resources/ModelContainer.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewLighting.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
constexpr int32_t kSceneBoxContainerId = 0x500;
constexpr int kSceneWindowEdge = 128;
/// The crate texture's colour (R5G6B5 0xA3E8) as 0-1 components.
constexpr float kCrateRed = 20.0f / 31.0f;
constexpr float kCrateGreen = 31.0f / 63.0f;
constexpr float kCrateBlue = 8.0f / 31.0f;
/// How far the big copy of the box stands, metres, and its size in boxes.
constexpr float kFarDistance = 45.0f;
constexpr float kFarScale = 6.0f;

using SceneRgb = std::array<float, 3>;

/// Draws the box near the camera and a big copy far behind it, in blue fog under an overhead sun.
class PictureHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        Matrix44 camera;
        camera.MakeLookAt({1.2f, 1.8f, 3.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        view.SetCamera(camera);
        view.SetLightingLock(0);
        view.SetAmbientColour({0.3f, 0.3f, 0.3f, 1.0f});
        view.SetDirectionalLight(ViewLight{{0.0f, -1.0f, 0.0f, 0.0f}, {0.7f, 0.7f, 0.7f, 1.0f}}, nullptr);
        ViewFog fog;
        fog.m_farDistance = 300.0f;    // fog from 28 m, thickest from about 50 m
        fog.m_farValue = 100.0f;       // where it hides up to 80 %
        fog.m_colour = {0.0f, 0.0f, 1.0f, 1.0f};
        view.SetFog(fog);
        Draw(view, Near());
        Draw(view, Far());
        m_view = &view;
    }
    static Matrix44 Near() { return Matrix44::Identity(); }
    static Matrix44 Far()
    {
        Matrix44 world = Matrix44::Identity();
        for (int axis = 0; axis < 3; ++axis)
            world.m_rows[axis] = world.m_rows[axis].Scale3(kFarScale);
        world.m_rows[3] = {-6.0f, 0.0f, -kFarDistance, 1.0f};
        return world;
    }
    RenderView* m_view = nullptr;

private:
    static void Draw(RenderView& view, const Matrix44& world)
    {
        DrawRequest request;
        request.m_world = world;
        request.m_handle = uint32_t(kSceneBoxContainerId) << 16;
        request.m_flags = DrawRequestFlags::kLowDetail;
        view.DrawModel(request);
    }
};

class ViewScenePictureTest : public RendererPictureTest
{
protected:
    ViewScenePictureTest() : RendererPictureTest("ViewScenePicture", kSceneWindowEdge, kSceneWindowEdge) {}
};

/// The colour of the presented pixel where a world point lands, as 0-1 components.
SceneRgb PixelAt(const PresentedFrame& frame, const RenderView& view, const Vector4& point)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if (!ProjectToPixel(frame, view, point, x, y))
        return {-1.0f, -1.0f, -1.0f};
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
}

float Sum(const SceneRgb& c)
{
    return c[0] + c[1] + c[2];
}
} // namespace

TEST_F(ViewScenePictureTest, TheBoxShowsItsTextureLitFromAboveAndItsFarCopyFadesIntoTheFog)
{
    PictureHook hook;
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    ModelContainer box(GetRendererState(), &ResourceRegistry::Get());
    ASSERT_NO_FATAL_FAILURE(LoadDemoBox(box, kSceneBoxContainerId));
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);

    const MatteRoadScope matte;
    renderer.RenderFrame();
    renderer.RenderFrame();

    PresentedFrame frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    ASSERT_NE(hook.m_view, nullptr);
    const SceneRgb top = PixelAt(frame, *view, {0.0f, 1.0f, 0.0f, 1.0f});
    const SceneRgb front = PixelAt(frame, *view, {0.0f, 0.5f, 0.5f, 1.0f});
    const SceneRgb farFront = PixelAt(frame, *view, PictureHook::Far().TransformPoint({0.0f, 0.5f, 0.5f, 1.0f}));

    // The top takes the sun and the ambient light (1.0 with the ambient bias): the texture's own colour.
    EXPECT_NEAR(top[0], kCrateRed, 0.08f);
    EXPECT_NEAR(top[1], kCrateGreen, 0.08f);
    EXPECT_NEAR(top[2], kCrateBlue, 0.08f);
    // The front faces away from the sun: darker, the same hue.
    EXPECT_LT(Sum(front), 0.6f * Sum(top));
    EXPECT_GT(front[0], front[2]);
    // The far copy's front is lit alike but lies deep in the fog: most of it is the fog's blue.
    EXPECT_GT(farFront[2] - farFront[0], front[2] - front[0] + 0.5f)
        << "near " << front[0] << "," << front[1] << "," << front[2] << " far " << farFront[0] << ","
        << farFront[1] << "," << farFront[2];
    EXPECT_LT(farFront[0], front[0]);

    renderer.DestroyView(view);
    EXPECT_TRUE(box.Unload(false));
}
