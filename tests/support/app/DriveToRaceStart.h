#pragma once

// A player who has just finished a mission on the demo's north side takes the car on to the lap
// race on the arrow keys: west along the north road, round the north-west corner and south down the
// west road in the right-hand lanes, stopping some 100 m north of the race's line; F gets the player
// out, and W, A, S, D walk it along the outer pavement and onto the race's start. Among the traffic
// a vehicle ahead on its line holds the car behind it, and the car backs off a little when held up.
#include "core/app/seams/CharacterInterface.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/RingLaneKeys.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>
#include <cstdint>

class DriveToRaceStart
{
public:
    /// The race's start at its line, and how far north of the line the car is left on the west road,
    /// clear of the rivals' cars at the line and the traffic that stands behind them.
    static constexpr float kStartX = -424.0f;
    static constexpr float kStartZ = 0.0f;
    static constexpr float kParkZ = 100.0f;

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
                Drive(*car, step);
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
            // Along the outer pavement, past whatever stands in the lane, then across onto the start.
            const Vector4 at = player.GetPositionValue();
            if (!m_onPavement && std::hypot(at.x - kPavementX, at.z - kPavementEndZ) < kOnStart * 2.0f)
                m_onPavement = true;
            const float toX = m_onPavement ? kStartX : kPavementX;
            const float toZ = m_onPavement ? kStartZ : (std::fabs(at.x - kPavementX) > 1.0f ? at.z : kPavementEndZ);
            const bool away = std::hypot(at.x - kStartX, at.z - kStartZ) > kOnStart;
            WalkTowardOnKeys(m_walk, at, Vector4{toX, at.y, toZ, 1.0f}, away);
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
    /// The car is left when it is this near its place, or past it.
    static constexpr float kParkNear = 8.0f;
    /// West along the north road's westbound lane, round the corner and south down the west road's
    /// southbound lane (the right-hand lanes, clear of the parked rows and of the oncoming lanes at
    /// the corner) to where the car is left.
    static constexpr float kLaneOffset = 425.75f;
    static constexpr float kWay[3][2] = {{-384.0f, kLaneOffset}, {-kLaneOffset, kLaneOffset}, {-kLaneOffset, kParkZ}};
    /// On foot the player walks along the outer pavement beside the west road to level with the
    /// start, then across onto it.
    static constexpr float kPavementX = -433.0f;
    static constexpr float kPavementEndZ = 2.0f;
    /// A vehicle this near ahead and this near the car's line holds the car behind it.
    static constexpr float kFollowReach = 30.0f;
    static constexpr float kFollowHalfWidth = 1.5f;

    void Drive(VehicleBody& car, int32_t step)
    {
        if (m_backOff.Backing(car, step, m_arrows.m_up))
        {
            m_arrows.Release();
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            return;
        }
        const Vector4 at = car.GetPositionValue();
        float toGo = std::hypot(kWay[m_waypoint][0] - at.x, kWay[m_waypoint][1] - at.z);
        if (m_waypoint < 2 && (toGo < kPassed || PastWaypoint(at)))
        {
            ++m_waypoint;
            toGo = std::hypot(kWay[m_waypoint][0] - at.x, kWay[m_waypoint][1] - at.z);
        }
        SteerOnKeysTowards(car, kWay[m_waypoint][0], kWay[m_waypoint][1], m_arrows.m_left, m_arrows.m_right);
        const float want =
            std::min(toGo < (m_waypoint == 2 ? kParkReach : kCornerReach) ? kCornerSpeed : kStraightSpeed,
                     LaneLeadSpeed(car, kFollowReach, kFollowHalfWidth));
        const float speed = car.GetSpeed();
        HoldScriptedKey(DemoKeys::kUp, m_arrows.m_up, speed < want);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > want + 2.0f);
        if (m_waypoint == 2 && (toGo < kParkNear || at.z < kParkZ))
            m_stage = EStage_Stop;
    }

    /// Whether the car has gone past the waypoint, beyond it along both the leg that leads to it and
    /// the next one (pushed wide of it by the traffic, say): it then makes for the next one.
    bool PastWaypoint(const Vector4& at) const
    {
        const float dx = at.x - kWay[m_waypoint][0];
        const float dz = at.z - kWay[m_waypoint][1];
        const bool beyondNext = dx * (kWay[m_waypoint + 1][0] - kWay[m_waypoint][0]) +
                                    dz * (kWay[m_waypoint + 1][1] - kWay[m_waypoint][1]) >
                                0.0f;
        const bool beyondThis = m_waypoint == 0 || dx * (kWay[m_waypoint][0] - kWay[m_waypoint - 1][0]) +
                                                           dz * (kWay[m_waypoint][1] - kWay[m_waypoint - 1][1]) >
                                                       0.0f;
        return beyondNext && beyondThis;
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
    HeldUpBackOff m_backOff;
    WalkKeys m_walk;
    bool m_onPavement = false;
    bool m_down = false;
    bool m_f = false;
};
