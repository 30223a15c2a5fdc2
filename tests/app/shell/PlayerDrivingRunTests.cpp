// The demo game run with the scripted keyboard of the null backend: the demo's player sits at the
// wheel of the player's car, and the arrow keys drive it through the player's controller. Taking the
// wheel starts the engine (the exhaust puffs while the car stands); Up held for 3 s takes it forward
// along its heading while the gearbox shifts up, Up with Right turns it, Down stops it; the controls
// records the car took match the keys.
#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDrivingSecondsPerFrame = 1.0 / 60.0;
constexpr uint8_t kUpKey = 200;
constexpr uint8_t kDownKey = 208;
constexpr uint8_t kRightKey = 205;
/// World steps of each part of the drive.
constexpr int32_t kSettleSteps = 120;
constexpr int32_t kForwardSteps = 360;
constexpr int32_t kTurnSteps = 120;
/// The most steps Down is held (12 s), past the stop's bound below so that bound can fail.
constexpr int32_t kStopLimitSteps = 1440;
/// Down brings the car to a stop from its speed after four seconds at full throttle (30.2 m/s, the
/// last of them turning) within this many steps. Braking in the clear, its body touching nothing on the way
/// (it leaves the road over the kerb and runs on the pavement), the car stops in 1175 steps (9.8 s,
/// 3.1 m/s² on average, its tyres' grip alone); the bound leaves it 3 % more. A car that meets
/// something on the way stops sooner.
constexpr int32_t kStopWithinSteps = 1210;
/// Full throttle reaches the second gear within this many steps (6 s).
constexpr int32_t kSecondGearWithinSteps = 720;
constexpr int32_t kAfterSteps = 30;
/// Below this speed (m/s) the car counts as stopped.
constexpr float kStoppedSpeed = 0.3f;

enum EDrivingPhase
{
    EDrivingPhase_Waiting,
    EDrivingPhase_Settling,
    EDrivingPhase_Forward,
    EDrivingPhase_Turning,
    EDrivingPhase_Stopping,
    EDrivingPhase_After,
    EDrivingPhase_Done,
};

struct DrivingSeen
{
    EDrivingPhase m_phase = EDrivingPhase_Waiting;
    int32_t m_phaseStart = 0;
    Matrix44 m_atPress;
    Matrix44 m_afterForward;
    Matrix44 m_afterTurn;
    float m_speedAfterForward = 0.0f;
    bool m_stopped = false;
    int32_t m_stepsToStop = 0;
    VehicleControlRecord m_forwardRecord;
    VehicleControlRecord m_turnRecord;
    VehicleControlRecord m_stopRecord;
    /// The ignition once the car had settled at the player's wheel.
    bool m_engineStartedByThePlayer = false;
    bool m_exhaustShown = false;
    /// The highest gear while Up was held, and the steps from the press until the second gear.
    int32_t m_topGear = -1;
    int32_t m_stepsToSecondGear = -1;
    /// Engine speeds seen while the car was driven, against the gearbox's own range.
    float m_lowestEngineSpeed = 1e30f;
    float m_highestEngineSpeed = -1e30f;
    float m_idleSpeed = 0.0f;
    float m_maximumSpeed = 0.0f;
};

DrivingSeen s_driving;
ControlRecorder s_drivingRecorder;

VehicleBody* PlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

/// What the car's engine, gearbox and exhaust show in a driving phase.
void WatchTheEngine(const VehicleBody& car, EDrivingPhase phase, int32_t inPhase)
{
    const auto* const dynamics = dynamic_cast<const CarDynamics*>(car.GetDynamics());
    if (dynamics == nullptr)
        return;
    for (const ExhaustEffect* exhaust : dynamics->GetWheelEffects().GetExhausts().m_effects)
        s_driving.m_exhaustShown = s_driving.m_exhaustShown || (exhaust != nullptr && exhaust->m_visible);
    if (phase == EDrivingPhase_Waiting)
        return;
    const EngineGearbox& gearbox = dynamics->GetGearbox();
    s_driving.m_idleSpeed = gearbox.GetSpec().m_idleSpeed;
    s_driving.m_maximumSpeed = gearbox.GetSpec().m_maximumSpeed;
    s_driving.m_lowestEngineSpeed = std::min(s_driving.m_lowestEngineSpeed, gearbox.GetEngineSpeed());
    s_driving.m_highestEngineSpeed = std::max(s_driving.m_highestEngineSpeed, gearbox.GetEngineSpeed());
    if (phase != EDrivingPhase_Forward && phase != EDrivingPhase_Turning)
        return;
    s_driving.m_topGear = std::max(s_driving.m_topGear, gearbox.GetGear());
    if (s_driving.m_stepsToSecondGear < 0 && gearbox.GetGear() >= 2)
        s_driving.m_stepsToSecondGear = inPhase + (phase == EDrivingPhase_Turning ? kForwardSteps : 0);
}

/// Plays the keys once per game tick, by the session's world steps.
class DrivingScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = PlayerCar();
        if (session == nullptr || car == nullptr || s_driving.m_phase == EDrivingPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t inPhase = steps - s_driving.m_phaseStart;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        WatchTheEngine(*car, s_driving.m_phase, inPhase);
        switch (s_driving.m_phase)
        {
        case EDrivingPhase_Waiting:
            car->SetControlRecorder(&s_drivingRecorder);
            Next(steps, EDrivingPhase_Settling);
            break;
        case EDrivingPhase_Settling:
            if (inPhase < kSettleSteps)
                break;
            s_driving.m_engineStartedByThePlayer =
                car->GetDynamics()->IsEngineSwitchedOn() && car->GetDynamics()->HasEngineEverStarted();
            s_driving.m_atPress = matrix;
            QueueScriptedKey(kUpKey, true);
            Next(steps, EDrivingPhase_Forward);
            break;
        case EDrivingPhase_Forward:
            if (inPhase < kForwardSteps)
                break;
            s_driving.m_afterForward = matrix;
            s_driving.m_speedAfterForward = car->GetSpeed();
            s_driving.m_forwardRecord = s_drivingRecorder.GetLastRecord();
            QueueScriptedKey(kRightKey, true);
            Next(steps, EDrivingPhase_Turning);
            break;
        case EDrivingPhase_Turning:
            if (inPhase < kTurnSteps)
                break;
            s_driving.m_afterTurn = matrix;
            s_driving.m_turnRecord = s_drivingRecorder.GetLastRecord();
            QueueScriptedKey(kUpKey, false);
            QueueScriptedKey(kRightKey, false);
            QueueScriptedKey(kDownKey, true);
            Next(steps, EDrivingPhase_Stopping);
            break;
        case EDrivingPhase_Stopping:
            if (inPhase > 4 && std::fabs(car->GetSpeed()) < kStoppedSpeed)
            {
                s_driving.m_stopped = true;
                s_driving.m_stepsToStop = inPhase;
            }
            if (!s_driving.m_stopped && inPhase < kStopLimitSteps)
                break;
            s_driving.m_stopRecord = s_drivingRecorder.GetLastRecord();
            QueueScriptedKey(kDownKey, false);
            Next(steps, EDrivingPhase_After);
            break;
        case EDrivingPhase_After:
            if (inPhase < kAfterSteps)
                break;
            car->SetControlRecorder(nullptr);
            Next(steps, EDrivingPhase_Done);
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            break;
        case EDrivingPhase_Done:
            break;
        }
    }

private:
    static void Next(int32_t steps, EDrivingPhase phase)
    {
        s_driving.m_phase = phase;
        s_driving.m_phaseStart = steps;
    }
};

float HeadingOf(const Matrix44& matrix)
{
    return std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
}
} // namespace

TEST(PlayerDrivingRun, TheArrowKeysDriveTurnAndStopThePlayersCar)
{
    s_driving = DrivingSeen{};
    s_drivingRecorder = ControlRecorder{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kDrivingSecondsPerFrame), "2400",
                        [] { RegisterService(&CreateOnHeap<DrivingScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    ASSERT_EQ(s_driving.m_phase, EDrivingPhase_Done) << "the script ran to its end";

    // Taking the wheel switched the engine on; nothing else in the demo does.
    EXPECT_TRUE(s_driving.m_engineStartedByThePlayer) << "the ignition once the player sat at the wheel";
    EXPECT_TRUE(s_driving.m_exhaustShown) << "the exhaust puffs from the started engine";
    EXPECT_GE(s_driving.m_topGear, 2) << "full throttle shifts up";
    EXPECT_GE(s_driving.m_stepsToSecondGear, 0);
    EXPECT_LE(s_driving.m_stepsToSecondGear, kSecondGearWithinSteps);
    EXPECT_GT(s_driving.m_maximumSpeed, s_driving.m_idleSpeed);
    EXPECT_GE(s_driving.m_lowestEngineSpeed, s_driving.m_idleSpeed) << "the engine never stalls below idle";
    EXPECT_LE(s_driving.m_highestEngineSpeed, s_driving.m_maximumSpeed);

    // Up for 3 s: forward along the heading it had, hardly sideways.
    const Vector4 start = s_driving.m_atPress.m_rows[3];
    const Vector4 heading = s_driving.m_atPress.m_rows[2];
    const Vector4 moved = s_driving.m_afterForward.m_rows[3].Subtract(start);
    const float along = moved.x * heading.x + moved.z * heading.z;
    const float across = std::fabs(moved.x * heading.z - moved.z * heading.x);
    EXPECT_GT(along, 10.0f) << "forward";
    EXPECT_LT(across, 1.0f) << "straight";
    EXPECT_GT(s_driving.m_speedAfterForward, 3.0f);
    EXPECT_FLOAT_EQ(s_driving.m_forwardRecord.m_drive, 1.0f);
    EXPECT_EQ(s_driving.m_forwardRecord.m_steer, 0.0f);
    EXPECT_EQ(s_driving.m_forwardRecord.m_reversing, 0);

    // Up with Right for a second: it turns right (its heading grows towards its right side).
    const float turned =
        std::remainder(HeadingOf(s_driving.m_afterTurn) - HeadingOf(s_driving.m_afterForward), 6.2831853f);
    EXPECT_GT(turned, 0.1f) << "turned by " << turned << " rad";
    EXPECT_FLOAT_EQ(s_driving.m_turnRecord.m_drive, 1.0f);
    EXPECT_GT(s_driving.m_turnRecord.m_steer, 0.9f) << "the right key at full";

    // Down: it brakes to a stop (from the speed of four seconds at full throttle).
    EXPECT_TRUE(s_driving.m_stopped) << "still moving after " << kStopLimitSteps << " steps of Down";
    EXPECT_LE(s_driving.m_stepsToStop, kStopWithinSteps);
    EXPECT_FLOAT_EQ(s_driving.m_stopRecord.m_drive, -1.0f);
    EXPECT_EQ(s_driving.m_stopRecord.m_reversing, 1);
    EXPECT_EQ(s_driving.m_stopRecord.m_steer, 0.0f);

    // The run's figures, in the test's report.
    RecordProperty("StepsToSecondGear", s_driving.m_stepsToSecondGear);
    RecordProperty("TopGear", s_driving.m_topGear);
    RecordProperty("StepsToStop", s_driving.m_stepsToStop);
}
