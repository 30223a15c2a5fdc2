#pragma once

// The player's car on the arrow keys round the demo's ring as a careful driver takes it among the
// traffic: clockwise (west along the south side from the start) in the right-hand lane, slower into
// the corners, braking behind a vehicle ahead in the lane, and backing off a little when held up
// against something.
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/LapRaceKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

/// The speed the vehicle ahead on a car's line allows: a little under its own, down to none when
/// close; unlimited with nobody ahead.
inline float LaneLeadSpeed(const VehicleBody& car, float reach = 30.0f, float halfWidth = 2.5f)
{
    const AllVehiclesProvider* const vehicles = GetVehicleProvider();
    if (vehicles == nullptr)
        return 1e9f;
    const Vector4 at = car.GetPositionValue();
    const Vector4 forward = car.GetForward();
    float allowed = 1e9f;
    for (uint32_t i = 0; i < vehicles->GetCount(); ++i)
    {
        const VehicleBody* const other = vehicles->GetVehicle(i);
        if (other == nullptr || other == &car)
            continue;
        const Vector4 there = other->GetPositionValue();
        const float dx = there.x - at.x;
        const float dz = there.z - at.z;
        const float along = dx * forward.x + dz * forward.z;
        const float across = std::fabs(dx * forward.z - dz * forward.x);
        if (along <= 0.0f || along > reach || across > halfWidth)
            continue;
        const float gap = along - 0.5f * (car.GetLength() + other->GetLength());
        allowed = std::min(allowed, gap < 4.0f ? 0.0f : std::max(0.0f, std::fabs(other->GetSpeed()) - 1.0f));
    }
    return allowed;
}

/// A driver held up against something with the accelerator down backs off a little: slower than a
/// walking pace for three seconds with Up held, it backs for a second and a quarter.
class HeldUpBackOff
{
public:
    static constexpr float kStuckSpeed = 0.5f;
    static constexpr int32_t kStuckSteps = 360;
    static constexpr int32_t kBackingSteps = 150;

    /// Whether the car backs this step; `accelerating` is whether Up was held. While it backs, the
    /// caller holds Down alone.
    bool Backing(const VehicleBody& car, int32_t step, bool accelerating)
    {
        if (m_backingUntil > step)
            return true;
        if (m_backingUntil >= 0)
        {
            m_backingUntil = -1;
            m_stuckFrom = step;
        }
        if (std::fabs(car.GetSpeed()) > kStuckSpeed || !accelerating)
            m_stuckFrom = step;
        if (step - m_stuckFrom <= kStuckSteps)
            return false;
        m_backingUntil = step + kBackingSteps;
        return true;
    }

private:
    int32_t m_stuckFrom = 0;
    int32_t m_backingUntil = -1;
};

class RingLaneKeys
{
public:
    static constexpr float kLaneOffset = 1.75f;
    static constexpr float kStraightSpeed = 16.0f;
    static constexpr float kCornerSpeed = 7.0f;
    static constexpr float kCornerReach = 40.0f;
    static constexpr float kLookAhead = 15.0f;
    static constexpr float kTurnForCornerSpeed = 0.25f;
    /// A vehicle this near ahead and this near the car's line holds the car behind it.
    static constexpr float kFollowReach = 30.0f;
    static constexpr float kFollowHalfWidth = 2.5f;

    /// One world step's keys; `step` counts the steps of play.
    void Drive(VehicleBody& car, int32_t step, float most = kStraightSpeed)
    {
        if (m_backOff.Backing(car, step, m_up))
        {
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            return;
        }
        using namespace LapRaceRing;
        const Vector4 at = car.GetPositionValue();
        const float along = LoopDistance(at.x, at.z);
        const Vector4 ahead = LaneAt(along + kLookAhead);
        SteerOnKeysTowards(car, ahead.x, ahead.z, m_left, m_right);
        const Vector4 forward = car.GetForward();
        const float dx = ahead.x - at.x;
        const float dz = ahead.z - at.z;
        const float turn = std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz);
        const float toCorner = kSide - std::fmod(along, kSide);
        const bool slow = toCorner < kCornerReach || std::fabs(turn) > kTurnForCornerSpeed;
        const float want =
            std::min({most, slow ? kCornerSpeed : kStraightSpeed, LaneLeadSpeed(car, kFollowReach, kFollowHalfWidth)});
        const float speed = car.GetSpeed();
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < want);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > want + 1.0f);
    }

    void ReleaseAll()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
    }

private:
    /// The right-hand lane's middle at a distance along the loop.
    static Vector4 LaneAt(float distance)
    {
        using namespace LapRaceRing;
        const Vector4 point = LoopPoint(distance);
        const RingSide& side = kSides[std::min<size_t>(size_t(std::fmod(distance, 4.0f * kSide) / kSide), 3)];
        return Vector4{point.x + side.m_dz * kLaneOffset, point.y, point.z - side.m_dx * kLaneOffset, 1.0f};
    }

    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
    HeldUpBackOff m_backOff;
};
