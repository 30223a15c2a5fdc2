// What the player's on-foot and in-vehicle commands share: the side candidates and the flick
// between them, the lock-on markers, dropping the target, facing, and drawing weapons.
#include "control/player/PlayerCommandSupport.h"
#include "control/player/PlayerController.h"
#include "effects/marks/TargetMarkers.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"

#include <cmath>

using namespace PlayerCommandSupport;

namespace
{
/// The weapon type a seat never cycles to or holds.
constexpr int32_t kNotInVehicles = 14;

// Shared by all controllers. While it is null, UpdateSideTargets leaves both candidates as they
// were.
PlayerController::SideTargetSearch s_sideTargetSearch = nullptr;
} // namespace

void PlayerController::SetSideTargetSearch(SideTargetSearch search)
{
    s_sideTargetSearch = search;
}

bool PlayerController::IsAimReferenceSet() const
{
    TargetRef* aim = nullptr;
    m_character->GetAimReference(aim);
    return aim != nullptr && aim->IsSet();
}

void PlayerController::UpdateSideTargets()
{
    CharacterInterface& character = *m_character;
    // Runs before the aim reference is fetched, and even when the checks below then end the
    // refresh.
    character.UpdateAutoAim(0.0f, 0.0f);
    TargetRef* aim = nullptr;
    character.GetAimReference(aim);
    if (aim == nullptr || m_rightTarget == nullptr || m_leftTarget == nullptr || s_sideTargetSearch == nullptr)
        return;
    s_sideTargetSearch(character, *aim, CameraForward(), *m_rightTarget, *m_leftTarget);
}

TargetRef* PlayerController::TakeFlickedCandidate()
{
    // A timer of 0 means a search is due. It gains 1/120 s per call and returns to 0 once past
    // 0.1, so a search runs about every 13 calls, not on each step.
    if (m_sideTargetTimer == 0.0f)
        UpdateSideTargets();
    m_sideTargetTimer += kStep;
    if (m_sideTargetTimer > kSideTargetRefresh)
        m_sideTargetTimer = 0.0f;
    // Only the crossing counts: 0.3 to 0.95 is a flick, while 0.95 to 0.97 is a stick being held.
    // The stick has to be seen below the level before it can flick again.
    const bool fresh = std::fabs(m_lookX) > kFlickLevel && std::fabs(m_previousLookX) < kFlickLevel;
    if (!fresh)
        return nullptr;
    TargetRef* const candidate = m_lookX < -kFlickLevel ? m_leftTarget : m_rightTarget;
    return candidate != nullptr && candidate->IsSet() ? candidate : nullptr;
}

void PlayerController::ShowSideTargets()
{
    TargetMarkers* const markers = LockOnMarkers();
    if (markers == nullptr)
        return;
    if (HasLookActionText())
        markers->SetLockTargets(m_rightTarget, m_leftTarget);
    else
        markers->SetLockTargets(nullptr, nullptr);
}

void PlayerController::DropTarget()
{
    m_character->ReleaseAim(true);
}

void PlayerController::ClearAimFlags()
{
    // Clears only the controller's flags; the character's aim reference stays until DropTarget
    // releases it.
    m_aiming = 0;
    m_freeAim = 0;
    m_freeAimMode = 0;
    m_aimHeld = 0;
}

void PlayerController::FaceTarget()
{
    TargetRef* aim = nullptr;
    m_character->GetAimReference(aim);
    if (aim == nullptr || !aim->IsSet())
        return;
    Vector4 position;
    m_character->GetPosition(position);
    // The height difference plays no part, as FaceDirection uses x and z only. A target straight
    // overhead leaves the facing as it is.
    FaceDirection(aim->GetPosition().Subtract(position));
}

void PlayerController::FaceCameraForward()
{
    FaceDirection(CameraForward());
}

void PlayerController::DrawCurrentWeapon()
{
    if (Weapon* current = m_inventory.GetCurrent())
        m_character->RequestDrawWeapon(current);
}

void PlayerController::SkipWeaponType14(bool backwards)
{
    const Weapon* const current = m_inventory.GetCurrent();
    // Any other current weapon is left alone, so this can be called without checking the type
    // first.
    if (current == nullptr || current->GetWeaponType() != kNotInVehicles)
        return;
    // Cycling only chooses; ApplySelection has to follow for the choice to take effect.
    m_inventory.Cycle(backwards);
    m_inventory.ApplySelection();
}
