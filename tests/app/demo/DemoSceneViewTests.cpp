#include "app/demo/DemoScene.h"
#include "app/demo/DemoSceneView.h"

#include "platform/null/NullGraphicsSystem.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/app/demo/DemoViewFixture.h"
#include "tools/content/DemoModelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::string_view(DemoSceneView::kModelArchivePath) == DemoModelData::kArchivePath);
static_assert(std::string_view(DemoSceneView::kBoxName) == DemoModelData::kBoxName);
static_assert(std::string_view(DemoSceneView::kGroundTileName) == DemoModelData::kGroundTileName);
static_assert(std::string_view(DemoSceneView::kCarName) == DemoModelData::kCarName);
static_assert(DemoSceneView::kCarSubmodels == DemoModelData::kCarSubmodels);

namespace
{
/// The demo tree without the city's occluders in an 800 x 600 window.
class DemoSceneViewTest : public DemoViewFixture
{
protected:
    void SetUp() override { StartDemo("DemoSceneView", 800, 600, false); }

    static RecordingCallLog& Log() { return static_cast<NullGraphicsSystem&>(GetPlatform()->GetGraphics()).GetLog(); }
};
} // namespace

TEST_F(DemoSceneViewTest, AFrameDrawsTheFloorTheCratesAndTheCarFromTheirOwnBuffers)
{
    RendererServiceFacade renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    DemoSceneView view;
    ASSERT_TRUE(view.Start(renderer, m_scene));
    ASSERT_NE(view.GetView(), nullptr);
    Log().Clear();

    renderer.RenderFrame();

    std::set<uint32_t> streams;
    for (const RecordedCall& call : Log().Filter(EGraphicsCall_SetStreamSource))
        streams.insert(call.Word(1));
    // The dynamic geometry (decals, blob shadows, the text line) adds buffers of its own.
    EXPECT_GE(streams.size(), 3u) << "the box, the tile and the car each from its own vertex buffer";
    EXPECT_GT(Log().Count(EGraphicsCall_DrawIndexedPrimitive), size_t(DemoSceneView::kFloorTiles));

    view.Stop();
    EXPECT_EQ(view.GetView(), nullptr);
}

TEST(DemoSceneViewMaths, TheUnitBoxFillsTheCrateItStandsFor)
{
    Matrix44 crate = Matrix44::Identity();
    const float c = std::cos(0.3f);
    const float s = std::sin(0.3f);
    crate.m_rows[0] = {c, s, 0.0f, 0.0f};
    crate.m_rows[1] = {-s, c, 0.0f, 0.0f};
    crate.m_rows[3] = {24.0f, 0.5f, 32.0f, 1.0f};
    const Vector4 half{0.5f, 0.25f, 0.75f, 0.0f};
    const Matrix44 world = DemoSceneView::CrateMatrix(crate, half);

    struct Case
    {
        Vector4 m_model;   ///< a point of the unit box standing on its base
        Vector4 m_crate;   ///< where it must land, in the crate's own frame
    };
    const Case cases[] = {
        {{0.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},        // centre
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, -0.25f, 0.0f, 1.0f}},      // middle of the base
        {{0.5f, 1.0f, -0.5f, 1.0f}, {0.5f, 0.25f, -0.75f, 1.0f}},    // a top corner
    };
    for (const Case& test : cases)
    {
        const Vector4 got = world.TransformPoint(test.m_model);
        const Vector4 expected = crate.TransformPoint(test.m_crate);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(got[axis], expected[axis], 1e-5f) << "axis " << axis;
    }
}

TEST(DemoSceneViewMaths, TheCameraLooksAtTheCrateStack)
{
    const Matrix44 camera = DemoSceneView::CameraFrame();
    // The view looks along the negated third row; the stack lies ahead of the eye.
    Vector4 toStack{DemoScene::kStackX - camera.m_rows[3].x, 1.0f - camera.m_rows[3].y,
                    DemoScene::kStackZ - camera.m_rows[3].z, 0.0f};
    toStack.SetNormalised3();
    const float ahead = -(toStack.x * camera.m_rows[2].x + toStack.y * camera.m_rows[2].y +
                          toStack.z * camera.m_rows[2].z);
    EXPECT_GT(ahead, 0.95f);
}
