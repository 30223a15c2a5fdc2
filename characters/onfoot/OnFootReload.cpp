// Reloading on foot: a whole clip at once under one overlay clip, or shell by shell in a loop
// that a press of fire breaks off after the shell in hand.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"

using namespace OnFootShared;

namespace
{
constexpr int32_t kCrouchReloadClip = 68;
constexpr int32_t kCrouchShellClip = 71;
constexpr int32_t kShellClip = 83;
constexpr int32_t kCrouchReloadEndClip = 72;
constexpr int32_t kReloadEndClip = 87;
constexpr int32_t kHolsterOverlayClip = 88;
/// Steps a longer reload lasts past its clip, and a shorter one less.
constexpr int32_t kReloadMarginSteps = 3;
/// The countdowns a shell reload holds while its loop plays.
constexpr int32_t kShellHoldSteps = 2;

} // namespace

void OnFootAnimController::StartWholeClipReload(bool longer)
{
    CharacterBody& b = *m_body;
    const bool crouched = m_fullBodyMode >= EFullBodyMode_CrouchDown && m_fullBodyMode <= EFullBodyMode_CrouchTurn;
    const int32_t clip = crouched ? kCrouchReloadClip : ReloadClipOf(b.m_heldWeapon.GetWeaponType());
    const int32_t steps = StepsOf(PlayOverlayAnim(clip, true, false)) + (longer ? kReloadMarginSteps : -kReloadMarginSteps);
    m_overlayCountdown = steps > 0 ? steps : 0;
    b.m_heldWeapon.Reload();
    m_reloadCountdown = m_overlayCountdown;
}

void OnFootAnimController::StartShellReload(int32_t returnMode)
{
    m_overlayReturnMode = returnMode;
    m_overlayMode = EOverlayMode_ReloadStart;
    PlayOverlayAnim(IsCrouching() ? kCrouchShellClip : kShellClip, false, false);
    m_reloadCountdown = kShellHoldSteps;
    m_overlayCountdown = kShellHoldSteps;
    m_reloadInterrupted = false;
    m_reloadPending = false;
}

void OnFootAnimController::UpdateShellReload()
{
    CharacterBody& b = *m_body;
    m_reloadCountdown = kShellHoldSteps;
    m_overlayCountdown = kShellHoldSteps;
    if (b.m_holsterRequest)
    {
        m_overlayCountdown = StepsOf(PlayOverlayAnim(kHolsterOverlayClip, true, false));
        m_reloadCountdown = 0;
        m_overlayMode = EOverlayMode_ReloadEnd;
        return;
    }
    // Fire breaks the loop only once it has been let go during the reload.
    if (!b.m_fireRequest)
        m_reloadPending = true;
    else if (m_reloadPending)
        m_reloadInterrupted = true;
    const AnimHandle& loop = LiveHandle(kOverlayHandle, kOverlayLayer);
    if (loop.IsValid() && !loop.HasFinished())
        return;
    Weapon& weapon = b.m_heldWeapon;
    weapon.LoadOneRound();
    if (weapon.CanReload() && !m_reloadInterrupted)
    {
        PlayOverlayAnim(IsCrouching() ? kCrouchShellClip : kShellClip, false, false);
        return;
    }
    const int32_t steps = StepsOf(PlayOverlayAnim(IsCrouching() ? kCrouchReloadEndClip : kReloadEndClip, true, false));
    m_reloadCountdown = steps;
    m_overlayCountdown = steps;
    m_overlayMode = EOverlayMode_ReloadEnd;
}
