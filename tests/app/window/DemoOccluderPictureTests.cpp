// The demo city's occluder on the OpenGL device: the box the demo stands behind its wall is not
// submitted while the occluder is fed to the view, and the picture is the same as when it is
// submitted, since the wall hides it anyway.
#include "app/demo/DemoOccluders.h"
#include "app/demo/DemoSceneView.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/services/DrawRequest.h"
#include "render/resources/ModelContainer.h"
#include "render/services/OcclusionCuller.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewLighting.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/DemoOccluderData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The wall the demo draws is the one the city's occluder data was made for.
static_assert(std::string_view(DemoOccluders::kArchivePath) == DemoOccluderData::kArchivePath);
static_assert(DemoOccluders::kWallX == DemoOccluderData::kWallX && DemoOccluders::kWallZ == DemoOccluderData::kWallZ);
static_assert(DemoOccluders::kWallYaw == DemoOccluderData::kWallYaw);
static_assert(DemoOccluders::kWallHalfWidth == DemoOccluderData::kWallHalfWidth);
static_assert(DemoOccluders::kWallHeight == DemoOccluderData::kWallHeight);
static_assert(DemoOccluders::kWallHalfThickness == DemoOccluderData::kWallHalfThickness);

namespace
{
constexpr int kWindowWidth = 160;
constexpr int kWindowHeight = 120;
/// Largest difference of one colour component between the two pictures that still counts as the
/// same picture (0-255): the same draws, in a possibly different order, give the same pixels.
constexpr int kSameComponentTolerance = 2;
/// Smallest brightness (sum of the components, 0-765) of a pixel the lit box covers; the clear
/// colour is black.
constexpr int kLitMinimum = 60;

/// Draws the demo's wall and the box behind it from the demo's camera, with or without the culler.
class OccluderHook final : public RenderViewDrawHook
{
public:
    explicit OccluderHook(DemoOccluders& occluders) : m_occluders(occluders) {}

    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        view.SetFieldOfView(DemoSceneView::kFieldOfView);
        view.SetCamera(DemoSceneView::CameraFrame());
        view.SetLightingLock(0);
        view.SetAmbientColour({0.4f, 0.4f, 0.4f, 1.0f});
        view.SetDirectionalLight(ViewLight{{-0.6f, -0.7f, -0.4f, 0.0f}, {0.9f, 0.9f, 0.9f, 1.0f}}, nullptr);
        if (m_useOccluders)
            m_occluders.BeginView(view);
        if (m_drawWall)
            Draw(view, DemoOccluders::WallMatrix());
        m_hiddenAccepted = view.AcceptModelRequest(Request(DemoOccluders::HiddenBoxMatrix()));
        Draw(view, DemoOccluders::HiddenBoxMatrix());
        if (m_useOccluders)
            m_occluders.EndView(view);
        m_view = &view;
    }

    bool m_useOccluders = true;
    bool m_drawWall = true;
    bool m_hiddenAccepted = false;
    RenderView* m_view = nullptr;

private:
    static DrawRequest Request(const Matrix44& world)
    {
        DrawRequest request;
        request.m_world = world;
        request.m_handle = uint32_t(DemoSceneView::kBoxContainerId) << 16;
        request.m_flags = DrawRequestFlags::kLowDetail;
        return request;
    }
    static void Draw(RenderView& view, const Matrix44& world) { view.DrawModel(Request(world)); }

    DemoOccluders& m_occluders;
};

/// One rendered picture and what the view submitted for it.
struct Shot
{
    PresentedFrame m_frame;
    uint32_t m_packets = 0;
    bool m_hiddenAccepted = false;
};

/// The renderer's picture set-up with the demo city's occluders in the game folder.
class DemoOccluderPictureTest : public RendererPictureTest
{
protected:
    DemoOccluderPictureTest() : RendererPictureTest("DemoOccluderPicture", kWindowWidth, kWindowHeight) {}

    void SetUp() override
    {
        RendererPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<uint8_t> occluders;
        std::string error;
        ASSERT_TRUE(DemoOccluderData::BuildArchive(occluders, error)) << error;
        m_files.Put("Cities/Demo/DemoOccluders.chunk", occluders);
    }

    /// Renders two frames (the second with every state settled) and keeps the second.
    static void Take(Renderer& renderer, OccluderHook& hook, Shot& shot)
    {
        renderer.RenderFrame();
        renderer.RenderFrame();
        ASSERT_NE(hook.m_view, nullptr);
        shot.m_packets = hook.m_view->GetSubmission().GetPacketsCreated();
        shot.m_hiddenAccepted = hook.m_hiddenAccepted;
        ASSERT_TRUE(ReadPresentedFrame(shot.m_frame));
        ASSERT_EQ(shot.m_frame.m_rgba.size(), size_t(shot.m_frame.m_width) * shot.m_frame.m_height * 4u);
    }
};
} // namespace

TEST_F(DemoOccluderPictureTest, TheBoxBehindTheWallIsNotSubmittedAndThePictureStaysTheSame)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    ModelContainer box(GetRendererState(), &ResourceRegistry::Get());
    ASSERT_NO_FATAL_FAILURE(LoadDemoBox(box, DemoSceneView::kBoxContainerId));
    DemoOccluders occluders;
    ASSERT_TRUE(occluders.Start()) << "the demo's occluder set loads through its chunk loader";
    ASSERT_EQ(GetService<OcclusionCuller>(EService_OcclusionCuller), occluders.GetCuller());
    OccluderHook hook(occluders);
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    const MatteRoadScope matte;

    Shot occluded;
    Take(renderer, hook, occluded);
    hook.m_useOccluders = false;
    Shot unoccluded;
    Take(renderer, hook, unoccluded);
    hook.m_drawWall = false;
    Shot boxAlone;
    Take(renderer, hook, boxAlone);
    ASSERT_FALSE(HasFatalFailure());

    // With the occluder fed, the box behind the wall is culled: fewer packets reach the queue.
    EXPECT_FALSE(occluded.m_hiddenAccepted);
    EXPECT_TRUE(unoccluded.m_hiddenAccepted);
    EXPECT_LT(occluded.m_packets, unoccluded.m_packets);
    EXPECT_GT(occluded.m_packets, 0u) << "the wall itself is drawn";

    // Yet the picture is the same: the wall hid the box all along.
    ASSERT_EQ(occluded.m_frame.m_rgba.size(), unoccluded.m_frame.m_rgba.size());
    int largest = 0;
    for (size_t i = 0; i < occluded.m_frame.m_rgba.size(); ++i)
        largest = std::max(largest, std::abs(int(occluded.m_frame.m_rgba[i]) - int(unoccluded.m_frame.m_rgba[i])));
    EXPECT_LE(largest, kSameComponentTolerance);

    // And the box does lie where the wall stands on the screen: without the wall it shows there,
    // as the wall does in its place.
    const Vector4 boxCentre = DemoOccluders::HiddenBoxMatrix().TransformPoint({0.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_GT(BrightnessAt(boxAlone.m_frame, *view, boxCentre), kLitMinimum);
    EXPECT_GT(BrightnessAt(occluded.m_frame, *view, boxCentre), kLitMinimum);
    // One wall's width to its left, where nothing is drawn, the clear colour shows.
    const Vector4 beside = DemoOccluders::WallMatrix().TransformPoint({-1.0f, 0.5f, 0.0f, 1.0f});
    const int besideBrightness = BrightnessAt(boxAlone.m_frame, *view, beside);
    EXPECT_GE(besideBrightness, 0) << "on the picture";
    EXPECT_LT(besideBrightness, kLitMinimum);

    renderer.DestroyView(view);
    occluders.Stop();
    EXPECT_EQ(GetService<OcclusionCuller>(EService_OcclusionCuller), nullptr);
    EXPECT_TRUE(box.Unload(false));
}
