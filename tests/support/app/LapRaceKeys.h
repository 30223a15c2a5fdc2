#pragma once

// The player's car on the arrow keys round the demo's ring as the lap race drives it: clockwise,
// toward centre-line points a little ahead, slower into the corners, steering past a car in its way
// and backing off when held up; and from the level's start west along the south side, round the
// corner and up the west side onto the race's start, where the handbrake brings it to stand.
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace LapRaceRing
{
/// The ring's centre line: a square of this half side; the race's line on its west side.
inline constexpr float kHalfSide = 424.0f;
inline constexpr float kSide = 2.0f * kHalfSide;
inline constexpr float kLineX = -kHalfSide;
inline constexpr float kLineZ = 0.0f;

/// The centre line as a loop run clockwise from its south-west corner: north up the west side, east
/// along the north side, south down the east side and west along the south side.
struct RingSide
{
    float m_x;
    float m_z;
    float m_dx;
    float m_dz;
};
inline constexpr RingSide kSides[] = {{-kHalfSide, -kHalfSide, 0.0f, 1.0f},
                                      {-kHalfSide, kHalfSide, 1.0f, 0.0f},
                                      {kHalfSide, kHalfSide, 0.0f, -1.0f},
                                      {kHalfSide, -kHalfSide, -1.0f, 0.0f}};

/// The distance along the loop of the centre-line point nearest to (x, z).
inline float LoopDistance(float x, float z)
{
    float best = 1e30f;
    float at = 0.0f;
    for (size_t k = 0; k < std::size(kSides); ++k)
    {
        const RingSide& side = kSides[k];
        const float t = std::clamp((x - side.m_x) * side.m_dx + (z - side.m_z) * side.m_dz, 0.0f, kSide);
        const float d = std::hypot(side.m_x + t * side.m_dx - x, side.m_z + t * side.m_dz - z);
        if (d < best)
        {
            best = d;
            at = float(k) * kSide + t;
        }
    }
    return at;
}

inline Vector4 LoopPoint(float distance)
{
    const float loop = std::fmod(distance, 4.0f * kSide);
    const auto k = std::min(size_t(loop / kSide), std::size(kSides) - 1);
    const float t = loop - float(k) * kSide;
    const RingSide& side = kSides[k];
    return Vector4{side.m_x + t * side.m_dx, 0.5f, side.m_z + t * side.m_dz, 1.0f};
}
} // namespace LapRaceRing

/// The keys the drive holds.
class LapRaceKeys
{
public:
    /// The drive's speeds: along the straights, into a corner and onto the start.
    static constexpr float kStraightSpeed = 24.0f;
    static constexpr float kCornerSpeed = 7.0f;
    static constexpr float kCornerReach = 60.0f;
    static constexpr float kLookAhead = 15.0f;
    /// Turns wider than this toward the point ahead (radians) are driven at the corner speed.
    static constexpr float kTurnForCornerSpeed = 0.25f;
    /// The car rolls onto the start at this speed and stops on the handbrake from this far before
    /// the line (or just past it).
    static constexpr float kOntoStartSpeed = 4.0f;
    static constexpr float kHandbrakeAt = 4.0f;
    static constexpr float kOntoStartFrom = 15.0f;
    static constexpr float kOntoStartMargin = 0.5f;
    static constexpr float kStartStretch = 40.0f;

    /// Round the ring as the race drives it, slowing down to a crawl onto the start; the last
    /// metres on the handbrake, so that the car comes to stand there.
    void DriveToStart(VehicleBody& car)
    {
        using namespace LapRaceRing;
        const Vector4 at = car.GetPositionValue();
        const float toLine = std::fmod(LoopDistance(kLineX, kLineZ) - LoopDistance(at.x, at.z) + 4.0f * kSide,
                                       4.0f * kSide);
        if (toLine < kHandbrakeAt || toLine > 4.0f * kSide - kHandbrakeAt || m_handbrake)
        {
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
            HoldScriptedKey(DemoKeys::kHandbrake, m_handbrake, true);
            return;
        }
        // The rivals stand beside the line: the last stretch keeps to the centre line between them.
        Drive(car, std::clamp(toLine * 0.3f, kOntoStartSpeed, kStraightSpeed), toLine > kStartStretch);
        // The last metres at the speed the handbrake brings the car to stand from by the line: a car
        // let go slows, one that comes too fast is braked.
        if (toLine < kOntoStartFrom)
            HoldScriptedKey(DemoKeys::kDown, m_down, car.GetSpeed() > kOntoStartSpeed + kOntoStartMargin);
    }

    /// Round the ring toward the centre-line point a little ahead, slower into the corners.
    void Drive(VehicleBody& car, float most = kStraightSpeed, bool passCars = true)
    {
        using namespace LapRaceRing;
        if (BackOff(car))
            return;
        const Vector4 at = car.GetPositionValue();
        const float along = LoopDistance(at.x, at.z);
        Vector4 target = LoopPoint(along + kLookAhead);
        const float toCorner = kSide - std::fmod(along, kSide);
        // A car in the way (a wreck across the lane, a slower car): steer past it on the side away
        // from it, not faster than the corners are taken.
        const CarInTheWay inTheWay = passCars ? FindCarInTheWay(car) : CarInTheWay{};
        if (inTheWay.m_found)
        {
            target.x -= inTheWay.m_sideX * kPassBy;
            target.z -= inTheWay.m_sideZ * kPassBy;
            most = std::min(most, kPassingSpeed);
        }
        SteerOnKeysTowards(car, target.x, target.z, m_left, m_right);
        // Slow into a corner and until the car heads where it steers.
        const Vector4 forward = car.GetForward();
        const float dx = target.x - at.x;
        const float dz = target.z - at.z;
        const float turn = std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz);
        const bool slow = toCorner < kCornerReach || std::fabs(turn) > kTurnForCornerSpeed;
        const float want = std::min(most, slow ? kCornerSpeed : kStraightSpeed);
        const float speed = car.GetSpeed();
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < want);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > want + 2.0f);
    }

    /// The car stands on the handbrake with no other key held; with `up`, up is held as well.
    void Stand(bool up)
    {
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kUp, m_up, up);
        HoldScriptedKey(DemoKeys::kHandbrake, m_handbrake, true);
    }

    void ReleaseHandbrake() { HoldScriptedKey(DemoKeys::kHandbrake, m_handbrake, false); }

    void ReleaseAll()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        HoldScriptedKey(DemoKeys::kHandbrake, m_handbrake, false);
    }

private:
    /// Another vehicle ahead within this far and this near the car's line is in its way.
    static constexpr float kWayAhead = 30.0f;
    static constexpr float kWayHalfWidth = 2.5f;
    static constexpr float kPassBy = 3.0f;
    static constexpr float kPassingSpeed = 12.0f;

    struct CarInTheWay
    {
        bool m_found = false;
        /// The unit sideways direction (on the ground) from the car's line towards the other car.
        float m_sideX = 0.0f;
        float m_sideZ = 0.0f;
    };

    static CarInTheWay FindCarInTheWay(const VehicleBody& car)
    {
        CarInTheWay way;
        const VehicleSystem* const vehicles = VehicleSystem::Get();
        const Vector4 at = car.GetPositionValue();
        const Vector4 forward = car.GetForward();
        const float length = std::hypot(forward.x, forward.z);
        if (vehicles == nullptr || !(length > 0.0f))
            return way;
        const float fx = forward.x / length;
        const float fz = forward.z / length;
        float nearest = kWayAhead;
        for (int32_t i = 0; i < vehicles->GetVehicleCount(); ++i)
        {
            const VehicleBody* const other = vehicles->GetRecord(i).m_body;
            if (other == nullptr || other == &car)
                continue;
            const Vector4 there = other->GetPositionValue();
            const float dx = there.x - at.x;
            const float dz = there.z - at.z;
            const float ahead = dx * fx + dz * fz;
            const float side = dx * fz - dz * fx;
            if (ahead <= 0.0f || ahead >= nearest || std::fabs(side) >= kWayHalfWidth)
                continue;
            nearest = ahead;
            way.m_found = true;
            const float sign = side < 0.0f ? -1.0f : 1.0f;
            way.m_sideX = sign * fz;
            way.m_sideZ = -sign * fx;
        }
        return way;
    }

    /// Held up for a second with up held (a car standing across the lane, a crash's wreck): back
    /// off for a second and a half on down, steering away, as a player would, and go round.
    static constexpr int32_t kHeldUpSteps = 120;
    static constexpr int32_t kBackOffSteps = 180;
    static constexpr float kHeldUpSpeed = 0.5f;

    bool BackOff(const VehicleBody& car)
    {
        m_heldUpSteps = m_up && m_backOffSteps == 0 && std::fabs(car.GetSpeed()) < kHeldUpSpeed ? m_heldUpSteps + 1 : 0;
        if (m_heldUpSteps > kHeldUpSteps)
        {
            m_backOffSteps = kBackOffSteps;
            m_backOffLeft = !m_left;
        }
        if (m_backOffSteps == 0)
            return false;
        --m_backOffSteps;
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, true);
        HoldScriptedKey(DemoKeys::kLeft, m_left, m_backOffLeft);
        HoldScriptedKey(DemoKeys::kRight, m_right, !m_backOffLeft);
        if (m_backOffSteps == 0)
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
        return true;
    }

    int32_t m_heldUpSteps = 0;
    int32_t m_backOffSteps = 0;
    bool m_backOffLeft = false;
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
    bool m_handbrake = false;
};
