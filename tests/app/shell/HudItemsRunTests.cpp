// The demo game run with the player's car driven on the keys (the up arrow), at 30 and at 120 drawn
// frames a second: the HUD's speed read-out aims at the car's speed in miles per hour, and its
// odometer grows by the miles-per-hour seconds driven, whatever the drawn frame rate.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "ui/hud/HudGauge.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
/// World steps the car stands before the up arrow goes down.
constexpr int32_t kItemsRunSettleSteps = 30;
/// Metres the car drives between the odometer's first and last readings before the run quits.
constexpr float kItemsRunDriveMetres = 40.0f;
constexpr float kItemsRunMilesPerHourPerMetrePerSecond = 2.237f;

struct ItemsRunSeen
{
    bool m_upHeld = false;
    int32_t m_firstStep = -1;
    /// The car's speed (metres per second) and position after each world step.
    std::map<int32_t, float> m_speeds;
    std::map<int32_t, Vector4> m_positions;
    int32_t m_lastHudTick = -1;
    int32_t m_speedChecks = 0;
    float m_worstSpeedError = 0.0f;
    float m_fastest = 0.0f;
    /// The odometer at the first and the last player update seen while driving, and their steps.
    float m_odometerFirst = -1.0f;
    float m_odometerLast = -1.0f;
    int32_t m_odometerFirstTick = -1;
    int32_t m_odometerLastTick = -1;
    bool m_quitPosted = false;
};
ItemsRunSeen s_itemsRun;

HudItemSet* ItemsRunHud()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

float ItemsRunMetresDriven(const ItemsRunSeen& run);

/// Once per game tick: holds the up arrow, notes the car, and checks each new player update of the
/// HUD against the car as it was at that world step.
class ItemsRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ItemsRunSeen& run = s_itemsRun;
        VehicleBody* const car = PlayersCar();
        HudItemSet* const hud = ItemsRunHud();
        const GameClock* const clock = GameClock::Get();
        if (PlaySession() == nullptr || car == nullptr || hud == nullptr || clock == nullptr)
            return;
        const int32_t tick = clock->m_worldTickCount;
        if (run.m_firstStep < 0)
            run.m_firstStep = tick;
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, tick - run.m_firstStep >= kItemsRunSettleSteps);
        Vector4 velocity;
        car->GetVelocity(velocity);
        Vector4 position;
        car->GetPosition(position);
        run.m_speeds[tick] = velocity.Length3();
        run.m_positions[tick] = position;
        run.m_fastest = std::max(run.m_fastest, velocity.Length3());

        const int32_t hudTick = hud->GetLastPlayerTick();
        if (hudTick == run.m_lastHudTick || hudTick < 0)
            return;
        run.m_lastHudTick = hudTick;
        const auto seen = run.m_speeds.find(hudTick);
        if (seen != run.m_speeds.end())
        {
            const float expected = seen->second * kItemsRunMilesPerHourPerMetrePerSecond;
            run.m_worstSpeedError = std::max(run.m_worstSpeedError, std::fabs(hud->GetSpeedTarget() - expected));
            ++run.m_speedChecks;
        }
        if (run.m_upHeld && run.m_positions.count(hudTick) != 0)
        {
            if (run.m_odometerFirstTick < 0)
            {
                run.m_odometerFirstTick = hudTick;
                run.m_odometerFirst = hud->GetOdometer()->GetValue();
            }
            run.m_odometerLastTick = hudTick;
            run.m_odometerLast = hud->GetOdometer()->GetValue();
        }
        if (ItemsRunMetresDriven(run) >= kItemsRunDriveMetres)
            PostQuitOnce(run.m_quitPosted);
    }
};

/// Metres driven between two world steps, along the positions noted after each step.
float ItemsRunMetresDriven(const ItemsRunSeen& run)
{
    float metres = 0.0f;
    const Vector4* previous = nullptr;
    for (auto it = run.m_positions.lower_bound(run.m_odometerFirstTick);
         it != run.m_positions.end() && it->first <= run.m_odometerLastTick; ++it)
    {
        if (previous != nullptr)
        {
            const Vector4 step{it->second.x - previous->x, it->second.y - previous->y, it->second.z - previous->z,
                               0.0f};
            metres += step.Length3();
        }
        previous = &it->second;
    }
    return metres;
}

class HudItemsRun : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(HudItemsRun, TheSpeedReadOutFollowsTheCarAndTheOdometerItsDistanceAtAnyDrawnFrameRate)
{
    s_itemsRun = ItemsRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(1.0 / double(GetParam())), kRunQuitFrameBound,
                        [] { RegisterService(&CreateOnHeap<ItemsRunScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const ItemsRunSeen& run = s_itemsRun;

    ASSERT_TRUE(run.m_quitPosted) << "the run ended by its frame bound with " << run.m_speeds.size()
                                  << " world steps of play seen, " << ItemsRunMetresDriven(run) << " m driven";

    ASSERT_GT(run.m_speedChecks, 20) << "player updates of the HUD seen in play";
    EXPECT_GT(run.m_fastest, 8.0f) << "the car drove off on the up arrow";
    EXPECT_LT(run.m_worstSpeedError, 0.01f) << "the read-out aims at |v| x 2.237";
    ASSERT_GT(run.m_odometerLastTick, run.m_odometerFirstTick);
    const float metres = ItemsRunMetresDriven(run);
    ASSERT_GT(metres, 20.0f);
    const float grown = run.m_odometerLast - run.m_odometerFirst;
    EXPECT_NEAR(grown / (kItemsRunMilesPerHourPerMetrePerSecond * metres), 1.0f, 0.03f)
        << grown << " for " << metres << " m between steps " << run.m_odometerFirstTick << " and "
        << run.m_odometerLastTick;
}

INSTANTIATE_TEST_SUITE_P(DrawnFramesPerSecond, HudItemsRun, ::testing::Values(30, 120));
} // namespace
