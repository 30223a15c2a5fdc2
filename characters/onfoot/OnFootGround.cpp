// Ground contact, falls, knock-overs and the flights after leaving a vehicle at speed.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/Broadphase.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "sound/GameAudioServices.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/GroundBsp.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace OnFootShared;

namespace
{
/// The exit kind of a character thrown clear of its seat.
constexpr int32_t kExitBailOut = 5;
constexpr float kGroundDeceleration = 15.5f;
constexpr float kAirDeceleration = 4.0f;
constexpr float kGravityPerStep = 0.6666667f;
constexpr float kWallNormalHeight = 0.087155744f; // cos(1.4835298)
constexpr float kBigDrop = 0.7f;
constexpr float kSlopeNormalHeight = 0.712f;
constexpr float kNearGround = 0.51f;
constexpr float kAtRestSquared = 0.001f;
constexpr float kSafeFallSpeed = -15.0f;
constexpr float kFallDamagePerUnit = 0.2f;
constexpr float kMovingGroundCarry = 0.7f;
constexpr float kLeaveVehicleSpeedLimit = 5.0f;
constexpr float kLowestFlightSpeed = -14.535f;
constexpr float kSlideSpeedCap = 10.0f;
constexpr int32_t kSlideSteps = 240;
constexpr float kKnockOverMass = 100.0f;
constexpr float kKnockOverCap = 0.73333335f;
constexpr float kKnockOverCapSquared = 0.48888892f;
constexpr float kKnockOverAngle = 0.7853982f;
constexpr float kKnockOverSpeed = 10.0f;
constexpr int32_t kFallCounterReady = 9;
constexpr uint32_t kRayMask = 511;

/// The slope slide's state: one for the whole game.
struct SlideState
{
    float m_previousHeight = 0.0f;
    float m_descent = 3.0f;
    int32_t m_steps = 0;
};
SlideState s_slide;

float FiniteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

/// Casts a segment through the current physics world; false without a world or a hit.
bool CastDown(const Vector4& origin, float length, RayCastResult& hit)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    ResetRayCastResult(hit, length);
    if (world == nullptr)
        return false;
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

CharacterSoundBank* CharacterVoices()
{
    return GetService<CharacterSoundBank>(EService_CharacterSoundBank);
}
} // namespace

float OnFootAnimController::FallDamage(float verticalSpeed)
{
    return verticalSpeed < kSafeFallSpeed ? (-verticalSpeed + kSafeFallSpeed) * kFallDamagePerUnit : 0.0f;
}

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
        const float shrink = (m_airborne ? kAirDeceleration * airFactor : kGroundDeceleration) / kStepsPerSecond;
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
    if (!std::isfinite(length))
    {
        DebugPrint("ERROR SetVerticalFallMode m_animLinearVelocity is not finite! old fullbodymode %d", m_fullBodyMode);
        b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    else
        b.m_extraVelocity = b.m_rootMotion.Scale3(kStepsPerSecond);
    if (b.m_health != 0.0f)
        PlayFullBodyAnim(bigDrop ? 129 : 130, true);
    if (FullBodyHandle().IsValid())
        FullBodyHandle().Pause();
    m_airborne = true;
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
    b.m_extraVelocity = Vector4{b.m_groundNormal.x, -b.m_groundNormal.y, b.m_groundNormal.z, 0.0f};
    FadeOverlay();
    m_fullBodyMode = EFullBodyMode_SlopeSlide;
}

// --- Ground contact -------------------------------------------------------------------------------

void OnFootAnimController::HandleGroundContact(const GroundContactRecord& given)
{
    m_lastGround = given;
    if (m_body == nullptr || m_character == nullptr)
        return;
    CharacterBody& b = *m_body;
    GroundContactRecord record = given;
    b.m_groundSurface = record.m_groundSurface;
    b.m_onMovingGround = false;
    b.m_groundObject = nullptr;
    b.m_groundNormal = record.m_grounded != 0 ? record.m_groundNormal : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    const int32_t mode = m_fullBodyMode;
    Vector4& position = Position();

    // A wall or an overhang met in flight throws the character off it.
    const bool flight = InSet(mode, {18, 20, 22, 23, 24}) || (InSet(mode, {21, 25}) && record.m_grounded != 0);
    if (flight && record.m_grounded != 0 && record.m_groundObject == nullptr &&
        std::fabs(b.m_groundNormal.y) <= kWallNormalHeight)
    {
        if (!InSet(mode, {23, 24, 25}))
            LaunchIntoAir(record.m_bounceVelocity, true);
        return;
    }
    const bool bigDrop = record.m_grounded != 0 && record.m_groundHeight < position.y - kBigDrop;
    const bool player = IsPlayer();
    if (!player || !InSet(mode, {18, 20, 22, 23, 24}))
    {
        bool done = false;
        KeepOnWorld(record, done);
        if (done)
            return;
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
        const float reach = position.y + b.m_extraVelocity.y / kStepsPerSecond;
        if (record.m_groundHeight < reach)
            return;
        if (player && record.m_groundHeight > record.m_worldGroundDistance)
        {
            const float damage = FallDamage(b.m_extraVelocity.y);
            if (damage > 0.0f)
                m_character->TakeDamage(damage, false);
        }
        if (InSet(mode, {18, 20, 22, 23, 24}))
        {
            position.y = record.m_groundHeight;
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
        if (position.y != record.m_groundHeight && TestHeadRoom(record.m_groundHeight))
            position.y = record.m_groundHeight;
        if ((mode == 4 || mode == 31) && b.m_health == 0.0f && record.m_groundObject == nullptr)
            b.m_atRest = true;
        const float yawRate = record.m_groundAngularVelocity.y;
        if (std::fabs(yawRate) > 0.00001f)
        {
            Matrix44& m = b.m_worldMatrix;
            m.m_rows[0] = RotateAboutUp(m.m_rows[0], yawRate / kStepsPerSecond);
            m.m_rows[2] = RotateAboutUp(m.m_rows[2], yawRate / kStepsPerSecond);
            if (!InSet(mode, {21, 25}))
                b.m_onMovingGround = true;
        }
    }

    if (player && record.m_groundObject == nullptr && b.m_groundNormal.y < kSlopeNormalHeight &&
        (ModeFlags(m_fullBodyMode) & EModeFlag_NoFall) == 0 && m_fullBodyMode != EFullBodyMode_SlopeSlide &&
        TestSlopeWall(b.m_groundNormal))
        EnterSlopeSlide();
}

void OnFootAnimController::KeepOnWorld(GroundContactRecord& record, bool& done)
{
    done = false;
    if (!IsPlayer())
        return;
    CharacterBody& b = *m_body;
    Vector4& position = Position();
    const float limit = InSet(m_fullBodyMode, {21, 25}) ? 20.0f : 0.3f;
    if (record.m_grounded != 0 && record.m_groundHeight < position.y - limit)
        record.m_grounded = 0;
    if (record.m_grounded != 0 || record.m_worldGroundDistance != -1.0f)
        return;
    GroundBsp* const ground = GroundBsp::GetMade();
    if (ground == nullptr || ground->QueryGround(position).m_groundHeight > GroundBsp::kNoGround)
        return;
    // No world ground there: back to where it stood.
    position = b.m_previousMatrix.m_rows[3];
    m_airborne = false;
    b.m_extraVelocity.y = 0.0f;
    done = true;
}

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
        heights += origin.y - hit.m_distance;
        steep = steep || hit.m_normal.y < kSlopeNormalHeight;
        push.x -= axis[0];
        push.z -= axis[1];
    }
    if (hits == 0)
        return;
    const float distance = steep ? 0.5f : 0.1f;
    position.x += push.x * distance;
    position.z += push.z * distance;
    position.y = heights / float(hits);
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
    position.y -= hit.m_distance - 0.3f;
    return true;
}

bool OnFootAnimController::TestSlopeWall(const Vector4& direction) const
{
    const Vector4 flat = FlatNormalised(direction, 0.00001f);
    if (flat.IsZero())
        return false;
    const Vector4 origin = Position().Add3(flat.Scale3(10.0f));
    RayCastResult hit;
    if (!CastDown(origin, 100.0f, hit))
        return false;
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
    if (m_groundReported && b.m_groundNormal.y > 0.8f)
        TakeRootMotion(true, false);
    else
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (b.m_health == 0.0f)
    {
        const int32_t clip = FullBodyAnimation();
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
    float drop = hit.m_distance - 20.0f;
    if (drop > 1.0f)
        drop = 1.0f;
    if (drop < -1.0f)
        drop = 0.0f;
    position.y -= drop;
    const float speed = std::min(b.m_extraVelocity.Length3() * 1.02f, kSlideSpeedCap);
    b.m_extraVelocity = Vector4{hit.m_normal.x, -hit.m_normal.y, hit.m_normal.z, 0.0f}.Scale3(speed);
}

// --- Knock-overs ------------------------------------------------------------------------------------

void OnFootAnimController::ReportVehicleHit(const PhysicsBody* body) const
{
    VehicleBody* const vehicle = VehicleOfPhysicsBody(body);
    PoliceResponse* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
    if (vehicle != nullptr && police != nullptr)
        police->ReportVehicleHitCharacter(vehicle, m_character);
}

bool OnFootAnimController::HandleImpact(const Vector4& velocity, const Vector4& contact, PhysicsBody* body,
                                        int32_t forced)
{
    if (m_body == nullptr || m_character == nullptr)
        return false;
    CharacterBody& b = *m_body;
    b.m_poseCountdown = 10;
    if (body == nullptr || (b.m_health == 0.0f && forced == 0))
        return false;
    const Vector4 h = velocity.Scale3(1.0f / kStepsPerSecond);
    if (h.Length3() < 0.2f || b.m_onSeatPoint)
        return false;
    const Vector4 direction = FlatNormalised(h, 0.0f);
    const Vector4 own = b.m_extraVelocity.Scale3(1.0f / kStepsPerSecond).Add3(b.m_rootMotion);
    const float l = std::hypot(h.x, h.z) - own.Dot3(direction);
    const float mass = body->GetMass();

    // The player running into a body pushes it.
    if (IsPlayer() && m_fullBodyMode == EFullBodyMode_Move && DesiredSpeed() >= 0.95f * m_clipSpeeds[2] && l > 0.0f)
    {
        Vector4 push = FlatNormalised(contact.Negate3(), 0.0f);
        const Vector4 bodyForward = body->GetRotationMatrix().m_rows[2];
        if (std::fabs(push.Dot3(bodyForward)) > 0.75f)
            push = push.Scale3(3.0f);
        push = push.Scale3(10.0f);
        if (l < 0.3f)
            push = push.Scale3(0.3f);
        push = push.Scale3(mass < kKnockOverMass ? 2.0f : (mass == 800.0f ? 0.5f : 0.05f));
        body->Wake();
        body->ApplyImpulseAtPoint(push, contact.Negate3());
    }

    if (mass > kKnockOverMass && l > 0.2f && !InSet(m_fullBodyMode, {24, 30, 31, 32}))
    {
        Vector4 along = h;
        along.y = along.y > 0.0f ? along.y * 1.0125f : 0.0f;
        const float alongLength = along.Length3();
        along = alongLength > 0.0f ? along.Scale3(1.0f / alongLength) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        const float g = l > 1.0f ? l / (mass * 3.0f) * 260.0f : 1.0f;
        Vector4 push = along.Scale3(g / kStepsPerSecond).Add3(h);
        if (push.Dot3(push) >= kKnockOverCapSquared)
            push = push.Scale3(kKnockOverCap / push.Length3());
        if (InSet(m_fullBodyMode, {18, 24, 25}))
            b.m_extraVelocity.Add3InPlace(push.Scale3(kStepsPerSecond));
        else
        {
            const float w = KnockOverWeight(l, IsPlayer());
            if (!InSet(m_fullBodyMode, {30, 31}))
                ReportVehicleHit(body);
            if (!(InSet(m_fullBodyMode, {22, 23, 24}) && forced != 0))
                m_character->TakeDamage(w, false);
            EnterKnockedOver(push, contact, body);
        }
        // The pedestrians hear of the hit: the one knocked over turns to where the body came from.
        if (auto* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
            pedestrians->NotifyBumped(m_character, body, body->GetPosition());
    }
    return true;
}

void OnFootAnimController::EnterKnockedOver(const Vector4& push, const Vector4& contact, PhysicsBody* body)
{
    CharacterBody& b = *m_body;
    if (InSet(m_fullBodyMode, {13, 14, 17, 18, 19, 20, 21, 22, 24, 25, 26}))
    {
        if (!AbortVehicleTransition(push, false))
            return;
    }
    else
        b.m_seatClass = 0;
    float x = contact.x;
    float z = contact.z;
    if (body != nullptr)
    {
        const Matrix33& rotation = body->GetRotationMatrix();
        x = contact.Dot3(rotation.m_rows[0]);
        z = contact.Dot3(rotation.m_rows[2]);
    }
    const Vector4 flat = FlatNormalised(push, 0.0f).Scale3(kKnockOverSpeed);
    const bool mirrored = (x < 0.0f && z > 0.0f) || (x >= 0.0f && z <= 0.0f);
    b.m_extraVelocity = RotateAboutUp(flat, mirrored ? -kKnockOverAngle : kKnockOverAngle);
    m_character->StopScriptedClips();
    PlayFullBodyAnim(124, true);
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    TakeTurnRate();
    m_airborne = true;
    FadeOverlay();
    m_fullBodyMode = EFullBodyMode_KnockedOver;
}

void OnFootAnimController::UpdateKnockedOver()
{
    ApplyFriction(0.5f);
    if (FullBodyFinished() && !m_airborne)
    {
        PlayFullBodyAnim(127, true);
        TakeRootMotion(true, false);
        m_fullBodyMode = EFullBodyMode_KnockedLand;
        return;
    }
    if (!FullBodyFinished())
        ApplyTurnRate();
}

void OnFootAnimController::UpdateKnockedLand()
{
    ApplyFriction(0.5f);
    if (m_airborne || !FullBodyFinished())
        return;
    if (m_body->m_health == 0.0f)
        return EnterDead();
    PlayFullBodyAnim(128, true);
    m_body->m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    TakeRootMotion(true, false);
    TakeTurnRate();
    m_fullBodyMode = EFullBodyMode_KnockedGetUp;
}

void OnFootAnimController::UpdateKnockedGetUp()
{
    ApplyTurnRate();
    if (!FullBodyFinished())
        return;
    CharacterBody& b = *m_body;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
    b.m_stanceMarks[0] = 1;
    b.m_stanceMarks[1] = 1;
    if (CharacterSoundBank* bank = CharacterVoices())
        bank->Say(m_character, 3);
    EnterStand();
    FadeOverlay();
}

// --- Flights after leaving a vehicle ------------------------------------------------------------------

void OnFootAnimController::LaunchIntoAir(const Vector4& given, bool pushOffGround)
{
    CharacterBody& b = *m_body;
    Vector4 v = b.m_extraVelocity.Add3(b.m_rootMotion.Scale3(kStepsPerSecond));
    if (!given.IsZero())
        v = Vector4{given.x, given.y, given.z, 0.0f};
    if (pushOffGround)
    {
        const Vector4 n = b.m_groundNormal;
        float d = v.Dot3(n);
        if (d < 0.00001f)
        {
            v = v.Subtract(n.Scale3(std::min(d, -12.0f) * 2.0f));
            v.w = 0.0f;
            d = v.Dot3(n);
        }
        if (d == 0.0f)
            v = n.Scale3(12.0f);
        else if (d > 0.0f && d < 12.0f)
            v = v.Scale3(12.0f / d);
    }
    const float speed = v.Length3();
    if (speed > kLeaveVehicleSpeedLimit)
        v = v.Scale3(kLeaveVehicleSpeedLimit / speed);
    v.y = std::max(v.y, kLowestFlightSpeed);
    v.x = FiniteOrZero(v.x);
    v.y = FiniteOrZero(v.y);
    v.z = FiniteOrZero(v.z);
    v.w = 0.0f;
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
    m_groundHeight = kNoGroundHeight;
    EnterFallOut();
}

bool OnFootAnimController::IsStuck()
{
    const Vector4& position = Position();
    if (m_stuckCountdown < 0)
    {
        const AnimHandle& handle = FullBodyHandle();
        const float speed = handle.IsValid() ? handle.GetSpeed() : 0.0f;
        const float length = handle.IsValid() ? handle.GetClip().GetDuration() : 0.0f;
        const float seconds = speed < 0.00001f ? 1.0f / kStepsPerSecond : length / speed;
        m_stuckCountdown = std::max(1, int32_t(seconds * 60.0f));
        m_stuckCheckPosition = position;
        return false;
    }
    if (m_stuckCountdown == 0)
        return true;
    const Vector4 moved = position.Subtract(m_stuckCheckPosition);
    if (moved.Dot3(moved) > 0.0375f)
    {
        m_stuckCountdown = -1;
        m_stuckCheckPosition = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return false;
}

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
    m_doorWasOpen = true;
    MakeUpright();
}

namespace
{
/// The forward direction the character leaves a vehicle along, and the vehicle's speed.
float VehicleSpeedOf(const CharacterBody& b, Vector4& forward)
{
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
    forward.y *= 0.1f;
    const float length = forward.Length3();
    forward = length > 0.0f ? forward.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    return speed;
}
} // namespace

void OnFootAnimController::EnterThrownOff()
{
    CharacterBody& b = *m_body;
    Vector4 forward;
    const float speed = VehicleSpeedOf(b, forward);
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

void OnFootAnimController::EnterJumpOff()
{
    CharacterBody& b = *m_body;
    Vector4 forward;
    const float speed = VehicleSpeedOf(b, forward);
    PlayFullBodyAnim(169, true);
    if (FullBodyHandle().IsValid())
        FullBodyHandle().SetSpeed(1.0f);
    PrepareThrow();
    b.m_rootMotion = b.m_rootMotion.Scale3(1.5f);
    b.m_extraVelocity = forward.Scale3(speed * 0.55f);
    b.m_extraVelocity.y = std::max(0.0f, b.m_extraVelocity.y);
    m_airborne = true;
    m_fullBodyMode = EFullBodyMode_JumpOff;
}

void OnFootAnimController::EnterBailOut()
{
    CharacterBody& b = *m_body;
    Vector4 forward;
    const float speed = VehicleSpeedOf(b, forward);
    const bool bike = b.GetRideMode() == ERideMode_Bike;
    PlayFullBodyAnim(bike ? (m_savedSeat == 1 ? 163 : 162) : 159, true);
    m_landingDamage = BailOutLandingDamage(speed);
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
        b.m_exitKind = kExitBailOut;
        SwingDoor(b.m_linkedVehicle, m_doorNode);
    }
    m_character->ResetVehicleState(true, true);
    ClearDoorFields();
}

void OnFootAnimController::UnlinkOnContact(bool keepSeatSet)
{
    CharacterBody& b = *m_body;
    const int32_t seat = b.m_seatType;
    m_character->ResetVehicleState(keepSeatSet, true);
    m_savedSeat = seat;
    b.m_seatType = -1;
    ClearDoorFields();
    m_doorWasOpen = true;
    m_airborne = m_groundHeight == kNoGroundHeight || Position().y > m_groundHeight;
}

void OnFootAnimController::EnterFallOut()
{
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
    return m_groundHeight != kNoGroundHeight && Position().y - m_groundHeight <= margin;
}

void OnFootAnimController::SnapToGround()
{
    if (m_groundHeight != kNoGroundHeight)
        Position().y = m_groundHeight;
    Velocity().y = 0.0f;
}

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
        if (b.m_rootMotion.Length3() < 0.00001f)
            m_yawRate = 0.0f;
        else
        {
            Vector4 velocity;
            vehicle->GetVelocity(velocity);
            velocity = velocity.Scale3(0.85f);
            velocity.y = b.GetRideMode() == ERideMode_Bike ? 0.0f : std::max(0.0f, velocity.y);
            b.m_extraVelocity = velocity.Add3(b.m_rootMotion.Scale3(kStepsPerSecond));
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
        m_character->TakeDamage(m_landingDamage, false);
        SnapToGround();
        b.m_seatClass = 0;
        b.m_seatPosition = 0;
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
    PlayFullBodyAnim(clip != 127 ? 170 : 128, true);
    TakeRootMotion(true, false);
    TakeTurnRate();
    m_fullBodyMode = EFullBodyMode_GetUp;
}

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
