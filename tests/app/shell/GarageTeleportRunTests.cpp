// The demo game run of the pause menu's teleport to each garage, from the title in each era: the
// player's car is put down at the garage's vehicle exit, upright and on the road, and drives on
// the arrows from there (10 m on the up arrow within 5 s, then a turn on the left arrow). Teleported
// there again, it drives out from the exit, turns and comes back on the arrows through that
// garage's door, which opens the garage. At the west shore the ring road's traffic knocks the car
// standing across its lanes at the exit.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "game/garage/GarageTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int32_t kTeleportStepsPerSecond = 120;
constexpr float kDrivenBeforeTurn = 10.0f;
/// The pause menu's steps to the teleport page: Up four times from "Resume" wraps onto "Teleport".
std::vector<SaveMenuWalk::Step> TeleportSteps(int32_t garage)
{
    std::vector<SaveMenuWalk::Step> steps = {{"", SaveMenuWalk::kEscape}, {"MAIN", SaveMenuWalk::kUp},
                                             {"MAIN", SaveMenuWalk::kUp}, {"MAIN", SaveMenuWalk::kUp},
                                             {"MAIN", SaveMenuWalk::kUp}, {"MAIN", SaveMenuWalk::kReturn}};
    for (int32_t i = 0; i < garage; ++i)
        steps.push_back({"Tport", SaveMenuWalk::kDown});
    steps.push_back({"Tport", SaveMenuWalk::kReturn});
    return steps;
}

enum ETeleportPhase
{
    ETeleportPhase_Title,
    ETeleportPhase_Menu,
    ETeleportPhase_Arrive,
    ETeleportPhase_Drive,
    ETeleportPhase_Turn,
    ETeleportPhase_ToDoor,
    ETeleportPhase_Done,
};

struct TeleportSeen
{
    ETeleportPhase m_phase = ETeleportPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    Vector4 m_arrivedAt;
    float m_upY = 0.0f;
    bool m_disabledAtArrival = true;
    /// The second teleport, which the drive through the door starts from.
    bool m_again = false;
    float m_driven = 0.0f;
    float m_turned = 0.0f;
    bool m_inGarage = false;
    /// Where the car stood when the door phase ran out, and each second of the way.
    Vector4 m_lastAt;
    std::string m_doorLog;
    /// Where the car stood when the left arrow went down.
    Vector4 m_turnFrom;
    bool m_quitPosted = false;
};
TeleportSeen s_teleport;
std::unique_ptr<TitleStart> s_teleportStart;
std::unique_ptr<SaveMenuWalk> s_teleportWalk;
int32_t s_teleportGarage = 0;

/// The way back to the garage: out 20 m beyond the exit (away from the garage), back to the exit,
/// then on through the door to the turntable; the speed (m/s) each is driven at. Out at walking
/// pace, so that the car turns short of what lies beyond; back a little faster, as a car let go
/// slows and at walking pace comes to the road's kerbs too slow to mount them; through the door
/// briskly enough to mount the kerb before it.
struct DoorWayPoint
{
    float m_x;
    float m_z;
    float m_speed;
};
constexpr int32_t kDoorWayPoints = 3;
constexpr float kOutSpeed = 4.0f;
constexpr float kDoorWaySpeed = 6.0f;
constexpr float kThroughDoorSpeed = 7.0f;
/// The door phase may take this long: the car comes back from wherever the drive and turn took it.
constexpr int32_t kDoorPhaseSeconds = 60;

DoorWayPoint DoorWay(const GarageTable::Garage& garage, int32_t point)
{
    const float outX = std::sin(garage.m_vehicleExitHeading);
    const float outZ = std::cos(garage.m_vehicleExitHeading);
    switch (point)
    {
    case 0:
        return {garage.m_vehicleExit[0] + 20.0f * outX, garage.m_vehicleExit[2] + 20.0f * outZ, kOutSpeed};
    case 1:
        return {garage.m_vehicleExit[0], garage.m_vehicleExit[2], kDoorWaySpeed};
    default:
        return {garage.m_position[0], garage.m_position[2], kThroughDoorSpeed};
    }
}

bool GarageShows()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    return play != nullptr && play->GetCurrentStateId() == EService_GarageState;
}

float Heading(const VehicleBody& car)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    return std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
}

class TeleportScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        TeleportSeen& run = s_teleport;
        s_teleportStart->Update();
        if (!s_teleportStart->InPlay() || run.m_phase == ETeleportPhase_Done)
            return;
        if (run.m_phase == ETeleportPhase_Menu || run.m_phase == ETeleportPhase_Title)
            s_teleportWalk->Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = PlayersCar();
        // The world stands still while the garage shows.
        if (run.m_phase == ETeleportPhase_ToDoor && GarageShows())
        {
            run.m_inGarage = true;
            return Finish(m_lastStep);
        }
        if (session == nullptr || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        const int32_t limit = run.m_phase == ETeleportPhase_ToDoor ? kDoorPhaseSeconds : 30;
        if (run.m_phase != ETeleportPhase_Title && in > limit * kTeleportStepsPerSecond)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        if (car == nullptr)
            return;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const GarageTable::Garage& garage = GarageTable::kGarages[s_teleportGarage];
        const float fromExit = std::hypot(at.x - garage.m_vehicleExit[0], at.z - garage.m_vehicleExit[2]);
        switch (run.m_phase)
        {
        case ETeleportPhase_Title:
            NextScriptPhase(run, steps, ETeleportPhase_Menu);
            break;
        case ETeleportPhase_Menu:
            if (s_teleportWalk->Done() && fromExit < 5.0f)
                NextScriptPhase(run, steps, ETeleportPhase_Arrive);
            break;
        case ETeleportPhase_Arrive:
            // A second to settle on the wheels.
            if (in >= kTeleportStepsPerSecond && run.m_again)
                NextScriptPhase(run, steps, ETeleportPhase_ToDoor);
            else if (in >= kTeleportStepsPerSecond)
            {
                run.m_arrivedAt = at;
                run.m_upY = matrix.m_rows[1].y;
                run.m_disabledAtArrival = car->IsDisabled();
                NextScriptPhase(run, steps, ETeleportPhase_Drive);
            }
            break;
        case ETeleportPhase_Drive:
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
            run.m_driven = std::hypot(at.x - run.m_arrivedAt.x, at.z - run.m_arrivedAt.z);
            // The left arrow goes down once the car has gone 10 m (or after 5 s), while it is still
            // clear of what lies beyond the exit.
            if (run.m_driven >= kDrivenBeforeTurn || in >= 5 * kTeleportStepsPerSecond)
            {
                m_heading = Heading(*car);
                run.m_turnFrom = at;
                NextScriptPhase(run, steps, ETeleportPhase_Turn);
            }
            break;
        case ETeleportPhase_Turn:
            HoldScriptedKey(DemoKeys::kLeft, m_left, true);
            run.m_turned = std::remainder(Heading(*car) - m_heading, 2.0f * GarageTable::kPi);
            if (in >= 2 * kTeleportStepsPerSecond)
            {
                HoldScriptedKey(DemoKeys::kUp, m_up, false);
                HoldScriptedKey(DemoKeys::kLeft, m_left, false);
                run.m_again = true;
                s_teleportWalk = std::make_unique<SaveMenuWalk>(TeleportSteps(s_teleportGarage));
                NextScriptPhase(run, steps, ETeleportPhase_Menu);
            }
            break;
        case ETeleportPhase_ToDoor:
            DriveToDoor(*car, at, garage);
            run.m_lastAt = at;
            if (in % kTeleportStepsPerSecond == 0)
                run.m_doorLog += "(" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.z)) + ") point " +
                                 std::to_string(m_doorPoint) + " speed " + std::to_string(int(car->GetSpeed())) + "; ";
            break;
        default:
            break;
        }
    }

private:
    /// Steers on the arrows along the way back to the garage, at each point's speed (Down brakes).
    void DriveToDoor(const VehicleBody& car, const Vector4& at, const GarageTable::Garage& garage)
    {
        DoorWayPoint point = DoorWay(garage, m_doorPoint);
        if (m_doorPoint + 1 < kDoorWayPoints && std::hypot(point.m_x - at.x, point.m_z - at.z) < 4.0f)
            point = DoorWay(garage, ++m_doorPoint);
        const float speed = std::fabs(car.GetSpeed());
        // Held up against something for a second: back off for a second and a half, as a player would.
        m_stuckSteps = m_reverseSteps == 0 && speed < 0.5f ? m_stuckSteps + 1 : 0;
        if (m_stuckSteps > kTeleportStepsPerSecond)
            m_reverseSteps = kTeleportStepsPerSecond * 3 / 2;
        if (m_reverseSteps > 0)
        {
            --m_reverseSteps;
            m_arrows.Release();
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            return;
        }
        SteerOnKeysTowards(car, point.m_x, point.m_z, m_arrows.m_left, m_arrows.m_right);
        HoldScriptedKey(DemoKeys::kUp, m_arrows.m_up, speed < point.m_speed);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > point.m_speed + 1.0f);
    }

    void Finish(int32_t steps)
    {
        m_arrows.Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        FinishScript(s_teleport, steps, ETeleportPhase_Done);
    }

    int32_t m_lastStep = -1;
    float m_heading = 0.0f;
    bool m_up = false;
    bool m_left = false;
    bool m_down = false;
    HeldArrowKeys m_arrows;
    int32_t m_doorPoint = 0;
    int32_t m_stuckSteps = 0;
    int32_t m_reverseSteps = 0;
};

class GarageTeleportRun : public testing::TestWithParam<std::tuple<int32_t, ETitleEra>>
{
};
} // namespace

TEST_P(GarageTeleportRun, TheCarStandsAtTheExitDrivesAndGoesBackInThroughTheDoor)
{
    s_teleportGarage = std::get<0>(GetParam());
    s_teleport = TeleportSeen{};
    s_teleportStart = std::make_unique<TitleStart>(std::get<1>(GetParam()));
    s_teleportWalk = std::make_unique<SaveMenuWalk>(TeleportSteps(s_teleportGarage));
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "60000",
                     [] { RegisterService(&CreateOnHeap<TeleportScript, CountdownTimer>, EService_CountdownTimer); });

    ASSERT_EQ(s_teleport.m_phase, ETeleportPhase_Done) << s_teleportStart->WhereItStands();
    ASSERT_EQ(s_teleport.m_failedPhase, -1)
        << "pages " << s_teleportWalk->Pages() << "; last at (" << s_teleport.m_lastAt.x << ", "
        << s_teleport.m_lastAt.z << "); " << s_teleport.m_doorLog;
    EXPECT_GT(s_teleport.m_upY, 0.95f) << "upright";
    EXPECT_GT(s_teleport.m_arrivedAt.y, 0.0f) << "on the road, not in the water";
    EXPECT_FALSE(s_teleport.m_disabledAtArrival) << "a car knocked by the traffic at the exit still drives";
    EXPECT_GE(s_teleport.m_driven, kDrivenBeforeTurn) << "within 5 s";
    EXPECT_GT(std::fabs(s_teleport.m_turned), 0.1f)
        << "from (" << s_teleport.m_turnFrom.x << ", " << s_teleport.m_turnFrom.z << ")";
    EXPECT_TRUE(s_teleport.m_inGarage) << "driving through the garage's door opens the garage";
    s_teleportStart.reset();
    s_teleportWalk.reset();
}

INSTANTIATE_TEST_SUITE_P(Garages, GarageTeleportRun,
                         testing::Combine(testing::Values(0, 1, 2), testing::Values(ETitleEra_Then, ETitleEra_Now)),
                         [](const testing::TestParamInfo<std::tuple<int32_t, ETitleEra>>& garage) {
                             return std::string(GarageTable::kGarages[std::get<0>(garage.param)].m_name) +
                                    TitleEraName(std::get<1>(garage.param));
                         });
