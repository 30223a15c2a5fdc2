// The builder's city drawn from inside the underpass by the game view through the whole renderer on
// the recording backend: facing the passage's wall the frame's draws are those of the passage and
// the region round the camera alone (the other regions add none), looking along it out through its
// portal the other regions add draws of their own.
#include "control/camera/view/GameView.h"
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullWindowSystem.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/services/OcclusionCuller.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/PackedEffectFiles.h"
#include "tests/support/world/DemoCitySets.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoLayoutData.h"
#include "world/frame/InGameState.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/ViewSeams.h"
#include "world/static/PortalVisibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr float kRecordedEyeHeight = 1.7f;   ///< metres above the passage's floor
constexpr uint32_t kRecordedGrid = 3;

/// The passage's middle and the direction the camera looks in, for the camera the game view asks for.
struct RecordedLook
{
    Vector4 m_eye{0.0f, 0.0f, 0.0f, 1.0f};
    float m_dx = 0.0f;
    float m_dz = 1.0f;
};
RecordedLook g_recordedLook;

class RecordedCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        Matrix44 frame;
        const Vector4& eye = g_recordedLook.m_eye;
        frame.MakeLookAt(eye, {eye.x + g_recordedLook.m_dx, eye.y, eye.z + g_recordedLook.m_dz, 1.0f},
                         {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
};

class RecordedHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override { DrawGameView(view, viewport); }
};

class UnderpassRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        std::string error;
        ASSERT_TRUE(PutPackedEffects(m_files, error)) << error;
        auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
        windows.RegisterWindowClass("UnderpassRenderer", 0, nullptr);
        SetRendererWindow(windows.CreateMainWindow("UnderpassRenderer", "Underpass", 320, 240));
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, m_city, error)) << error;
        ASSERT_TRUE(DemoLayoutData::ReadTable(TAMSOL_DATA_SRC_DIR, m_spec, error)) << error;
        ASSERT_TRUE(DemoLayoutData::BuildRegionBlocks(TAMSOL_DATA_SRC_DIR, m_spec, error)) << error;
        const DemoCityData::Passage& p = m_city.m_passage;
        g_recordedLook.m_eye = {p.m_x, p.m_floorY + kRecordedEyeHeight, p.m_z, 1.0f};
        const float half = 0.5f * DemoGroundData::kRegionSize * float(kRecordedGrid);
        m_ownRegion = uint32_t(std::floor((half - p.m_z) / DemoGroundData::kRegionSize)) * kRecordedGrid +
                      uint32_t(std::floor((p.m_x + half) / DemoGroundData::kRegionSize));
        SetCameraFactory(+[]() -> Camera* { return new RecordedCamera(); });
    }
    void TearDown() override
    {
        SetCameraFactory(nullptr);
        SetRendererWindow(nullptr);
    }

    static RecordingCallLog& Log() { return static_cast<NullGraphicsSystem&>(GetPlatform()->GetGraphics()).GetLog(); }

    /// The draw calls of one frame of the game view looking along (dx, dz) from the passage's
    /// middle, with every region's set loaded or only the camera's own region's (and the underpass).
    size_t DrawsOfOneFrame(float dx, float dz, bool everyRegion)
    {
        CityLayoutSpec spec = m_spec;
        if (!everyRegion)
            for (uint32_t region = 0; region < spec.m_regionBlocks.size(); ++region)
                if (region != m_ownRegion)
                    spec.m_regionBlocks[region].clear();
        g_recordedLook.m_dx = dx;
        g_recordedLook.m_dz = dz;

        Renderer renderer;
        EXPECT_TRUE(renderer.CreateDevice());
        DemoCityModels models(m_city.m_modelTable);
        EXPECT_TRUE(models.Load(spec));

        DemoCitySets sets;   // outlives the service, which reads its chunks
        PortalVisibility portals;
        portals.SetPhysicsWorld(nullptr);
        std::string error;
        const DevReportHook previousHook = SetDevReportHook([](const char*, const char*, const char*, int) {});
        EXPECT_TRUE(sets.Load(spec, portals, true, error)) << error;
        SetDevReportHook(previousHook);
        EXPECT_EQ(portals.GetSetCount(), everyRegion ? kRecordedGrid * kRecordedGrid + 1 : 2u);
        InGameState state;
        OcclusionCuller occlusion;
        ServiceTable[EWorldService_PortalVisibility] = &portals;
        ServiceTable[EWorldService_InGameState] = &state;
        ServiceTable[EService_OcclusionCuller] = &occlusion;
        CreateCamera();
        RecordedHook hook;
        RenderView* view = nullptr;
        EXPECT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
        renderer.RenderFrame();
        Log().Clear();
        renderer.RenderFrame();
        const size_t draws = Log().Count(EGraphicsCall_DrawIndexedPrimitive);
        DestroyCamera();
        for (const int id : {int(EWorldService_PortalVisibility), int(EWorldService_InGameState), int(EService_OcclusionCuller)})
            ServiceTable[id] = nullptr;
        renderer.DestroyView(view);
        EXPECT_TRUE(models.Unload());
        return draws;
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    DemoCityData::Table m_city;
    CityLayoutSpec m_spec;
    uint32_t m_ownRegion = 0;
};
} // namespace

TEST_F(UnderpassRendererTest, FacingItsWallTheOtherRegionsAddNoDraws)
{
    // East: the passage runs along z.
    const size_t own = DrawsOfOneFrame(1.0f, 0.0f, false);
    const size_t every = DrawsOfOneFrame(1.0f, 0.0f, true);
    EXPECT_GT(own, 0u) << "the passage and its region are drawn";
    EXPECT_EQ(every, own);
}

TEST_F(UnderpassRendererTest, LookingAlongItTheOtherRegionsAreDrawnToo)
{
    // North, out through the inner end towards the city's middle.
    const size_t own = DrawsOfOneFrame(0.0f, 1.0f, false);
    const size_t every = DrawsOfOneFrame(0.0f, 1.0f, true);
    EXPECT_GT(own, 0u);
    EXPECT_GT(every, own);
}
