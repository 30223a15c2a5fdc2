#pragma once

// A player who has just finished a mission on the demo's north side takes the car on to the lap
// race on the arrow keys: west along the north road, round the north-west corner and south down
// the west road, stopping some 40 m north of the race's line; F gets the player out, and W, A, S, D walk
// it along the road onto the race's start.
#include "core/app/CharacterInterface.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>
#include <cstdint>

class DriveToRaceStart
{
public:
    /// The race's start at its line, and where the car is left on the west road, north of the line
    /// and clear of the rivals' cars behind it.
    static constexpr float kStartX = -424.0f;
    static constexpr float kStartZ = 0.0f;
    static constexpr float kParkZ = 30.0f;

    enum EStage
    {
        EStage_Drive,
        EStage_Stop,
        EStage_GetOut,
        EStage_Walk,
        EStage_OnStart,
    };

    /// One world step's keys; `step` counts the steps of play. True once the player stands on the
    /// start.
    bool Step(const CharacterInterface& player, VehicleBody* car, int32_t step)
    {
        switch (m_stage)
        {
        case EStage_Drive:
            if (car != nullptr)
                Drive(*car);
            break;
        case EStage_Stop:
            m_arrows.Release();
            HoldScriptedKey(DemoKeys::kDown, m_down, car != nullptr && std::fabs(car->GetSpeed()) > kStoodSpeed);
            if (car == nullptr || std::fabs(car->GetSpeed()) <= kStoodSpeed)
                Enter(EStage_GetOut, step);
            break;
        case EStage_GetOut:
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
            HoldScriptedKey(DemoKeys::kF, m_f, step - m_stageStart < kTap);
            if (step - m_stageStart >= kTap && player.GetState() == ECharacterState_OnFoot &&
                player.GetCurrentVehicle() == nullptr)
                Enter(EStage_Walk, step);
            break;
        case EStage_Walk:
        {
            HoldScriptedKey(DemoKeys::kF, m_f, false);
            const Vector4 at = player.GetPositionValue();
            const bool away = std::hypot(at.x - kStartX, at.z - kStartZ) > kOnStart;
            WalkTowardOnKeys(m_walk, at, Vector4{kStartX, at.y, kStartZ, 1.0f}, away);
            if (!away)
                Enter(EStage_OnStart, step);
            break;
        }
        case EStage_OnStart:
            break;
        }
        return m_stage == EStage_OnStart;
    }

    void ReleaseAll()
    {
        m_arrows.Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
    }

    EStage GetStage() const { return m_stage; }

private:
    static constexpr float kStraightSpeed = 16.0f;
    static constexpr float kCornerSpeed = 6.0f;
    static constexpr float kCornerReach = 40.0f;
    /// The stretch before the place the car is left, driven at the corners' speed.
    static constexpr float kParkReach = 80.0f;
    /// A waypoint this near is passed.
    static constexpr float kPassed = 12.0f;
    static constexpr float kStoodSpeed = 0.3f;
    static constexpr float kOnStart = 1.0f;
    static constexpr int32_t kTap = 8;
    /// West along the north road, round the corner, down the west road to where the car is left.
    static constexpr float kWay[3][2] = {{-384.0f, 424.0f}, {-424.0f, 384.0f}, {kStartX, kParkZ}};

    void Drive(VehicleBody& car)
    {
        const Vector4 at = car.GetPositionValue();
        float toGo = std::hypot(kWay[m_waypoint][0] - at.x, kWay[m_waypoint][1] - at.z);
        if (toGo < kPassed && m_waypoint < 2)
        {
            ++m_waypoint;
            toGo = std::hypot(kWay[m_waypoint][0] - at.x, kWay[m_waypoint][1] - at.z);
        }
        SteerOnKeysTowards(car, kWay[m_waypoint][0], kWay[m_waypoint][1], m_arrows.m_left, m_arrows.m_right);
        const float want = toGo < (m_waypoint == 2 ? kParkReach : kCornerReach) ? kCornerSpeed : kStraightSpeed;
        const float speed = car.GetSpeed();
        HoldScriptedKey(DemoKeys::kUp, m_arrows.m_up, speed < want);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > want + 2.0f);
        if (m_waypoint == 2 && toGo < kPassed)
            m_stage = EStage_Stop;
    }

    void Enter(EStage stage, int32_t step)
    {
        m_stage = stage;
        m_stageStart = step;
    }

    EStage m_stage = EStage_Drive;
    int32_t m_stageStart = 0;
    int32_t m_waypoint = 0;
    HeldArrowKeys m_arrows;
    WalkKeys m_walk;
    bool m_down = false;
    bool m_f = false;
};
