// The overlay half of the on-foot controller: what layers 1 and 2 play over the full-body clip,
// steered by the posture request the full-body modes write: the weapon held while standing,
// crouching and moving, the stances a shot starts, the aim up and down, the pump after a shot,
// the draw, reload and holster overlays, the unarmed fidgets and the running arm swings.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/CharacterSeats.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <cmath>

using namespace OnFootShared;

namespace
{
// Runs a state machine for the overlay clip: UpdateOverlayMode calls the handler of the current
// m_overlayMode, and most handlers first let m_overlayCountdown run out, then try a draw, reload
// or holster, and then follow m_postureRequest into another mode through the Enter methods.
// Stances and the moving aim also spend m_stanceCountdown and hold back a saved fire request until
// the clip raises an event. A pump or reload goes back to m_overlayReturnMode. Looking up or down
// doesn't change the clip's timing but the weight of the overlay layer.
constexpr int32_t kArmedIdleClip = 67;
constexpr int32_t kCrouchStanceClip = 61;
constexpr int32_t kStandStanceClip = 63;
constexpr int32_t kCarryClip = 91;
constexpr int32_t kHeavyCarryClip = 95;
constexpr int32_t kAimMoveClip = 42;
constexpr int32_t kAimMoveEntries[3] = {43, 44, 67};
constexpr int32_t kAimDownClip = 78;
constexpr int32_t kAimUpClip = 79;
constexpr int32_t kBlendedAimDown = 104;
constexpr int32_t kBlendedAimUp = 112;
constexpr int32_t kDrawOverlayClip = 215;
constexpr int32_t kHeavyDrawOverlayClip = 93;
constexpr int32_t kHolsterOverlayClip = 88;
constexpr int32_t kHeavyHolsterOverlayClip = 94;
constexpr int32_t kCrouchPumpClip = 72;
constexpr int32_t kPumpClip = 87;
// First of three consecutive clips, 55 to 57; IsRunSwing and the random pick in UpdateRunSwings
// both rely on them staying adjacent.
constexpr int32_t kFirstRunSwingClip = 55;
// Weapons of this type use their own clips: 95 instead of 91 to carry, 93 instead of 215 to draw
// and 94 instead of 88 to holster.
constexpr int32_t kHeavyWeaponType = 14;
constexpr int32_t kStanceSteps = 60;
/// While the aim-pitch blend's entry fades another overlay out.
constexpr int32_t kAimBlendWaitSteps = 9;
/// The stance or aim-pitch overlay state of no strafe quadrant: the next aim overlay restarts.
constexpr int32_t kNoAimState = 6;
constexpr int32_t kAimUpState = 5;
constexpr int32_t kAimDownState = 4;
// Turn angle that gives the aim overlay its full layer weight; half of it, 0.575, gives a weight
// of 0.5.
constexpr float kAimPitchRange = 1.15f;
constexpr float kFadeSeconds = 0.2f;
/// The pump of a shot while moving and aiming starts this much before the clip's end.
constexpr float kAimMovePumpLead = 0.1f;
constexpr float kRunSwingWeight = 0.5f;

bool IsRunSwing(int32_t animation)
{
    return animation >= kFirstRunSwingClip && animation < kFirstRunSwingClip + 3;
}

bool IsCarry(int32_t animation)
{
    return animation == kCarryClip || animation == kHeavyCarryClip;
}
} // namespace

void OnFootAnimController::UpdateOverlayMode()
{
    switch (m_overlayMode)
    {
    case EOverlayMode_None:
    case EOverlayMode_Off:
        return;
    case EOverlayMode_Unarmed:
        return UpdateUnarmedOverlay();
    case EOverlayMode_ArmedIdle:
        return UpdateArmedIdleOverlay();
    case EOverlayMode_CrouchStance:
        return UpdateStanceOverlay(true);
    case EOverlayMode_StandStance:
        return UpdateStanceOverlay(false);
    case EOverlayMode_ArmedMove:
        return UpdateArmedMoveOverlay();
    case EOverlayMode_AimMove:
        return UpdateAimMoveOverlay();
    case EOverlayMode_AimPitch:
        return UpdateAimOverlay(false);
    case EOverlayMode_AimPitchBlend:
        return UpdateAimOverlay(true);
    case EOverlayMode_ReloadStart:
        return UpdateShellReload();
    case EOverlayMode_ReloadEnd:
        return UpdateReloadEnd();
    case EOverlayMode_AwaitPump:
        return UpdateAwaitPump();
    case EOverlayMode_Pump:
        return UpdatePump();
    case EOverlayMode_Fidget:
        return UpdateFidgetOverlay();
    default:
        DebugPrint("Unknown overlay mode %d", m_overlayMode);
        return;
    }
}

// Counts one step down and tells whether the overlay must still wait, so it should be called once
// per update. A countdown of 3 gives true, true, then false: the handler acts on the third call.
// At zero it stays at zero.
bool OnFootAnimController::OverlayCountdownRuns()
{
    if (m_overlayCountdown > 0)
        --m_overlayCountdown;
    return m_overlayCountdown > 0;
}

// --- Draw, reload and holster ---------------------------------------------------------------------

bool OnFootAnimController::CheckForOverlayDrawReloadHolster(int32_t returnMode, bool longer)
{
    // A true result tells the calling handler to stop for this step, as a new overlay action has
    // begun. The order sets the priority: a pending weapon is drawn before a reload is looked at,
    // and a reload goes before a holster. returnMode matters only to the shell-by-shell reload and
    // longer only to the whole-clip one.
    if ((ModeFlags(m_fullBodyMode) & EModeFlag_NoOverlayAction) != 0)
        return false;
    CharacterBody& b = *m_body;
    const bool onFoot = b.m_state == ECharacterState_OnFoot;
    if (b.m_pendingWeapon != nullptr && onFoot)
    {
        m_character->ClearHeldWeapon();
        m_pendingWeapon = b.m_pendingWeapon;
        b.m_clipVariant = WeaponHandsOf(*m_pendingWeapon);
        if (b.m_clipVariant == 0)
            DebugPrint("ERROR CheckForOverlayDrawReloadHolster weapon type none");
        const bool heavy = m_pendingWeapon->GetWeaponType() == kHeavyWeaponType;
        // The countdown lasts as long as the clip, so the handler of the unchanged overlay mode
        // does nothing more until the draw is over.
        m_overlayCountdown = StepsOf(PlayOverlayAnim(heavy ? kHeavyDrawOverlayClip : kDrawOverlayClip, true, false));
        return true;
    }
    const bool armed = HoldsWeapon();
    if (b.m_reloadRequest && armed && b.m_heldWeapon.CanReload() && onFoot)
    {
        if (ReloadsShellByShell(b.m_heldWeapon.GetWeaponType()))
            StartShellReload(returnMode);
        else
            StartWholeClipReload(longer);
        return true;
    }
    // Besides an explicit request, a held weapon is put away as soon as the weapon-out request is
    // gone. Unlike the draw and the reload, this doesn't need the on-foot state.
    if (b.m_holsterRequest || (!b.m_weaponOutRequest && armed))
    {
        const bool heavy = b.m_heldWeapon.GetWeaponType() == kHeavyWeaponType;
        m_overlayCountdown =
            StepsOf(PlayOverlayAnim(heavy ? kHeavyHolsterOverlayClip : kHolsterOverlayClip, true, false));
        return true;
    }
    return false;
}

// --- The modes ------------------------------------------------------------------------------------

void OnFootAnimController::UpdateUnarmedOverlay()
{
    if (OverlayCountdownRuns() || CheckForOverlayDrawReloadHolster(EOverlayMode_Unarmed, true))
        return;
    // The request numbers keep their meaning across the handlers: 1 fades the overlay, 2 asks for
    // the armed idle, 3 for the armed move, 4 for a shot, 5 for the aim pitch, 6 for its blended
    // form, 7 for a pump and 8 for a fidget. A handler ignores those it has no case for.
    switch (m_postureRequest)
    {
    case 2:
        return EnterArmedIdle();
    case 3:
        return EnterArmedMove();
    case 5:
        return EnterAimPitch();
    case 7:
        return AwaitPump(EOverlayMode_Unarmed);
    case 8:
        return PlayFidget();
    default:
        return;
    }
}

void OnFootAnimController::UpdateArmedIdleOverlay()
{
    if (OverlayCountdownRuns() || CheckForOverlayDrawReloadHolster(EOverlayMode_ArmedIdle, true))
        return;
    switch (m_postureRequest)
    {
    case 1:
        return FadeOverlay();
    case 3:
        return EnterArmedMove();
    case 4:
        return EnterStance(m_fullBodyMode == EFullBodyMode_Crouch);
    default:
        // Without a restart this does nothing while the idle clip is live, so it only brings the
        // clip back after something else has replaced it.
        if (HoldsWeapon())
            PlayOverlaySynchronised(kArmedIdleClip, false);
        return;
    }
}

void OnFootAnimController::UpdateStanceOverlay(bool crouched)
{
    const int32_t mode = crouched ? EOverlayMode_CrouchStance : EOverlayMode_StandStance;
    if (OverlayCountdownRuns() || CheckForOverlayDrawReloadHolster(mode, !crouched))
        return;
    const int32_t request = m_postureRequest;
    if (request == 1)
        return FadeOverlay();
    if (!crouched && request == 6)
        return EnterAimPitchBlend();
    // Requests 1 and 6 are served above even when the stance has run out; the ones below need time
    // left and a weapon in hand. Passing this test also means the countdown is positive, which the
    // sign change further down depends on.
    if (m_stanceCountdown <= 0 || !HoldsWeapon())
        return EnterArmedIdle();
    if (crouched && request == 5)
        return EnterAimPitch();
    if (!crouched && request == 3)
        return EnterArmedMove();
    if (crouched != (m_fullBodyMode == EFullBodyMode_Crouch))
    {
        // The stance changes with the body and keeps its remaining time.
        m_stanceCountdown = -m_stanceCountdown;
        return EnterStance(!crouched);
    }
    if (request == 7)
        return AwaitPump(mode);
    PlayOverlaySynchronised(crouched ? kCrouchStanceClip : kStandStanceClip, false);
    --m_stanceCountdown;
    if (request == 4)
    {
        // Each new shot request gives the stance its full 60 steps again, so it ends only after a
        // pause in the shooting.
        m_stanceCountdown = kStanceSteps;
        SaveFireRequest();
    }
    FireAtOverlayEvent();
}

void OnFootAnimController::UpdateArmedMoveOverlay()
{
    if (OverlayCountdownRuns() || CheckForOverlayDrawReloadHolster(EOverlayMode_ArmedMove, true))
        return;
    switch (m_postureRequest)
    {
    case 1:
        FadeRunSwings();
        return FadeOverlay();
    case 4:
        FadeRunSwings();
        return EnterAimMoveOverlay();
    case 2:
        FadeRunSwings();
        return EnterArmedIdle();
    case 5:
        FadeRunSwings();
        return EnterAimPitch();
    case 6:
        FadeRunSwings();
        return EnterAimPitchBlend();
    default:
        break;
    }
    const int32_t playing = m_body->m_clipHandles[kOverlayHandle].m_animation;
    // EnterArmedMove sets this mode without a weapon too, but then plays no carry clip. That
    // leaves the layer free for the arm swings, while an armed character gets its carry clip back
    // here if another clip has taken its place.
    if (HoldsWeapon() && !IsCarry(playing))
        EnterArmedMove();
    UpdateRunSwings();
}

void OnFootAnimController::UpdateAimMoveOverlay()
{
    if (OverlayCountdownRuns() || CheckForOverlayDrawReloadHolster(EOverlayMode_AimMove, false))
        return;
    const int32_t request = m_postureRequest;
    if (request == 1)
        return FadeOverlay();
    if (request == 2)
        return EnterArmedIdle();
    if (request == 5)
        return EnterAimPitch();
    if (!HoldsWeapon() || m_stanceCountdown <= 0)
        return EnterArmedMove();
    if (request == 6)
        return EnterAimPitchBlend();
    if (request == 7)
        return AwaitPump(EOverlayMode_AimMove);
    AnimHandle& handle = LiveHandle(kOverlayHandle, kOverlayLayer);
    // Refreshed on every step so that the aiming arms keep the same blend as the moving legs.
    if (handle.IsValid())
        handle.SetBlendWeights(m_locomotionWeights, 4, false);
    --m_stanceCountdown;
    if (request == 4)
    {
        m_stanceCountdown = kStanceSteps;
        SaveFireRequest();
    }
    FireAtOverlayEvent();
}

void OnFootAnimController::UpdateAimOverlay(bool blended)
{
    if (OverlayCountdownRuns())
        return;
    const int32_t mode = blended ? EOverlayMode_AimPitchBlend : EOverlayMode_AimPitch;
    if (CheckForOverlayDrawReloadHolster(mode, true))
    {
        // The action has replaced the aim clip, so the remembered state is dropped and the next
        // aim update starts the clip afresh instead of taking it as still playing.
        m_aimOverlayState = kNoAimState;
        return;
    }
    switch (m_postureRequest)
    {
    case 1:
        return FadeOverlay();
    case 2:
        return EnterArmedIdle();
    case 3:
        return EnterArmedMove();
    case 5:
    case 6:
        // The other of the two aim overlays.
        if ((m_postureRequest == 6) != blended)
            return blended ? EnterAimPitch() : EnterAimPitchBlend();
        break;
    case 7:
        m_aimOverlayState = kNoAimState;
        return AwaitPump(mode);
    default:
        break;
    }
    if (blended)
        UpdateAimPitchBlend(false);
    else
        UpdateAimPitch(false);
}

void OnFootAnimController::UpdateFidgetOverlay()
{
    if (OverlayCountdownRuns())
        return;
    if (CheckForOverlayDrawReloadHolster(EOverlayMode_Unarmed, true))
    {
        m_overlayMode = EOverlayMode_Unarmed;
        return;
    }
    switch (m_postureRequest)
    {
    case 2:
        return EnterArmedIdle();
    case 3:
        FadeOverlay();
        return EnterArmedMove();
    case 5:
        return EnterAimPitch();
    case 7:
        return AwaitPump(EOverlayMode_Unarmed);
    default:
        break;
    }
    const AnimHandle& fidget = LiveHandle(kOverlayHandle, kOverlayLayer);
    // A fidget isn't looped: it is faded when its clip ends or is gone, and cut short as soon as a
    // shot's recoil is running.
    if (m_recoilCountdown > 0 || fidget.IsNull() || fidget.HasFinished())
        FadeOverlay();
}

void OnFootAnimController::UpdateReloadEnd()
{
    if (OverlayCountdownRuns())
        return;
    m_overlayMode = m_overlayReturnMode;
}

void OnFootAnimController::UpdateAwaitPump()
{
    m_overlayCountdown = 2;
    // The pump clip waits for the recoil of the shot to end; until then this mode is kept and
    // tested again on each step.
    if (m_recoilCountdown > 0)
        return;
    const bool crouched = InSet(m_fullBodyMode, {6, 7, 9, 10});
    const float length = PlayOverlayAnim(crouched ? kCrouchPumpClip : kPumpClip, true, false);
    const float lead = m_overlayReturnMode == EOverlayMode_AimMove ? kAimMovePumpLead : 0.0f;
    // For a clip of length 0.8 the moving aim waits StepsOf(0.7) and other modes StepsOf(0.8). The
    // lower bound covers clips shorter than the lead.
    m_overlayCountdown = std::max(0, StepsOf(length - lead));
    m_overlayMode = EOverlayMode_Pump;
}

void OnFootAnimController::UpdatePump()
{
    if (OverlayCountdownRuns())
        return;
    // Uses up the request; otherwise the mode returned to would see 7 again and start a second
    // pump.
    if (m_postureRequest == 7)
        m_postureRequest = 0;
    m_overlayMode = m_overlayReturnMode;
}

// --- Entries --------------------------------------------------------------------------------------

void OnFootAnimController::EnterArmedIdle()
{
    if (HoldsWeapon())
        PlayOverlaySynchronised(kArmedIdleClip, true);
    m_overlayMode = EOverlayMode_ArmedIdle;
}

void OnFootAnimController::EnterStance(bool crouched)
{
    PlayOverlaySynchronised(crouched ? kCrouchStanceClip : kStandStanceClip, true);
    // A negative countdown is the sign from UpdateStanceOverlay that the body went between
    // crouching and standing: -25 continues with 25 steps. Zero or a positive value is a fresh
    // stance and gets 60.
    m_stanceCountdown = m_stanceCountdown < 0 ? -m_stanceCountdown : kStanceSteps;
    SaveFireRequest();
    m_overlayMode = crouched ? EOverlayMode_CrouchStance : EOverlayMode_StandStance;
}

void OnFootAnimController::EnterArmedMove()
{
    if (HoldsWeapon())
        PlayOverlayAnim(m_body->m_heldWeapon.GetWeaponType() == kHeavyWeaponType ? kHeavyCarryClip : kCarryClip, false,
                        true);
    m_overlayMode = EOverlayMode_ArmedMove;
}

void OnFootAnimController::EnterAimMoveOverlay()
{
    PlayOverlayAnim(kAimMoveClip, false, true);
    AnimHandle& handle = LiveHandle(kOverlayHandle, kOverlayLayer);
    if (handle.IsValid())
    {
        // With clip 42 itself these three make four blend entries, in the order of the four
        // locomotion weights set below.
        for (const int32_t entry : kAimMoveEntries)
            handle.AddBlendEntry(FindClip(entry, true));
        handle.SetBlendWeights(m_locomotionWeights, 4, false, true);
    }
    m_stanceCountdown = kStanceSteps;
    SaveFireRequest();
    m_overlayMode = EOverlayMode_AimMove;
}

void OnFootAnimController::EnterAimPitch()
{
    m_aimOverlayState = kNoAimState;
    m_overlayMode = EOverlayMode_AimPitch;
    UpdateAimPitch(true);
}

void OnFootAnimController::EnterAimPitchBlend()
{
    m_aimOverlayState = kNoAimState;
    m_overlayMode = EOverlayMode_AimPitchBlend;
    const int32_t playing = m_body->m_clipHandles[kOverlayHandle].m_animation;
    const AnimHandle& handle = LiveHandle(kOverlayHandle, kOverlayLayer);
    if (handle.IsValid() && playing != kAimDownClip && playing != kAimUpClip)
    {
        // Another clip is still showing, so it fades first. The mode is already set and the state
        // is kNoAimState, so when the countdown ends UpdateAimOverlay calls UpdateAimPitchBlend,
        // which then starts the clips itself.
        FadeOverlay(EOverlayMode_AimPitchBlend);
        m_overlayCountdown = kAimBlendWaitSteps;
        return;
    }
    UpdateAimPitchBlend(true);
}

void OnFootAnimController::AwaitPump(int32_t returnMode)
{
    m_overlayReturnMode = returnMode;
    m_overlayMode = EOverlayMode_AwaitPump;
}

// --- Firing from a stance -------------------------------------------------------------------------

void OnFootAnimController::SaveFireRequest()
{
    const CharacterBody& b = *m_body;
    if (!b.m_fireRequest)
        return;
    // Kept apart from the body's own request because the shot has to wait for the clip's event. A
    // later request overwrites one that hasn't been fired yet.
    m_savedFireRequest = true;
    m_savedFireMode = b.m_fireKind;
    m_savedFireValue = b.m_fireValue;
}

void OnFootAnimController::FireAtOverlayEvent()
{
    const AnimHandle& handle = LiveHandle(kOverlayHandle, kOverlayLayer);
    // Without an event in this step the saved request stays in place and is tried again on the
    // next one.
    if (!m_savedFireRequest || handle.IsNull() || handle.GetInstance()->GetStepEvents() == 0)
        return;
    CharacterBody& b = *m_body;
    b.m_fireRequest = true;
    b.m_fireKind = m_savedFireMode;
    b.m_fireValue = m_savedFireValue;
    // Cleared before firing so that one saved request gives one shot, even if the clip raises
    // further events.
    m_savedFireRequest = false;
    m_savedFireMode = 0;
    m_savedFireValue = 0.0f;
    FireWeapon();
}

// --- Aim pitch ------------------------------------------------------------------------------------

void OnFootAnimController::PlayOverlaySynchronised(int32_t animation, bool restart)
{
    CharacterBody::ClipHandle& overlay = m_body->m_clipHandles[kOverlayHandle];
    const bool playing = overlay.m_animation == animation && LiveHandle(kOverlayHandle, kOverlayLayer).IsValid();
    if (playing && !restart)
        return;
    const AnimHandle& body = FullBodyHandle();
    // The overlay starts at the point the full-body clip has reached, so that arms and legs stay
    // in step; without a live full-body clip it starts from the beginning.
    const float phase = body.IsValid() ? body.GetPhase() : 0.0f;
    PlayOverlayAnim(animation, false, true);
    AnimHandle& handle = LiveHandle(kOverlayHandle, kOverlayLayer);
    if (handle.IsValid())
        handle.RestartAt(phase);
}

void OnFootAnimController::UpdateAimPitch(bool restart)
{
    if (!HoldsWeapon())
    {
        FadeOverlay(m_overlayMode);
        return;
    }
    float pitch = m_body->m_turnLimiter.GetTurnAngle() / kAimPitchRange;
    // The sign picks the clip and the size becomes the layer weight: an angle of 0.575 plays clip
    // 79 at 0.5, and -0.23 plays clip 78 at 0.2. Level aim counts as down, with a weight of zero.
    const bool up = pitch > 0.0f;
    const int32_t state = up ? kAimUpState : kAimDownState;
    if (!up)
        pitch = -pitch;
    if (state != m_aimOverlayState || restart)
    {
        const bool again = restart || m_aimOverlayState == kNoAimState;
        PlayOverlaySynchronised(up ? kAimUpClip : kAimDownClip, again);
        m_aimOverlayState = state;
    }
    if (m_body->m_animationPlayer != nullptr)
        m_body->m_animationPlayer->SetLayerWeight(kOverlayLayer, pitch);
    m_raiseLayer1 = false;
}

void OnFootAnimController::UpdateAimPitchBlend(bool restart)
{
    const int32_t quadrant = m_strafeQuadrant;
    // The clip pair depends on the strafe quadrant, so a changed quadrant needs new clips, as does
    // a state that was reset by an entry, a pump or a reload.
    if (m_aimOverlayState != quadrant || m_aimOverlayState == kNoAimState)
        restart = true;
    const float signedPitch = m_body->m_turnLimiter.GetTurnAngle() / kAimPitchRange;
    const bool up = signedPitch > 0.0f;
    const bool wasUp = m_aimPitchBlend > 0.0f;
    // Quadrants 0 to 3 each have their own pair; other values fall back to the first.
    const int32_t pair = quadrant >= 0 && quadrant < 4 ? quadrant : 0;
    if (restart || up != wasUp)
    {
        // Pairs lie two clips apart: quadrant 2 aiming up gives 112 + 4 = 116 with 117 as its
        // second entry, aiming down 108 with 109.
        const int32_t main = (up ? kBlendedAimUp : kBlendedAimDown) + 2 * pair;
        PlayOverlaySynchronised(main, true);
        AnimHandle& handle = LiveHandle(kOverlayHandle, kOverlayLayer);
        if (handle.IsValid())
            handle.AddBlendEntry(FindClip(main + 1, true));
    }
    if (m_body->m_animationPlayer != nullptr)
        m_body->m_animationPlayer->SetLayerWeight(kOverlayLayer, up ? signedPitch : -signedPitch);
    m_aimOverlayState = quadrant;
    // Stored only after the comparison above, as its sign tells the next call whether the aim has
    // crossed level and needs the other set of clips.
    m_aimPitchBlend = signedPitch;
    const AnimHandle& body = FullBodyHandle();
    const float w = body.IsValid() ? body.GetWeight(1) : 0.0f;
    AnimHandle& handle = LiveHandle(kOverlayHandle, kOverlayLayer);
    if (handle.IsValid())
    {
        // The pair follows the full-body clip's second blend weight and always adds up to one: a
        // weight of 0.3 gives 0.7 and 0.3.
        const float weights[2] = {1.0f - w, w};
        handle.SetBlendWeights(weights, 2, false);
    }
    m_raiseLayer1 = false;
}

// --- Running arm swings ---------------------------------------------------------------------------

void OnFootAnimController::UpdateRunSwings()
{
    const CharacterBody& b = *m_body;
    const int32_t playing = b.m_clipHandles[kOverlayHandle].m_animation;
    // Arms swing only when asked for, in the move mode, with the third locomotion weight above one
    // half and no carry clip on the layer; once one of these fails, a running swing is faded.
    const bool swinging = b.m_runSwingRequest && m_fullBodyMode == EFullBodyMode_Move &&
                          m_locomotionWeights[2] > kRunSwingWeight && !IsCarry(playing);
    if (!swinging)
        return FadeRunSwings();
    if (IsRunSwing(playing) && LiveHandle(kOverlayHandle, kOverlayLayer).IsValid())
        return;
    // The cast drops the fraction: a draw below 0.4 gives clip 55, one from 0.4 up to 0.8 gives
    // 56, and 0.9 gives 2.25 and so 57.
    PlayOverlayAnim(kFirstRunSwingClip + static_cast<int32_t>(RandomUnit() * 2.5f), false, true);
}

void OnFootAnimController::FadeRunSwings()
{
    // Checking the clip first lets callers use this on any way out of the move mode without fading
    // a carry clip.
    if (IsRunSwing(m_body->m_clipHandles[kOverlayHandle].m_animation))
        FadeOverlay(m_overlayMode);
}
