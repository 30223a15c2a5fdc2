// Render to texture through the whole renderer on the OpenGL device: one view draws the demo box
// into a texture object, the view on the back buffer shows that texture on a quad over the screen.
#include "platform/graphics/GraphicsFormats.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/core/RendererTextureObject.h"
#include "render/core/ViewLighting.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/ModelContainer.h"
#include "render/services/DrawRequest.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
constexpr int32_t kBoxContainerId = 0x510;
constexpr int kTargetWindowEdge = 64;
/// Views into texture objects draw a 256 x 256 target whatever the object's size: the object is that size.
constexpr uint32_t kTextureEdge = 256;
constexpr uint32_t kColourKey = 0x7300;
constexpr uint32_t kDepthKey = 0x7301;

/// Draws the demo box (a metre cube standing on the ground) from the front, under full ambient
/// light, in the lower half of its target: the camera looks level at 1.2 m above the ground.
class BoxHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        view.SetAspect(1.0f);
        Matrix44 camera;
        camera.MakeLookAt({0.0f, 1.2f, 3.0f, 1.0f}, {0.0f, 1.2f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        view.SetCamera(camera);
        view.SetLightingLock(0);
        view.SetAmbientColour({1.0f, 1.0f, 1.0f, 1.0f});
        view.SetDirectionalLight(ViewLight{{0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, nullptr);
        DrawRequest request;
        request.m_world = Matrix44::Identity();
        request.m_handle = uint32_t(kBoxContainerId) << 16;
        request.m_flags = DrawRequestFlags::kLowDetail;
        view.DrawModel(request);
    }
};

/// Shows a texture, by its key, on a sprite over the whole screen.
class TextureQuadHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        const float edges[2] = {0.0f, 1.0f};
        SpriteCorner corners[SpriteDrawRequest::kCornersPerSprite];
        for (int i = 0; i < 4; ++i)
        {
            const float x = edges[i & 1];
            const float y = edges[i >> 1];
            corners[i] = SpriteCorner{x, y, {255.0f, 255.0f, 255.0f, 255.0f}, x, y};
        }
        SpriteDrawRequest request;
        request.m_materialKey = kColourKey;
        request.m_corners = corners;
        request.m_spriteCount = 1;
        view.DrawDynamicPrimitive(request);
    }
};

class RenderTargetPictureTest : public RendererPictureTest
{
protected:
    RenderTargetPictureTest() : RendererPictureTest("RenderTargetPicture", kTargetWindowEdge, kTargetWindowEdge) {}
};
} // namespace

TEST_F(RenderTargetPictureTest, AViewDrawsABoxIntoATextureThatAnotherViewShowsOnAQuad)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    ASSERT_TRUE(EnsureDynamicRings());
    ModelContainer box(GetRendererState(), &ResourceRegistry::Get());
    ASSERT_NO_FATAL_FAILURE(LoadDemoBox(box, kBoxContainerId));
    const TextureObjectDescriptor descriptor{kTextureEdge, kTextureEdge, 0, uint8_t(EFormat_A8R8G8B8), kColourKey,
                                             kDepthKey};
    TextureObject* texture = nullptr;
    ASSERT_NE(renderer.CreateTextureObject(texture, descriptor), nullptr);

    // The screen's view first (id 0), the texture's second (id 1): views execute from the highest
    // id down, so the texture is drawn before the screen shows it.
    TextureQuadHook quad;
    BoxHook boxHook;
    RenderView* screen = nullptr;
    RenderView* offScreen = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(screen, &quad), nullptr);
    ASSERT_NE(renderer.CreateView(offScreen, &boxHook, &texture), nullptr);
    const MatteRoadScope matte;
    renderer.RenderFrame();
    renderer.RenderFrame();

    PresentedFrame frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    // The box shows the right way up: in the lower half, below the middle of the screen.
    const std::array<int, 3> wood = PixelRgb(frame, kTargetWindowEdge / 2, kTargetWindowEdge * 3 / 4);
    // The crate's wood under full ambient light: red above green above blue, well lit.
    EXPECT_GT(wood[0], wood[1] + 10) << wood[0] << "," << wood[1] << "," << wood[2];
    EXPECT_GT(wood[1], wood[2] + 10) << wood[0] << "," << wood[1] << "," << wood[2];
    EXPECT_GT(wood[0], 100);
    // Above and beside the box the texture holds its clear colour, black.
    EXPECT_LT(PixelBrightness(frame, kTargetWindowEdge / 2, kTargetWindowEdge / 8), 12);
    EXPECT_LT(PixelBrightness(frame, 2, kTargetWindowEdge * 3 / 4), 12);

    renderer.DestroyView(offScreen);
    renderer.DestroyView(screen);
    renderer.DestroyTextureObject(texture);
    EXPECT_TRUE(box.Unload(false));
}
