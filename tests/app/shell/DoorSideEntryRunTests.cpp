// The demo game run of a player getting into Delivery's car on foot, from the title in "Then": F
// gets the player out of the red car, the keys walk it to a standing point beside the car, and one
// F press must seat it (beside a front door) or leave it on foot (straight ahead of the car).
#include "core/app/CharacterInterface.h"
#include "core/app/CountdownTimer.h"
#include "core/app/VehicleProvider.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
/// Delivery's car stands at the kerb here (its mission's source), facing north.
constexpr float kDoorSideCarX = 4.0f;
constexpr float kDoorSideCarZ = -416.0f;
/// The front doors' middle, along the car from its centre (the demo car's door boxes).
constexpr float kDoorSideDoorZ = 0.2f;
constexpr int32_t kDoorSideTap = 8;
constexpr int32_t kDoorSidePhaseLimit = 2400;
/// The run watches the press for 10 s (120 world steps a second).
constexpr int32_t kDoorSideSeatWithin = 1200;
/// From the wheel's door the player sits within 3 s; from the other front door it climbs in and
/// shuffles across to the wheel, which the demo's clips make take about 3.5 s.
constexpr int32_t kDoorSideWheelDoorSteps = 360;
constexpr int32_t kDoorSideOtherDoorSteps = 480;

enum EDoorSidePhase
{
    EDoorSidePhase_Title,
    EDoorSidePhase_GetOut,
    EDoorSidePhase_Walk,
    EDoorSidePhase_Press,
    EDoorSidePhase_Done,
};

struct DoorSideSeen
{
    EDoorSidePhase m_phase = EDoorSidePhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_seated = false;
    bool m_onFootAfter = false;
    int32_t m_seatedAfter = 0;
    std::string m_choiceAtPress;
    bool m_quitPosted = false;
};
DoorSideSeen s_doorSide;
std::unique_ptr<TitleStart> s_doorSideStart;
/// The standing point in the car's frame: across (+x the wheel side), along (+z forward).
float s_doorSideAcross = 0.0f;
float s_doorSideAlong = 0.0f;

/// The vehicle standing nearest Delivery's kerb place, within 2 m.
VehicleBody* DoorSideCar()
{
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    VehicleBody* found[4] = {};
    const int32_t count =
        vehicles != nullptr
            ? vehicles->FindVehiclesNear(Vector4{kDoorSideCarX, 0.5f, kDoorSideCarZ, 1.0f}, found, 4, 2.0f)
            : 0;
    return count > 0 ? found[0] : nullptr;
}

Vector4 DoorSidePoint(const VehicleBody& car)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    return matrix.m_rows[3]
        .Add3(matrix.m_rows[0].Scale3(s_doorSideAcross))
        .Add3(matrix.m_rows[2].Scale3(s_doorSideAlong));
}

std::string DescribeChoice(const CharacterInterface& player, VehicleBody& car)
{
    char text[256];
    const VehicleEntryChoice choice = FindVehicleToEnter(&player, false, true, true, true);
    const int32_t seat = SeatTypeFromPlace(player.GetPositionValue(), car, true, true);
    std::snprintf(text, sizeof text, "choice %s seat %d; place seat %d, door %d, approach %d",
                  choice.m_vehicle == &car ? "car" : (choice.m_vehicle != nullptr ? "other" : "none"),
                  choice.m_seatType, seat, seat >= 0 ? int(CanOpenSeatDoor(seat, false, &car)) : -1,
                  seat >= 0 ? int(CheckSeatApproachClear(&player, &car, seat, false)) : -1);
    return text;
}

class DoorSideScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        DoorSideSeen& run = s_doorSide;
        s_doorSideStart->Update();
        SessionController* const session = PlaySession();
        CharacterInterface* const player = PlayersCharacter();
        if (!s_doorSideStart->InPlay() || session == nullptr || player == nullptr ||
            run.m_phase == EDoorSidePhase_Done || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        if (run.m_phase != EDoorSidePhase_Title && in > kDoorSidePhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            const Vector4 stuck = PlayersCharacter() != nullptr ? PlayersCharacter()->GetPositionValue() : Vector4{};
            const Vector4 goal = DoorSideCar() != nullptr ? DoorSidePoint(*DoorSideCar()) : Vector4{};
            char text[160];
            std::snprintf(text, sizeof text, "player at (%.2f, %.2f), goal (%.2f, %.2f)", stuck.x, stuck.z, goal.x,
                          goal.z);
            run.m_choiceAtPress = text;
            return Finish(steps);
        }
        VehicleBody* const car = DoorSideCar();
        const Vector4 at = player->GetPositionValue();
        switch (run.m_phase)
        {
        case EDoorSidePhase_Title:
            if (car != nullptr && PlayersCar() != nullptr)
                NextScriptPhase(run, steps, EDoorSidePhase_GetOut);
            break;
        case EDoorSidePhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kDoorSideTap);
            if (in >= kDoorSideTap && player->GetState() == ECharacterState_OnFoot)
                NextScriptPhase(run, steps, EDoorSidePhase_Walk);
            break;
        case EDoorSidePhase_Walk:
        {
            if (car == nullptr)
                break;
            Vector4 goal = DoorSidePoint(*car);
            if (!m_besideCar)
            {
                // First out to the car's side, 0.6 m beyond the point and level with it: the way
                // from the red car to a door passes the car's tail.
                Matrix44 matrix;
                car->GetMatrix(matrix);
                const Vector4 toPlayer = at.Subtract(matrix.m_rows[3]);
                const float along = toPlayer.Dot3(matrix.m_rows[2]);
                m_besideCar = s_doorSideAcross == 0.0f || (along > -0.5f * car->GetLength() - 0.2f &&
                                                           s_doorSideAcross * toPlayer.Dot3(matrix.m_rows[0]) > 0.0f);
                if (!m_besideCar)
                    goal =
                        matrix.m_rows[3]
                            .Add3(matrix.m_rows[0].Scale3(s_doorSideAcross + (s_doorSideAcross >= 0.0f ? 0.6f : -0.6f)))
                            .Add3(matrix.m_rows[2].Scale3(s_doorSideAlong));
            }
            const bool near = std::hypot(at.x - goal.x, at.z - goal.z) < 0.2f;
            WalkTowardOnKeys(m_walk, at, goal, !near);
            m_still = near ? m_still + 1 : 0;
            if (m_still >= 30)
            {
                run.m_choiceAtPress = DescribeChoice(*player, *car);
                NextScriptPhase(run, steps, EDoorSidePhase_Press);
            }
            break;
        }
        case EDoorSidePhase_Press:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kDoorSideTap);
            if (player->GetCurrentVehicle() == car && car != nullptr && player->GetState() == ECharacterState_Seated)
                run.m_seated = true;
            if (in % 120 == 0)
            {
                char text[200];
                std::snprintf(text, sizeof text, " | t%d state %d seat %d veh %d at (%.2f,%.2f)", in,
                              player->GetState(), player->GetSeatType(), int(player->GetCurrentVehicle() == car), at.x,
                              at.z);
                run.m_choiceAtPress += text;
            }
            if (run.m_seated || in >= kDoorSideSeatWithin)
            {
                run.m_seatedAfter = in;
                run.m_onFootAfter = player->GetState() == ECharacterState_OnFoot;
                Finish(steps);
            }
            break;
        default:
            break;
        }
    }

private:
    void Finish(int32_t steps)
    {
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        FinishScript(s_doorSide, steps, EDoorSidePhase_Done);
    }

    int32_t m_lastStep = -1;
    int32_t m_still = 0;
    bool m_besideCar = false;
    bool m_f = false;
    WalkKeys m_walk;
};

struct DoorSideCase
{
    const char* m_name;
    float m_across; ///< from the car's centre line, +x the wheel side
    float m_along;  ///< from the car's centre, forward
    bool m_seats;
};

class DoorSideEntryRun : public testing::TestWithParam<DoorSideCase>
{
};

constexpr float kDoorSideHalfWidth = 0.95f;
} // namespace

TEST_P(DoorSideEntryRun, OneFPressBesideAFrontDoorSeatsThePlayerAndNoneInFrontOfTheCar)
{
    const DoorSideCase& place = GetParam();
    s_doorSide = DoorSideSeen{};
    s_doorSideStart = std::make_unique<TitleStart>(ETitleEra_Then);
    s_doorSideAcross = place.m_across;
    s_doorSideAlong = place.m_along;
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "40000",
                     [] { RegisterService(&CreateOnHeap<DoorSideScript, CountdownTimer>, EService_CountdownTimer); });

    ASSERT_TRUE(s_doorSide.m_quitPosted || s_doorSide.m_phase == EDoorSidePhase_Done)
        << s_doorSideStart->WhereItStands();
    ASSERT_EQ(s_doorSide.m_failedPhase, -1) << "a phase ran out: " << s_doorSide.m_choiceAtPress;
    EXPECT_EQ(s_doorSide.m_seated, place.m_seats) << s_doorSide.m_choiceAtPress;
    if (place.m_seats)
    {
        EXPECT_LT(s_doorSide.m_seatedAfter, place.m_across > 0.0f ? kDoorSideWheelDoorSteps : kDoorSideOtherDoorSteps)
            << s_doorSide.m_choiceAtPress;
    }
    if (!place.m_seats)
    {
        EXPECT_TRUE(s_doorSide.m_onFootAfter) << s_doorSide.m_choiceAtPress;
    }
    s_doorSideStart.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Places, DoorSideEntryRun,
    testing::Values(DoorSideCase{"WheelDoorHalfOut", kDoorSideHalfWidth + 0.5f, kDoorSideDoorZ, true},
                    DoorSideCase{"WheelDoorOneOut", kDoorSideHalfWidth + 1.0f, kDoorSideDoorZ, true},
                    DoorSideCase{"WheelDoorHalfOutBehind", kDoorSideHalfWidth + 0.5f, kDoorSideDoorZ - 0.5f, true},
                    DoorSideCase{"WheelDoorOneOutBehind", kDoorSideHalfWidth + 1.0f, kDoorSideDoorZ - 0.5f, true},
                    DoorSideCase{"OtherDoorHalfOut", -kDoorSideHalfWidth - 0.5f, kDoorSideDoorZ, true},
                    DoorSideCase{"OtherDoorOneOut", -kDoorSideHalfWidth - 1.0f, kDoorSideDoorZ, true},
                    DoorSideCase{"OtherDoorHalfOutBehind", -kDoorSideHalfWidth - 0.5f, kDoorSideDoorZ - 0.5f, true},
                    DoorSideCase{"OtherDoorOneOutBehind", -kDoorSideHalfWidth - 1.0f, kDoorSideDoorZ - 0.5f, true},
                    DoorSideCase{"StraightAhead", 0.0f, 3.2f, false}),
    [](const testing::TestParamInfo<DoorSideCase>& placeCase) { return std::string(placeCase.param.m_name); });
