// The flights after leaving a vehicle at speed: thrown off, ejected, jumping off and bailing out,
// and the landings and getting up after them.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

using namespace OnFootShared;

namespace
{
/// The exit kind of a character thrown clear of its seat.
constexpr int32_t kExitBailOut = 5;
// Height above the known ground at which a flight counts as landed: with ground at 10.0, a
// position at 10.5 lands and one at 10.6 flies on.
constexpr float kNearGround = 0.51f;
// Compared with a squared speed, so rest means slower than about 0.032.
constexpr float kAtRestSquared = 0.001f;
constexpr float kLeaveVehicleSpeedLimit = 5.0f;
constexpr float kLowestFlightSpeed = -14.535f;

// Keeps NaN and infinity out of the stored velocity.
float FiniteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

// --- Flights after leaving a vehicle ------------------------------------------------------------------

void OnFootAnimController::LaunchIntoAir(const Vector4& given, bool pushOffGround)
{
    // Launches with the given velocity, or with the body's own when that is zero; root motion is a
    // per-step distance, hence the scaling to a speed before the two are added.
    CharacterBody& b = *m_body;
    Vector4 v = b.m_extraVelocity.Add3(b.m_rootMotion.Scale3(kStepsPerSecond));
    if (!given.IsZero())
        v = Vector4{given.x, given.y, given.z, 0.0f};
    if (pushOffGround)
    {
        const Vector4 n = b.m_groundNormal;
        float d = v.Dot3(n);
        // When moving into the surface or along it, the normal part is turned outwards by at least
        // 12. A part of -15 becomes 15 like a mirror bounce, -3 becomes 21 and 0 becomes 24.
        if (d < 0.00001f)
        {
            v = v.Subtract(n.Scale3(std::min(d, -12.0f) * 2.0f));
            v.w = 0.0f;
            d = v.Dot3(n);
        }
        // An outward part that is too weak is raised by scaling the whole velocity, so 6 doubles
        // it and the direction stays.
        if (d == 0.0f)
            v = n.Scale3(12.0f);
        else if (d > 0.0f && d < 12.0f)
            v = v.Scale3(12.0f / d);
    }
    const float speed = v.Length3();
    // The cap comes after the push, so the push mainly decides the direction: a velocity of 24
    // straight up leaves here as 5.
    if (speed > kLeaveVehicleSpeedLimit)
        v = v.Scale3(kLeaveVehicleSpeedLimit / speed);
    v.y = std::max(v.y, kLowestFlightSpeed);
    // Comparisons with NaN are false, so a bad value passes the speed cap and has to be caught
    // here.
    v.x = FiniteOrZero(v.x);
    v.y = FiniteOrZero(v.y);
    v.z = FiniteOrZero(v.z);
    v.w = 0.0f;
    // This has to come before EnterFallOut, which overwrites m_extraVelocity with the vehicle's
    // velocity if a vehicle is still linked.
    if (b.m_linkedVehicle != nullptr)
    {
        LetGoOfVehicle();
        MakeUpright();
    }
    else
        for (Vector4& offset : b.m_attachOffsets)
            offset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_seatType = -1;
    m_savedSeat = -2;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_extraVelocity = v;
    m_yawRate = 0.0f;
    m_airborne = true;
    // Forgetting the ground makes NearGround fail until a new height is known, so the launch
    // cannot land on the surface it just left.
    m_groundHeight = kNoGroundHeight;
    EnterFallOut();
}

// Reports a flight that has hardly moved for about the length of its clip. A negative countdown
// means not armed: that call stores position and time and returns false. The countdown is only
// read here, not lowered, and zero means stuck.
bool OnFootAnimController::IsStuck()
{
    const Vector4& position = Position();
    if (m_stuckCountdown < 0)
    {
        const AnimHandle& handle = FullBodyHandle();
        const float speed = handle.IsValid() ? handle.GetSpeed() : 0.0f;
        const float length = handle.IsValid() ? handle.GetClip().GetDuration() : 0.0f;
        // Without a valid or moving clip one step is used, which also avoids dividing by zero. A
        // 1.5 second clip at speed 1 gives a countdown of 90.
        const float seconds = speed < 0.00001f ? 1.0f / kStepsPerSecond : length / speed;
        // At least 1, because a start at 0 would count as stuck on the next call.
        m_stuckCountdown = std::max(1, int32_t(seconds * 60.0f));
        m_stuckCheckPosition = position;
        return false;
    }
    if (m_stuckCountdown == 0)
        return true;
    const Vector4 moved = position.Subtract(m_stuckCheckPosition);
    // A squared distance, so about 0.19 units of movement disarms the check; the next call arms it
    // again from the new position.
    if (moved.Dot3(moved) > 0.0375f)
    {
        m_stuckCountdown = -1;
        m_stuckCheckPosition = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return false;
}

// Common part of being thrown off, ejected and jumping off. It drops the vehicle link, so callers
// read the vehicle's speed first and set their own velocity afterwards.
void OnFootAnimController::PrepareThrow()
{
    CharacterBody& b = *m_body;
    for (Vector4& offset : b.m_attachOffsets)
        offset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    TakeRootMotion(true, false);
    TakeTurnRate();
    if (b.m_linkedVehicle != nullptr)
        m_character->SetLinkedVehicle(nullptr, -2);
    b.m_seatType = -1;
    m_savedSeat = -2;
    m_doorNode = 0;
    m_doorAngle = 0.0f;
    // LetGoOfVehicle swings a door only while this is false, so a later launch moves none.
    m_doorWasOpen = true;
    MakeUpright();
}

namespace
{
/// The forward direction the character leaves a vehicle along, and the vehicle's speed.
float VehicleSpeedOf(const CharacterBody& b, Vector4& forward)
{
    // Without a vehicle the character's own facing is used and the speed stays 0.
    forward = b.m_worldMatrix.m_rows[2];
    float speed = 0.0f;
    const VehicleBody* const vehicle = b.m_currentVehicle != nullptr ? b.m_currentVehicle : b.m_linkedVehicle;
    if (vehicle != nullptr)
    {
        Vector4 velocity;
        vehicle->GetVelocity(velocity);
        speed = velocity.Length3();
        Matrix44 matrix;
        vehicle->GetMatrix(matrix);
        forward = matrix.m_rows[2];
    }
    // Only a tenth of the slope is kept, so a steep vehicle does not aim the flight at the sky or
    // the ground: (0, 0.6, 0.8) becomes about (0, 0.07, 1.0).
    forward.y *= 0.1f;
    const float length = forward.Length3();
    forward = length > 0.0f ? forward.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    return speed;
}
} // namespace

// Sends the character off along the vehicle's heading at three quarters of its speed, with no
// vertical part; on level ground 20 becomes 15. UpdateThrownOff takes over from here.
void OnFootAnimController::EnterThrownOff()
{
    CharacterBody& b = *m_body;
    Vector4 forward;
    const float speed = VehicleSpeedOf(b, forward);
    // Read before the seat class is cleared below, as it decides where the clip starts.
    const bool seatClass6 = b.m_seatClass == 6;
    PlayFullBodyAnim(124, true);
    if (seatClass6 && FullBodyHandle().IsValid())
        FullBodyHandle().RestartAt(0.225f);
    b.m_seatClass = 0;
    PrepareThrow();
    b.m_extraVelocity = forward.Scale3(speed * 0.75f);
    b.m_extraVelocity.y = 0.0f;
    m_landingDamage = KnockOverWeight(speed / kStepsPerSecond, IsPlayer());
    m_airborne = true;
    m_fullBodyMode = EFullBodyMode_ThrownOff;
}

// Keeps 55 percent of the vehicle's speed and no downward part. UpdateEjectedFatal ends this
// flight in EnterDead without looking at health.
void OnFootAnimController::EnterEjectedFatal()
{
    CharacterBody& b = *m_body;
    Vector4 forward;
    const float speed = VehicleSpeedOf(b, forward);
    PlayFullBodyAnim(169, true);
    PrepareThrow();
    b.m_extraVelocity = forward.Scale3(speed * 0.55f);
    b.m_extraVelocity.y = std::max(0.0f, b.m_extraVelocity.y);
    m_airborne = true;
    b.m_exitKind = 6;
    m_fullBodyMode = EFullBodyMode_EjectedFatal;
}

// Uses the same clip and speed share as the fatal ejection, but adds half as much root motion
// again and leads to a landing the character can get up from.
void OnFootAnimController::EnterJumpOff()
{
    CharacterBody& b = *m_body;
    Vector4 forward;
    const float speed = VehicleSpeedOf(b, forward);
    PlayFullBodyAnim(169, true);
    if (FullBodyHandle().IsValid())
        FullBodyHandle().SetSpeed(1.0f);
    PrepareThrow();
    // Must follow PrepareThrow, since it scales the root motion left by that call.
    b.m_rootMotion = b.m_rootMotion.Scale3(1.5f);
    b.m_extraVelocity = forward.Scale3(speed * 0.55f);
    b.m_extraVelocity.y = std::max(0.0f, b.m_extraVelocity.y);
    m_airborne = true;
    m_fullBodyMode = EFullBodyMode_JumpOff;
}

// Starts the bail-out clip with the vehicle still linked; UpdateBailOut takes over the vehicle's
// velocity and unlinks when the clip ends. The damage is worked out now from the present speed and
// dealt on landing.
void OnFootAnimController::EnterBailOut()
{
    CharacterBody& b = *m_body;
    Vector4 forward;
    const float speed = VehicleSpeedOf(b, forward);
    const bool bike = b.GetRideMode() == ERideMode_Bike;
    // On a bike, saved seat 1 has its own clip, 163, and other seats use 162.
    PlayFullBodyAnim(bike ? (m_savedSeat == 1 ? 163 : 162) : 159, true);
    m_landingDamage = BailOutLandingDamage(speed);
    // A negative value makes IsStuck start afresh in the flight.
    m_stuckCountdown = -2;
    for (Vector4& offset : b.m_attachOffsets)
        offset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    TakeRootMotion(true, false);
    TakeTurnRate();
    MakeUpright();
    m_fullBodyMode = EFullBodyMode_BailOut;
}

void OnFootAnimController::LetGoOfVehicle()
{
    CharacterBody& b = *m_body;
    // A closed door swings open behind a character flung from its seat.
    if (!m_doorWasOpen)
    {
        // Set before SwingDoor, which chooses its series of swings by the exit kind.
        b.m_exitKind = kExitBailOut;
        SwingDoor(b.m_linkedVehicle, m_doorNode);
    }
    // The door is handled first because it needs the linked vehicle and the door node, which
    // ClearDoorFields sets to 0.
    m_character->ResetVehicleState(true, true);
    ClearDoorFields();
}

void OnFootAnimController::UnlinkOnContact(bool keepSeatSet)
{
    CharacterBody& b = *m_body;
    // Taken before the reset so that m_savedSeat still tells which seat was left.
    const int32_t seat = b.m_seatType;
    m_character->ResetVehicleState(keepSeatSet, true);
    m_savedSeat = seat;
    b.m_seatType = -1;
    ClearDoorFields();
    m_doorWasOpen = true;
    // Grounded only when a height is known and the position is not above it.
    m_airborne = m_groundHeight == kNoGroundHeight || Position().y > m_groundHeight;
}

// Turns the character loose with the velocity of a linked vehicle, read before the link is cut.
// With no link, m_extraVelocity stays as the caller set it.
void OnFootAnimController::EnterFallOut()
{
    // In these modes nothing changes, not even the airborne flag.
    if (InSet(m_fullBodyMode, {23, 24, 25}))
        return;
    CharacterBody& b = *m_body;
    if (b.m_linkedVehicle != nullptr)
    {
        Vector4 velocity;
        b.m_linkedVehicle->GetVelocity(velocity);
        b.m_extraVelocity = velocity;
        b.m_extraVelocity.w = 0.0f;
        m_savedSeat = b.m_seatType;
        m_character->SetLinkedVehicle(nullptr, -2);
    }
    m_airborne = true;
    b.m_seatType = -1;
    MakeUpright();
    m_fullBodyMode = EFullBodyMode_FallOut;
}

bool OnFootAnimController::NearGround(float margin) const
{
    // A position below the ground also counts as near, since the difference is negative; an
    // unknown height never does.
    return m_groundHeight != kNoGroundHeight && Position().y - m_groundHeight <= margin;
}

void OnFootAnimController::SnapToGround()
{
    if (m_groundHeight != kNoGroundHeight)
        Position().y = m_groundHeight;
    // Vertical speed is cleared even when no ground height is known.
    Velocity().y = 0.0f;
}

// Bounces the character off a surface too steep to stand on, unless it belongs to an object.
// LaunchIntoAir then forgets the ground and normally sets the fall-out mode, so the caller's
// landing tests fail for the rest of that step.
void OnFootAnimController::WallRelaunch()
{
    CharacterBody& b = *m_body;
    if (std::fabs(b.m_groundNormal.y) <= kWallNormalHeight && b.m_groundObject == nullptr && m_groundReported)
        LaunchIntoAir(b.m_extraVelocity.Add3(b.m_rootMotion.Scale3(kStepsPerSecond)), true);
}

void OnFootAnimController::UpdateThrownOff()
{
    if (!FullBodyFinished())
        ApplyTurnRate();
    ApplyFriction(1.0f);
    if (NearGround(0.0f))
        SnapToGround();
    else
        m_airborne = true;
    if (!FullBodyFinished())
        return;
    // Clip 127 also tells UpdateBailOutLand to pick 128 for getting up.
    PlayFullBodyAnim(127, true);
    TakeRootMotion(true, false);
    TakeTurnRate();
    m_fullBodyMode = EFullBodyMode_BailOutLand;
}

void OnFootAnimController::UpdateEjectedFatal()
{
    // The settles that find the ground run for the flight only while the pose countdown runs.
    m_body->m_poseCountdown = std::max<uint8_t>(m_body->m_poseCountdown, 2);
    if (!FullBodyFinished())
        ApplyTurnRate();
    ApplyFriction(1.0f);
    const Vector4& v = Velocity();
    // Either the end of the clip or near standstill will do, but only close to the ground;
    // otherwise the flight goes on.
    if ((FullBodyFinished() || v.Dot3(v) < kAtRestSquared) && NearGround(kNearGround))
    {
        SnapToGround();
        m_airborne = false;
        PlayFullBodyAnim(127, true);
        TakeRootMotion(true, false);
        TakeTurnRate();
        EnterDead();
    }
}

void OnFootAnimController::UpdateJumpOff()
{
    // No friction while the jump clip runs, so the speed gained from the vehicle lasts through the
    // jump.
    if (FullBodyFinished())
        ApplyFriction(1.0f);
    if (FullBodyFinished() && NearGround(kNearGround))
    {
        SnapToGround();
        PlayFullBodyAnim(127, true);
        TakeRootMotion(true, false);
        m_fullBodyMode = EFullBodyMode_JumpOffLand;
    }
}

void OnFootAnimController::UpdateJumpOffLand()
{
    if (!FullBodyFinished())
        return;
    ApplyFriction(1.0f);
    const Vector4& v = Velocity();
    // Waits while still moving in the air; a character already marked as grounded goes on at any
    // speed.
    if (!(v.Dot3(v) < kAtRestSquared) && m_airborne)
        return;
    m_airborne = false;
    Velocity() = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_body->m_health == 0.0f)
        return EnterDead();
    PlayFullBodyAnim(128, true);
    TakeRootMotion(true, false);
    TakeTurnRate();
    m_fullBodyMode = EFullBodyMode_GetUp;
}

// Plays out the bail-out clip on the vehicle, then turns its motion into free flight.
void OnFootAnimController::UpdateBailOut()
{
    CharacterBody& b = *m_body;
    ApplyTurnRate();
    if (!FullBodyFinished())
        return;
    PlayFullBodyAnim(160, true);
    b.m_seatClass = 0;
    const VehicleBody* const vehicle = b.m_linkedVehicle;
    if (vehicle != nullptr)
    {
        // Without root motion in the flight clip, m_extraVelocity is left as it was.
        if (b.m_rootMotion.Length3() < 0.00001f)
            m_yawRate = 0.0f;
        else
        {
            Vector4 velocity;
            vehicle->GetVelocity(velocity);
            // The flight keeps 85 percent of the vehicle's velocity, so 20 becomes 17, and never
            // its downward part.
            velocity = velocity.Scale3(0.85f);
            velocity.y = b.GetRideMode() == ERideMode_Bike ? 0.0f : std::max(0.0f, velocity.y);
            b.m_extraVelocity = velocity.Add3(b.m_rootMotion.Scale3(kStepsPerSecond));
            // Root motion is now part of the velocity and would count twice if it stayed.
            b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
            m_yawRate = 0.0f;
        }
    }
    m_airborne = true;
    if (b.m_linkedVehicle != nullptr)
        m_character->SetLinkedVehicle(nullptr, -2);
    MakeUpright();
    m_fullBodyMode = EFullBodyMode_BailOutFlight;
}

void OnFootAnimController::UpdateFallOut()
{
    if (FullBodyFinished())
    {
        PlayFullBodyAnim(160, true);
        m_body->m_seatClass = 0;
        m_body->m_seatPosition = 0;
        m_fullBodyMode = EFullBodyMode_BailOutFlight;
        return;
    }
    // The fall uses the flight's own landing and stuck handling, and any landing or get-up mode
    // set there is kept.
    UpdateBailOutFlight();
    if (m_fullBodyMode == EFullBodyMode_BailOutFlight)
        m_fullBodyMode = EFullBodyMode_FallOut;
}

void OnFootAnimController::UpdateBailOutFlight()
{
    CharacterBody& b = *m_body;
    ApplyTurnRate();
    ApplyFriction(1.0f);
    WallRelaunch();
    if (NearGround(kNearGround))
    {
        // Dealt once, as the mode changes below; UpdateBailOutLand then reads the resulting health
        // to choose between dying and getting up.
        m_character->TakeDamage(m_landingDamage, false);
        SnapToGround();
        b.m_seatClass = 0;
        b.m_seatPosition = 0;
        // Reads the saved seat before it is reset on the next line.
        PlayFullBodyAnim(m_savedSeat == 1 ? 167 : 166, true);
        m_savedSeat = -2;
        if (b.m_rootMotion.IsNearlyZero3())
            TakeRootMotion(true, false);
        b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        m_stuckCountdown = -2;
        TakeTurnRate();
        m_fullBodyMode = EFullBodyMode_BailOutLand;
        return;
    }
    if (!IsStuck())
        return;
    m_character->TakeDamage(m_landingDamage, false);
    // Stuck at or under the ground means the landing was missed, so the character dies or gets up
    // here. Otherwise it changes to a vertical fall.
    if (m_groundHeight != kNoGroundHeight && m_groundHeight >= Position().y)
    {
        SnapToGround();
        b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        if (b.m_health == 0.0f)
            return EnterDead();
        PlayFullBodyAnim(170, true);
        m_fullBodyMode = EFullBodyMode_GetUp;
        return;
    }
    SetVerticalFallMode(m_groundHeight == kNoGroundHeight, true);
}

void OnFootAnimController::UpdateBailOutLand()
{
    CharacterBody& b = *m_body;
    if (!FullBodyFinished())
        ApplyTurnRate();
    ApplyFriction(1.0f);
    WallRelaunch();
    if (NearGround(0.0f))
        SnapToGround();
    const int32_t clip = FullBodyAnimation();
    // If flight clip 160 is still running, touching the ground ends it at once. Other clips must
    // finish, and the character must be near the ground and at rest.
    if (clip == 160 && !FullBodyFinished())
    {
        if (!NearGround(kNearGround))
        {
            m_airborne = true;
            return;
        }
        SnapToGround();
        m_airborne = false;
        b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    else
    {
        const Vector4& v = Velocity();
        if (!FullBodyFinished() || !NearGround(kNearGround) || !(v.Dot3(v) < kAtRestSquared))
            return;
        m_airborne = false;
        b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (b.m_health == 0.0f)
        return EnterDead();
    // Uses the clip number read before this call replaces the clip: 127 is followed by 128,
    // anything else by 170.
    PlayFullBodyAnim(clip != 127 ? 170 : 128, true);
    TakeRootMotion(true, false);
    TakeTurnRate();
    m_fullBodyMode = EFullBodyMode_GetUp;
}

// Once the get-up clip ends, clears leftover motion, turning and the stuck check before standing,
// so none of it carries into the next mode.
void OnFootAnimController::UpdateGetUp()
{
    ApplyTurnRate();
    if (!FullBodyFinished())
        return;
    CharacterBody& b = *m_body;
    m_stuckCountdown = -2;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
    MakeUpright();
    b.m_stanceMarks[0] = 1;
    b.m_stanceMarks[1] = 1;
    EnterStand();
    FadeOverlay();
}
