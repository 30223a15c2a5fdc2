// The demo city's leaning sign drawn by the game view through the whole renderer on the OpenGL
// device, seen from above the level's start: its two colours take turns as the shader time
// advances, its self-lit face shows its colour in full though the sun is behind it, and with
// "Draw untextured" it is drawn white.
#include "control/camera/view/GameView.h"
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/services/OcclusionCuller.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tests/support/world/DemoCitySets.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoLayoutData.h"
#include "tests/support/world/DemoStartLevels.h"
#include "tools/content/DemoLevelData.h"
#include "world/frame/InGameState.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/ViewSeams.h"
#include "world/static/PortalVisibility.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace
{
constexpr int kSignWindowWidth = 160;
constexpr int kSignWindowHeight = 120;

/// The game view's draw, then the picture's own clock: the shader time the frame's materials play at.
class SignHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        DrawGameView(view, viewport);
        GetRendererState().SetShaderTime(m_shaderTime);
    }

    float m_shaderTime = 0.0f;
};

class SignPictureTest : public RendererPictureTest
{
protected:
    SignPictureTest() : RendererPictureTest("SignPicture", kSignWindowWidth, kSignWindowHeight) {}

    void SetUp() override
    {
        RendererPictureTest::SetUp();
        std::string error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, m_city, error)) << error;
        ASSERT_EQ(m_city.m_signs.size(), 1u);
        ASSERT_EQ(m_city.m_flashes.size(), 1u);
        ASSERT_TRUE(DemoLayoutData::ReadTable(TAMSOL_DATA_SRC_DIR, m_spec, error)) << error;
        ASSERT_TRUE(DemoLayoutData::BuildRegionBlocks(TAMSOL_DATA_SRC_DIR, m_spec, error)) << error;
    }

    /// The sign's colour in the picture of the city drawn at the shader time.
    std::array<int, 3> SignColourAt(float shaderTime, bool untextured = false)
    {
        Renderer renderer;
        if (!CreateDevice(renderer))
            return {-1, -1, -1};
        RendererTweakableTable::Instance().SetValue(ERendererTweakable_DrawUntextured, untextured ? 1 : 0);
        DemoCityModels models(m_city.m_modelTable);
        EXPECT_TRUE(models.Load(m_spec));
        DemoCitySets sets; // outlives the service, which reads its chunks
        PortalVisibility portals;
        portals.SetPhysicsWorld(nullptr);
        std::string error;
        // Without a physics world each set is kept without its collision, and says so.
        const DevReportHook previousHook = SetDevReportHook([](const char*, const char*, const char*, int) {});
        const bool setsLoaded = sets.Load(m_spec, portals, false, error);
        SetDevReportHook(previousHook);
        EXPECT_TRUE(setsLoaded) << error;
        DemoStartLevels levels;
        InGameState state;
        OcclusionCuller occlusion;
        ServiceTable[EService_LevelList] = static_cast<LevelList*>(&levels);
        ServiceTable[EWorldService_PortalVisibility] = &portals;
        ServiceTable[EWorldService_InGameState] = &state;
        ServiceTable[EService_OcclusionCuller] = &occlusion;
        EXPECT_NE(CreateCamera(), nullptr);
        SignHook hook;
        hook.m_shaderTime = shaderTime;
        RenderView* view = nullptr;
        EXPECT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
        renderer.RenderFrame();
        renderer.RenderFrame();
        DestroyCamera();
        for (const int id : {int(EService_LevelList), int(EWorldService_PortalVisibility),
                             int(EWorldService_InGameState), int(EService_OcclusionCuller)})
            ServiceTable[id] = nullptr;

        std::array<int, 3> colour = {-1, -1, -1};
        PresentedFrame frame;
        uint32_t x = 0;
        uint32_t y = 0;
        if (view != nullptr && ReadPresentedFrame(frame) && ProjectToPixel(frame, *view, FaceMiddle(), x, y))
            colour = PixelRgb(frame, x, y);
        if (view != nullptr)
            renderer.DestroyView(view);
        RendererTweakableTable::Instance().SetValue(ERendererTweakable_DrawUntextured, 0);
        EXPECT_TRUE(models.Unload());
        return colour;
    }

    /// Just in front of the middle of the sign's face towards the start (its +z side), where it leans.
    Vector4 FaceMiddle() const
    {
        const DemoCityData::Placement& sign = m_city.m_signs[0];
        const DemoCityData::Model& board = m_city.m_models[sign.m_model];
        const PlacementFields fields = DemoCityData::FieldsOf(m_city, sign, 0);
        const Matrix44 world =
            Matrix44::FromQuaternionAndPosition(fields.m_orientation, {sign.m_x, 0.0f, sign.m_z, 1.0f});
        return world.TransformPoint({0.0f, 0.5f * board.m_height, board.m_halfZ + 0.05f, 1.0f});
    }

    static std::string Describe(const std::array<int, 3>& rgb)
    {
        return std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]);
    }

    DemoCityData::Table m_city;
    CityLayoutSpec m_spec;
};

/// A colour's red, green and blue bytes.
std::array<int, 3> Rgb(uint32_t argb)
{
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}
} // namespace

TEST_F(SignPictureTest, TheFlashingSignShowsItsTwoColoursInTurnAsTheShaderTimeAdvances)
{
    const DemoSignData::Flash& flash = m_city.m_flashes[0];
    const std::array<int, 3> first = Rgb(m_city.m_models[flash.m_model].m_colour);
    const std::array<int, 3> second = Rgb(flash.m_argb);
    // Frame n of the list plays from n / rate seconds on.
    const float frame = 1.0f / flash.m_rate;
    const std::array<int, 3> atStart = SignColourAt(0.25f * frame);
    const std::array<int, 3> atSecond = SignColourAt(1.25f * frame);
    // The sign's first colour is red, its second yellow: the green channel tells them apart.
    ASSERT_GT(second[1] - first[1], 100);
    EXPECT_LT(atStart[1], 110) << "the first frame, red: " << Describe(atStart);
    EXPECT_GT(atStart[0], 150) << Describe(atStart);
    EXPECT_GT(atSecond[1], 150) << "the second frame, yellow: " << Describe(atSecond);
    EXPECT_GT(atSecond[0], 150) << Describe(atSecond);
}

TEST_F(SignPictureTest, TheSelfLitSignShowsItsColourInFullOnItsFaceAwayFromTheSun)
{
    // The sun shines from the north-east above: the south face gets only the ambient light, which
    // alone would leave the red far darker than its texture's.
    const DemoSignData::Flash& flash = m_city.m_flashes[0];
    ASSERT_EQ(flash.m_lightingKind, 3u) << "the view's second emissive pair: fully self-lit";
    const std::array<int, 3> texture = Rgb(m_city.m_models[flash.m_model].m_colour);
    const std::array<int, 3> seen = SignColourAt(0.0f);
    EXPECT_GE(seen[0], texture[0] - 12) << Describe(seen);
    EXPECT_LT(seen[1], 110) << "still red: " << Describe(seen);
}

TEST_F(SignPictureTest, WithDrawUntexturedTheSignIsDrawnWhite)
{
    const std::array<int, 3> seen = SignColourAt(0.0f, true);
    EXPECT_GT(seen[0], 200) << Describe(seen);
    EXPECT_GT(seen[1], 200) << "white, not the sign's red: " << Describe(seen);
    EXPECT_GT(seen[2], 200) << Describe(seen);
}
