/*
 * Tracks one weapon's rounds, cooldown and heat. A caller asks CanFire, calls Fire, and then runs
 * Tick 120 times a second to count the cooldown and heat back down; Fire does not check the
 * cooldown itself. Rounds move from the ammunition into the clip through Reload or LoadOneRound.
 * The reward query is shared by all weapons and can double the ammunition cap or make reloading
 * free.
 */
#include "vehicle_use/weapons/Weapon.h"

#include "core/app/seams/PlayerRewardQuery.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <algorithm>

namespace
{
constexpr float kTicksPerSecond = 120.0f;
constexpr float kHeatScale = 0.008333334f;

const PlayerRewardQuery* s_rewards = nullptr;

bool IsAlwaysUnlimited(int32_t weaponType)
{
    return weaponType == 0 || weaponType == 7;
}
} // namespace

// Only the pointer is kept, so the query must outlive its use here; with null, every reward counts
// as locked.
void Weapon::SetRewards(const PlayerRewardQuery* rewards)
{
    s_rewards = rewards;
}

bool Weapon::IsRewardUnlocked(int32_t reward)
{
    return s_rewards != nullptr && s_rewards->IsRewardUnlocked(reward);
}

Weapon::Weapon() : m_definition(&FixedWeaponDefinition(0))
{
    Initialise(*m_definition, 0, false, 0);
}

// Takes the values as given, without the cap or the always-unlimited rule that Initialise applies.
// The definition is held by address and must outlive the weapon.
Weapon::Weapon(const WeaponDefinition& definition, uint32_t ammunition, uint32_t roundsInClip, bool unlimited,
               int32_t cooldown)
    : m_definition(&definition), m_ammunition(ammunition), m_roundsInClip(roundsInClip), m_unlimited(unlimited),
      m_cooldown(cooldown)
{
}

void Weapon::Initialise(const WeaponDefinition& definition, uint32_t ammunition, bool unlimited, int32_t cooldown)
{
    // Must come first, because GetMaxAmmunition below reads the cap from the current definition.
    m_definition = &definition;
    m_roundsInClip = definition.m_clipSize;
    m_unlimited = unlimited;
    m_ammunition = unlimited ? kUnlimitedAmmunition : std::min(ammunition, GetMaxAmmunition());
    m_cooldown = cooldown;
    if (IsAlwaysUnlimited(definition.m_type))
    {
        m_unlimited = true;
        m_ammunition = kUnlimitedAmmunition;
    }
}

void Weapon::Clear()
{
    Initialise(NoWeaponDefinition(), 0, false, 0);
    // Initialise leaves the heat alone, so it is cleared separately.
    m_heat = 0;
}

// An empty clip still starts the cooldown and adds heat, but answers false. Heat grows by twice
// the cooldown: an interval of 0.25 s gives 30 ticks of cooldown and 60 of heat, so firing as fast
// as allowed builds heat up to the cap.
bool Weapon::Fire()
{
    const bool fired = m_roundsInClip > 0;
    if (fired)
        --m_roundsInClip;
    const float interval = m_definition->m_shotInterval;
    m_cooldown = static_cast<int32_t>(interval * kTicksPerSecond);
    m_heat = std::min(kMaxHeat, m_heat + static_cast<int32_t>(interval * 2.0f * kTicksPerSecond));
    return fired;
}

bool Weapon::Reload()
{
    if (m_unlimited || IsRewardUnlocked(kFreeReloadReward))
    {
        m_roundsInClip = GetClipSize();
        return true;
    }
    if (!CanReload())
        return false;
    // Counted signed and wide: a clip fuller than its size must not wrap round.
    const int64_t need = static_cast<int64_t>(GetClipSize()) - static_cast<int64_t>(m_roundsInClip);
    // With a clip size of 30 and 10 loaded, 20 are needed: 50 in reserve leaves 30, while a
    // reserve of 5 gives a clip of 15 and none left. An overfull clip makes the need negative, and
    // the surplus returns to the reserve.
    if (static_cast<int64_t>(m_ammunition) - need < 0)
    {
        m_roundsInClip += m_ammunition;
        m_ammunition = 0;
    }
    else
    {
        m_ammunition = static_cast<uint32_t>(static_cast<int64_t>(m_ammunition) - need);
        m_roundsInClip = GetClipSize();
    }
    return true;
}

bool Weapon::LoadOneRound()
{
    if (m_unlimited || IsRewardUnlocked(kFreeReloadReward))
    {
        if (m_roundsInClip != GetClipSize())
            ++m_roundsInClip;
        return true;
    }
    // The free reload was handled above, so passing this test means the ammunition is above zero
    // and the decrement cannot wrap.
    if (!CanReload())
        return false;
    ++m_roundsInClip;
    --m_ammunition;
    return true;
}

bool Weapon::CanFire() const
{
    return m_roundsInClip > 0 && m_cooldown == 0;
}

bool Weapon::CanReload() const
{
    return (m_ammunition > 0 || IsRewardUnlocked(kFreeReloadReward)) && m_roundsInClip != GetClipSize();
}

bool Weapon::IsReady() const
{
    return m_cooldown == 0;
}

void Weapon::AddToAmmunition(uint64_t rounds)
{
    if (m_unlimited)
        return;
    // Saturates at the cap rather than wrapping.
    m_ammunition = static_cast<uint32_t>(std::min<uint64_t>(m_ammunition + rounds, GetMaxAmmunition()));
}

void Weapon::AddClips(uint32_t count)
{
    // Widened before multiplying, so a large count cannot overflow 32 bits ahead of the cap.
    AddToAmmunition(static_cast<uint64_t>(count) * GetClipSize());
}

void Weapon::AddRounds(uint32_t count)
{
    AddToAmmunition(count);
}

void Weapon::SetUnlimited(bool unlimited)
{
    // The era's pistols stay unlimited whatever a giver asks.
    if (IsAlwaysUnlimited(GetWeaponType()))
        unlimited = true;
    if (unlimited)
        m_ammunition = kUnlimitedAmmunition;
    m_unlimited = unlimited;
}

uint32_t Weapon::GetRoundsInClip() const
{
    return m_roundsInClip;
}

void Weapon::SetRoundsInClip(uint32_t count)
{
    m_roundsInClip = count;
}

int32_t Weapon::GetWeaponType() const
{
    return m_definition->m_type;
}

bool Weapon::IsUnlimited() const
{
    return m_unlimited;
}

void Weapon::Tick()
{
    if (m_cooldown > 0)
        --m_cooldown;
    if (m_heat > 0)
        --m_heat;
}

bool Weapon::IsRapidFire() const
{
    return m_definition->m_rapidFire;
}

const WeaponDefinition& Weapon::GetDefinition() const
{
    return *m_definition;
}

uint32_t Weapon::GetAmmunition() const
{
    return m_ammunition;
}

void Weapon::SetAmmunition(uint32_t count)
{
    m_ammunition = std::min(count, GetMaxAmmunition());
}

// The reward is asked on each call, so a cap of 200 becomes 400 as soon as it is unlocked.
uint32_t Weapon::GetMaxAmmunition() const
{
    const uint32_t cap = m_definition->m_maxAmmunition;
    return IsRewardUnlocked(kDoubleAmmunitionReward) ? cap * 2u : cap;
}

uint32_t Weapon::GetClipSize() const
{
    return m_definition->m_clipSize;
}

int32_t Weapon::GetCooldown() const
{
    return m_cooldown;
}

// Heat is scaled by 1/120, so a heat of 60 lies halfway: limits of 0.01 and 0.05 give 0.03.
float Weapon::GetSpread() const
{
    const WeaponDefinition& d = *m_definition;
    return d.m_spreadMin + (d.m_spreadMax - d.m_spreadMin) * (static_cast<float>(m_heat) * kHeatScale);
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<Weapon>(EObjectPool_Weapons);
    RegisterObjectType(&CreateInPool<Weapon, EObjectPool_Weapons>, EObjectType_Weapon);
}};
