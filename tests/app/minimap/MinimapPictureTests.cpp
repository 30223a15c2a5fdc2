// The demo through OpenGL with the player's car driven west along the ring road on the up arrow and
// stopped on the handbrake 30 m on, short of the collectable on the centre line (whose white flash
// would cover the screen however long the loading keeps the run going): the round minimap in the
// corner turns with the car, so the ring road runs up the disc from the white arrow at its centre,
// and the city's ground lies beside it.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/ColourShares.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoMapModels.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr const char* kMinimapFrames = "300";
constexpr int32_t kMinimapSettleSteps = 60;
constexpr float kMinimapDriveMetres = 30.0f;
constexpr float kMinimapShareTolerance = 0.06f;

struct MinimapSeen
{
    bool m_upHeld = false;
    bool m_brakeHeld = false;
    bool m_stopping = false;
    bool m_screen = false;
    bool m_visible = false;
    MinimapViewport m_viewport;
    float m_zoom = 0.0f;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_player{0.0f, 0.0f, 0.0f, 0.0f};
};
MinimapSeen s_minimap;

class MinimapScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
        if (session == nullptr || player == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (steps == kMinimapSettleSteps)
            player->GetPosition(s_minimap.m_start);
        player->GetPosition(s_minimap.m_player);
        if (steps > kMinimapSettleSteps &&
            std::hypot(s_minimap.m_player.x - s_minimap.m_start.x, s_minimap.m_player.z - s_minimap.m_start.z) >=
                kMinimapDriveMetres)
            s_minimap.m_stopping = true;
        HoldScriptedKey(DemoKeys::kUp, s_minimap.m_upHeld, steps >= kMinimapSettleSteps && !s_minimap.m_stopping);
        HoldScriptedKey(DemoKeys::kHandbrake, s_minimap.m_brakeHeld, s_minimap.m_stopping);
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        const HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
        s_minimap.m_screen = screen != nullptr;
        if (screen == nullptr)
            return;
        s_minimap.m_visible = screen->IsVisible();
        s_minimap.m_viewport = screen->GetMapViewport();
        s_minimap.m_zoom = screen->GetZoom();
    }
};

void RegisterMinimapRun()
{
    RegisterService(&CreateOnHeap<MinimapScript, CountdownTimer>, EService_CountdownTimer);
}

/// How many of the points of a short row across (x) or down (y) the disc, centred on the pixel,
/// have the colour's shares.
int32_t CountInColour(const GamePicture& picture, int32_t column, int32_t row, const ColourShares& colour,
                      std::string& seen)
{
    int32_t count = 0;
    for (int32_t d = -1; d <= 1; ++d)
    {
        const uint8_t* const rgba = picture.At(column + d, row);
        if (ColourShares::OfPixel(rgba).FurthestFrom(colour) < kMinimapShareTolerance)
            ++count;
        seen += picture.Describe(column + d, row) + "; ";
    }
    return count;
}
} // namespace

TEST(MinimapPicture, TheDiscShowsTheRingRoadRunningUpFromTheWhiteArrowAtItsCentre)
{
    s_minimap = MinimapSeen{};
    GamePicture picture;
    RunDemoPicture(picture, kMinimapFrames, &RegisterMinimapRun);
    ASSERT_FALSE(picture.m_pixels.empty());
    ASSERT_TRUE(s_minimap.m_screen) << "the overlay manager made its HUD screen";
    ASSERT_TRUE(s_minimap.m_visible);
    ASSERT_GT(std::hypot(s_minimap.m_player.x - s_minimap.m_start.x, s_minimap.m_player.z - s_minimap.m_start.z),
              10.0f)
        << "the up arrow drove the car";
    ASSERT_TRUE(s_minimap.m_stopping) << "the car drove its 30 m before the picture";

    // The disc is centred in the minimap's viewport (fractions of the window).
    const MinimapViewport& viewport = s_minimap.m_viewport;
    const float width = viewport.m_width * float(picture.m_width);
    const float height = viewport.m_height * float(picture.m_height);
    const auto column = int32_t((viewport.m_left + 0.5f * viewport.m_width) * float(picture.m_width));
    const auto row = int32_t((viewport.m_top + 0.5f * viewport.m_height) * float(picture.m_height));
    ASSERT_GT(width, 40.0f);

    // The arrow: white, brighter than anything else on the map.
    const uint8_t* const centre = picture.At(column, row);
    EXPECT_GT(int(centre[0]), 200) << picture.Describe(column, row);
    EXPECT_GT(int(centre[1]), 200) << picture.Describe(column, row);
    EXPECT_GT(int(centre[2]), 200) << picture.Describe(column, row);

    // Ahead of the arrow, up the disc, the ring road in its tile's colour; a quarter of the disc to
    // the side, the ground the road runs through.
    const ColourShares road = ColourShares::OfArgb(DemoMapModels::kRoadArgb);
    const ColourShares ground = ColourShares::OfArgb(DemoMapModels::kGroundArgb);
    std::string seen;
    int32_t roadPoints = 0;
    for (const float ahead : {0.12f, 0.2f, 0.3f})
        roadPoints += CountInColour(picture, column, row - int32_t(ahead * 0.5f * height), road, seen);
    EXPECT_GE(roadPoints, 7) << seen;
    seen.clear();
    int32_t groundPoints = 0;
    for (const float side : {-0.45f, 0.45f})
        groundPoints += CountInColour(picture, column + int32_t(side * 0.5f * width), row, ground, seen);
    EXPECT_GE(groundPoints, 5) << seen;
}
