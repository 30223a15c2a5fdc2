// Weapons on foot and the on-foot half of getting into and out of vehicles, in their least form:
// the overlays hold, drawing and holstering stand at once, and a vehicle transition stands the
// character where it is.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/CharacterSeats.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <cstdarg>
#include <cstdio>

namespace
{
/// On foot the weapon is held in the right hand, at the seat position that holds it there.
constexpr int32_t kRightHandPosition = 0;
} // namespace

void OnFootShared::DebugPrint(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
}

bool OnFootAnimController::CheckForOverlayDrawReloadHolster() const
{
    if ((ModeFlags(m_fullBodyMode) & EModeFlag_NoOverlayAction) != 0)
        return false;
    if (HoldsWeapon() && WeaponType() == 0)
        OnFootShared::DebugPrint("ERROR CheckForOverlayDrawReloadHolster weapon type none");
    return false;
}

void OnFootAnimController::SetDrawWeaponMode()
{
    // Until the draw clip comes the weapon is in hand at once.
    CharacterBody& b = *m_body;
    if (b.m_pendingWeapon == nullptr)
    {
        OnFootShared::DebugPrint("ERROR SetDrawWeaponMode weapon type none");
        return EnterStand();
    }
    m_character->SetHeldWeapon(b.m_pendingWeapon);
    b.m_clipVariant = WeaponType();
    b.m_pendingWeapon = nullptr;
    b.m_weaponLocatorKey = GetWeaponLocatorKey(kRightHandPosition);
    m_strafeQuadrant = 6;
    EnterStand();
}

void OnFootAnimController::SetHolsterWeaponMode()
{
    if (!HoldsWeapon())
        OnFootShared::DebugPrint("ERROR SetHolsterWeaponMode invalid weapon");
    m_character->SetHeldWeapon(nullptr);
    m_body->m_clipVariant = 0;
    m_body->m_weaponLocatorKey = 0;
    m_body->m_aimReference = nullptr;
    EnterStand();
}

void OnFootAnimController::StartVehicleEntry()
{
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    EnterStand();
}

void OnFootAnimController::LeaveVehicle()
{
    PlaceOnFoot(nullptr);
}

bool OnFootAnimController::AbortVehicleTransition()
{
    m_commitStep = -1;
    return true;
}

void OnFootAnimController::CompleteVehicleEntry()
{
    m_fullBodyMode = EFullBodyMode_None;
    m_overlayMode = EOverlayMode_None;
}

void OnFootAnimController::PlaceOnFoot(const Matrix44* matrix)
{
    if (m_body == nullptr)
        return;
    if (matrix != nullptr)
        m_body->m_worldMatrix = *matrix;
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_airborne = false;
    EnterStand(true);
    m_overlayMode = EOverlayMode_Unarmed;
}

void OnFootAnimController::PlaceAtSeat()
{
    // The outside seat points come with the seats: the character stays where it is.
}

int32_t WeaponHandsOf(const Weapon& weapon)
{
    return GetHeldWeaponHands(weapon.GetWeaponType());
}
