// The running demo with the city's occluders: the demo view's frame feeds the wall's occluder to
// its culler, which then hides the box behind the wall.
#include "app/demo/DemoOccluders.h"
#include "app/demo/DemoSceneView.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/services/OcclusionCuller.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/app/demo/DemoViewFixture.h"

#include <gtest/gtest.h>

namespace
{
/// The corners of the unit demo box (standing on its base) placed by a world matrix.
void BoxCorners(const Matrix44& world, Vector4 (&out)[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const Vector4 local{(i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 1.0f : 0.0f, (i & 4) != 0 ? 0.5f : -0.5f, 1.0f};
        out[i] = world.TransformPoint(local);
        out[i].w = 1.0f;
    }
}

class DemoOccludersTest : public DemoViewFixture, public testing::WithParamInterface<bool>
{
protected:
    // Both window shapes the demo meets: the frustum's own size sets how large an occluder must look.
    void SetUp() override
    {
        StartDemo("DemoOccluders", GetParam() ? 800 : 1280, GetParam() ? 600 : 720, true);
    }
};
} // namespace

TEST_P(DemoOccludersTest, TheDemoFrameFeedsTheWallsOccluderWhichHidesTheBoxBehindIt)
{
    RendererServiceFacade renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    DemoSceneView view;
    ASSERT_TRUE(view.Start(renderer, m_scene));
    const OcclusionCuller* culler = view.GetOccluders().GetCuller();
    ASSERT_NE(culler, nullptr) << "the occluders load with the scene";
    EXPECT_EQ(GetService<OcclusionCuller>(EService_OcclusionCuller), culler);

    renderer.RenderFrame();

    // The frame's volumes stay in the culler after the view gave it back.
    const VisibilityCuller& volumes = culler->GetVisibilityCuller();
    EXPECT_EQ(view.GetView()->GetOccluderSet(), nullptr);
    ASSERT_EQ(volumes.GetVolumeCount(), 2) << "the frustum and the wall's occluder";
    Vector4 hidden[8];
    BoxCorners(DemoOccluders::HiddenBoxMatrix(), hidden);
    EXPECT_TRUE(volumes.IsBoxInFrustum(hidden));
    EXPECT_TRUE(volumes.IsBoxOccluded(hidden));
    // The crates and the car stand clear of it.
    Vector4 car[8];
    Matrix44 carPlace = Matrix44::Identity();
    carPlace.m_rows[3] = {DemoSceneView::kCarX, 0.0f, DemoSceneView::kCarZ, 1.0f};
    BoxCorners(carPlace, car);
    EXPECT_FALSE(volumes.IsBoxOccluded(car));
    Vector4 stack[8];
    Matrix44 stackPlace = Matrix44::Identity();
    stackPlace.m_rows[3] = {DemoScene::kStackX, 0.0f, DemoScene::kStackZ, 1.0f};
    BoxCorners(stackPlace, stack);
    EXPECT_FALSE(volumes.IsBoxOccluded(stack));

    view.Stop();
    EXPECT_EQ(GetService<OcclusionCuller>(EService_OcclusionCuller), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, DemoOccludersTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& entry) { return entry.param ? "FourThree" : "SixteenNine"; });
