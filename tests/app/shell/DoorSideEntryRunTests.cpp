// The demo game run of a player getting into a car on foot, from the title in each era: F gets the
// player out of the red car, the keys walk it to a standing point beside Delivery's car or beside
// the car the traffic keeps parked nearest the start, and one F press must seat it (beside a front
// door) or leave it on foot (straight ahead of the car).
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/seams/VehicleProvider.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/ParkedTraffic.h"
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
#include <tuple>
#include <vector>

namespace
{
/// Delivery's car stands at the kerb here (its mission's source), facing north.
constexpr float kDoorSideCarX = 4.0f;
constexpr float kDoorSideCarZ = -416.0f;
/// The front doors' middle, along the car from its centre (the demo car's door boxes), and how far
/// the mirrors stand out from its sides.
constexpr float kDoorSideDoorZ = 0.2f;
constexpr float kDoorSideMirror = 0.05f;
constexpr int32_t kDoorSideTap = 8;
constexpr int32_t kDoorSidePhaseLimit = 2400;
/// The run watches the press for 10 s (120 world steps a second).
constexpr int32_t kDoorSideSeatWithin = 1200;
/// From the wheel's door the player sits within 3 s; from the other front door it climbs in and
/// shuffles across to the wheel, which the demo's clips make take about 3.5 s.
constexpr int32_t kDoorSideWheelDoorSteps = 360;
constexpr int32_t kDoorSideOtherDoorSteps = 480;
/// The farthest parked car the run walks to from where the player gets out.
constexpr float kDoorSideFarthestParked = 60.0f;

enum EDoorSidePhase
{
    EDoorSidePhase_Title,
    EDoorSidePhase_GetOut,
    EDoorSidePhase_ToParked,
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
/// The standing point: the side of the car (+1 the wheel's, -1 the other, 0 straight ahead), how
/// far out from the car's side (or ahead of its front), and how far behind the front door's middle.
float s_doorSideSide = 0.0f;
float s_doorSideOut = 0.0f;
float s_doorSideBehind = 0.0f;
/// Whether the row's car is one the traffic keeps parked (else Delivery's car).
bool s_doorSideParked = false;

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

/// The standing point across the car's centre line (+x the wheel side) and along it (+z forward).
float DoorSideAcross(const VehicleBody& car)
{
    return s_doorSideSide * (0.5f * car.GetWidth() + kDoorSideMirror + s_doorSideOut);
}
float DoorSideAlong(const VehicleBody& car)
{
    return s_doorSideSide == 0.0f ? 0.5f * car.GetLength() + s_doorSideOut : kDoorSideDoorZ - s_doorSideBehind;
}

Vector4 DoorSidePoint(const VehicleBody& car)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    return matrix.m_rows[3]
        .Add3(matrix.m_rows[0].Scale3(DoorSideAcross(car)))
        .Add3(matrix.m_rows[2].Scale3(DoorSideAlong(car)));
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
            const Vector4 goal = TargetCar() != nullptr ? DoorSidePoint(*TargetCar()) : Vector4{};
            char text[160];
            std::snprintf(text, sizeof text, "player at (%.2f, %.2f), goal (%.2f, %.2f)", stuck.x, stuck.z, goal.x,
                          goal.z);
            run.m_choiceAtPress = text;
            return Finish(steps);
        }
        VehicleBody* const car = TargetCar();
        const Vector4 at = player->GetPositionValue();
        switch (run.m_phase)
        {
        case EDoorSidePhase_Title:
            if ((car != nullptr || s_doorSideParked) && PlayersCar() != nullptr)
                NextScriptPhase(run, steps, EDoorSidePhase_GetOut);
            break;
        case EDoorSidePhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kDoorSideTap);
            if (in >= kDoorSideTap && player->GetState() == ECharacterState_OnFoot)
            {
                m_parked = s_doorSideParked ? NearestParkedTrafficAgent(at, kDoorSideFarthestParked) : nullptr;
                if (!s_doorSideParked)
                    NextScriptPhase(run, steps, EDoorSidePhase_Walk);
                else if (m_parked != nullptr)
                    NextScriptPhase(run, steps, EDoorSidePhase_ToParked);
            }
            break;
        case EDoorSidePhase_ToParked:
        {
            // Toward the parked car until the traffic has put it in the world.
            float x = 0.0f;
            float z = 0.0f;
            m_parked->GetPosition(x, z);
            WalkTowardOnKeys(m_walk, at, Vector4{x, at.y, z, 1.0f}, car == nullptr);
            if (car != nullptr)
                NextScriptPhase(run, steps, EDoorSidePhase_Walk);
            break;
        }
        case EDoorSidePhase_Walk:
        {
            if (car == nullptr)
                break;
            const Vector4 goal = WalkGoal(*car, at);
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
    /// Where to walk next on the way to the standing point without walking into the car.
    Vector4 WalkGoal(const VehicleBody& car, const Vector4& at)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 toPlayer = InCarFrame(car, at);
        const float along = toPlayer.z;
        const float aside = toPlayer.x;
        const float across = DoorSideAcross(car);
        const auto point = [&matrix](float x, float z) {
            return matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(x)).Add3(matrix.m_rows[2].Scale3(z));
        };
        if (across == 0.0f)
        {
            // Ahead of the car: out to the side the player stands on, forward past the front, then
            // across to the point.
            if (m_aheadSide == 0.0f)
                m_aheadSide = aside < 0.0f ? -1.0f : 1.0f;
            const float sideX = m_aheadSide * (0.5f * car.GetWidth() + 1.5f);
            const float aheadZ = DoorSideAlong(car);
            if (m_aheadStep == 0 && std::fabs(aside) > 0.5f * car.GetWidth() + 1.2f)
                m_aheadStep = 1;
            if (m_aheadStep == 1 && along > aheadZ - 0.3f)
                m_aheadStep = 2;
            return m_aheadStep == 0 ? point(sideX, along) : (m_aheadStep == 1 ? point(sideX, aheadZ) : point(0.0f, aheadZ));
        }
        // Beside a door: first out to the car's side, 0.6 m beyond the point and level with it (the
        // way from the red car to a door passes the car's tail).
        if (!m_besideCar)
            m_besideCar = along > -0.5f * car.GetLength() - 0.2f && across * aside > 0.0f;
        return m_besideCar ? DoorSidePoint(car) : point(across + (across >= 0.0f ? 0.6f : -0.6f), DoorSideAlong(car));
    }

    /// The row's car: the parked car once the traffic has it in the world, or Delivery's car.
    VehicleBody* TargetCar() const
    {
        if (!s_doorSideParked)
            return DoorSideCar();
        return m_parked != nullptr ? m_parked->GetLiveVehicle() : nullptr;
    }

    void Finish(int32_t steps)
    {
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        FinishScript(s_doorSide, steps, EDoorSidePhase_Done);
    }

    int32_t m_lastStep = -1;
    int32_t m_still = 0;
    bool m_besideCar = false;
    float m_aheadSide = 0.0f;
    int32_t m_aheadStep = 0;
    bool m_f = false;
    WalkKeys m_walk;
    TrafficAgent* m_parked = nullptr;
};

struct DoorSideCase
{
    std::string m_name;
    bool m_parked; ///< the traffic's parked car, else Delivery's
    float m_side;   ///< +1 the wheel's side, -1 the other, 0 straight ahead
    float m_out;    ///< out from the car's side (or ahead of its front)
    float m_behind; ///< behind the front door's middle
    bool m_seats;
};

class DoorSideEntryRun : public testing::TestWithParam<std::tuple<DoorSideCase, ETitleEra>>
{
};

} // namespace

TEST_P(DoorSideEntryRun, OneFPressBesideAFrontDoorSeatsThePlayerAndNoneInFrontOfTheCar)
{
    const DoorSideCase& place = std::get<0>(GetParam());
    s_doorSide = DoorSideSeen{};
    s_doorSideStart = std::make_unique<TitleStart>(std::get<1>(GetParam()));
    s_doorSideSide = place.m_side;
    s_doorSideOut = place.m_out;
    s_doorSideBehind = place.m_behind;
    s_doorSideParked = place.m_parked;
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "40000",
                     [] { RegisterService(&CreateOnHeap<DoorSideScript, CountdownTimer>, EService_CountdownTimer); });

    ASSERT_TRUE(s_doorSide.m_quitPosted || s_doorSide.m_phase == EDoorSidePhase_Done)
        << s_doorSideStart->WhereItStands();
    ASSERT_EQ(s_doorSide.m_failedPhase, -1) << "a phase ran out: " << s_doorSide.m_choiceAtPress;
    EXPECT_EQ(s_doorSide.m_seated, place.m_seats) << s_doorSide.m_choiceAtPress;
    if (place.m_seats)
    {
        EXPECT_LT(s_doorSide.m_seatedAfter, place.m_side > 0.0f ? kDoorSideWheelDoorSteps : kDoorSideOtherDoorSteps)
            << s_doorSide.m_choiceAtPress;
    }
    if (!place.m_seats)
    {
        EXPECT_TRUE(s_doorSide.m_onFootAfter) << s_doorSide.m_choiceAtPress;
    }
    s_doorSideStart.reset();
}

/// Each car's rows: beside each front door, half a metre and a metre out, level with the door and
/// half a metre behind it; and straight ahead of the car.
std::vector<DoorSideCase> DoorSideRows()
{
    const DoorSideCase places[] = {
        {"WheelDoorHalfOut", false, 1.0f, 0.5f, 0.0f, true},
        {"WheelDoorOneOut", false, 1.0f, 1.0f, 0.0f, true},
        {"WheelDoorHalfOutBehind", false, 1.0f, 0.5f, 0.5f, true},
        {"WheelDoorOneOutBehind", false, 1.0f, 1.0f, 0.5f, true},
        {"OtherDoorHalfOut", false, -1.0f, 0.5f, 0.0f, true},
        {"OtherDoorOneOut", false, -1.0f, 1.0f, 0.0f, true},
        {"OtherDoorHalfOutBehind", false, -1.0f, 0.5f, 0.5f, true},
        {"OtherDoorOneOutBehind", false, -1.0f, 1.0f, 0.5f, true},
        {"StraightAhead", false, 0.0f, 1.0f, 0.0f, false},
    };
    std::vector<DoorSideCase> rows;
    for (const bool parked : {false, true})
        for (DoorSideCase row : places)
        {
            row.m_name = (parked ? "Parked" : "") + row.m_name;
            row.m_parked = parked;
            rows.push_back(row);
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Places, DoorSideEntryRun,
                         testing::Combine(testing::ValuesIn(DoorSideRows()),
                                          testing::Values(ETitleEra_Then, ETitleEra_Now)),
                         [](const testing::TestParamInfo<std::tuple<DoorSideCase, ETitleEra>>& placeCase) {
                             return std::get<0>(placeCase.param).m_name + TitleEraName(std::get<1>(placeCase.param));
                         });
