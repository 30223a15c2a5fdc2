// Firing the held weapon on foot, the fidgets and the flinches.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "sound/game/CharacterSoundBank.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

namespace
{
// Handles one shot of the held weapon on foot, along with idle fidgets and flinches from hits.
// FireWeapon works out muzzle and direction, fires or shows effects, then starts the recoil clip
// and its countdown. Fidgets go to the overlay handle, while recoils and flinches both play on the
// second layer. Weapon types index the clip tables, and clip lengths become step counts.
constexpr int32_t kRecoilClips[] = {90, 90, 90, 89, 89, 90, 90, 90, 90, 89, 89, 89, 90, 90, 89};
// Has 15 entries like the recoil table, one per weapon type from 0. A new type needs an entry in
// both.
constexpr int32_t kReloadClips[] = {81, 80, 81, 86, 82, 83, 84, 80, 80, 86, 82, 82, 83, 84, 85};
constexpr float kSpreadPerRunSpeed = 0.2f;
// Compared with a squared length, so it stands for a distance of about 0.003.
constexpr float kShortestAim = 0.00001f;
constexpr int32_t kFirstFlinchClip = 35;
constexpr int32_t kNowEra = 1;

int32_t FromTable(const int32_t* table, int32_t count, int32_t weaponType)
{
    // A type outside the table gives -1 instead of reading past its end; type 3 gives recoil clip
    // 89.
    return weaponType >= 0 && weaponType < count ? table[weaponType] : -1;
}

/// The crouched and aiming modes shoot along the facing the aim pitch tilts; the rest along the body.
bool AimsAlongFacing(int32_t fullBodyMode)
{
    return fullBodyMode == EFullBodyMode_Crouch || fullBodyMode == EFullBodyMode_CrouchMove ||
           fullBodyMode == EFullBodyMode_AimStand || fullBodyMode == EFullBodyMode_AimMove;
}

} // namespace

int32_t OnFootAnimController::RecoilClipOf(int32_t weaponType)
{
    return FromTable(kRecoilClips, static_cast<int32_t>(std::size(kRecoilClips)), weaponType);
}

int32_t OnFootAnimController::ReloadClipOf(int32_t weaponType)
{
    return FromTable(kReloadClips, static_cast<int32_t>(std::size(kReloadClips)), weaponType);
}

// Asks for posture 4 under the same conditions FireWeapon sets for a shot, without firing.
void OnFootAnimController::RequestFirePosture()
{
    const CharacterBody& b = *m_body;
    if (b.m_fireRequest && HoldsWeapon() && b.m_heldWeapon.CanFire() && m_overlayCountdown == 0)
        m_postureRequest = 4;
}

void OnFootAnimController::FireWeapon()
{
    CharacterBody& b = *m_body;
    if (!b.m_fireRequest || !HoldsWeapon() || !b.m_heldWeapon.CanFire() || m_overlayCountdown > 0)
        return;
    Weapon& weapon = b.m_heldWeapon;
    Vector4 muzzle;
    m_character->GetEyePoint(muzzle);
    // The fallback direction, replaced below when an aim reference is set.
    Vector4 direction = AimsAlongFacing(m_fullBodyMode) ? b.m_turnLimiter.GetFacing() : b.m_worldMatrix.m_rows[2];
    if (b.m_aimReference != nullptr && b.m_aimReference->IsSet())
    {
        const Vector4 toTarget = b.m_aimReference->GetSmoothedPosition().Subtract(muzzle);
        direction = Vector4{toTarget.x, toTarget.y, toTarget.z, 0.0f};
        // With the target at the muzzle there is no direction to normalise, so a fixed axis stands
        // in for a division by almost zero.
        if (direction.Dot3(direction) < kShortestAim)
            direction = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        else
            direction.SetNormalised3();
    }
    WeaponFire* const fire = GetService<WeaponFire>(EWorldService_WeaponFire);
    // Only a fire value of exactly 1 sends a shot and uses the weapon. Other values show the
    // effects and leave its rounds alone.
    if (b.m_fireValue == 1.0f)
    {
        const float runSpeed = GetRunSpeed();
        // Spread grows with speed: half the run speed gives 0.1, full run speed 0.2. A run speed
        // of 0 gives no spread and avoids the division.
        const float spread = runSpeed > 0.0f ? m_character->GetSpeed() / runSpeed * kSpreadPerRunSpeed : 0.0f;
        if (fire != nullptr)
            fire->FireShot(muzzle, direction, weapon, m_character, spread, 0);
        weapon.Fire();
    }
    else if (fire != nullptr)
    {
        fire->FireEffectsOnly(muzzle, direction, weapon.GetWeaponType(), m_character);
    }
    b.m_modelState.RequestFireEffects(b.m_worldMatrix, muzzle, b.m_weaponLocatorKey, weapon.GetModelNumber(), 1.0f);
    const int32_t recoil = RecoilClipOf(weapon.GetWeaponType());
    PlayLayer2Anim(recoil);
    const float length = FindClip(recoil, true).GetDuration();
    // The recoil lasts as long as its clip, counted in steps.
    m_recoilCountdown = OnFootShared::StepsOf(length);
    const int32_t type = weapon.GetWeaponType();
    // The rounds are read after weapon.Fire(), so type 5 takes posture 7 only if some are left
    // after this shot. Type 12 takes it regardless.
    m_postureRequest = type == 12 || (type == 5 && weapon.GetRoundsInClip() > 0) ? 7 : 4;
}

void OnFootAnimController::PlayFidget()
{
    const CharacterBody& b = *m_body;
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    FidgetContext context;
    context.m_baseGroup = b.m_baseGroup;
    context.m_list = b.m_list;
    context.m_fullBodyClip = b.m_clipHandles[kFullBodyHandle].m_animation;
    // The type's 16-bit roster value is its fidget mask.
    context.m_excluded = roster != nullptr ? roster->GetExtraValue(b.m_characterType) : 0u;
    context.m_nowEra = roster != nullptr && roster->GetEra() == kNowEra;
    // The chooser gets a random source and a way to make the character speak; without a sound bank
    // the latter reports -1.
    const int32_t clip = ChooseFidgetClip(
        context, [this] { return RandomUnit(); },
        [this] {
            auto* const voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank);
            return voices != nullptr ? voices->Say(m_character, kIdleTalkCategory) : -1;
        });
    // Cleared before the clip is checked, so the request ends even when no fidget was found.
    m_postureRequest = 0;
    if (clip < 0)
        return;
    // Played in the overlay handle: the fidget overlay ends when the clip has.
    PlayOverlayAnim(clip, false, true);
    m_overlayMode = EOverlayMode_Fidget;
}

void OnFootAnimController::UpdateFlinch()
{
    // Runs down before the hit test, so a flinch also ends on steps without a new hit.
    if (m_flinchCountdown > 0)
        --m_flinchCountdown;
    if (!m_body->m_hitByShot || m_character->IsDead())
        return;
    // Cutting off the fraction gives 0, 1 or 2, with 2 half as likely as the others if the random
    // value is even: 0.3 gives 0, 0.9 gives 2. The last flinch is passed along for the final
    // choice.
    const int32_t index = NextFlinch(static_cast<int32_t>(RandomUnit() * 2.5f), m_lastFlinch);
    m_lastFlinch = index;
    PlayLayer2Anim(kFirstFlinchClip + index);
    m_flinchCountdown = OnFootShared::StepsOf(FindClip(kFirstFlinchClip + index, true).GetDuration());
}
