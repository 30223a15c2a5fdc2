// The demo game run of a light bump, on the keys: a car of the traffic's model stands in the lane
// ahead of the start, across the lane (its side to the player) or facing west like the player's car
// (its tail to the player); the player drives at it at about 15 km/h, runs into it and lets go of
// every key. A bump at that speed shoves the standing car along; neither car tips over or is thrown
// into the air.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kCarBumpSecondsPerFrame = 1.0 / 60.0;
/// World steps (120 a second): the start's settling, the standing car's settling, the most the
/// drive may take, and how long both cars are watched after the hit.
constexpr int32_t kCarBumpSettleSteps = 60;
constexpr int32_t kCarBumpStandSteps = 120;
constexpr int32_t kCarBumpDrivingSteps = 2400;
constexpr int32_t kCarBumpWatchSteps = 360;
/// The standing car's place: this far west of the start, on its line.
constexpr float kCarBumpAhead = 24.0f;
/// The up arrow is held only below this speed (14 km/h; the car overshoots it a little).
constexpr float kCarBumpSpeed = 3.9f;
/// The standing car moving this far from where it stood is the hit.
constexpr float kCarBumpShove = 0.03f;
constexpr float kCarBumpDegrees = 57.29578f;

/// How far a car has turned about a horizontal axis (degrees) and risen (metres) from its rest.
struct CarBumpCarSeen
{
    float m_restY = 0.0f;
    float m_mostTilt = 0.0f;
    float m_mostRise = 0.0f;

    void Rest(const VehicleBody& car)
    {
        Vector4 at;
        car.GetPosition(at);
        m_restY = at.y;
    }
    void Note(const VehicleBody& car)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        m_mostTilt = std::fmax(m_mostTilt, std::acos(std::clamp(matrix.m_rows[1].y, -1.0f, 1.0f)) * kCarBumpDegrees);
        m_mostRise = std::fmax(m_mostRise, matrix.m_rows[3].y - m_restY);
    }
};

struct CarBumpSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Stand,
        EPhase_Driving,
        EPhase_Watch,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    /// The standing car's heading (radians; 0 north).
    float m_standingHeading = 0.0f;
    bool m_upHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    VehicleBody* m_standing = nullptr;
    Vector4 m_standingRest{};
    /// The player's speed on the step before the standing car moved (m/s).
    float m_lastSpeed = 0.0f;
    float m_speedAtHit = -1.0f;
    CarBumpCarSeen m_own;
    CarBumpCarSeen m_hit;
};
CarBumpSeen s_carBump;

/// Left or right held so that the car's nose heads for the target.
void CarBumpSteer(CarBumpSeen& run, const VehicleBody& own, const Vector4& target)
{
    Matrix44 car;
    own.GetMatrix(car);
    const float dx = target.x - car.m_rows[3].x;
    const float dz = target.z - car.m_rows[3].z;
    const Vector4& nose = car.m_rows[2];
    const float turn = std::atan2(nose.z * dx - nose.x * dz, nose.x * dx + nose.z * dz);
    HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, turn < -0.03f);
    HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, turn > 0.03f);
}

void CarBumpLetGo(CarBumpSeen& run)
{
    HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
    HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, false);
    HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
}

/// Gives the standing car back (the session gives back only its own cars) and ends the run.
void CarBumpFinish(CarBumpSeen& run, int32_t steps)
{
    CarBumpLetGo(run);
    if (VehicleSystem* const vehicles = VehicleSystem::Get(); vehicles != nullptr && run.m_standing != nullptr)
        vehicles->Release(run.m_standing);
    run.m_standing = nullptr;
    FinishScript(run, steps, CarBumpSeen::EPhase_Done);
}

class CarBumpScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        CarBumpSeen& run = s_carBump;
        SessionController* const session = PlaySession();
        VehicleBody* const own = PlayersCar();
        if (session == nullptr || own == nullptr || run.m_phase == CarBumpSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        switch (run.m_phase)
        {
        case CarBumpSeen::EPhase_Settle:
            if (steps >= kCarBumpSettleSteps)
            {
                EmptyTheStreets();
                const Vector4 start = DemoVehicles::StartPosition();
                uint32_t model = ParkedRow::kTrafficModels[0];
                if (VehicleSystem* const vehicles = VehicleSystem::Get())
                    run.m_standing =
                        vehicles->SpawnVehicle(model, Vector4{start.x - kCarBumpAhead, start.y, start.z, 1.0f},
                                               run.m_standingHeading, true, true, false);
                if (run.m_standing == nullptr)
                    CarBumpFinish(run, steps);
                else
                    NextScriptPhase(run, steps, CarBumpSeen::EPhase_Stand);
            }
            break;
        case CarBumpSeen::EPhase_Stand:
            if (in >= kCarBumpStandSteps)
            {
                run.m_standing->GetPosition(run.m_standingRest);
                run.m_own.Rest(*own);
                run.m_hit.Rest(*run.m_standing);
                NextScriptPhase(run, steps, CarBumpSeen::EPhase_Driving);
            }
            break;
        case CarBumpSeen::EPhase_Driving:
        {
            Vector4 other;
            run.m_standing->GetPosition(other);
            CarBumpSteer(run, *own, other);
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, own->GetSpeed() < kCarBumpSpeed);
            run.m_own.Note(*own);
            run.m_hit.Note(*run.m_standing);
            if (other.Subtract(run.m_standingRest).Length3() > kCarBumpShove)
            {
                run.m_speedAtHit = run.m_lastSpeed;
                CarBumpLetGo(run);
                NextScriptPhase(run, steps, CarBumpSeen::EPhase_Watch);
            }
            else if (in >= kCarBumpDrivingSteps)
                CarBumpFinish(run, steps);
            run.m_lastSpeed = std::fabs(own->GetSpeed());
            break;
        }
        case CarBumpSeen::EPhase_Watch:
            run.m_own.Note(*own);
            run.m_hit.Note(*run.m_standing);
            if (in >= kCarBumpWatchSteps)
                CarBumpFinish(run, steps);
            break;
        case CarBumpSeen::EPhase_Done:
            break;
        }
    }
};
struct CarBumpCase
{
    const char* m_name;
    float m_standingHeading;
};

class CarBumpRun : public ::testing::TestWithParam<CarBumpCase>
{
};
} // namespace

TEST_P(CarBumpRun, RunningIntoAStandingCarAtFifteenKmHTipsNeitherCarNorThrowsIt)
{
    s_carBump = CarBumpSeen{};
    s_carBump.m_standingHeading = GetParam().m_standingHeading;
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kCarBumpSecondsPerFrame), "1800",
                        [] { RegisterService(&CreateOnHeap<CarBumpScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const CarBumpSeen& run = s_carBump;
    ASSERT_EQ(run.m_phase, CarBumpSeen::EPhase_Done);
    ASSERT_GE(run.m_speedAtHit, 0.0f) << "the standing car was never reached";
    EXPECT_GT(run.m_speedAtHit * 3.6f, 10.0f);
    EXPECT_LT(run.m_speedAtHit * 3.6f, 20.0f);
    RecordProperty("SpeedAtHit", std::to_string(run.m_speedAtHit));
    RecordProperty("OwnTiltDegrees", std::to_string(run.m_own.m_mostTilt));
    RecordProperty("OwnRise", std::to_string(run.m_own.m_mostRise));
    RecordProperty("HitTiltDegrees", std::to_string(run.m_hit.m_mostTilt));
    RecordProperty("HitRise", std::to_string(run.m_hit.m_mostRise));
    EXPECT_LT(run.m_own.m_mostTilt, 15.0f) << "the player's car, degrees";
    EXPECT_LT(run.m_own.m_mostRise, 0.3f) << "the player's car, metres";
    EXPECT_LT(run.m_hit.m_mostTilt, 15.0f) << "the car hit, degrees";
    EXPECT_LT(run.m_hit.m_mostRise, 0.3f) << "the car hit, metres";
}

INSTANTIATE_TEST_SUITE_P(Bumps, CarBumpRun,
                         ::testing::Values(CarBumpCase{"IntoItsSide", 0.0f}, CarBumpCase{"IntoItsTail", -1.5707964f}),
                         [](const ::testing::TestParamInfo<CarBumpCase>& bump) { return bump.param.m_name; });
