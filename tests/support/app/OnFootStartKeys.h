#pragma once

// A player at the wheel of the red car where the level starts takes it to On foot's start on the
// arrow keys: round to face east, east along the south side's inner lane (clear of the garage doors
// on the outer pavement), north up the east side's northbound lane, slower over the last 60 m, and
// the brake once the car is level with the start. Among the traffic a car held up backs off a
// little.
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/RingLaneKeys.h"
#include "tests/support/app/SteerOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>
#include <cstdint>

class OnFootStartKeys
{
public:
    enum EStage
    {
        EStage_TurnRound,
        EStage_RunEast,
        EStage_RunNorth,
        EStage_Stop,
        EStage_Stood,
    };

    /// One world step's keys; `step` counts the steps of play. True once the car stands at the start.
    bool Step(const VehicleBody& car, int32_t step)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float speed = std::fabs(car.GetSpeed());
        switch (m_stage)
        {
        case EStage_TurnRound:
            Drive(car, step, kTurnAimX, kTurnAimZ, kTurnSpeed, speed);
            if (matrix.m_rows[2].x > 0.9f)
                m_stage = EStage_RunEast;
            break;
        case EStage_RunEast:
            Drive(car, step, std::fmin(at.x + kLaneCarrot, kCornerX + 40.0f), kLaneZ, kRunSpeed, speed);
            if (at.x > kCornerX)
                m_stage = EStage_RunNorth;
            break;
        case EStage_RunNorth:
            Drive(car, step, kNorthLaneX, std::fmin(at.z + 40.0f, kStopZ + 20.0f),
                  at.z > kStopZ - 60.0f ? kArrivalSpeed : kRunSpeed, speed);
            if (at.z > kStopZ)
                m_stage = EStage_Stop;
            break;
        case EStage_Stop:
            m_arrows.Release();
            HoldScriptedKey(DemoKeys::kDown, m_down, speed > kStoodSpeed);
            if (speed <= kStoodSpeed)
            {
                HoldScriptedKey(DemoKeys::kDown, m_down, false);
                m_stage = EStage_Stood;
            }
            break;
        case EStage_Stood:
            break;
        }
        return m_stage == EStage_Stood;
    }

    void ReleaseAll()
    {
        m_arrows.Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
    }

    EStage GetStage() const { return m_stage; }

private:
    static constexpr float kTurnAimX = 60.0f;
    static constexpr float kTurnAimZ = -427.0f;
    static constexpr float kLaneZ = -421.0f;
    static constexpr float kLaneCarrot = 30.0f;
    static constexpr float kCornerX = 380.0f;
    static constexpr float kNorthLaneX = 427.0f;
    /// Level with On foot's start (its area's foot at z 0 reaches 8 m).
    static constexpr float kStopZ = -6.0f;
    static constexpr float kTurnSpeed = 6.0f;
    static constexpr float kRunSpeed = 16.0f;
    static constexpr float kArrivalSpeed = 8.0f;
    static constexpr float kStoodSpeed = 0.3f;

    /// Towards the point at the cruising speed, backing off a little when held up.
    void Drive(const VehicleBody& car, int32_t step, float x, float z, float cruise, float speed)
    {
        if (m_backOff.Backing(car, step, m_arrows.m_up))
        {
            m_arrows.Release();
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            return;
        }
        HoldScriptedKey(DemoKeys::kUp, m_arrows.m_up, speed < cruise);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > cruise + 4.0f);
        SteerOnKeysTowards(car, x, z, m_arrows.m_left, m_arrows.m_right);
    }

    EStage m_stage = EStage_TurnRound;
    HeldArrowKeys m_arrows;
    HeldUpBackOff m_backOff;
    bool m_down = false;
};
