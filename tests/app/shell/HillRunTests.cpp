// The demo game run with the scripted keyboard of the null backend: the player drives the car east
// from the start, turns left off the ring road onto the pavement and drives north over the hill of
// sloped ground (the ground's table): up its one-in-twelve rise, across its top and down its fall,
// without stopping, turning back or leaving its wheels.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoRing.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kHillSecondsPerFrame = 1.0 / 30.0;
constexpr uint8_t kHillUpKey = 200;
constexpr uint8_t kHillLeftKey = 203;
constexpr uint8_t kHillRightKey = 205;
constexpr uint8_t kHillDownKey = 208;
constexpr int32_t kHillSettleSteps = 60;
constexpr int32_t kHillStepLimit = 5000;
constexpr const char* kHillFrameLimit = "3000";
/// The turn off the road begins this far before the hill's middle line; slowing for it this far
/// before that.
constexpr float kHillTurnEarly = 10.0f;
constexpr float kHillSlowing = 24.0f;
/// Speeds held along the road, through the turn and over the hill, m/s.
constexpr float kHillFast = 15.0f;
constexpr float kHillSlow = 6.0f;
constexpr float kHillClimb = 10.0f;
/// Heading error below which the car counts as lined up, radians.
constexpr float kHillLinedUp = 0.2f;
constexpr float kHillLookAhead = 10.0f;
constexpr float kHillSteerDeadBand = 0.04f;
/// The clearance along a slope is read this far from its ends.
constexpr float kHillBend = 8.0f;
/// Past the hill's north foot by this much the drive is over.
constexpr float kHillBeyond = 12.0f;

enum EHillLeg
{
    EHillLeg_Waiting,
    EHillLeg_Settling,
    EHillLeg_East,  ///< along the ring road
    EHillLeg_North, ///< off the road and over the hill
    EHillLeg_Done,
};

struct HillSeen
{
    EHillLeg m_leg = EHillLeg_Waiting;
    int32_t m_legStart = 0;
    int32_t m_steps = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    int32_t m_steerHeld = 0; ///< -1 left, 1 right
    DemoGroundData::Table m_ground;
    /// On the hill: the highest point the car reached, the least forward speed and the least up y.
    float m_highest = -100.0f;
    float m_leastForward = 100.0f;
    float m_leastUpY = 1.0f;
    /// The least height above the hill's slopes, and above the road along the ring.
    float m_leastClearance = 100.0f;
    float m_roadClearance = 100.0f;
    int32_t m_hillSteps = 0;
    Vector4 m_last;
    float m_lastSpeed = 0.0f;
};
HillSeen s_hill;

VehicleBody* HillPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

/// -1 holds left, 1 right, 0 neither.
void HillSteer(int32_t way)
{
    if (s_hill.m_steerHeld == way)
        return;
    if (s_hill.m_steerHeld != 0)
        QueueScriptedKey(s_hill.m_steerHeld < 0 ? kHillLeftKey : kHillRightKey, false);
    if (way != 0)
        QueueScriptedKey(way < 0 ? kHillLeftKey : kHillRightKey, true);
    s_hill.m_steerHeld = way;
}

/// Plays the keys once per game tick: the throttle and the brake hold a speed, the steering keys
/// turn the car towards a point a little ahead on the line of its leg.
class HillScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = HillPlayerCar();
        if (session == nullptr || car == nullptr || s_hill.m_leg == EHillLeg_Done)
            return;
        const DemoGroundData::Table::Hill& hill = s_hill.m_ground.m_hill;
        const float hillX = 0.5f * (hill.m_west + hill.m_east);
        const float hillNorth = hill.m_foot + 2.0f * hill.m_run + hill.m_top;
        const int32_t steps = session->GetWorldSteps();
        s_hill.m_steps = steps;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float heading = std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
        const float speed = car->GetSpeed();
        s_hill.m_last = at;
        s_hill.m_lastSpeed = speed;
        float targetX = at.x;
        float targetZ = at.z;
        float cruise = kHillFast;
        switch (s_hill.m_leg)
        {
        case EHillLeg_Waiting:
            // The run is about the player's car and the hill: nobody drives or parks in its way.
            EmptyTheStreets();
            Next(steps, EHillLeg_Settling);
            return;
        case EHillLeg_Settling:
            if (steps - s_hill.m_legStart >= kHillSettleSteps)
                Next(steps, EHillLeg_East);
            return;
        case EHillLeg_East:
            s_hill.m_roadClearance =
                std::min(s_hill.m_roadClearance, at.y - DemoGroundData::GroundHeight(s_hill.m_ground, at.x, at.z));
            targetX = at.x + kHillLookAhead;
            targetZ = DemoRing::kStartPosition[2];
            if (at.x > hillX - kHillTurnEarly - kHillSlowing)
                cruise = kHillSlow;
            if (at.x > hillX - kHillTurnEarly)
                Next(steps, EHillLeg_North);
            break;
        case EHillLeg_North:
        {
            targetX = hillX;
            targetZ = at.z + kHillLookAhead;
            const bool linedUp = std::fabs(std::remainder(heading, 6.2831853f)) < kHillLinedUp;
            cruise = linedUp ? kHillClimb : kHillSlow;
            float ground = 0.0f;
            if (s_hill.m_ground.OnHill(at.x, at.z, ground) != 0)
            {
                Vector4 velocity;
                car->GetVelocity(velocity);
                ++s_hill.m_hillSteps;
                s_hill.m_highest = std::max(s_hill.m_highest, at.y);
                s_hill.m_leastForward = std::min(s_hill.m_leastForward, velocity.Dot3(matrix.m_rows[2]));
                s_hill.m_leastUpY = std::min(s_hill.m_leastUpY, matrix.m_rows[1].y);
                // Along the slopes, away from the bends at their ends where the car pitches over.
                const float along = at.z - hill.m_foot;
                const float fall = hill.m_run + hill.m_top;
                if ((along > kHillBend && along < hill.m_run - kHillBend) ||
                    (along > fall + kHillBend && along < fall + hill.m_run - kHillBend))
                    s_hill.m_leastClearance = std::min(s_hill.m_leastClearance, at.y - ground);
            }
            if (at.z > hillNorth + kHillBeyond)
                Finish(steps);
            break;
        }
        case EHillLeg_Done:
            return;
        }
        if (steps > kHillStepLimit)
        {
            Finish(steps);
            return;
        }
        HoldScriptedKey(kHillUpKey, s_hill.m_upHeld, speed < cruise);
        HoldScriptedKey(kHillDownKey, s_hill.m_downHeld, speed > cruise + 1.0f);
        const float error = std::remainder(std::atan2(targetX - at.x, targetZ - at.z) - heading, 6.2831853f);
        HillSteer(error < -kHillSteerDeadBand ? -1 : (error > kHillSteerDeadBand ? 1 : 0));
    }

private:
    static void Next(int32_t steps, EHillLeg leg)
    {
        s_hill.m_leg = leg;
        s_hill.m_legStart = steps;
    }
    static void Finish(int32_t steps)
    {
        if (s_hill.m_leg == EHillLeg_Done)
            return;
        HoldScriptedKey(kHillUpKey, s_hill.m_upHeld, false);
        HoldScriptedKey(kHillDownKey, s_hill.m_downHeld, false);
        HillSteer(0);
        Next(steps, EHillLeg_Done);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(HillRun, TheCarDrivesUpTheHillOfSlopedGroundAcrossItsTopAndDownAgain)
{
    s_hill = HillSeen{};
    std::string error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, s_hill.m_ground, error)) << error;
    ASSERT_TRUE(s_hill.m_ground.HasHill());
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kHillSecondsPerFrame), kHillFrameLimit,
                        [] { RegisterService(&CreateOnHeap<HillScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    const DemoGroundData::Table::Hill& hill = s_hill.m_ground.m_hill;
    ASSERT_EQ(s_hill.m_leg, EHillLeg_Done)
        << "the script ran to its end; last at " << s_hill.m_last.x << ", " << s_hill.m_last.y << ", "
        << s_hill.m_last.z << " at " << s_hill.m_lastSpeed << " m/s, step " << s_hill.m_steps;
    EXPECT_LT(s_hill.m_steps, kHillStepLimit) << "it crossed the hill in time";
    EXPECT_GT(s_hill.m_last.z, hill.m_foot + 2.0f * hill.m_run + hill.m_top) << "beyond the hill's north foot";
    EXPECT_GT(s_hill.m_hillSteps, 0);
    EXPECT_GT(s_hill.m_highest, hill.m_rise) << "up on the hill's top";
    EXPECT_GT(s_hill.m_leastForward, 1.0f) << "never stopped or pushed back on the hill";
    // On its wheels along the slopes as on the road, never sunk into them.
    EXPECT_GT(s_hill.m_leastClearance, s_hill.m_roadClearance - 0.1f) << "road " << s_hill.m_roadClearance;
    EXPECT_GT(s_hill.m_leastUpY, 0.9f) << "upright all the way";
}
