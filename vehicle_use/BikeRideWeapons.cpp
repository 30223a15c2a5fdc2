// The bike rider's weapon machine on layer 1: drawing, holding, aiming with its blend of three
// clips, looking back while reversing, putting away and reloading; firing from the saddle and the
// clips' weapon events.
#include "vehicle_use/BikeRideController.h"

#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideClipEnd.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/WeaponFire.h"
#include "core/maths/FastTrig.h"
#include "core/registry/ServiceTable.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kFade = 0.2f;
// Steps the aim is held after the last shot or the last step with a target; at 30 steps per second
// that is three seconds.
constexpr int32_t kAimHoldSteps = 90;
constexpr float kStepsPerSecond = 30.0f;
constexpr float kDegrees60 = 1.0471976f;
constexpr float kSideRange = 2.6179939f;  // 60° + 90°
constexpr float kUpRange = 2.0943951f;    // 60° + 60°
constexpr float kSideCentre = 0.6f;
constexpr float kUpCentre = 0.5f;
constexpr float kShortest = 0.00001f;
constexpr uint32_t kWeaponInHandEvent = 2;
constexpr uint32_t kWeaponGoneEvent = 8;
constexpr int32_t kDrawAnimation = 215;
constexpr int32_t kLookBackAnimation = 183;
constexpr int32_t kReloadAnimation = 184;

/// The vertical corrections (radians) by riding pose and blend entry, for clip sets 13, 6 and the rest.
constexpr float kCorrections[3][6][4] = {
    {{0.0f, 0.174533f, -0.174533f, 0.0f},
     {0.0f, 0.174533f, 0.0f, 0.0f},
     {0.0f, 0.174533f, 0.0f, 0.872665f},
     {0.0f, 0.174533f, 0.872665f, 0.0f},
     {0.0f, 0.174533f, 0.0f, 0.0f},
     {0.0f, 0.174533f, 0.0f, -0.174533f}},
    {{0.0f, 0.122173f, -0.349066f, 0.0f},
     {0.0f, 0.122173f, 0.0f, 0.0f},
     {0.0f, 0.122173f, 0.0f, 0.174533f},
     {0.0f, 0.122173f, 0.174533f, 0.0f},
     {0.0f, 0.122173f, 0.0f, 0.0f},
     {0.0f, 0.122173f, 0.0f, -0.349066f}},
    {{0.0f, 0.0f, -0.610865f, 0.0f},
     {0.0f, 0.0f, 0.0f, 0.0f},
     {0.0f, 0.0f, 0.0f, 0.261799f},
     {0.0f, 0.0f, 0.261799f, 0.0f},
     {0.0f, 0.0f, 0.0f, 0.0f},
     {0.0f, 0.0f, 0.0f, -0.610865f}},
};

/// The recoil clip of a held weapon type; types outside 0-14 take the light one.
int32_t RecoilClipOf(int32_t weaponType)
{
    constexpr int32_t kRecoils[15] = {227, 227, 227, 228, 228, 227, 227, 227, 227, 228, 228, 228, 227, 227, 228};
    return weaponType >= 0 && weaponType < 15 ? kRecoils[weaponType] : 227;
}

// The rows are the frame's axes, so the dot products undo its rotation. The position row plays no
// part, which suits directions but not points. With row 2 as (1, 0, 0), the vector (1, 0, 0) comes
// out with z = 1, straight ahead.
Vector4 IntoFrame(const Matrix44& frame, const Vector4& v)
{
    return Vector4{frame.m_rows[0].Dot3(v), frame.m_rows[1].Dot3(v), frame.m_rows[2].Dot3(v), 0.0f};
}
} // namespace

bool BikeRideController::HasAimTarget() const
{
    return m_body->m_aimReference != nullptr && m_body->m_aimReference->IsSet();
}

// A holster request counts even with empty hands, while the ban on weapons needs an armed rider;
// without that test an unarmed rider under the ban would start putting away again whenever the
// unarmed mode is reached.
bool BikeRideController::WantsPutAway() const
{
    return m_body->m_holsterRequest || (!m_body->m_weaponsAllowed && IsArmed());
}

// A call makes at most one change of mode, and the first condition that holds wins, so the order
// of the tests is the priority. A mode set here is first handled on the next call. An invalid
// handle counts as finished, so a clip that could not be played does not leave the rider stuck
// waiting for its end.
void BikeRideController::RunOverlayMode()
{
    RideBody& b = *m_body;
    const bool reversing = m_fullBodyMode == EBikeFullBodyMode_Reversing;
    const auto finished = [this](int32_t layer) { return !m_handles[layer].IsValid() || HasRideClipEnded(m_handles[layer]); };
    switch (m_overlayMode)
    {
    case EBikeOverlayMode_None:
        break;
    case EBikeOverlayMode_Unarmed:
        if (reversing)
            StartLookBack();
        else if (b.m_pendingWeapon != nullptr)
            StartDraw();
        else if (WantsPutAway())
            StartPutAway();
        break;
    case EBikeOverlayMode_Drawing:
        if (finished(1))
        {
            if (reversing)
                StartLookBack();
            else
                StartAim();
        }
        break;
    case EBikeOverlayMode_Armed:
        if (WantsPutAway())
            StartPutAway();
        else if (b.m_reloadRequest)
            StartReload();
        else if (reversing)
            StartLookBack();
        else if (b.m_fireRequest || HasAimTarget())
            StartAim();
        else if (b.m_pendingWeapon != nullptr)
            StartDraw();
        break;
    case EBikeOverlayMode_Aiming:
        if (WantsPutAway())
            StartPutAway();
        else if (b.m_reloadRequest)
            StartReload();
        else if (reversing)
            StartLookBack();
        else
        {
            if (HasAimTarget())
                m_hadAimTarget = true;
            // With no target and no shot the count runs from 90 to 0, so the 90th step here ends
            // the aim; with a target, UpdateAimBlend puts it back to 90. A target that was seen
            // and is now gone ends the aim whatever is left of the count.
            --m_aimHold;
            if (m_aimHold <= 0 || (m_hadAimTarget && !HasAimTarget()))
            {
                FadeOutHandle(1, RideBody::kReleasedAnimation);
                StartArmed();
            }
            else if (b.m_pendingWeapon != nullptr)
            {
                StartDraw();
            }
            else
            {
                FireFromBike();
                UpdateAimBlend(false);
            }
        }
        break;
    case EBikeOverlayMode_LookingBack:
        if (reversing)
            UpdateSteeringBlend(true);
        else if (IsArmed())
            StartArmed();
        else
        {
            FadeOutHandle(1, RideBody::kReleasedAnimation);
            m_overlayMode = EBikeOverlayMode_Unarmed;
        }
        break;
    case EBikeOverlayMode_PuttingAway:
        if (finished(1))
        {
            FadeOutHandle(1, RideBody::kReleasedAnimation);
            m_overlayMode = EBikeOverlayMode_Unarmed;
        }
        break;
    case EBikeOverlayMode_Reloading:
        if (finished(1))
            StartAim();
        break;
    default:
    {
        std::fprintf(stderr, "Unknown overlay mode %d\n", m_overlayMode);
        break;
    }
    }
}

// Remembers the weapon without putting it in the hand: m_heldWeapon stays as it was until the
// weapon-in-hand event, which HandleAnimationEvents answers with the copy.
void BikeRideController::StartDraw()
{
    RideBody& b = *m_body;
    m_pendingWeapon = b.m_pendingWeapon;
    b.m_clipVariant = 1;
    PlayOverlay(kDrawAnimation, 1, false, -1.0f);
    m_overlayMode = EBikeOverlayMode_Drawing;
}

// The holding pose is the end of the draw clip, paused at phase 1. The same animation number
// therefore stands for drawing, holding and putting away, and m_overlayMode tells them apart.
void BikeRideController::StartArmed()
{
    PlayOverlay(kDrawAnimation, 1, false, -1.0f);
    if (m_handles[1].IsValid())
    {
        m_handles[1].Pause();
        m_handles[1].SetPhase(1.0f, 0, true);
    }
    m_overlayMode = EBikeOverlayMode_Armed;
}

void BikeRideController::StartAim()
{
    RideBody& b = *m_body;
    PlayOverlay(216, 1, false, -1.0f);
    if (m_handles[1].IsValid())
    {
        const CharacterClipContext context = b.ClipContext();
        m_handles[1].AddBlendEntry(FindCharacterClipRef(context, 217));
        m_handles[1].AddBlendEntry(FindCharacterClipRef(context, 218));
        m_handles[1].Pause();
    }
    UpdateAimBlend(true);
    m_aimHold = kAimHoldSteps;
    // Read after UpdateAimBlend, which may reset the reference; a target dropped there must not
    // count as one that was had, or the next step would end the aim.
    m_hadAimTarget = HasAimTarget();
    m_overlayMode = EBikeOverlayMode_Aiming;
}

void BikeRideController::StartLookBack()
{
    PlayOverlay(kLookBackAnimation, 1, false, -1.0f);
    UpdateSteeringBlend(true);
    m_overlayMode = EBikeOverlayMode_LookingBack;
}

void BikeRideController::StartPutAway()
{
    PlayOverlay(kDrawAnimation, 1, false, -1.0f);
    if (m_handles[1].IsValid())
    {
        m_handles[1].SetDirectionBackward();
        m_handles[1].RestartAt(1.0f);
    }
    m_overlayMode = EBikeOverlayMode_PuttingAway;
}

// Reload is called on the weapon as the clip starts, not when it ends; the mode then waits for the
// clip and goes on to aim, with or without a target.
void BikeRideController::StartReload()
{
    PlayOverlay(kReloadAnimation, 1, false, -1.0f);
    m_overlayMode = EBikeOverlayMode_Reloading;
    m_body->m_heldWeapon.Reload();
}

// Turns the aim direction into two numbers in the rider's frame: side becomes the phase of the
// clips, and v, the height, becomes the weights of the three clips StartAim puts together. Without
// a target the rider aims where the body faces.
void BikeRideController::UpdateAimBlend(bool matchDurations)
{
    RideBody& b = *m_body;
    Vector4 direction = b.m_worldMatrix.m_rows[2];
    if (HasAimTarget())
    {
        Vector4 eye = b.m_worldMatrix.m_rows[3];
        m_character->GetEyePoint(eye);
        direction = b.m_aimReference->GetSmoothedPosition().Subtract(eye);
        m_aimHold = kAimHoldSteps;
    }
    Vector4 local = IntoFrame(b.m_worldMatrix, direction);
    const float length = local.Length3();
    // A direction of no length keeps the blend it had.
    if (length < kShortest)
        return;
    local = local.Scale3(1.0f / length);
    // The arcsines below give a point behind the same result as its mirror image in front, so the
    // sign of z is tested on its own.
    if (local.z < 0.0f && b.m_aimReference != nullptr)
        b.m_aimReference->Reset();
    // Straight ahead is 0.6 and the phase spans 150 degrees, so -90 degrees gives 0 and +60 gives
    // 1. A target at +75 gives 1.1: the reference is reset and the phase stays at 1 for this step.
    float side = FastAsin(std::clamp(local.x, -1.0f, 1.0f)) / kSideRange + kSideCentre;
    if ((side < 0.0f || side > 1.0f) && b.m_aimReference != nullptr)
        b.m_aimReference->Reset();
    side = std::clamp(side, 0.0f, 1.0f);
    m_aimPhase = side;
    float v = FastAsin(std::clamp(local.y, -1.0f, 1.0f)) / kUpRange + kUpCentre;
    const int32_t set = b.m_seatClass == 13 ? 0 : (b.m_seatClass == 6 ? 1 : 2);
    // Level is 0.5, and each pose weight shifts v by its correction over 120 degrees: weight 1 on
    // 0.174533 (10 degrees) adds 0.083. kNoRidingPose is one past the last row, so it takes entry
    // 1 of row 0, which is the same in the six rows of a set.
    if (m_ridingPose >= 0 && m_ridingPose < kNoRidingPose)
        for (int32_t i = 0; i < 4; ++i)
            v += m_poseWeights[i] / kDegrees60 * kCorrections[set][m_ridingPose][i] * 0.5f;
    else
        v += m_poseWeights[1] / kDegrees60 * kCorrections[set][0][1] * 0.5f;
    if ((v < 0.0f || v > 1.0f) && b.m_aimReference != nullptr)
        b.m_aimReference->Reset();
    v = std::clamp(v, 0.0f, 1.0f);
    float weights[3];
    // One outer clip is mixed with the middle one and the weights add up to 1: v = 0.75 gives 0.5,
    // 0.5, 0 and v = 0.25 gives 0, 0.5, 0.5.
    if (v >= 0.5f)
    {
        weights[0] = (v - 0.5f) * 2.0f;
        weights[1] = 1.0f - weights[0];
        weights[2] = 0.0f;
    }
    else
    {
        weights[0] = 0.0f;
        weights[1] = 2.0f * v;
        weights[2] = 1.0f - 2.0f * v;
    }
    if (!m_handles[1].IsValid())
        return;
    m_handles[1].SetPhase(side, 0, true);
    m_handles[1].SetBlendWeights(weights, 3, matchDurations);
}

void BikeRideController::FireFromBike()
{
    RideBody& b = *m_body;
    if (!b.m_fireRequest || !IsArmed() || !b.m_heldWeapon.CanFire() || m_fullBodyMode == EBikeFullBodyMode_Jolted)
        return;
    m_aimHold = kAimHoldSteps;
    Vector4 origin = b.m_worldMatrix.m_rows[3];
    m_character->GetEyePoint(origin);
    Vector4 direction = b.m_worldMatrix.m_rows[2];
    direction.w = 0.0f;
    if (HasAimTarget())
    {
        const Vector4 to = b.m_aimReference->GetSmoothedPosition().Subtract(origin);
        const Vector4 flat{to.x, to.y, to.z, 0.0f};
        // A target at the eye itself has no direction, so the body's facing is kept and no
        // division by zero arises.
        if (flat.Length3() > kShortest)
            direction = flat.Scale3(1.0f / flat.Length3());
    }
    WeaponFire* const fire = GetService<WeaponFire>(EWorldService_WeaponFire);
    // A fire value of 0 shows the effects alone and does not call Fire on the weapon. Otherwise
    // Fire is called even when there is no WeaponFire service to take the shot.
    if (b.m_fireValue != 0.0f)
    {
        if (fire != nullptr)
            fire->FireShot(origin, direction, b.m_heldWeapon, m_character, 0.0f, 0);
        b.m_heldWeapon.Fire();
    }
    else if (fire != nullptr)
    {
        fire->FireEffectsOnly(origin, direction, b.m_heldWeapon.GetWeaponType(), m_character);
    }
    if (b.m_weaponLocatorKey != 0)
        b.m_modelState.RequestFireEffects(b.m_worldMatrix, origin, b.m_weaponLocatorKey,
                                          b.m_heldWeapon.GetModelNumber(), 1.0f);
    const float duration = PlayOverlay(RecoilClipOf(b.m_heldWeapon.GetWeaponType()), 3, true, -1.0f);
    // The fraction is cut off: a duration of 0.55 gives 16 steps, and one below 1/30 gives 0,
    // which IsInRecoil reads as no recoil.
    m_recoilCountdown = int32_t(duration * kStepsPerSecond);
}

void BikeRideController::HandleAnimationEvents()
{
    RideBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    const uint32_t events = b.m_animationPlayer->GetEventMask();
    // The remembered weapon is cleared once taken, so the event seen again on a later step does
    // not equip it twice.
    if ((events & kWeaponInHandEvent) != 0 && m_pendingWeapon != nullptr)
    {
        b.m_heldWeapon = *m_pendingWeapon;
        b.m_clipVariant = 1;
        b.m_weaponLocatorKey = ComputeNameKey("LOC_right_hand_one");
        m_pendingWeapon = nullptr;
        if (IsArmed() && b.m_heldWeapon.CanReload())
            b.m_heldWeapon.Reload();
    }
    if ((events & kWeaponGoneEvent) != 0 && (m_overlayMode == EBikeOverlayMode_PuttingAway || m_putAwayPending))
    {
        m_putAwayPending = false;
        b.m_heldWeapon.Clear();
        b.m_clipVariant = 0;
        // A key of 0 also stops FireFromBike from requesting fire effects.
        b.m_weaponLocatorKey = 0;
    }
}
