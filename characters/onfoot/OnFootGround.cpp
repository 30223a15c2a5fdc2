// Ground contact, falls and slopes, and the damage of falls, landings and knock-overs.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "physics/collision/Broadphase.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/static/GroundBsp.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace OnFootShared;

namespace
{
// Keeps characters on the ground and moves them through falls and slope slides.
// HandleGroundContact takes a contact record, lets KeepOnWorld and Land correct it for the player,
// and then starts a fall, lands the character or carries it along with moving ground. Falls go
// from VerticalFall to FallLand and on to standing, moving or dying. m_airborne links the two
// sides: the contact code clears it and the fall update waits for that. Velocities are per second,
// while root motion is per step.
constexpr float kGroundDeceleration = 15.5f;
constexpr float kAirDeceleration = 4.0f;
constexpr float kGravityPerStep = 0.6666667f;
constexpr float kBigDrop = 0.7f;
// Height of the surface normal; below it the ground is steeper than about 45 degrees.
constexpr float kSlopeNormalHeight = 0.712f;
// Negative because falling speeds are; a fall slower than this does no damage.
constexpr float kSafeFallSpeed = -15.0f;
constexpr float kFallDamagePerUnit = 0.2f;
constexpr float kMovingGroundCarry = 0.7f;
constexpr float kSlideSpeedCap = 10.0f;
constexpr int32_t kSlideSteps = 240;
constexpr int32_t kFallCounterReady = 9;
constexpr uint32_t kRayMask = 511;

/// The slope slide's state: one for the whole game.
struct SlideState
{
    float m_previousHeight = 0.0f;
    float m_descent = 3.0f;
    int32_t m_steps = 0;
};
// A single state is enough because HandleGroundContact starts a slide for the player only.
SlideState s_slide;

/// Casts a segment through the current physics world; false without a world or a hit.
bool CastDown(const Vector4& origin, float length, RayCastResult& hit)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    ResetRayCastResult(hit, length);
    if (world == nullptr)
        return false;
    // The hit distance is measured down from the origin, so callers start above the feet and
    // subtract that lead.
    const RayDescriptor ray{nullptr, Vector4{origin.x, origin.y, origin.z, 0.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f},
                            length, kRayMask};
    world->RayCast(ray, hit, 4, 0.0f, nullptr, nullptr, 4);
    return hit.m_status == EQuadtreeRayStatus_Hit;
}

/// Whether an upright cylinder centred there touches anything.
bool Touches(const Vector4& centre, float height, float radius)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (world == nullptr)
        return false;
    QueryContact contact{};
    return world->TestCylinder(Vector4{centre.x, centre.y, centre.z, 0.0f}, height, radius, contact, false,
                               EBroadphaseQueryFlag_All, nullptr, nullptr) != 0;
}
} // namespace

float OnFootAnimController::FallDamage(float verticalSpeed)
{
    // Speed beyond 15 costs 0.2 per unit: -20 gives (20 - 15) * 0.2 = 1.0, and -15 gives 0.
    return verticalSpeed < kSafeFallSpeed ? (-verticalSpeed + kSafeFallSpeed) * kFallDamagePerUnit : 0.0f;
}

// Damage rises in bands, and a speed on a limit belongs to the higher band: 8.9408 gives 0.05, and
// 26.8224 or more gives 0.25.
float OnFootAnimController::BailOutLandingDamage(float speed)
{
    if (speed < 5.81152f)
        return 0.0f;
    if (speed < 8.9408f)
        return 0.025f;
    if (speed < 17.8816f)
        return 0.05f;
    if (speed < 26.8224f)
        return 0.1f;
    return 0.25f;
}

// Zero up to a lower limit, then a straight rise to 1. For the player it runs from 1/6 to 2/3, so
// 0.4167 gives 0.5; for others from 1/15 to 0.4, so they reach the full weight sooner.
float OnFootAnimController::KnockOverWeight(float l, bool player)
{
    float w = 1.0f;
    if (player)
    {
        if (l <= 0.16666667f)
            w = 0.0f;
        else if (l <= 0.6666667f)
            w = (l - 0.16666667f) * 2.0f;
    }
    else
    {
        if (l <= 0.06666667f)
            w = 0.0f;
        else if (l <= 0.4f)
            w = (l - 0.06666667f) * 3.0f;
    }
    return std::clamp(w, -1.0f, 1.0f);
}

// --- Friction and the fall entries ----------------------------------------------------------------

void OnFootAnimController::ApplyFriction(float airFactor)
{
    Vector4& v = Velocity();
    const float speed = std::hypot(v.x, v.z);
    if (speed > 0.0f)
    {
        // airFactor weakens or strengthens the slowing in the air and has no effect on the ground.
        const float shrink = (m_airborne ? kAirDeceleration * airFactor : kGroundDeceleration) / kStepsPerSecond;
        // Scaling both parts keeps the direction, and the stop at 0 keeps friction from pushing
        // the character backwards.
        const float scale = speed > shrink ? (speed - shrink) / speed : 0.0f;
        v.x *= scale;
        v.z *= scale;
    }
    if (m_airborne)
        v.y -= kGravityPerStep;
}

void OnFootAnimController::SetVerticalFallMode(bool bigDrop, bool clearRootMotion)
{
    CharacterBody& b = *m_body;
    const float length = b.m_rootMotion.Length3();
    // A root motion that is not finite would spread into the position, so the fall then starts
    // without sideways speed.
    if (!std::isfinite(length))
    {
        DebugPrint("ERROR SetVerticalFallMode m_animLinearVelocity is not finite! old fullbodymode %d", m_fullBodyMode);
        b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    else
        b.m_extraVelocity = b.m_rootMotion.Scale3(kStepsPerSecond);
    // A character without health keeps its clip, which UpdateVerticalFall looks at to tell a
    // finished death fall from one yet to start.
    if (b.m_health != 0.0f)
        PlayFullBodyAnim(bigDrop ? 129 : 130, true);
    // The clip is held on its first frames while in the air and resumed by UpdateVerticalFall on
    // landing.
    if (FullBodyHandle().IsValid())
        FullBodyHandle().Pause();
    m_airborne = true;
    // Cleared after it was turned into velocity above; the other way round the character would
    // lose its run-up.
    if (clearRootMotion)
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    FadeOverlay();
    m_fullBodyMode = EFullBodyMode_VerticalFall;
}

void OnFootAnimController::EnterSlopeSlide()
{
    CharacterBody& b = *m_body;
    s_slide = SlideState{Position().y, 3.0f, 0};
    PlayFullBodyAnim(129, true);
    if (FullBodyHandle().IsValid())
        FullBodyHandle().Pause();
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // The normal with its height turned over points away from the slope and down: (0.8, 0.6, 0)
    // becomes (0.8, -0.6, 0).
    b.m_extraVelocity = Vector4{b.m_groundNormal.x, -b.m_groundNormal.y, b.m_groundNormal.z, 0.0f};
    FadeOverlay();
    m_fullBodyMode = EFullBodyMode_SlopeSlide;
}

// --- Ground contact -------------------------------------------------------------------------------

void OnFootAnimController::HandleGroundContact(const GroundContactRecord& given)
{
    // Keeps the record as it was given. The copy below is the one KeepOnWorld and Land may change.
    m_lastGround = given;
    if (m_body == nullptr || m_character == nullptr)
        return;
    CharacterBody& b = *m_body;
    GroundContactRecord record = given;
    b.m_groundSurface = record.m_groundSurface;
    b.m_onMovingGround = false;
    b.m_groundObject = nullptr;
    // Without ground the normal points straight up, so the slope test at the end finds nothing
    // steep.
    b.m_groundNormal = record.m_grounded != 0 ? record.m_groundNormal : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    const int32_t mode = m_fullBodyMode;
    Vector4& position = Position();

    // A wall or an overhang met in flight throws the character off it.
    const bool flight = InSet(mode, {18, 20, 22, 23, 24}) || (InSet(mode, {21, 25}) && record.m_grounded != 0);
    if (flight && record.m_grounded != 0 && record.m_groundObject == nullptr &&
        std::fabs(b.m_groundNormal.y) <= kWallNormalHeight)
    {
        // Modes 23 to 25 are not launched again, but the contact is dropped for them too, so a
        // wall is not taken for a floor.
        if (!InSet(mode, {23, 24, 25}))
            LaunchIntoAir(record.m_bounceVelocity, true);
        return;
    }
    // Worked out before KeepOnWorld, which drops ground more than 0.3 below the player. Ground 1.0
    // below is then still known as a big drop and gets clip 129, while 0.5 gets 130.
    const bool bigDrop = record.m_grounded != 0 && record.m_groundHeight < position.y - kBigDrop;
    const bool player = IsPlayer();
    if (!player || !InSet(mode, {18, 20, 22, 23, 24}))
    {
        bool done = false;
        KeepOnWorld(record, done);
        if (done)
            return;
        // Stored before Land, which can mark the record grounded although no ground was reported.
        m_groundReported = record.m_grounded != 0;
        Land(record);
    }

    if (record.m_grounded == 0)
    {
        if (m_airborne)
        {
            if (InSet(mode, {21, 25}))
                m_groundHeight = kNoGroundHeight;
            return;
        }
        // The feet touch something although no ground was reported, so no fall starts; the player
        // is pushed clear instead.
        if (!TestFootRoom())
        {
            if (player)
                UnstickPlayer();
            return;
        }
        if (InSet(mode, {30, 31}))
            m_airborne = true;
        if ((ModeFlags(mode) & EModeFlag_NoFall) == 0)
        {
            if (b.m_onSeatPoint)
                return;
            // The player falls only once the fall counter has passed 9, so a short gap in the
            // ground does not trip him. Others fall at once.
            if (!player || FallCounter() > kFallCounterReady)
                SetVerticalFallMode(bigDrop, true);
        }
        else if (InSet(mode, {18, 20, 21, 22, 23, 24, 25}))
        {
            m_airborne = true;
            m_groundHeight = kNoGroundHeight;
        }
        return;
    }

    m_groundHeight = record.m_groundHeight;
    if (m_airborne)
    {
        // Where the next step would put the feet. Ground below that is not reached yet, so the
        // flight goes on.
        const float reach = position.y + b.m_extraVelocity.y / kStepsPerSecond;
        if (record.m_groundHeight < reach)
            return;
        if (player && record.m_groundHeight > record.m_worldGroundDistance)
        {
            // Has to come before the vertical speed is cleared further down.
            const float damage = FallDamage(b.m_extraVelocity.y);
            if (damage > 0.0f)
                m_character->TakeDamage(damage, false);
        }
        if (InSet(mode, {18, 20, 22, 23, 24}))
        {
            position.y = record.m_groundHeight;
            // In these flight modes moving ground sets the height but does not end the flight; the
            // character stays airborne with its vertical speed.
            if (record.m_groundVelocity.IsNearlyZero3())
            {
                b.m_groundObject = record.m_groundObject;
                m_airborne = false;
            }
            else
                b.m_groundObject = nullptr;
        }
        else
        {
            b.m_groundObject = record.m_groundObject;
            position.y = record.m_groundHeight;
            m_airborne = false;
        }
        if (!m_airborne)
            b.m_extraVelocity.y = 0.0f;
    }
    else
    {
        b.m_groundObject = record.m_groundObject;
        if (!record.m_groundVelocity.IsNearlyZero3())
        {
            position.Add3InPlace(record.m_groundVelocity.Scale3(kMovingGroundCarry / kStepsPerSecond));
            position.w = 1.0f;
            if (!InSet(mode, {21, 25}))
                b.m_onMovingGround = true;
        }
        // The player is not set to a new height if the body would hit something there; he stays at
        // the old one.
        if (position.y != record.m_groundHeight && TestHeadRoom(record.m_groundHeight))
            position.y = record.m_groundHeight;
        if ((mode == 4 || mode == 31) && b.m_health == 0.0f && record.m_groundObject == nullptr)
            b.m_atRest = true;
        const float yawRate = record.m_groundAngularVelocity.y;
        if (std::fabs(yawRate) > 0.00001f)
        {
            Matrix44& m = b.m_worldMatrix;
            // Turning ground turns the character with it; the up row is left alone because the
            // turn is about it.
            m.m_rows[0] = RotateAboutUp(m.m_rows[0], yawRate / kStepsPerSecond);
            m.m_rows[2] = RotateAboutUp(m.m_rows[2], yawRate / kStepsPerSecond);
            if (!InSet(mode, {21, 25}))
                b.m_onMovingGround = true;
        }
    }

    // A slide already under way is left out, because entering again would reset its step count and
    // descent.
    if (player && record.m_groundObject == nullptr && b.m_groundNormal.y < kSlopeNormalHeight &&
        (ModeFlags(m_fullBodyMode) & EModeFlag_NoFall) == 0 && m_fullBodyMode != EFullBodyMode_SlopeSlide &&
        TestSlopeWall(b.m_groundNormal))
        EnterSlopeSlide();
}

// Done tells the caller to drop the contact altogether. For characters other than the player
// nothing happens.
void OnFootAnimController::KeepOnWorld(GroundContactRecord& record, bool& done)
{
    done = false;
    if (!IsPlayer())
        return;
    CharacterBody& b = *m_body;
    Vector4& position = Position();
    // Modes 21 and 25 accept ground up to 20 below, the rest just 0.3; anything lower is treated
    // as no ground.
    const float limit = InSet(m_fullBodyMode, {21, 25}) ? 20.0f : 0.3f;
    if (record.m_grounded != 0 && record.m_groundHeight < position.y - limit)
        record.m_grounded = 0;
    if (record.m_grounded != 0 || record.m_worldGroundDistance != -1.0f)
        return;
    GroundBsp* const ground = GroundBsp::GetMade();
    // Finding world ground under the player means an ordinary fall, and the caller goes on with
    // it.
    if (ground == nullptr || ground->QueryGround(position).m_groundHeight > GroundBsp::kNoGround)
        return;
    // No world ground there: back to where it stood.
    position = b.m_previousMatrix.m_rows[3];
    m_airborne = false;
    b.m_extraVelocity.y = 0.0f;
    done = true;
}

// Ends the player's flight when the feet touch something that the record did not report as ground
// within reach. It writes a still floor at the present height into the record, so the caller goes
// on as if standing there.
void OnFootAnimController::Land(GroundContactRecord& record)
{
    if (!IsPlayer() || !m_airborne)
        return;
    CharacterBody& b = *m_body;
    const Vector4& position = Position();
    if (record.m_grounded != 0 && !(position.y > record.m_groundHeight))
        return;
    if (TestFootRoom())
        return;
    // Uses the reported height before it is overwritten. Clearing m_airborne below keeps the
    // caller from charging the same fall again.
    if (b.m_extraVelocity.y < kSafeFallSpeed && record.m_groundHeight > record.m_worldGroundDistance)
        m_character->TakeDamage(FallDamage(b.m_extraVelocity.y), false);
    record.m_grounded = 1;
    record.m_groundHeight = position.y;
    record.m_groundVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    record.m_groundAngularVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    record.m_groundObject = nullptr;
    m_airborne = false;
    b.m_extraVelocity.y = 0.0f;
}

// Probes four points 0.4 around the feet and moves the player away from those that hit. A hit on
// the +x side alone pushes toward -x, and hits on opposite sides cancel out.
void OnFootAnimController::UnstickPlayer()
{
    Vector4& position = Position();
    const Vector4 before = position;
    static constexpr float kAxes[4][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
    Vector4 push{0.0f, 0.0f, 0.0f, 0.0f};
    float heights = 0.0f;
    int32_t hits = 0;
    bool steep = false;
    for (const auto& axis : kAxes)
    {
        const Vector4 origin{before.x + axis[0] * 0.4f, before.y + 0.14f, before.z + axis[1] * 0.4f, 0.0f};
        RayCastResult hit;
        if (!CastDown(origin, 0.3f, hit))
            continue;
        ++hits;
        // Start height less distance is the height of the surface; the average over all hits
        // becomes the new foot height.
        heights += origin.y - hit.m_distance;
        steep = steep || hit.m_normal.y < kSlopeNormalHeight;
        push.x -= axis[0];
        push.z -= axis[1];
    }
    if (hits == 0)
        return;
    // A steep surface under one probe is enough for the longer push of 0.5.
    const float distance = steep ? 0.5f : 0.1f;
    position.x += push.x * distance;
    position.z += push.z * distance;
    position.y = heights / float(hits);
    // If the body would touch something at the new place, the whole move is undone.
    if (Touches(Vector4{position.x, position.y + 1.05f, position.z, 0.0f}, 1.3f, 0.4f))
        position = before;
}

bool OnFootAnimController::TestFootRoom() const
{
    const Vector4& p = Position();
    return !Touches(Vector4{p.x, p.y + 0.14f, p.z, 0.0f}, 0.3f, 0.4f);
}

bool OnFootAnimController::TestHeadRoom(float groundHeight) const
{
    if (!IsPlayer())
        return true;
    const Vector4& p = Position();
    // Tested at the height the player is about to be put on, not at the present one.
    return !Touches(Vector4{p.x, groundHeight + 1.05f, p.z, 0.0f}, 1.3f, 0.4f);
}

bool OnFootAnimController::ProbeStep()
{
    if (m_body == nullptr || IsPlayer() || m_body->m_state != ECharacterState_OnFoot || IsAirborneOrDown())
        return false;
    Vector4& position = Position();
    RayCastResult hit;
    if (!CastDown(Vector4{position.x, position.y + 0.3f, position.z, 0.0f}, 0.6f, hit))
        return false;
    // The ray starts 0.3 above the feet, so it finds ground up to 0.3 above or below them. A
    // distance of 0.5 lowers the character by 0.2, and 0.1 raises it by 0.2.
    position.y -= hit.m_distance - 0.3f;
    return true;
}

bool OnFootAnimController::TestSlopeWall(const Vector4& direction) const
{
    const Vector4 flat = FlatNormalised(direction, 0.00001f);
    if (flat.IsZero())
        return false;
    // Ten units out in the direction the slope faces, at foot height, so the hit distance is the
    // drop over that stretch.
    const Vector4 origin = Position().Add3(flat.Scale3(10.0f));
    RayCastResult hit;
    if (!CastDown(origin, 100.0f, hit))
        return false;
    // A drop of up to 10 allows the slide on a surface number of 0 or more. Beyond that the ground
    // out there has to be steep as well.
    if (hit.m_distance <= 10.0f)
        return hit.m_surface >= 0;
    return hit.m_normal.y < kSlopeNormalHeight;
}

// --- Falls ------------------------------------------------------------------------------------------

void OnFootAnimController::UpdateVerticalFall()
{
    CharacterBody& b = *m_body;
    if (IsPlayer())
        FallCounter() = 0;
    ApplyFriction(1.0f);
    if (m_airborne)
        return;
    if (FullBodyHandle().IsValid())
        FullBodyHandle().Resume();
    // The landing clip may carry the character on only over nearly level ground that was really
    // reported; elsewhere it lands on the spot.
    if (m_groundReported && b.m_groundNormal.y > 0.8f)
        TakeRootMotion(true, false);
    else
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (b.m_health == 0.0f)
    {
        const int32_t clip = FullBodyAnimation();
        // Clips 27 to 32 are the six common death falls, so a body already in one goes straight to
        // Dead and does not start dying again.
        if (clip >= 27 && clip <= 32)
            EnterDead();
        else
            EnterDieStart();
        return;
    }
    m_fullBodyMode = EFullBodyMode_FallLand;
}

void OnFootAnimController::UpdateFallLand()
{
    if (IsPlayer())
        FallCounter() = 0;
    if (!FullBodyFinished())
        return;
    // Clip 130 belongs to the small drop and runs on into movement; the big drop ends standing.
    if (FullBodyAnimation() == 130)
        return EnterMove(m_clipSpeeds[2], false);
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    EnterStand();
}

void OnFootAnimController::UpdateSlopeSlide()
{
    CharacterBody& b = *m_body;
    Vector4& position = Position();
    ++s_slide.m_steps;
    // Averages this step's descent with the running value. The start of 3.0 gives the slide time:
    // level steps give 1.5, then 0.75, and only climbing takes it below 0. Being stuck on the
    // level is caught by the limit of 240 steps.
    s_slide.m_descent = (s_slide.m_previousHeight - position.y + s_slide.m_descent) * 0.5f;
    if (s_slide.m_descent < 0.0f || s_slide.m_steps > kSlideSteps)
        m_character->RequestRecoveryOfPlayer();
    s_slide.m_previousHeight = position.y;
    RayCastResult hit;
    if (!CastDown(Vector4{position.x, position.y + 20.0f, position.z, 0.0f}, 40.0f, hit))
    {
        b.m_extraVelocity.y -= 0.32666668f;
        return;
    }
    // Height of the feet above the ground. At most 1 is made up per step downward, and ground more
    // than 1 above is ignored: a distance of 20.4 lowers the player by 0.4, and 18 leaves him as
    // he is.
    float drop = hit.m_distance - 20.0f;
    if (drop > 1.0f)
        drop = 1.0f;
    if (drop < -1.0f)
        drop = 0.0f;
    position.y -= drop;
    // Grows by 2 percent a step up to 10, so from a speed of 1 it takes about 117 steps to reach
    // the cap.
    const float speed = std::min(b.m_extraVelocity.Length3() * 1.02f, kSlideSpeedCap);
    b.m_extraVelocity = Vector4{hit.m_normal.x, -hit.m_normal.y, hit.m_normal.z, 0.0f}.Scale3(speed);
}
