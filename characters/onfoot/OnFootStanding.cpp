// Standing, moving, crouching, aiming, the stumble and the lean.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "vehicle_use/weapons/MountedGunState.h"
#include "vehicle_use/weapons/TargetRef.h"

#include <algorithm>
#include <cmath>

using namespace OnFootShared;

namespace
{
// The reciprocal of 110 degrees in radians (1.919862), the width of each sector in
// StrafePairAccepts, so a blend weight runs from 0 at one edge to 1 at the other.
constexpr float kStrafeK = 0.5208707f;
constexpr float kTenDegrees = 0.17453294f;
constexpr float kAimYawLimit = 0.75f;
constexpr float kCrouchTurnStep = 0.204f;
// A dot product of two unit vectors: -0.7 means the asked-for direction is more than about 134
// degrees away from the facing.
constexpr float kCrouchAgainstFacing = -0.7f;
// The reciprocal of 8 degrees in radians (0.139626): at full run speed a lead of 8 degrees already
// gives the whole lean.
constexpr float kLeanScale = 7.161972f;
// The first clip of each strafe pair; its partner is the next number, so pair 0 blends 96 with 97.
constexpr int32_t kStrafeMain[4] = {96, 98, 100, 102};

bool IsHolsterClip(int32_t animation)
{
    return animation == 88 || animation == 94;
}
} // namespace

// Returns without changing the mode when there is no body. Also serves as a refresh: UpdateStand
// calls it again when the weapon type has changed, which replays the clip and redraws the timer.
void OnFootAnimController::EnterStand(bool instant)
{
    if (m_body == nullptr)
        return;
    CharacterBody& b = *m_body;
    Matrix44& m = b.m_worldMatrix;
    // With the facing row pointing almost straight up there is hardly any horizontal heading left
    // to keep, so the rotation is reset and just the position is carried over.
    if (m.m_rows[2].y >= 0.9f)
    {
        const Vector4 position = m.m_rows[3];
        m = Matrix44::Identity();
        m.m_rows[3] = position;
    }
    else
        MakeUpright();
    const bool armed = WeaponType() != 0;
    // The armed stance is held back while a holster clip sits in the overlay slot, since the
    // weapon is then on its way out of the hand.
    const int32_t clip = armed && !IsHolsterClip(b.m_clipHandles[kOverlayHandle].m_animation) ? 77 : 2;
    PlayFullBodyAnim(clip, !instant);
    m_postureRequest = 1;
    m_weaponTypeAtStand = WeaponType();
    // Counted down once per UpdateStand. At 30 steps a second the base of 450 is 15 seconds, and
    // being armed adds 10 more.
    m_standTimer = 450 + int32_t(150.0f * RandomUnit()) + (armed ? 300 : 0);
    m_fullBodyMode = EFullBodyMode_Stand;
}

// Clip 39 and the entries 40, 41 and 62 take blend indices 0 to 3 in this order, and
// SetLocomotionWeights fills its weights by the same indices. Reordering the list would put the
// weights on the wrong clips.
void OnFootAnimController::StartLocomotion(float speed)
{
    m_speedScale = 1.0f;
    m_speed = speed;
    m_previousSpeed = speed;
    m_locomotionFlags[0] = false;
    m_locomotionFlags[1] = false;
    PlayFullBodyAnim(39, true);
    AnimHandle& handle = FullBodyHandle();
    if (handle.IsNull())
        return;
    for (const int32_t animation : {40, 41, 62})
        handle.AddBlendEntry(FindClip(animation, false));
}

void OnFootAnimController::EnterMove(float speed, bool keepPhase)
{
    // The phase has to be read before StartLocomotion replaces the full-body clip; it is put back
    // afterwards so the feet do not jump.
    const float phase = keepPhase && FullBodyHandle().IsValid() ? FullBodyHandle().GetPhase() : 0.0f;
    StartLocomotion(speed);
    // StartLocomotion resets the scale to 1, so the variation must come after it. For random
    // values from 0 to 1 it spreads the characters between 0.9 and 1.1.
    if (!IsPlayer())
        m_speedScale = 1.0f + 0.2f * RandomUnit() - 0.1f;
    SetLocomotionWeights(0.0f);
    if (keepPhase && FullBodyHandle().IsValid())
        FullBodyHandle().RestartAt(phase);
    m_postureRequest = 3;
    m_fullBodyMode = EFullBodyMode_Move;
}

// Turns m_speed into four clip weights, then derives the step's root motion from the same weights,
// so the distance covered matches the blend shown. A crouch above 0 overrides the speed bands and
// mixes just the walk (index 0) with the crouch walk (index 3).
void OnFootAnimController::SetLocomotionWeights(float crouch)
{
    CharacterBody& b = *m_body;
    const float d = m_speed;
    m_previousSpeed = d;
    const float walk = m_clipSpeeds[0];
    const float jog = m_clipSpeeds[1];
    const float run = m_clipSpeeds[2];
    float w[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    const auto runBlend = [&]() {
        // Equal jog and run speeds would give a zero span, and SafeRatio's 0 would pick the jog;
        // the test picks the run instead.
        const float h = run == jog ? 1.0f : std::clamp(SafeRatio(d - jog, run - jog), 0.0f, 1.0f);
        w[0] = 0.0f;
        w[1] = 1.0f - h;
        w[2] = h;
    };
    const auto walkBlend = [&](float g) {
        w[0] = 1.0f - g;
        w[1] = g;
    };
    if (crouch > 0.0f)
    {
        w[0] = 1.0f - crouch;
        w[3] = crouch;
    }
    else if (DesiredSpeed() < jog)
    {
        // When less than a jog is asked for, the walk is held up to 90% of jog speed and blended
        // over the last tenth: with jog 4 and speed 3.8, (3.8 - 3.6) / 0.4 gives half walk, half
        // jog. When a jog or more is asked for, the blend spreads over the whole span from walk to
        // jog.
        if (d < 0.9f * jog)
            walkBlend(0.0f);
        else if (d < jog)
            walkBlend(std::clamp(SafeRatio(d - 0.9f * jog, 0.1f * jog), 0.0f, 1.0f));
        else
            runBlend();
    }
    else if (d >= jog)
        runBlend();
    else
        walkBlend(walk == jog ? 1.0f : std::clamp(SafeRatio(d - walk, jog - walk), 0.0f, 1.0f));
    std::copy(w, w + 4, m_locomotionWeights);

    AnimHandle& handle = FullBodyHandle();
    if (handle.IsNull())
    {
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    handle.SetBlendWeights(w, 4, true);
    Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const ClipRef clip = handle.GetClip(i);
        if (!clip.IsNull())
            sum.Add3InPlace(clip.GetRootDisplacement().Scale3(w[i]));
    }
    float speed = handle.GetSpeed();
    // The personal scale applies to a pure walk, or at any blend for list 3. The exact comparison
    // works because w[0] is assigned 1 outright or as 1 - 0.
    if (m_speedScale != 1.0f && (b.m_list == 3 || w[0] == 1.0f))
        speed *= m_speedScale;
    const float mainLength = handle.GetClip(0).GetDuration();
    // The blended displacement covers one whole cycle of the main clip, so it is divided by that
    // clip's length in steps: 1.5 units over a 30-step clip at speed 1 move 0.05 a step. A zero
    // length gives no motion, through SafeRatio.
    const Vector4 local = sum.Scale3(SafeRatio(speed, mainLength * kStepsPerSecond));
    const Matrix44& m = b.m_worldMatrix;
    Vector4 world = m.m_rows[0].Scale3(local.x).Add3(m.m_rows[1].Scale3(local.y)).Add3(m.m_rows[2].Scale3(local.z));
    world.w = 0.0f;
    b.m_rootMotion = world;
}

void OnFootAnimController::EnterCrouchDown()
{
    PlayFullBodyAnim(58, true);
    TakeRootMotion(true, false);
    // The character will be fully down when this clip ends, so a later crouch walk starts from the
    // full crouch blend rather than rising into it.
    m_crouchBlend = 1.0f;
    m_fullBodyMode = EFullBodyMode_CrouchDown;
}

void OnFootAnimController::EnterAimStand()
{
    PlayFullBodyAnim(77, true);
    m_postureRequest = 5;
    m_weaponTypeAtStand = WeaponType();
    m_fullBodyMode = EFullBodyMode_AimStand;
}

void OnFootAnimController::EnterAimMove(bool keepPhase)
{
    const float phase = keepPhase && FullBodyHandle().IsValid() ? FullBodyHandle().GetPhase() : 0.0f;
    // 6 stands for no pair. It makes UpdateStrafe see a change and start a strafe clip even when
    // the direction matches the pair used last time.
    m_strafeQuadrant = 6;
    m_postureRequest = 6;
    UpdateStrafe();
    if (keepPhase && FullBodyHandle().IsValid())
        FullBodyHandle().RestartAt(phase);
    m_fullBodyMode = EFullBodyMode_AimMove;
}

void OnFootAnimController::EnterStumble()
{
    // The first side request selects clips 49 or 51, otherwise 50 or 52; the random draw merely
    // varies between the two of that side.
    const bool first = m_body->m_sideRequests[0];
    const bool low = RandomUnit() < 0.5f;
    PlayFullBodyAnim(first ? (low ? 49 : 51) : (low ? 50 : 52), true);
    TakeRootMotion(true, false);
    TakeTurnRate();
    m_fullBodyMode = EFullBodyMode_Stumble;
}

bool OnFootAnimController::StartMovingFromInput()
{
    CharacterBody& b = *m_body;
    // The negated comparison also refuses a speed that is not a number.
    if (b.m_onSeatPoint || !(DesiredSpeed() > kMoveThreshold))
        return false;
    if (b.m_aimRequest && HoldsWeapon())
        EnterAimMove(false);
    else
    {
        TurnToward(b.m_moveDirection, kMaxTurnPerStep);
        // Starts at the lowest moving speed; UpdateMove then builds it up step by step.
        EnterMove(kMoveThreshold, false);
    }
    return true;
}

// --- Modes ----------------------------------------------------------------------------------------

void OnFootAnimController::UpdateStand()
{
    // The order of the tests is their priority: the first that applies takes over the step and
    // returns, so those below it, including firing and moving, wait for a later step.
    CharacterBody& b = *m_body;
    m_postureRequest = 1;
    if (m_character->HasPendingScriptedClip())
    {
        FadeOverlay();
        m_yawRate = 0.0f;
        m_fullBodyMode = EFullBodyMode_ScriptedClip;
        UpdateScriptedClip();
        return;
    }
    if (b.m_onSeatPoint && b.m_vehicleActionRequested)
        return GetOffAttachedVehicle();
    if (b.m_aimRequest && HoldsWeapon())
        return EnterAimStand();
    // The draw waits for a running overlay to count down, and is started here just when the hands
    // are empty or the new weapon needs a different grip.
    if (b.m_pendingWeapon != nullptr && m_overlayCountdown == 0 &&
        (!HoldsWeapon() || WeaponHandsOf(*b.m_pendingWeapon) != WeaponType()))
        return SetDrawWeaponMode();
    if (HoldsWeapon() && (b.m_holsterRequest || !b.m_weaponOutRequest) && m_overlayCountdown == 0)
        return SetHolsterWeaponMode();
    if (b.m_entering)
        return StartVehicleEntry();
    if (b.m_crouchRequest)
        return EnterCrouchDown();
    if (b.m_sideRequests[0] || b.m_sideRequests[1])
        return EnterStumble();
    if (FindTakedownVictim())
    {
        if (m_overlayMode == EOverlayMode_Fidget)
            FadeOverlay();
        return EnterTakedown();
    }
    FireWeapon();
    if (StartMovingFromInput())
        return;
    if (m_weaponTypeAtStand != WeaponType())
        return EnterStand();
    if (m_standTimer > 0)
        --m_standTimer;
    // The timer is redrawn even when the idle posture cannot be requested. A flinch, an overlay or
    // a held trigger at this moment therefore skips the turn and waits out another full period.
    if (m_standTimer == 0)
    {
        const bool armed = WeaponType() != 0;
        m_standTimer = (armed ? 750 : 450) + int32_t(150.0f * RandomUnit());
        const AnimHandle& overlay = LiveHandle(kOverlayHandle, kOverlayLayer);
        if (m_flinchCountdown == 0 && m_overlayCountdown == 0 && !b.m_fireRequest &&
            (overlay.IsNull() || overlay.HasFinished()))
            m_postureRequest = 8;
    }
    UpdateLookSwap();
}

void OnFootAnimController::UpdateMove()
{
    CharacterBody& b = *m_body;
    m_postureRequest = 3;
    // Only the mode changes here: the running locomotion clip is kept, and UpdateCrouchMove raises
    // the blend from 0 by 0.1 a step, reaching the full crouch in ten steps.
    if (b.m_crouchRequest)
    {
        m_postureRequest = 2;
        m_crouchBlend = 0.0f;
        m_fullBodyMode = EFullBodyMode_CrouchMove;
        return;
    }
    if (b.m_sideRequests[0] || b.m_sideRequests[1])
        return EnterStumble();
    const float a = DesiredSpeed();
    const float run = m_clipSpeeds[2];
    // Speeding up is limited to a fifteenth of the run speed per step, so a standstill takes about
    // 15 steps to reach a run. Slowing down may drop a whole run speed at once: with run 6, a step
    // gains at most 0.4 but can fall from 6 to 0.
    if (a > m_speed)
        m_speed = std::min(a, m_speed + run * 0.06666667f);
    else
        m_speed = std::max(a, m_speed - run);
    if (m_speed < kMoveThreshold)
    {
        // Root motion persists until it is overwritten, so it is cleared before leaving or the
        // character would keep sliding in the next mode.
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        if (b.m_linkedVehicle != nullptr)
            return StartVehicleEntry();
        return EnterStand();
    }
    if (b.m_aimRequest && HoldsWeapon() && a >= kMoveThreshold)
        return EnterAimMove(true);
    if (FindTakedownVictim())
    {
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return EnterTakedown();
    }
    TurnToward(b.m_moveDirection, kMaxTurnPerStep);
    SetLocomotionWeights(0.0f);
    RequestFirePosture();
}

void OnFootAnimController::PlayCrouchedClip()
{
    const bool unarmed = m_body->m_crouchHeld && !HoldsWeapon();
    PlayFullBodyAnim(unarmed ? 73 : 60, true);
}

// Not a plain query: while aiming with a weapon it turns the character to the target and rewrites
// m_moveDirection to its part along the facing. A request of length 3 at 60 degrees off becomes
// 1.5 straight ahead, and a backward one becomes zero. Callers must run it before they use the
// direction.
float OnFootAnimController::CrouchDesiredSpeed()
{
    CharacterBody& b = *m_body;
    if (b.m_aimRequest && HoldsWeapon())
    {
        FaceTarget();
        const float along = b.m_moveDirection.Dot3(b.m_worldMatrix.m_rows[2]);
        b.m_moveDirection = along > 0.0f ? b.m_worldMatrix.m_rows[2].Scale3(along) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return DesiredSpeed();
}

void OnFootAnimController::UpdateCrouchDown()
{
    if (!FullBodyFinished())
        return;
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    PlayCrouchedClip();
    m_postureRequest = 2;
    m_fullBodyMode = EFullBodyMode_Crouch;
}

void OnFootAnimController::UpdateCrouch()
{
    CharacterBody& b = *m_body;
    if (b.m_onSeatPoint && b.m_vehicleActionRequested)
        return GetOffAttachedVehicle();
    if (!b.m_crouchRequest)
    {
        PlayFullBodyAnim(59, true);
        TakeRootMotion(true, false);
        m_postureRequest = 1;
        m_fullBodyMode = EFullBodyMode_CrouchUp;
        return;
    }
    if (FindTakedownVictim())
        return EnterTakedown();
    m_postureRequest = 2;
    RequestFirePosture();
    // Keeps the crouched clip in step with the hands, which can fill or empty while the character
    // stays down.
    const int32_t clip = FullBodyAnimation();
    if (clip == 73 && HoldsWeapon())
        PlayFullBodyAnim(60, true);
    else if (clip == 60 && b.m_crouchHeld && !HoldsWeapon())
        PlayFullBodyAnim(73, true);
    const float speed = CrouchDesiredSpeed();
    if (!(speed > kMoveThreshold))
        return;
    const Vector4 direction = FlatNormalised(b.m_moveDirection, 0.00001f);
    // Too far behind to walk toward directly, so a turning clip plays first. UpdateCrouchTurn
    // returns to Crouch when it ends, and the walk can start from there.
    if (direction.Dot3(FlatNormalised(b.m_worldMatrix.m_rows[2], 0.00001f)) < kCrouchAgainstFacing)
    {
        PlayFullBodyAnim(64, true);
        TakeTurnRate();
        m_fullBodyMode = EFullBodyMode_CrouchTurn;
        return;
    }
    // Tested after the turn on purpose of order: while attached to a vehicle the character can
    // still turn around in a crouch, but does not walk off.
    if (b.m_attachedVehicle != nullptr)
        return;
    StartLocomotion(m_clipSpeeds[0]);
    SetLocomotionWeights(1.0f);
    m_fullBodyMode = EFullBodyMode_CrouchMove;
}

void OnFootAnimController::UpdateCrouchUp()
{
    if (!FullBodyFinished())
        return;
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    EnterStand();
}

void OnFootAnimController::UpdateCrouchMove()
{
    CharacterBody& b = *m_body;
    if (FindTakedownVictim())
        return EnterTakedown();
    // Postures 4 and 7 are left standing; any other is replaced according to whether the crouch is
    // complete.
    if (m_postureRequest != 4 && m_postureRequest != 7)
        m_postureRequest = m_crouchBlend == 1.0f ? 2 : 3;
    const float speed = CrouchDesiredSpeed();
    if (b.m_crouchRequest)
    {
        if (speed < kMoveThreshold)
        {
            b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
            PlayCrouchedClip();
            m_fullBodyMode = EFullBodyMode_Crouch;
            return;
        }
        m_crouchBlend += 0.1f;
    }
    else
    {
        if (speed < kMoveThreshold)
            return EnterStand();
        m_crouchBlend -= 0.1f;
    }
    m_crouchBlend = std::clamp(m_crouchBlend, 0.0f, 1.0f);
    // The blend is stepped before this test, so a crouch arriving from Move with 0 is already at
    // 0.1 and does not fall straight back. Move takes over the same locomotion clip, without
    // restarting it.
    if (m_crouchBlend == 0.0f)
    {
        m_postureRequest = 3;
        m_fullBodyMode = EFullBodyMode_Move;
        return;
    }
    // The locomotion instance is the crouch walk's own when the crouch came from Move.
    if (FullBodyAnimation() != 39)
        StartLocomotion(std::max(m_speed, m_clipSpeeds[0]));
    TurnToward(b.m_moveDirection, kCrouchTurnStep);
    SetLocomotionWeights(m_crouchBlend);
    RequestFirePosture();
}

// The turn rate taken when the clip began is applied on each step, the last one included, and is
// cleared once the clip has finished so no rotation carries over into Crouch.
void OnFootAnimController::UpdateCrouchTurn()
{
    ApplyTurnRate();
    if (!FullBodyFinished())
        return;
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
    PlayCrouchedClip();
    m_postureRequest = 2;
    m_fullBodyMode = EFullBodyMode_Crouch;
}

void OnFootAnimController::UpdateAimStand()
{
    CharacterBody& b = *m_body;
    if (b.m_onSeatPoint && b.m_vehicleActionRequested)
        return GetOffAttachedVehicle();
    if (!b.m_aimRequest)
        return EnterStand();
    if (HoldsWeapon() && (b.m_holsterRequest || !b.m_weaponOutRequest) && m_overlayCountdown == 0)
        return SetHolsterWeaponMode();
    // A holster clip still in the overlay slot while a weapon is held leads back to the holster
    // mode, even if the request itself has gone.
    if (IsHolsterClip(b.m_clipHandles[kOverlayHandle].m_animation) && HoldsWeapon())
        return SetHolsterWeaponMode();
    if (b.m_entering)
        return StartVehicleEntry();
    if (b.m_crouchRequest)
        return EnterCrouchDown();
    if (FindTakedownVictim())
        return EnterTakedown();
    FireWeapon();
    if (DesiredSpeed() > kMoveThreshold && b.m_attachedVehicle == nullptr && HoldsWeapon())
        return EnterAimMove(true);
    // A changed grip replays the aiming clip in place; the mode stays the same, unlike in
    // UpdateStand, which re-enters its mode.
    if (m_weaponTypeAtStand != WeaponType())
    {
        PlayFullBodyAnim(77, true);
        m_weaponTypeAtStand = WeaponType();
    }
    FaceTarget();
    AimHead();
    m_postureRequest = 5;
}

void OnFootAnimController::UpdateAimMove()
{
    CharacterBody& b = *m_body;
    m_postureRequest = 6;
    if (DesiredSpeed() < kMoveThreshold)
    {
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        if (b.m_aimRequest)
            return EnterAimStand();
        return EnterStand();
    }
    // A running overlay countdown keeps the strafe going even with no weapon in hand, so a change
    // of weapon does not break it off.
    if (b.m_aimRequest && (HoldsWeapon() || m_overlayCountdown > 0))
    {
        if (FindTakedownVictim())
            return EnterTakedown();
        if (b.m_crouchRequest)
            return EnterCrouchDown();
        UpdateStrafe();
        FireWeapon();
        // Facing comes before AimHead, which measures the head's yaw from the facing row. The
        // strafe's root motion is already a world direction, so this turn does not bend it.
        FaceTarget();
        AimHead();
        return;
    }
    // Enters at run speed with the phase kept. If less is wanted, the next UpdateMove drops to it
    // in one step, whereas starting low would need a gradual build-up.
    EnterMove(m_clipSpeeds[2], true);
}

void OnFootAnimController::UpdateStumble()
{
    ApplyTurnRate();
    if (FullBodyFinished())
        EnterMove(m_clipSpeeds[2], false);
}

// --- Strafing ------------------------------------------------------------------------------------

bool OnFootAnimController::StrafePairAccepts(int32_t pair, float a, float& w)
{
    // Angles are 0 straight ahead and negative toward the body's +x side. In degrees the sectors
    // are -100 to 10 for pair 0, 80 through 180 to -170 for pair 2, -10 to 100 for pair 3, and -80
    // through 180 to 170 for pair 1. Neighbours overlap by 20 degrees. The weight w belongs to the
    // pair's second clip and is written only on acceptance.
    switch (pair)
    {
    case 0:
        if (-1.7453293f < a && a < kTenDegrees)
        {
            w = (kTenDegrees - a) * kStrafeK;
            return true;
        }
        return false;
    case 1:
        // This sector crosses the jump from -180 to 180 degrees, so it needs two formulas. They
        // meet there: both give 100/110, about 0.91, leaving no pop in the blend.
        if (a < -1.3962635f)
        {
            w = (kTenDegrees - (a + 1.5707964f)) * kStrafeK;
            return true;
        }
        if (a > 2.9670599f)
        {
            w = 1.0f - (a - 3.1415927f + kTenDegrees) * kStrafeK;
            return true;
        }
        return false;
    case 2:
        // Also split at the jump; on both sides of it the weight is 10/110, about 0.09.
        if (a < -2.9670599f)
        {
            w = (kTenDegrees - (a + 3.1415927f)) * kStrafeK;
            return true;
        }
        if (a > 1.3962635f)
        {
            w = 1.0f - (a - 1.5707964f + kTenDegrees) * kStrafeK;
            return true;
        }
        return false;
    case 3:
        if (-kTenDegrees < a && a < 1.7453293f)
        {
            w = (1.7453293f - a) * kStrafeK;
            return true;
        }
        return false;
    default:
        return false;
    }
}

int32_t OnFootAnimController::FindStrafePair(float angle, int32_t current, int32_t weaponType)
{
    float w = 0.0f;
    // The current pair is kept as long as it accepts the angle. With the overlaps this stops
    // flicker: pair 0 holds on until 10 degrees, and once pair 3 has taken over it holds until
    // -10.
    if (current >= 0 && current < 4 && StrafePairAccepts(current, angle, w))
        return current;
    // The order decides only inside an overlap: straight ahead fits pairs 0 and 3, and a
    // two-handed weapon takes 3 while the others take 0.
    static constexpr int32_t kTwoHanded[4] = {3, 0, 1, 2};
    static constexpr int32_t kOthers[4] = {0, 1, 3, 2};
    for (const int32_t pair : weaponType == 2 ? kTwoHanded : kOthers)
        if (StrafePairAccepts(pair, angle, w))
            return pair;
    // The sectors together cover the full circle, so this is reached only by an angle that is not
    // a number.
    return 6;
}

void OnFootAnimController::PlayStrafePair(int32_t pair)
{
    const AnimHandle& before = FullBodyHandle();
    // Copied out before the new clip starts, because the reference looks at the very slot that is
    // about to be replaced.
    const float phase = before.IsValid() ? before.GetPhase() : 0.0f;
    PlayFullBodyAnim(kStrafeMain[pair], true);
    AnimHandle& handle = FullBodyHandle();
    if (handle.IsNull())
        return;
    handle.AddBlendEntry(FindClip(kStrafeMain[pair] + 1, false));
    handle.RestartAt(phase);
}

void OnFootAnimController::UpdateStrafe()
{
    CharacterBody& b = *m_body;
    const Matrix44& m = b.m_worldMatrix;
    const Vector4 desired{b.m_moveDirection.x, 0.0f, b.m_moveDirection.z, 0.0f};
    const float x = desired.Dot3(m.m_rows[0]);
    const float z = desired.Dot3(m.m_rows[2]);
    // Negating x puts the body's +x side at negative angles, as the sectors expect. Moving halfway
    // between ahead and +x gives -45 degrees, and pair 0 then weighs (10 + 45) / 110 = 0.5.
    const float a = std::atan2(-x, z);
    const int32_t pair = FindStrafePair(a, m_strafeQuadrant, WeaponType());
    // Leaves the clip, the weights and the root motion of the previous step in place.
    if (pair == 6)
        return;
    const bool changed = pair != m_strafeQuadrant;
    if (changed)
        PlayStrafePair(pair);
    m_strafeQuadrant = pair;
    float w = 0.0f;
    // Asked again because FindStrafePair returns the pair but not its weight.
    StrafePairAccepts(pair, a, w);
    w = std::clamp(w, 0.0f, 1.0f);
    AnimHandle& handle = FullBodyHandle();
    if (handle.IsNull())
    {
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const float weights[2] = {1.0f - w, w};
    handle.SetBlendWeights(weights, 2, true, changed);
    // Lengths are blended rather than vectors, since two clips heading different ways would partly
    // cancel and slow the character. The direction comes from the request alone.
    const float length = handle.GetClip(0).GetRootDisplacement().Length3() * (1.0f - w) +
                         handle.GetClip(1).GetRootDisplacement().Length3() * w;
    const Vector4 direction = FlatNormalised(desired, 0.00001f);
    b.m_rootMotion =
        direction.Scale3(length * SafeRatio(handle.GetSpeed(), handle.GetClip(0).GetDuration() * kStepsPerSecond));
}

// --- The lean and the aim -------------------------------------------------------------------------

void OnFootAnimController::UpdateLean()
{
    CharacterBody& b = *m_body;
    if (b.m_list != 0 && b.m_list != 1)
        return;
    if (b.m_linkedVehicle != nullptr || b.m_currentVehicle != nullptr)
        return;
    const Vector4 facing = FlatNormalised(b.m_worldMatrix.m_rows[2], 0.00001f);
    Vector4 motion = facing;
    float speed = 0.0f;
    // When the mode or overlay rules leaning out, speed stays 0 and the target becomes 0, so an
    // existing lean eases away instead of snapping upright.
    const bool leaning = (ModeFlags(m_fullBodyMode) & EModeFlag_Lean) != 0 && m_overlayMode != 4 && m_overlayMode != 6;
    // The motion the character is asked for: its own velocity follows the facing within the step,
    // so only the asked-for one leads it into a turn.
    const Vector4 velocity{b.m_moveDirection.x, 0.0f, b.m_moveDirection.z, 0.0f};
    if (leaning && !velocity.IsNearlyZero3())
    {
        motion = velocity.Scale3(1.0f / velocity.Length3());
        speed = velocity.Length3();
    }
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // not a number and spoil m_lean for good.
    const float cosine = std::clamp(facing.Dot3(motion), -1.0f, 1.0f);
    // Grows with both the angle and the speed: 4 degrees at full run gives 0.5, the same angle at
    // half that speed 0.25.
    float t = std::acos(cosine) * kLeanScale * SafeRatio(speed, m_clipSpeeds[2]);
    if (facing.Cross(motion).y > 0.0f)
        t = -t;
    t = std::clamp(t, -1.0f, 1.0f);
    // Leans in slowly and recovers faster. From 0 toward 1 the steps give 0.1, then 0.19; from 1
    // toward 0 they give 0.75, then 0.5625.
    m_lean = std::fabs(m_lean) > std::fabs(t) ? 0.75f * m_lean + 0.25f * t : 0.9f * m_lean + 0.1f * t;
    LiveHandle(kLeanHandle, kLeanLayer);
    CharacterBody::ClipHandle& lean = b.m_clipHandles[kLeanHandle];
    if (std::fabs(m_lean) >= 0.00001f)
    {
        const int32_t clip = m_lean < 0.0f ? 53 : 54;
        // The clip is started again just when the lean changes side or its handle is gone, since
        // restarting it on each step would keep it from settling.
        if (m_leanAnimation != clip || lean.m_handle.IsNull())
        {
            PlayLeanAnim(clip);
            m_leanAnimation = clip;
        }
        if (lean.m_handle.IsValid())
        {
            // The clip is used as a row of poses, not played: paused, with its phase set to the
            // amount of lean, so 0.3 shows the pose 30% of the way in.
            lean.m_handle.Pause();
            lean.m_handle.SetPhase(std::fabs(m_lean));
        }
    }
    else if (lean.m_handle.IsValid())
    {
        if (b.m_animationPlayer != nullptr)
            b.m_animationPlayer->FadeOutAndRelease(lean.m_handle, 0.2f);
        // Forgetting the handle and the clip number together makes the next lean start a fresh
        // clip, even on the same side.
        lean.m_handle.Clear();
        m_leanAnimation = -1;
    }
}

void OnFootAnimController::FaceTarget()
{
    CharacterBody& b = *m_body;
    if (b.m_aimReference == nullptr || !b.m_aimReference->IsSet())
        return;
    const Vector4 target = b.m_aimReference->GetSmoothedPosition();
    // Only the heading counts, so a target almost directly above or below flattens to zero and the
    // character keeps its present facing.
    const Vector4 direction = FlatNormalised(target.Subtract(Position()), 0.00001f);
    if (direction.IsZero())
        return;
    // Just the facing row is replaced here, so MakeUpright has to follow to bring the other axes
    // into line with it.
    b.m_worldMatrix.m_rows[2] = direction;
    MakeUpright();
}

void OnFootAnimController::AimHead()
{
    CharacterBody& b = *m_body;
    if (b.m_aimReference == nullptr || !b.m_aimReference->IsSet() || !b.m_aimRequest)
    {
        // Behind a mounted gun the head follows the gun's pitch.
        const MountedGunState& gun = MountedGunState::Get();
        if (b.m_onSeatPoint && gun.m_active)
            b.m_headLook.x = gun.m_pitchTarget;
        return;
    }
    const Vector4 target = b.m_aimReference->GetPosition();
    const Vector4 offset = target.Subtract(Position());
    const Matrix44& m = b.m_worldMatrix;
    // Limited to 0.75 radians, about 43 degrees, to either side. A target 60 degrees toward +x is
    // cut to 0.75 and stored as -0.75, the head look counting that side as negative.
    const float yaw = std::clamp(std::atan2(offset.Dot3(m.m_rows[0]), offset.Dot3(m.m_rows[2])), -kAimYawLimit,
                                 kAimYawLimit);
    b.m_headLook.x = -yaw;
}
