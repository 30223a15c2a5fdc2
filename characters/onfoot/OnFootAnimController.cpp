/*
 * Runs the animation of a character on foot as two state machines, a full body mode and an overlay
 * mode, whose clips play on separate layers of the body's animation player. Initialise picks the
 * starting modes and must come before Update, which applies forced changes, runs the mode
 * handlers, then reacts to clip events and steps countdowns. The Play functions start clips, and
 * the Take functions turn a clip's root displacement and rotation into motion. Handles, animation
 * numbers and root motion live in CharacterBody, not in the controller.
 */
#include "characters/onfoot/OnFootAnimController.h"

#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/CharacterManager.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterClipPlay.h"
#include "characters/animation/CharacterClipTables.h"
#include "characters/onfoot/OnFootShared.h"
#include "core/app/application/DevReport.h"
#include "core/maths/Matrix33.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
// One byte of EModeFlag bits per full body mode, indexed by the mode's number; inserting or
// reordering a mode means moving its byte as well.
constexpr uint8_t kModeFlags[EFullBodyMode_Count] = {
    0x00, 0xc0, 0x15, 0x15, 0x15, 0xe0, 0x80, 0x00, 0x00, 0xa0, 0x00, // 0-10
    0x00, 0x80, 0x1d, 0x00, 0x00, 0x00, 0x1f, 0x1d, 0x1d, 0x1c, 0x1d, // 11-21
    0x1d, 0x1d, 0x1d, 0x1d, 0x10, 0x15, 0x14, 0x1e, 0x1f, 0x1f, 0x12, // 22-32
    0x16, 0x17, 0x17, 0x12, 0x12, 0x12, 0x1e, 0x16, 0x16, 0x04, 0x02, // 33-43
};

constexpr float kLayerRaisePerStep = 0.1f;
constexpr int32_t kFallCounterLimit = 10;
constexpr int32_t kKnockOutCounterLimit = 20;
constexpr float kStillRootMotion = 0.00001f;

// Animation event bits.
constexpr uint32_t kEventWeaponInHand = 0x02;
constexpr uint32_t kEventWeaponAway = 0x08;
constexpr uint32_t kEventCommitA = 0x10;
constexpr uint32_t kEventCommitB = 0x80;

// Static, so both values are shared by all controllers and survive Initialise; Update advances
// them for the player alone, and they stop at their limits until something sets them lower.
int32_t s_fallCounter = 0;
int32_t s_knockOutCounter = 0;
} // namespace

namespace OnFootShared
{
int32_t& FallCounter()
{
    return s_fallCounter;
}
int32_t& KnockOutCounter()
{
    return s_knockOutCounter;
}

bool InSet(int32_t mode, std::initializer_list<int32_t> modes)
{
    for (const int32_t m : modes)
        if (m == mode)
            return true;
    return false;
}

float SafeRatio(float numerator, float denominator)
{
    // A zero, infinite or NaN denominator gives 0, which callers take as no speed or no duration
    // instead of passing a NaN into the motion.
    return denominator != 0.0f && std::isfinite(denominator) ? numerator / denominator : 0.0f;
}

Vector4 FlatNormalised(const Vector4& v, float minimum)
{
    // Height is dropped before measuring: (3, 5, 4) has flat length 5 and gives (0.6, 0, 0.8). The
    // second test below guards a minimum of 0 against division by zero.
    const Vector4 flat{v.x, 0.0f, v.z, 0.0f};
    const float length = flat.Length3();
    return length >= minimum && length > 0.0f ? flat.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 RotateAboutUp(const Vector4& v, float angle)
{
    // A positive angle turns +z toward +x: (0, 0, 1) turned by a quarter circle gives (1, 0, 0).
    // Height and w pass through.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

void DebugPrint(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    DevReport(__FILE__, "OnFootAnimController", __LINE__, "%s\n", text);
}
} // namespace OnFootShared

using namespace OnFootShared;

uint8_t OnFootAnimController::ModeFlags(int32_t mode)
{
    return mode >= 0 && mode < EFullBodyMode_Count ? kModeFlags[mode] : 0;
}

int32_t OnFootAnimController::GetFallCounter()
{
    return s_fallCounter;
}

int32_t OnFootAnimController::GetKnockOutCounter()
{
    return s_knockOutCounter;
}

void OnFootAnimController::ResetPlayerCounters(int32_t fall, int32_t knockOut)
{
    s_fallCounter = fall;
    s_knockOutCounter = knockOut;
}

// --- Life -----------------------------------------------------------------------------------------

void OnFootAnimController::Initialise(Character* character, CharacterBody* body)
{
    m_character = character;
    m_body = body;
    m_airborne = false;
    m_pendingWeapon = nullptr;
    m_overlayCountdown = 0;
    m_recoilCountdown = 0;
    m_reloadCountdown = 0;
    m_flinchCountdown = 0;
    m_lean = 0.0f;
    m_leanAnimation = -1;
    m_doorAngle = 0.0f;
    m_doorNode = 0;
    m_sequenceStep = 0;
    m_deadMark = false;
    m_yawRate = 0.0f;
    m_groundHeight = kNoGroundHeight;
    m_stuckCountdown = -2;
    m_commitStep = -1;
    m_lastFlinch = -1;
    m_occupantReaction = -2;
    m_savedSeat = -2;
    m_speedScale = 1.0f;
    m_doorWasOpen = true;
    m_actionSequence[0] = kNoAnimationNumber;
    m_postureRequest = 1;
    m_groundReported = false;
    m_bikeTransition = false;
    m_strafeQuadrant = 6;
    m_speed = 0.0f;
    m_previousSpeed = 0.0f;
    if (body == nullptr || character == nullptr)
        return;
    body->m_holdPose = false;
    // Walk, jog, run and strafe speeds are measured from the clips themselves, which needs m_body
    // set; values given to SetClipSpeeds are overwritten here, so that call has to follow
    // Initialise.
    m_clipSpeeds[0] = ClipSpeed(39);
    m_clipSpeeds[1] = ClipSpeed(40);
    m_clipSpeeds[2] = ClipSpeed(41);
    m_clipSpeeds[3] = ClipSpeed(96);

    // A character that is not on foot gets no mode at all, and Update skips it while both modes
    // stay None.
    if (body->m_state != ECharacterState_OnFoot || body->GetRideMode() != ERideMode_OnFoot)
    {
        m_fullBodyMode = EFullBodyMode_None;
        m_overlayMode = EOverlayMode_None;
        return;
    }
    if (HoldsWeapon() && WeaponType() == 0)
        DebugPrint("ERROR Initialise weapon type none");
    if (body->m_onSeatPoint)
    {
        PlaceAtSeat();
        EnterStand(true);
        m_overlayMode = EOverlayMode_Unarmed;
        return;
    }
    // The order is the priority: a running start clip wins over a crouch request, and that over
    // movement. The negated comparison below sends a NaN speed to standing.
    if (FullBodyAnimation() == Character::kStartClipAnimation)
        EnterRetch();
    else if (body->m_crouchRequest)
    {
        PlayFullBodyAnim(60, false);
        m_crouchBlend = 1.0f;
        m_fullBodyMode = EFullBodyMode_Crouch;
    }
    else if (!(DesiredSpeed() > kMoveThreshold))
        EnterStand(true);
    else if (body->m_aimRequest && HoldsWeapon())
        EnterAimMove(false);
    else
        EnterMove(DesiredSpeed(), false);
    m_overlayMode = EOverlayMode_Unarmed;
}

void OnFootAnimController::SetClipSpeeds(float walk, float jog, float run, float strafe)
{
    m_clipSpeeds[0] = walk;
    m_clipSpeeds[1] = jog;
    m_clipSpeeds[2] = run;
    m_clipSpeeds[3] = strafe;
}

void OnFootAnimController::ReleaseAnimations()
{
    if (m_body != nullptr && m_body->m_animationPlayer != nullptr)
    {
        LiveHandle(kLeanHandle, kLeanLayer);
        // Each number serves as handle index and as layer, so these three handles must be numbered
        // like their layers. LiveHandle runs first to empty a handle whose instance the player has
        // already removed, which must not be released again.
        for (const int32_t index : {kFullBodyHandle, kOverlayHandle, kLayer2Handle})
        {
            CharacterBody::ClipHandle& handle = m_body->m_clipHandles[index];
            LiveHandle(index, index);
            if (handle.m_handle.IsValid())
                m_body->m_animationPlayer->Release(handle.m_handle);
            handle.m_handle.Clear();
            handle.m_animation = CharacterBody::kNoAnimation;
        }
    }
    m_character = nullptr;
    m_body = nullptr;
    m_doorNode = 0;
    m_pullOut = nullptr;
    m_placing = false;
    m_fullBodyMode = EFullBodyMode_None;
    m_overlayMode = EOverlayMode_None;
}

// --- The step -------------------------------------------------------------------------------------

void OnFootAnimController::Update()
{
    if (m_character == nullptr || m_body == nullptr)
        return;
    if (m_fullBodyMode == EFullBodyMode_None && m_overlayMode == EOverlayMode_None)
        return;
    // Forced changes come first, so after a death or attack noticed now the handlers below already
    // run on the mode it led to.
    ForcedTransitions();
    if (m_postureRequest == 4)
        m_postureRequest = 0;
    m_raiseLayer1 = true;
    UpdateLean();
    UpdateFullBodyMode();
    UpdateOverlayMode();
    UpdateFlinch();
    RaiseLayer1();
    // Events are read after the handlers, so the mode tests made for them see the mode the
    // handlers left, not the one the step began with.
    HandleAnimationEvents();
    CountDown();
    if (IsPlayer())
    {
        if (s_fallCounter < kFallCounterLimit)
            ++s_fallCounter;
        if (s_knockOutCounter < kKnockOutCounterLimit)
            ++s_knockOutCounter;
    }
    CheckVehicleLink();
}

void OnFootAnimController::ForcedTransitions()
{
    // The branches are exclusive and ordered death, attack, pose, so at most one forced change
    // happens in a step. The mode's flags can veto each one, and m_deadMark also blocks the death
    // branch.
    const uint8_t flags = ModeFlags(m_fullBodyMode);
    CharacterBody& b = *m_body;
    if (b.m_health == 0.0f && !m_deadMark && (flags & EModeFlag_HandlesDeath) == 0)
    {
        m_character->StopScriptedClips();
        EnterDieStart();
    }
    else if (b.m_attacker != nullptr && b.m_health != 0.0f && (flags & EModeFlag_NoMeleeHit) == 0)
    {
        m_character->StopScriptedClips();
        EnterTakenDown();
    }
    else if (b.m_poseRequest && (flags & EModeFlag_NoPose) == 0)
    {
        m_character->StopScriptedClips();
        EnterHoldPose();
    }
}

void OnFootAnimController::UpdateFullBodyMode()
{
    switch (m_fullBodyMode)
    {
    case EFullBodyMode_None:
        return;
    case EFullBodyMode_Stand:
        return UpdateStand();
    case EFullBodyMode_DieStart:
        return UpdateDieStart();
    case EFullBodyMode_DieFall:
        return UpdateDieFall();
    case EFullBodyMode_Dead:
        return UpdateDead();
    case EFullBodyMode_Move:
        return UpdateMove();
    case EFullBodyMode_CrouchDown:
        return UpdateCrouchDown();
    case EFullBodyMode_Crouch:
        return UpdateCrouch();
    case EFullBodyMode_CrouchUp:
        return UpdateCrouchUp();
    case EFullBodyMode_CrouchMove:
        return UpdateCrouchMove();
    case EFullBodyMode_CrouchTurn:
        return UpdateCrouchTurn();
    case EFullBodyMode_AimStand:
        return UpdateAimStand();
    case EFullBodyMode_AimMove:
        return UpdateAimMove();
    case EFullBodyMode_EnterVehicle:
        return UpdateEnterVehicle();
    case EFullBodyMode_ApproachVehicle:
        return UpdateApproachVehicle();
    case EFullBodyMode_ExitVehicle:
        return UpdateExitVehicle();
    case EFullBodyMode_WalkOff:
        return UpdateWalkOff();
    case EFullBodyMode_DrawWeapon:
    case EFullBodyMode_HolsterWeapon:
        return UpdateDrawOrHolster();
    case EFullBodyMode_ThrownOff:
        return UpdateThrownOff();
    case EFullBodyMode_EjectedFatal:
        return UpdateEjectedFatal();
    case EFullBodyMode_JumpOff:
        return UpdateJumpOff();
    case EFullBodyMode_JumpOffLand:
        return UpdateJumpOffLand();
    case EFullBodyMode_BailOut:
        return UpdateBailOut();
    case EFullBodyMode_FallOut:
        return UpdateFallOut();
    case EFullBodyMode_BailOutFlight:
        return UpdateBailOutFlight();
    case EFullBodyMode_BailOutLand:
        return UpdateBailOutLand();
    case EFullBodyMode_GetUp:
        return UpdateGetUp();
    case EFullBodyMode_VerticalFall:
        return UpdateVerticalFall();
    case EFullBodyMode_FallLand:
        return UpdateFallLand();
    case EFullBodyMode_SlopeSlide:
        return UpdateSlopeSlide();
    case EFullBodyMode_KnockedOver:
        return UpdateKnockedOver();
    case EFullBodyMode_KnockedLand:
        return UpdateKnockedLand();
    case EFullBodyMode_KnockedGetUp:
        return UpdateKnockedGetUp();
    case EFullBodyMode_Takedown:
        return UpdateTakedown();
    case EFullBodyMode_TakenDown:
        return UpdateTakenDown();
    case EFullBodyMode_KnockedOut:
        return UpdateKnockedOut();
    case EFullBodyMode_Recover:
        return UpdateRecover();
    case EFullBodyMode_Stumble:
        return UpdateStumble();
    case EFullBodyMode_HoldPose:
        return UpdateHoldPose();
    case EFullBodyMode_ScriptedClip:
        return UpdateScriptedClip();
    case EFullBodyMode_AttachedWait:
        return UpdateAttachedWait();
    case EFullBodyMode_AttachedClip:
        return UpdateAttachedClip();
    case EFullBodyMode_Retch:
        return UpdateRetch();
    default:
        DebugPrint("Unknown full body mode %d", m_fullBodyMode);
        return;
    }
}

void OnFootAnimController::RaiseLayer1()
{
    if (!m_raiseLayer1 || m_body->m_animationPlayer == nullptr)
        return;
    AnimationPlayer& player = *m_body->m_animationPlayer;
    // The weight moves upward only, from 0 to 1 in ten steps; the minimum trims a last step such
    // as 0.95 + 0.1 to 1.
    const float weight = player.GetLayerWeight(kOverlayLayer);
    if (weight < 1.0f)
        player.SetLayerWeight(kOverlayLayer, std::min(1.0f, weight + kLayerRaisePerStep));
}

void OnFootAnimController::HandleAnimationEvents()
{
    CharacterBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    const uint32_t events = b.m_animationPlayer->GetEventMask();
    if ((events & kEventWeaponInHand) != 0 && m_pendingWeapon != nullptr)
        TakeWeaponInHand();
    if ((events & kEventWeaponAway) != 0)
    {
        // The animation number is compared rather than the handle, since a one-shot overlay leaves
        // its handle empty but still records its number.
        const int32_t overlay = b.m_clipHandles[kOverlayHandle].m_animation;
        if (overlay == 88 || overlay == 94 || m_fullBodyMode == EFullBodyMode_HolsterWeapon)
            PutWeaponAway();
    }
    // Either commit bit sets the step to −1, the value MayInterrupt tests for, but only in the two
    // vehicle modes.
    if ((events & (kEventCommitA | kEventCommitB)) != 0 &&
        (m_fullBodyMode == EFullBodyMode_EnterVehicle || m_fullBodyMode == EFullBodyMode_ExitVehicle))
        m_commitStep = -1;
    HandleVehicleEvents(events);
}

void OnFootAnimController::CountDown()
{
    // Only positive values count down, so negative ones such as the −2 that Initialise gives
    // m_stuckCountdown stay as markers. The overlay and flinch countdowns are not stepped here.
    if (m_recoilCountdown > 0)
        --m_recoilCountdown;
    if (m_reloadCountdown > 0)
        --m_reloadCountdown;
    if (m_stuckCountdown > 0)
        --m_stuckCountdown;
}

void OnFootAnimController::CheckVehicleLink()
{
    CharacterBody& b = *m_body;
    // These are the same mode numbers as in IsInVehicleTransitionOrThrown; the two lists must
    // change together, or a link could be dropped in the middle of a vehicle transition.
    if (b.m_linkedVehicle == nullptr || InSet(m_fullBodyMode, {13, 14, 17, 18, 19, 20, 21, 22, 24, 25, 26}))
        return;
    const bool still = m_fullBodyMode == EFullBodyMode_Stand && m_speed < kMoveThreshold &&
                       b.m_rootMotion.Length3() < kStillRootMotion;
    if (still || b.m_currentVehicle != nullptr)
        return;
    b.m_seatFlags = (b.m_seatFlags & ~1) | 2;
    b.m_seatType = -1;
    m_savedSeat = -2;
    m_occupantReaction = -2;
    m_character->SetLinkedVehicle(nullptr, -2);
}

// --- Predicates -----------------------------------------------------------------------------------

bool OnFootAnimController::IsInVehicleTransitionOrThrown() const
{
    // The numbers here and in the predicates below are EFullBodyMode values, so renumbering the
    // enum silently changes their answers.
    return InSet(m_fullBodyMode, {13, 14, 17, 18, 19, 20, 21, 22, 24, 25, 26});
}

bool OnFootAnimController::IsCrouching() const
{
    return InSet(m_fullBodyMode, {6, 7, 9, 10});
}

int32_t OnFootAnimController::GetCrouchStage() const
{
    // Mode 8 has a stage of its own although IsCrouching leaves it out, so a nonzero stage does
    // not imply that IsCrouching is true.
    if (m_fullBodyMode == 6)
        return 1;
    if (m_fullBodyMode == 8)
        return 2;
    return InSet(m_fullBodyMode, {7, 9, 10}) ? 3 : 0;
}

bool OnFootAnimController::IsAirborneOrDown() const
{
    // IsThrownAndLanding, IsLandingFromThrow, IsFalling and IsKnockedOver divide these 11 modes
    // among them without overlap; IsSliding picks one of the two falling modes. A mode added to
    // one of them belongs here too, since IsBusyInAnimation and MayInterrupt rely on this set.
    return InSet(m_fullBodyMode, {18, 20, 21, 22, 23, 24, 25, 27, 29, 30, 31});
}

bool OnFootAnimController::IsThrownAndLanding() const
{
    return InSet(m_fullBodyMode, {18, 20, 22, 23, 24});
}

bool OnFootAnimController::IsLandingFromThrow() const
{
    return InSet(m_fullBodyMode, {21, 25});
}

bool OnFootAnimController::IsFalling() const
{
    return InSet(m_fullBodyMode, {27, 29});
}

bool OnFootAnimController::IsKnockedOver() const
{
    return InSet(m_fullBodyMode, {30, 31});
}

bool OnFootAnimController::IsSliding() const
{
    return m_fullBodyMode == 29;
}

bool OnFootAnimController::IsGettingUp() const
{
    return InSet(m_fullBodyMode, {26, 32});
}

bool OnFootAnimController::IsKnockedOut() const
{
    return InSet(m_fullBodyMode, {34, 35, 36});
}

bool OnFootAnimController::IsLowToTheGround() const
{
    return InSet(m_fullBodyMode, {3, 4, 7, 9, 10, 25, 31, 32, 35});
}

bool OnFootAnimController::IsAttachedOrWalkingOff() const
{
    return InSet(m_fullBodyMode, {40, 41, 42});
}

bool OnFootAnimController::IsBusy() const
{
    return m_body == nullptr || HoldsWeapon() || IsBusyInAnimation();
}

bool OnFootAnimController::IsBusyInAnimation() const
{
    if (m_body == nullptr)
        return true;
    const CharacterBody& b = *m_body;
    return b.m_state != ECharacterState_OnFoot || b.m_health == 0.0f || b.m_groundObject != nullptr ||
           IsAirborneOrDown() || b.m_poseCountdown > 0 || (ModeFlags(m_fullBodyMode) & EModeFlag_FreeForCommand) == 0;
}

bool OnFootAnimController::MayStartTakedown()
{
    return (ModeFlags(m_fullBodyMode) & EModeFlag_MayTakeDown) != 0 && FindNearbyVictim(false);
}

bool OnFootAnimController::MayInterrupt() const
{
    if (m_body == nullptr)
        return true;
    const bool free = !m_airborne && !IsAirborneOrDown();
    // The commit step counts in opposite ways by state: 0 and 3 need it to differ from −1, while 6
    // and 7 need exactly −1. States 4 and 5 refuse outright, and an unlisted state permits even
    // when the character is airborne.
    switch (m_body->m_state)
    {
    case 0:
    case 3:
        return free && m_commitStep != -1;
    case 1:
        return free;
    case 4:
    case 5:
        return false;
    case 6:
    case 7:
        return free && m_commitStep == -1;
    default:
        return true;
    }
}

// --- Playing --------------------------------------------------------------------------------------

ClipRef OnFootAnimController::FindClip(int32_t animation, bool overlay) const
{
    if (m_body == nullptr)
        return ClipRef{};
    // The context is a local copy, so clearing the seat class makes overlay lookups ignore the
    // seat without changing what full body lookups see.
    CharacterClipContext context = m_body->ClipContext();
    if (overlay)
        context.m_seatClass = 0;
    return FindCharacterClipRef(context, animation);
}

void OnFootAnimController::PlayFullBodyAnim(int32_t animation, bool fade)
{
    PlayFullBodyClip(FindClip(animation, false), animation);
    (void)fade;
    // PlayFullBodyClip starts the clip with its usual −1 fade argument, so an immediate start is
    // made by zeroing the fade-in afterwards, provided a clip did start.
    if (m_body != nullptr && !fade && FullBodyHandle().IsValid())
        FullBodyHandle().SetFadeIn(0.0f);
}

void OnFootAnimController::PlayFullBodyClip(const ClipRef& clip, int32_t animation)
{
    CharacterBody& b = *m_body;
    CharacterBody::ClipHandle& handle = b.m_clipHandles[kFullBodyHandle];
    // Order matters: a stale handle is emptied first, then a live one is released, and only then
    // is the new clip played, so the handle is not overwritten while it still refers to a playing
    // instance.
    LiveHandle(kFullBodyHandle, kFullBodyLayer);
    if (b.m_animationPlayer != nullptr && handle.m_handle.IsValid())
        b.m_animationPlayer->Release(handle.m_handle);
    handle.m_handle.Clear();
    handle.m_animation = CharacterBody::kReleasedAnimation;
    if (b.m_animationPlayer == nullptr || clip.IsNull())
    {
        handle.m_animation = CharacterBody::kNoAnimation;
        return;
    }
    handle.m_handle = b.m_animationPlayer->PlayClip(clip, kFullBodyLayer, -1.0f);
    // The number is recorded only with a valid handle, so kNoAnimation tells that nothing started;
    // PlayOverlayAnim records its number regardless.
    handle.m_animation = handle.m_handle.IsValid() ? animation : CharacterBody::kNoAnimation;
}

float OnFootAnimController::PlayOverlayAnim(int32_t animation, bool once, bool fade)
{
    CharacterBody& b = *m_body;
    CharacterBody::ClipHandle& handle = b.m_clipHandles[kOverlayHandle];
    LiveHandle(kOverlayHandle, kOverlayLayer);
    if (b.m_animationPlayer != nullptr && handle.m_handle.IsValid())
        b.m_animationPlayer->Release(handle.m_handle);
    handle.m_handle.Clear();
    const ClipRef clip = FindClip(animation, true);
    handle.m_animation = animation;
    if (b.m_animationPlayer == nullptr || clip.IsNull())
        return 0.0f;
    // A clip played once is left to the player and the handle stays empty, so FadeOverlay has
    // nothing to fade for it and only the animation number remembers it.
    if (once)
        b.m_animationPlayer->PlayOnce(clip, kOverlayLayer, 1.0f, 0.0f);
    else
        handle.m_handle = b.m_animationPlayer->PlayClip(clip, kOverlayLayer, fade ? -1.0f : 0.0f);
    return clip.GetDuration();
}

void OnFootAnimController::PlayLayer2Anim(int32_t animation)
{
    CharacterBody& b = *m_body;
    const ClipRef clip = FindClip(animation, true);
    b.m_clipHandles[kLayer2Handle].m_animation = animation;
    if (b.m_animationPlayer != nullptr && !clip.IsNull())
        b.m_animationPlayer->PlayOnce(clip, kLayer2, 1.0f, 0.0f);
}

void OnFootAnimController::PlayLeanAnim(int32_t animation)
{
    CharacterBody& b = *m_body;
    CharacterBody::ClipHandle& handle = b.m_clipHandles[kLeanHandle];
    LiveHandle(kLeanHandle, kLeanLayer);
    if (b.m_animationPlayer != nullptr && handle.m_handle.IsValid())
        b.m_animationPlayer->Release(handle.m_handle);
    handle.m_handle.Clear();
    handle.m_animation = animation;
    const ClipRef clip = FindClip(animation, true);
    if (b.m_animationPlayer != nullptr && !clip.IsNull())
        handle.m_handle = b.m_animationPlayer->PlayClip(clip, kLeanLayer, -1.0f);
}

void OnFootAnimController::TakeRootMotion(bool worldSpace, bool keepSign)
{
    CharacterBody& b = *m_body;
    const AnimHandle& handle = FullBodyHandle();
    const ClipRef clip = handle.IsValid() ? handle.GetClip() : ClipRef{};
    const float speed = handle.IsValid() ? handle.GetSpeed() : 0.0f;
    // The displacement of the whole clip is shared over the steps it plays: 2 seconds at speed 2
    // last 1 second, so each step gets 1/kStepsPerSecond of it. A zero speed or missing clip ends
    // in no motion.
    const float steps = SafeRatio(clip.GetDuration(), speed) * kStepsPerSecond;
    Vector4 local = clip.IsNull() ? Vector4{} : clip.GetRootDisplacement();
    if (!keepSign)
        local = local.Negate3();
    local = steps > 0.0f ? local.Scale3(1.0f / steps) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (worldSpace)
    {
        // The motion is rotated with the body's axes as they are now; if the body turns later, the
        // stored motion keeps its old direction until it is taken again.
        const Matrix44& m = b.m_worldMatrix;
        local = m.m_rows[0].Scale3(local.x).Add3(m.m_rows[1].Scale3(local.y)).Add3(m.m_rows[2].Scale3(local.z));
    }
    local.w = 0.0f;
    b.m_rootMotion = local;
}

void OnFootAnimController::TakeRootMotionWithOffset(const Vector4& offset, bool worldSpace, bool keepSign)
{
    TakeRootMotion(worldSpace, keepSign);
    // The offset is spread evenly over the clip's steps: at least one, so that a clip of no length
    // takes it at once.
    const AnimHandle& handle = FullBodyHandle();
    const ClipRef clip = handle.IsValid() ? handle.GetClip() : ClipRef{};
    const float seconds = clip.IsNull() ? 0.0f : SafeRatio(clip.GetDuration(), handle.GetSpeed());
    const float steps = std::max(1.0f, std::trunc(seconds * kStepsPerSecond));
    // The offset is added without rotation, so it has to be in the same space as the motion chosen
    // by worldSpace. A play time of 29.6 steps counts as 29.
    m_body->m_rootMotion.Add3InPlace(Vector4{offset.x, offset.y, offset.z, 0.0f}.Scale3(1.0f / steps));
    m_body->m_rootMotion.w = 0.0f;
}

void OnFootAnimController::TakeTurnRate()
{
    const AnimHandle& handle = FullBodyHandle();
    const ClipRef clip = handle.IsValid() ? handle.GetClip() : ClipRef{};
    const float seconds = handle.IsValid() ? SafeRatio(clip.GetDuration(), handle.GetSpeed()) : 0.0f;
    if (clip.IsNull() || !(seconds > 0.0f))
    {
        m_yawRate = 0.0f;
        return;
    }
    // The heading of the turned forward axis is the clip's yaw, other rotation being dropped; a
    // quarter turn in half a second gives π radians per second. atan2 stays within ±π, so a clip
    // turning more than half a circle reads as the shorter turn the other way.
    Matrix33 rotation;
    rotation.SetFromQuaternion(clip.GetRootRotationDelta());
    m_yawRate = std::atan2(rotation.m_rows[2].x, rotation.m_rows[2].z) / seconds;
}

void OnFootAnimController::ApplyTurnRate()
{
    if (m_yawRate == 0.0f)
        return;
    Matrix44& m = m_body->m_worldMatrix;
    const float angle = m_yawRate / kStepsPerSecond;
    m.m_rows[0] = RotateAboutUp(m.m_rows[0], angle);
    m.m_rows[2] = RotateAboutUp(m.m_rows[2], angle);
}

void OnFootAnimController::MakeUpright()
{
    Matrix44& m = m_body->m_worldMatrix;
    Vector4 forward{m.m_rows[2].x, 0.0f, m.m_rows[2].z, 0.0f};
    const float length = forward.Length3();
    // Facing almost straight up or down leaves no usable heading, so +z is taken. Right is up ×
    // forward, which gives +x for a body facing +z; the position row is not touched.
    forward = length < 0.01f ? Vector4{0.0f, 0.0f, 1.0f, 0.0f} : forward.Scale3(1.0f / length);
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    m.m_rows[1] = up;
    m.m_rows[2] = forward;
    m.m_rows[0] = up.Cross(forward);
}

bool OnFootAnimController::TurnToward(const Vector4& direction, float largestAngle)
{
    Matrix44& m = m_body->m_worldMatrix;
    // A direction without a flat part leaves the matrix as it was and returns false, just as an
    // unfinished turn does, so false alone does not mean that a turn took place.
    const Vector4 target = FlatNormalised(direction, 0.00001f);
    if (target.IsZero())
        return false;
    const Vector4 forward = FlatNormalised(m.m_rows[2], 0.00001f);
    const float dot = forward.Dot3(target);
    bool reached = false;
    // A smaller angle has a larger cosine, so this holds when the rest of the turn fits in one
    // call. With a limit of 0.1, whose cosine is 0.995, a target 0.05 away (0.99875) is reached at
    // once, while one at a right angle (0) is approached by 0.1. The limit must lie between 0 and
    // π.
    if (std::cos(largestAngle) <= dot || forward.IsZero())
    {
        m.m_rows[2] = target;
        reached = true;
    }
    else
    {
        // Turning toward the target's side: the cross product's height picks the sense (a positive
        // angle turns +z toward +x, the sense in which the height of forward × target is positive).
        const float side = forward.Cross(target).y;
        m.m_rows[2] = RotateAboutUp(forward, side >= 0.0f ? largestAngle : -largestAngle);
    }
    MakeUpright();
    return reached;
}

float OnFootAnimController::ClipSpeed(int32_t animation) const
{
    const ClipRef clip = FindClip(animation, false);
    return clip.IsNull() ? 0.0f : SafeRatio(clip.GetRootDisplacement().Length3(), clip.GetDuration());
}

void OnFootAnimController::FadeOverlay(int32_t mode)
{
    if (m_body == nullptr)
        return;
    CharacterBody& b = *m_body;
    CharacterBody::ClipHandle& handle = b.m_clipHandles[kOverlayHandle];
    LiveHandle(kOverlayHandle, kOverlayLayer);
    // The player is asked to fade the clip out itself, so the handle can be emptied at once and a
    // new overlay may start while the old one fades.
    if (b.m_animationPlayer != nullptr && handle.m_handle.IsValid())
        b.m_animationPlayer->FadeOutAndRelease(handle.m_handle, 0.2f);
    handle.m_handle.Clear();
    handle.m_animation = CharacterBody::kReleasedAnimation;
    m_overlayMode = mode;
}

void OnFootAnimController::OverlayOff()
{
    FadeOverlay(EOverlayMode_Off);
    // Other characters lose their weapon with the overlay while the player keeps it; the variant
    // and locator key are cleared too, so that they do not keep the old weapon's values.
    if (!IsPlayer() && m_character != nullptr && HoldsWeapon())
    {
        m_character->SetHeldWeapon(nullptr);
        m_body->m_clipVariant = 0;
        m_body->m_weaponLocatorKey = 0;
    }
}

// --- Small reads ----------------------------------------------------------------------------------

bool OnFootAnimController::IsPlayer() const
{
    return m_body != nullptr && m_body->m_list == Character::kPlayerList;
}

AnimHandle& OnFootAnimController::LiveHandle(int32_t index, int layer) const
{
    // The player removes an instance that has played out and faded: a handle to it is then empty.
    AnimHandle& handle = m_body->m_clipHandles[index].m_handle;
    if (handle.IsNull())
        return handle;
    const AnimationPlayer* const player = m_body->m_animationPlayer;
    // Instances are compared by address and the handle's own is not read, since it may be gone.
    // The layer must be the one the clip was played on, or a running clip would not be found and
    // its handle emptied; without a player the handle is emptied too.
    for (const AnimInstance* instance = player != nullptr ? player->GetChain(layer) : nullptr; instance != nullptr;
         instance = instance->m_next)
        if (instance == handle.GetInstance())
            return handle;
    handle.Clear();
    return handle;
}

AnimHandle& OnFootAnimController::FullBodyHandle() const
{
    return LiveHandle(kFullBodyHandle, kFullBodyLayer);
}

bool OnFootAnimController::FullBodyFinished() const
{
    const AnimHandle& handle = FullBodyHandle();
    // An empty handle counts as finished, so a mode waiting for a missing or removed clip moves on
    // instead of waiting forever.
    return handle.IsNull() || handle.HasFinished();
}

int32_t OnFootAnimController::FullBodyAnimation() const
{
    return m_body->m_clipHandles[kFullBodyHandle].m_animation;
}

int32_t OnFootAnimController::WeaponType() const
{
    return HoldsWeapon() ? WeaponHandsOf(m_body->m_heldWeapon) : 0;
}

bool OnFootAnimController::HoldsWeapon() const
{
    return m_character != nullptr && m_character->HasHeldWeapon();
}

float OnFootAnimController::DesiredSpeed() const
{
    return m_body->m_moveDirection.Length3();
}

Vector4& OnFootAnimController::Position() const
{
    return m_body->m_worldMatrix.m_rows[3];
}

Vector4& OnFootAnimController::Velocity() const
{
    return m_body->m_extraVelocity;
}

const Vector4& OnFootAnimController::GetVelocity() const
{
    static const Vector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};
    return m_body != nullptr ? m_body->m_extraVelocity : kZero;
}

Vector4& OnFootAnimController::RootMotion() const
{
    return m_body->m_rootMotion;
}

float OnFootAnimController::RandomUnit() const
{
    CharacterManager* const manager = CharacterManager::Get();
    // Draws come from the one shared manager; without it the result is 0 every time.
    return manager != nullptr ? manager->NextRandomFloat() : 0.0f;
}
