/*
 * Fills one HudPlayerReading from the world's player 0. Rewards and camera are read before the
 * character is looked up, because they do not depend on it; weapon, heat, health and vehicle
 * follow only when there is a character. A source that is absent leaves its fields as the caller
 * passed them, and flags such as m_inVehicle are only ever raised here, so each call needs a
 * freshly constructed record.
 */
#include "ui/hud/HudPlayerReading.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "ui/hud/HudProfile.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
constexpr int kUnlimitedAmmunitionReward = 2;
constexpr int kDoubleReserveReward = 14;

/// The weapon the HUD shows: the one drawn, else the inventory's current one.
const Weapon* ShownWeapon(PlayerObject& player, const CharacterInterface& character, bool& drawn)
{
    const Weapon* const held = character.GetHeldWeapon();
    drawn = held != nullptr;
    if (held != nullptr)
        return held;
    const Weapon* const current = player.GetCurrentWeapon();
    // An inventory entry that answers IsNone counts as no weapon, so callers need only test for
    // null.
    return current != nullptr && !current->IsNone() ? current : nullptr;
}

void ReadWeapon(PlayerObject& player, const CharacterInterface& character, HudPlayerReading& out)
{
    // The drawn flag is written even when no weapon is found; the other weapon fields then keep
    // their defaults.
    const Weapon* const weapon = ShownWeapon(player, character, out.m_weaponDrawn);
    out.m_hasWeapon = weapon != nullptr;
    if (weapon == nullptr)
        return;
    out.m_weaponType = weapon->GetWeaponType();
    out.m_weaponUnlimited = weapon->IsUnlimited();
    out.m_ammunition = weapon->GetAmmunition();
    out.m_roundsInClip = weapon->GetRoundsInClip();
}

void ReadCamera(HudPlayerReading& out)
{
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return;
    const Vector4 forward = camera->GetMatrix().m_rows[2];
    out.m_hasCamera = true;
    // Height is ignored, so only the direction on the ground counts: a forward along -z gives 0
    // and one along -x gives pi / 2.
    out.m_cameraHeading = std::atan2(-forward.x, -forward.z);
}
}

bool ReadHudPlayer(HudPlayerReading& out)
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    if (player == nullptr)
        return false;
    player->GetPosition(out.m_position);
    out.m_heading = player->GetHeading();
    if (const HudProfile* profile = HudProfile::Get())
    {
        out.m_unlimitedAmmunitionReward = profile->IsRewardUnlocked(kUnlimitedAmmunitionReward);
        out.m_doubleReserveReward = profile->IsRewardUnlocked(kDoubleReserveReward);
    }
    ReadCamera(out);
    CharacterInterface* const character = player->GetCharacter();
    // A player without a character still counts as read: position, heading, rewards and camera are
    // already filled in.
    if (character == nullptr)
        return true;
    ReadWeapon(*player, *character, out);
    if (const PoliceResponse* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->ReadHeatMeter(character, out.m_felony, out.m_felonyFlag);
    out.m_health = character->GetHealth();
    if (VehicleBody* vehicle = character->GetCurrentVehicle())
    {
        out.m_inVehicle = true;
        vehicle->GetVelocity(out.m_vehicleVelocity);
    }
    return true;
}
