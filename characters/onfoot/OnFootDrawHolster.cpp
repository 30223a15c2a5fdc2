// Drawing and holstering on foot as full-body modes: the clip plays, moving breaks it off, and the
// weapon changes hands at the clip's end when its event has not done it already.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/CharacterSeats.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

namespace
{
/// On foot the weapon is held in the right hand, at the seat position that holds it there.
constexpr int32_t kRightHandPosition = 0;
constexpr int32_t kDrawClip = 74;
constexpr int32_t kHolsterClip = 75;
constexpr int32_t kHeavyHolsterClip = 76;
constexpr int32_t kHeavyWeaponType = 14;
/// The stand with the weapon out.
constexpr int32_t kArmedStandClip = 77;
} // namespace

void OnFootAnimController::SetDrawWeaponMode()
{
    CharacterBody& b = *m_body;
    if (b.m_pendingWeapon == nullptr)
    {
        OnFootShared::DebugPrint("ERROR SetDrawWeaponMode weapon type none");
        return EnterStand();
    }
    // The weapon comes into the hand at the draw clip's event (or when the clip ends).
    m_pendingWeapon = b.m_pendingWeapon;
    if (WeaponHandsOf(*m_pendingWeapon) == 0)
        OnFootShared::DebugPrint("ERROR SetDrawWeaponMode weapon type none");
    b.m_weaponLocatorKey = GetWeaponLocatorKey(kRightHandPosition);
    PlayFullBodyAnim(kDrawClip, true);
    TakeRootMotion(true, false);
    m_fullBodyMode = EFullBodyMode_DrawWeapon;
}

void OnFootAnimController::SetHolsterWeaponMode()
{
    if (!HoldsWeapon())
    {
        const int32_t fullBodyClip = m_body->m_clipHandles[kFullBodyHandle].m_animation;
        OnFootShared::DebugPrint("ERROR SetHolsterWeaponMode invalid weapon");
        if (fullBodyClip == kArmedStandClip)
            OnFootShared::DebugPrint("ERROR was doing gun out breathing");
        OnFootShared::DebugPrint("ERROR m_fullBodyAnimType %d", fullBodyClip);
    }
    const bool heavy = m_body->m_heldWeapon.GetWeaponType() == kHeavyWeaponType;
    PlayFullBodyAnim(heavy ? kHeavyHolsterClip : kHolsterClip, true);
    TakeRootMotion(true, false);
    m_fullBodyMode = EFullBodyMode_HolsterWeapon;
}

void OnFootAnimController::UpdateDrawOrHolster()
{
    if (StartMovingFromInput())
        return;
    if (!FullBodyFinished())
        return;
    CharacterBody& b = *m_body;
    // A clip without its event still ends with the exchange done.
    if (m_fullBodyMode == EFullBodyMode_DrawWeapon && m_pendingWeapon != nullptr)
        TakeWeaponInHand();
    if (m_fullBodyMode == EFullBodyMode_HolsterWeapon && HoldsWeapon())
        PutWeaponAway();
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    EnterStand();
}

void OnFootAnimController::TakeWeaponInHand()
{
    CharacterBody& b = *m_body;
    m_character->SetHeldWeapon(m_pendingWeapon);
    b.m_weaponLocatorKey = GetWeaponLocatorKey(kRightHandPosition);
    b.m_clipVariant = WeaponType();
    m_pendingWeapon = nullptr;
    m_strafeQuadrant = 6;
}

void OnFootAnimController::PutWeaponAway()
{
    m_character->SetHeldWeapon(nullptr);
    m_body->m_clipVariant = 0;
    m_body->m_weaponLocatorKey = 0;
    // The aim is dropped; the registered reference itself stays the character's.
    if (m_body->m_aimReference != nullptr)
        m_body->m_aimReference->Reset();
}

int32_t WeaponHandsOf(const Weapon& weapon)
{
    return GetHeldWeaponHands(weapon.GetWeaponType());
}
