// The demo game run of the pause menu's teleport to each garage, from the title in "Then": the
// player's car is put down at the garage's vehicle exit, upright and on the road, and drives on
// the arrows from there (10 m on the up arrow within 5 s, then a turn on the left arrow). At the
// west shore the ring road's traffic knocks the car standing across its lanes at the exit.
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "game/garage/GarageTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/TitleStart.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kTeleportStepsPerSecond = 120;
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
    float m_driven = 0.0f;
    float m_turned = 0.0f;
    bool m_quitPosted = false;
};
TeleportSeen s_teleport;
std::unique_ptr<TitleStart> s_teleportStart;
std::unique_ptr<SaveMenuWalk> s_teleportWalk;
int32_t s_teleportGarage = 0;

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
        if (session == nullptr || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        if (run.m_phase != ETeleportPhase_Title && in > 30 * kTeleportStepsPerSecond)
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
            if (in >= kTeleportStepsPerSecond)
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
            if (in >= 5 * kTeleportStepsPerSecond)
            {
                m_heading = Heading(*car);
                NextScriptPhase(run, steps, ETeleportPhase_Turn);
            }
            break;
        case ETeleportPhase_Turn:
            HoldScriptedKey(DemoKeys::kLeft, m_left, true);
            run.m_turned = std::remainder(Heading(*car) - m_heading, 2.0f * GarageTable::kPi);
            if (in >= 2 * kTeleportStepsPerSecond)
                Finish(steps);
            break;
        default:
            break;
        }
    }

private:
    void Finish(int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        FinishScript(s_teleport, steps, ETeleportPhase_Done);
    }

    int32_t m_lastStep = -1;
    float m_heading = 0.0f;
    bool m_up = false;
    bool m_left = false;
};

class GarageTeleportRun : public testing::TestWithParam<int32_t>
{
};
} // namespace

TEST_P(GarageTeleportRun, TheCarStandsAtTheExitAndDrives)
{
    s_teleportGarage = GetParam();
    s_teleport = TeleportSeen{};
    s_teleportStart = std::make_unique<TitleStart>(ETitleEra_Then);
    s_teleportWalk = std::make_unique<SaveMenuWalk>(TeleportSteps(s_teleportGarage));
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "60000",
                     [] { RegisterService(&CreateOnHeap<TeleportScript, CountdownTimer>, EService_CountdownTimer); });

    ASSERT_EQ(s_teleport.m_phase, ETeleportPhase_Done) << s_teleportStart->WhereItStands();
    ASSERT_EQ(s_teleport.m_failedPhase, -1) << "pages " << s_teleportWalk->Pages();
    EXPECT_GT(s_teleport.m_upY, 0.95f) << "upright";
    EXPECT_GT(s_teleport.m_arrivedAt.y, 0.0f) << "on the road, not in the water";
    EXPECT_FALSE(s_teleport.m_disabledAtArrival) << "a car knocked by the traffic at the exit still drives";
    EXPECT_GE(s_teleport.m_driven, 10.0f);
    EXPECT_GT(std::fabs(s_teleport.m_turned), 0.1f);
    s_teleportStart.reset();
    s_teleportWalk.reset();
}

INSTANTIATE_TEST_SUITE_P(Garages, GarageTeleportRun, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int32_t>& garage) {
                             return std::string(GarageTable::kGarages[garage.param].m_name);
                         });
