// The running demo with the city's occluders: the demo view's frame feeds the wall's occluder to
// its culler, which then hides the box behind the wall.
#include "app/DemoOccluders.h"
#include "app/DemoScene.h"
#include "app/DemoSceneView.h"
#include "core/ServiceIds.h"
#include "core/ServiceTable.h"
#include "physics/PhysicsWorldService.h"
#include "platform/null/NullWindowSystem.h"
#include "render/OcclusionCuller.h"
#include "render/Renderer.h"
#include "render/RendererServiceFacade.h"
#include "tests/core/FileSystemTestScope.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoOccluderData.h"
#include "tools/content/DemoPhysicsData.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

class DemoOccludersTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(DemoPhysicsData::BuildArchive(bytes, error)) << error;
        m_files.Put("Cities/Demo/Demo.chunk", bytes);
        ASSERT_TRUE(DemoModelData::BuildArchive(bytes, error)) << error;
        m_files.Put("Cities/Demo/DemoModels.chunk", bytes);
        ASSERT_TRUE(DemoOccluderData::BuildArchive(bytes, error)) << error;
        m_files.Put("Cities/Demo/DemoOccluders.chunk", bytes);
        EffectArchivePacker packer;
        ASSERT_TRUE(packer.Pack(std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder,
                                bytes, error))
            << error;
        m_files.Put("GPUPrograms/AllShaders.chunk", bytes);
        auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
        windows.RegisterWindowClass("DemoOccluders", 0, nullptr);
        // Both window shapes the demo meets: the frustum's own size sets how large an occluder must look.
        SetRendererWindow(GetParam() ? windows.CreateMainWindow("DemoOccluders", "Demo", 800, 600)
                                     : windows.CreateMainWindow("DemoOccluders", "Demo", 1280, 720));
        m_physics.Initialise(1.0f / 120.0f);
        ASSERT_NE(m_physics.GetWorld(), nullptr);
        ASSERT_TRUE(m_scene.Initialise(*m_physics.GetWorld()));
    }
    void TearDown() override { SetRendererWindow(nullptr); }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    PhysicsWorldService m_physics;
    DemoScene m_scene;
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
    EXPECT_EQ(ServiceTable[EService_OcclusionCuller], culler);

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
    EXPECT_EQ(ServiceTable[EService_OcclusionCuller], nullptr);
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, DemoOccludersTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "FourThree" : "SixteenNine"; });
