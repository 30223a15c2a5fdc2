// The pedestrian's own weapon: chosen by the era, drawn while the pedestrian is armed and fired
// through the character's fire request while it attacks.
#include "ai/population/pedestrians/Pedestrian.h"

#include "ai/population/onfoot/FootControlStep.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceRegistry.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/seams/SimulationSeams.h"

namespace
{
constexpr int32_t kNowWeaponType = 7;
constexpr int32_t kThenWeaponType = 0;
constexpr int kRosterEraNow = 1;
} // namespace

int32_t Pedestrian::WeaponTypeForEra(bool eraNow)
{
    return eraNow ? kNowWeaponType : kThenWeaponType;
}

bool Pedestrian::IsEraNow()
{
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    // With no roster the answer is false, so the pedestrian counts as belonging to the other era.
    return roster != nullptr && roster->GetEra() == kRosterEraNow;
}

void Pedestrian::ArmForEra(bool eraNow)
{
    const int32_t type = WeaponTypeForEra(eraNow);
    const auto* const definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
    // The same type number is looked up in the service or, when that is not registered, among the
    // fixed definitions, so the weapon gets a definition either way.
    const WeaponDefinition& definition =
        definitions != nullptr ? definitions->GetDefinition(type) : FixedWeaponDefinition(type);
    m_weapon.Initialise(definition, Weapon::kUnlimitedAmmunition, true, 0);
}

void Pedestrian::ApplyWeapon()
{
    // The input is made from a default-constructed thought, so nothing from a current think enters
    // through that argument. Without a character nothing is applied.
    if (m_character != nullptr)
        ApplyFootWeapon(*m_character, MakeControlInput(PedestrianThought{}));
}
