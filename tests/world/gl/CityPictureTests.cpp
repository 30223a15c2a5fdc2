// The builder's city drawn by the game view (the least camera, the in-game state's draw inside the
// occlusion culler's frame, portal visibility's walks) through the whole renderer on the OpenGL
// device, from above the level's start position looking west along the ring road:
// the road's dark grey below the horizon, the pale pavement beside it, a bluish building where one
// stands.
#include "control/camera/view/GameView.h"
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/services/OcclusionCuller.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tests/support/world/DemoCitySets.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoLayoutData.h"
#include "tests/support/world/DemoStartLevels.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoRing.h"
#include "world/frame/InGameState.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/ViewSeams.h"
#include "world/static/PortalVisibility.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kCityWindowWidth = 160;
constexpr int kCityWindowHeight = 120;
/// Distinct colours a clear or a flat fill cannot reach.
constexpr size_t kCityMinimumColours = 24;

/// The game view's draw: the view lit by the fixed day, the least camera placed and the in-game
/// state's draw inside the occlusion culler's frame.
class CityHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        DrawGameView(view, viewport);
        m_view = &view;
    }

    RenderView* m_view = nullptr;
};

class CityPictureTest : public RendererPictureTest
{
protected:
    CityPictureTest() : RendererPictureTest("CityPicture", kCityWindowWidth, kCityWindowHeight) {}
};

std::string DescribeCityPixel(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(rgb[0]) + ", " +
           std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]);
}
} // namespace

TEST_F(CityPictureTest, FromAboveTheStartTheRoadThePavementAndABuildingShowInTheirColours)
{
    std::string error;
    DemoCityData::Table city;
    ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error)) << error;
    CityLayoutSpec spec;
    ASSERT_TRUE(DemoLayoutData::ReadTable(TAMSOL_DATA_SRC_DIR, spec, error)) << error;
    ASSERT_TRUE(DemoLayoutData::BuildRegionBlocks(TAMSOL_DATA_SRC_DIR, spec, error)) << error;

    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    DemoCityModels models(city.m_modelTable);
    ASSERT_TRUE(models.Load(spec));

    DemoCitySets sets;   // outlives the service, which reads its chunks
    PortalVisibility portals;
    portals.SetPhysicsWorld(nullptr);
    // Without a physics world each set is kept without its collision, and says so.
    const DevReportHook previousHook = SetDevReportHook([](const char*, const char*, const char*, int) {});
    const bool setsLoaded = sets.Load(spec, portals, false, error);
    SetDevReportHook(previousHook);
    ASSERT_TRUE(setsLoaded) << error;
    ASSERT_EQ(portals.GetSetCount(), 9u);
    DemoStartLevels levels;
    InGameState state;
    OcclusionCuller occlusion;
    ServiceTable[EService_LevelList] = static_cast<LevelList*>(&levels);
    ServiceTable[EWorldService_PortalVisibility] = &portals;
    ServiceTable[EWorldService_InGameState] = &state;
    ServiceTable[EService_OcclusionCuller] = &occlusion;
    ASSERT_NE(CreateCamera(), nullptr);
    CityHook hook;
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    const MatteRoadScope matte;
    renderer.RenderFrame();
    renderer.RenderFrame();
    DestroyCamera();
    for (const int id : {int(EService_LevelList), int(EWorldService_PortalVisibility), int(EWorldService_InGameState),
                         int(EService_OcclusionCuller)})
        ServiceTable[id] = nullptr;

    PresentedFrame frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    ASSERT_NE(hook.m_view, nullptr);
    const float* start = DemoRing::kStartPosition;
    uint32_t x = 0;
    uint32_t y = 0;

    // The road, 20 m ahead on its centre line: dark grey with a touch of blue.
    ASSERT_TRUE(ProjectToPixel(frame, *view, {start[0] - 20.0f, -0.15f, start[2], 1.0f}, x, y));
    EXPECT_GT(y, uint32_t(kCityWindowHeight / 2)) << "below the horizon";
    const std::array<int, 3> road = PixelRgb(frame, x, y);
    const int roadBrightness = road[0] + road[1] + road[2];
    EXPECT_GT(roadBrightness, 30) << "lit: " << DescribeCityPixel(frame, x, y);
    EXPECT_LT(roadBrightness, 330) << "dark: " << DescribeCityPixel(frame, x, y);
    EXPECT_GE(road[2] + 4, road[0]) << "no warmer than grey: " << DescribeCityPixel(frame, x, y);

    // The pavement beyond the southern kerb: brighter than the road.
    ASSERT_TRUE(ProjectToPixel(frame, *view, {start[0] - 40.0f, 0.0f, start[2] - 16.0f, 1.0f}, x, y));
    EXPECT_GT(PixelBrightness(frame, x, y), roadBrightness + 60) << DescribeCityPixel(frame, x, y);

    // The block south-west of the start: its east face, blue over red.
    ASSERT_TRUE(ProjectToPixel(frame, *view, {-100.0f, 8.0f, -470.0f, 1.0f}, x, y));
    const std::array<int, 3> block = PixelRgb(frame, x, y);
    EXPECT_GT(block[2], block[0] + 20) << "the block's blue: " << DescribeCityPixel(frame, x, y);
    EXPECT_GT(block[2], block[1]) << DescribeCityPixel(frame, x, y);

    std::set<uint32_t> colours;
    for (uint32_t row = 0; row < frame.m_height; ++row)
        for (uint32_t column = 0; column < frame.m_width; ++column)
        {
            const std::array<int, 3> rgb = PixelRgb(frame, column, row);
            colours.insert(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]));
        }
    EXPECT_GE(colours.size(), kCityMinimumColours);

    renderer.DestroyView(view);
    EXPECT_TRUE(models.Unload());
}
