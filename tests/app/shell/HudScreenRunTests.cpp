// The demo game run with the player's car driven on the keys along the ring road: every drawn frame
// the HUD starts its map markers afresh, the HUD items submit the map centre and the player's arrow
// at the player, and both map views draw. After three seconds on the up arrow the two records sit
// at the car and the minimap's screen view and off-screen view have drawn in play.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kScreenRunSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kScreenRunFrameLimit = "600";
constexpr int32_t kScreenRunSettleSteps = 60;
constexpr int32_t kScreenRunDriveSteps = 360;   ///< three seconds of 120 Hz world steps

struct ScreenRunSeen
{
    bool m_upHeld = false;
    bool m_quitPosted = false;
    int32_t m_steps = 0;
    bool m_sampled = false;
    bool m_screenMissing = true;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_player{0.0f, 0.0f, 0.0f, 0.0f};
    float m_speed = 0.0f;
    HudElementRecord m_centre;
    HudElementRecord m_arrow;
    HudElementRecord m_listCentre;
    HudElementRecord m_listPlayer;
    bool m_screenViewDrew = false;
    bool m_mapViewDrew = false;
    bool m_visible = false;
};
ScreenRunSeen s_screenRun;

HumanPlayer* ScreenRunPlayer()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
}

HudScreen* ScreenRunScreen()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudScreen() : nullptr;
}

/// Holds the up arrow from the first second on, and looks at the HUD screen once per world step.
class ScreenRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ScreenRunSeen& run = s_screenRun;
        SessionController* const session = PlaySession();
        HumanPlayer* const player = ScreenRunPlayer();
        if (session == nullptr || player == nullptr || run.m_sampled)
            return;
        const int32_t steps = session->GetWorldSteps();
        run.m_steps = steps;
        if (steps == kScreenRunSettleSteps)
            player->GetPosition(run.m_start);
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, steps >= kScreenRunSettleSteps);
        HudScreen* const screen = ScreenRunScreen();
        run.m_screenMissing = screen == nullptr;
        if (screen == nullptr)
            return;
        for (auto [view, drew] : {std::pair{screen->GetScreenView(), &run.m_screenViewDrew},
                                  std::pair{screen->GetMapView(), &run.m_mapViewDrew}})
            if (view != nullptr && view->GetSubmitter().GetDrew())
                *drew = true;
        if (steps < kScreenRunSettleSteps + kScreenRunDriveSteps)
            return;
        player->GetPosition(run.m_player);
        run.m_speed = player->GetSpeed();
        run.m_centre = screen->GetMapCentre();
        run.m_arrow = screen->GetPlayer();
        run.m_listCentre = screen->GetElementList().GetMapCentre();
        run.m_listPlayer = screen->GetElementList().GetPlayer();
        run.m_visible = screen->IsVisible();
        run.m_sampled = true;
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
        PostQuitOnce(run.m_quitPosted);
    }
};

float ScreenRunFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}
} // namespace

TEST(HudScreenRun, TheMapCentreAndThePlayersArrowSitAtTheCarAndBothMapViewsDraw)
{
    s_screenRun = ScreenRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kScreenRunSecondsPerFrame), kScreenRunFrameLimit,
                        [] { RegisterService(&CreateOnHeap<ScreenRunScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    ASSERT_FALSE(s_screenRun.m_screenMissing) << "the overlay manager made its HUD screen";
    ASSERT_TRUE(s_screenRun.m_sampled) << "reached step " << s_screenRun.m_steps;
    ASSERT_GT(ScreenRunFlatDistance(s_screenRun.m_player, s_screenRun.m_start), 10.0f) << "the up arrow drove the car";
    EXPECT_TRUE(s_screenRun.m_visible);
    // Submitted once per drawn frame: at most the frame's travel behind the car.
    const float slack = 0.5f + s_screenRun.m_speed * float(kScreenRunSecondsPerFrame);
    EXPECT_EQ(s_screenRun.m_centre.m_kind, EHudElementKind_MapCentre);
    EXPECT_EQ(s_screenRun.m_arrow.m_kind, EHudElementKind_Player);
    EXPECT_LT(ScreenRunFlatDistance(s_screenRun.m_centre.m_position, s_screenRun.m_player), slack);
    EXPECT_LT(ScreenRunFlatDistance(s_screenRun.m_arrow.m_position, s_screenRun.m_player), slack);
    // The list places the markers against the same two records.
    EXPECT_EQ(ScreenRunFlatDistance(s_screenRun.m_listCentre.m_position, s_screenRun.m_centre.m_position), 0.0f);
    EXPECT_EQ(ScreenRunFlatDistance(s_screenRun.m_listPlayer.m_position, s_screenRun.m_arrow.m_position), 0.0f);
    EXPECT_TRUE(s_screenRun.m_screenViewDrew) << "the minimap's disc, ring and icons";
    EXPECT_TRUE(s_screenRun.m_mapViewDrew) << "the map's tiles into the target";
}
