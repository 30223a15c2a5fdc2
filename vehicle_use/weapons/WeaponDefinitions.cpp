/*
 * Keeps the 18 weapon types as a constant table and serves them in two ways. The free functions
 * read the constant rows directly and need no set-up, while the service answers from its own copy,
 * in which types 0 to 17 are found only after SetDefaults has filled it. Both search for the type
 * row by row and get -1 for an unknown one, and the caller turns that into its own fallback.
 * CreateWeapon joins the copy with the object pool that SetDefaults reserves and the destructor
 * releases.
 */
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicle_use/weapons/Weapon.h"
#include "world/WorldServiceIds.h"

namespace
{
/// One row of the fixed table: the definition and its damage row.
struct WeaponRow
{
    WeaponDefinition m_definition;
    WeaponDamageRow m_damage;
};

// The same damage in all five bands, so distance matters only through the last limit: type 2 does
// 1.0 at 5 m and at 199 m, and GetDamageFactor gives 0 from 200 m on.
constexpr WeaponDamageRow Flat(float damage)
{
    return WeaponDamageRow{{damage, damage, damage, damage, damage}, 1};
}

// Types 15 to 17 share this row. Damage peaks in the second band: 5 m gives 0.1, 30 m gives 0.6,
// 60 m gives 0.3, and from 100 m on it is 0.
constexpr WeaponDamageRow kExplosionBands{{0.1f, 0.6f, 0.3f, 0.0f, 0.0f}, 2};

// type, model, clip, clip copy, hands, order, range, interval, rapid, spread min, spread max, max ammunition
constexpr WeaponRow kRows[WeaponDefinitions::kTypeCount] = {
    {{0, 11, 8, 8, 1, 0, 60.0f, 0.2f, false, 0.0f, 0.07f, 0}, Flat(0.2f)},
    {{1, 8, 10, 10, 1, 1, 60.0f, 0.2f, false, 0.0f, 0.07f, 0}, Flat(0.2f)},
    {{2, 10, 7, 7, 1, 2, 90.0f, 1.0f, false, 0.0f, 0.06f, 70}, Flat(1.0f)},
    {{3, 7, 32, 32, 1, 3, 70.0f, 0.1f, true, 0.0f, 0.14f, 960}, Flat(0.2f)},
    {{4, 13, 30, 30, 2, 4, 120.0f, 0.1f, true, 0.0f, 0.1f, 600}, Flat(0.2f)},
    {{5, 12, 8, 8, 2, 5, 20.0f, 1.0f, false, 0.0f, 0.1f, 160}, Flat(0.2f)},
    {{6, 9, 1, 1, 2, 6, 50.0f, 0.1f, false, 0.0f, 0.1f, 10}, Flat(0.3f)},
    {{7, 14, 10, 10, 1, 7, 70.0f, 0.2f, false, 0.0f, 0.05f, 0}, Flat(0.2f)},
    {{8, 15, 8, 8, 1, 8, 70.0f, 0.5f, false, 0.0f, 0.05f, 120}, Flat(0.5f)},
    {{9, 18, 50, 50, 1, 9, 70.0f, 0.1f, true, 0.0f, 0.1f, 2000}, Flat(0.2f)},
    {{10, 17, 40, 40, 2, 10, 100.0f, 0.1f, true, 0.0f, 0.085f, 1200}, Flat(0.2f)},
    {{11, 20, 30, 30, 2, 11, 120.0f, 0.1f, true, 0.0f, 0.07f, 900}, Flat(0.3f)},
    {{12, 58, 12, 12, 2, 12, 20.0f, 0.95f, true, 0.0f, 0.07f, 240}, Flat(0.2f)},
    {{13, 19, 1, 1, 1, 13, 50.0f, 1.0f, false, 0.0f, 0.1f, 10}, Flat(0.3f)},
    {{14, 16, 100, 100, 2, 14, 80.0f, 0.05f, true, 0.0f, 0.1f, 500}, Flat(0.3f)},
    {{15, 13, 0, 0, 1, 15, 1234.5f, 0.0f, false, 0.05f, 0.1f, 0}, kExplosionBands},
    {{16, 13, 0, 0, 1, 16, 1234.5f, 0.0f, false, 0.05f, 0.1f, 0}, kExplosionBands},
    {{17, 29, 0, 0, 1, 17, 1234.5f, 0.0f, false, 0.05f, 0.1f, 0}, kExplosionBands},
};

// Upper ends of the bands in metres. They are exclusive and must rise, since GetDamageFactor takes
// the first limit above the distance: exactly 10 m already falls in the second band.
constexpr float kBandLimits[WeaponDefinitions::kBandCount] = {10.0f, 50.0f, 100.0f, 150.0f, 200.0f};
constexpr float kUnreadLimits[WeaponDefinitions::kBandCount] = {3.0f, 6.0f, 8.0f, 10.0f, 10.0f};

/// The first row of the type, or -1.
int32_t FindFixedRow(int32_t weaponType)
{
    for (int32_t i = 0; i < WeaponDefinitions::kTypeCount; ++i)
    {
        if (kRows[i].m_definition.m_type == weaponType)
            return i;
    }
    return -1;
}
} // namespace

const WeaponDefinition& NoWeaponDefinition()
{
    // A function-local static gives one record with a lasting address, which matters because a
    // Weapon holds its definition by pointer.
    static const WeaponDefinition s_none{kNoWeaponType, 11, 0, 0, 1, 0, 0.0f, 0.0f, false, 0.0f, 0.0f, 0};
    return s_none;
}

const WeaponDefinition& FixedWeaponDefinition(int32_t weaponType)
{
    // Type -1 has no row, so without this test the empty hand would fall back to row 0 and come
    // back as type 0.
    if (weaponType == kNoWeaponType)
        return NoWeaponDefinition();
    const int32_t row = FindFixedRow(weaponType);
    return kRows[row < 0 ? 0 : row].m_definition;
}

int32_t GetHeldWeaponHands(int32_t weaponType)
{
    const int32_t row = FindFixedRow(weaponType);
    return row < 0 ? 0 : kRows[row].m_definition.m_hands;
}

WeaponDefinitions::~WeaponDefinitions()
{
    if (m_poolReserved)
        ObjectPool::Release(EObjectPool_Weapons);
}

void WeaponDefinitions::SetDefaults()
{
    for (int32_t i = 0; i < kTypeCount; ++i)
    {
        m_definitions[i] = kRows[i].m_definition;
        m_damageRows[i] = kRows[i].m_damage;
    }
    for (int32_t i = 0; i < kBandCount; ++i)
    {
        m_bandLimits[i] = kBandLimits[i];
        m_unreadLimits[i] = kUnreadLimits[i];
    }
    // Reserved once: a repeated call rewrites the table but leaves a held pool alone, and a failed
    // reservation leaves the flag false so that the next call tries again.
    if (!m_poolReserved)
        m_poolReserved = ObjectPool::Reserve(EObjectPool_Weapons, kPoolCapacity) != nullptr;
}

int32_t WeaponDefinitions::FindRow(int32_t weaponType) const
{
    for (int32_t i = 0; i < kTypeCount; ++i)
    {
        if (m_definitions[i].m_type == weaponType)
            return i;
    }
    return -1;
}

Weapon* WeaponDefinitions::CreateWeapon(int32_t weaponType)
{
    const int32_t row = FindRow(weaponType);
    if (row < 0)
        return nullptr;
    // The type is checked before the pool is asked, so an unknown type uses up no slot.
    Weapon* const weapon = CreateObjectOfType<Weapon>(EObjectType_Weapon);
    if (weapon != nullptr)
        weapon->Initialise(m_definitions[row], 0, false, 0);
    return weapon;
}

float WeaponDefinitions::GetRange(int32_t weaponType) const
{
    const int32_t row = FindRow(weaponType);
    return row < 0 ? 0.0f : m_definitions[row].m_range;
}

float WeaponDefinitions::GetDamageFactor(int32_t weaponType, float distance) const
{
    const int32_t row = FindRow(weaponType);
    if (row < 0)
        return 0.0f;
    // Every band set reads the first list of limits.
    for (int32_t band = 0; band < kBandCount; ++band)
    {
        // The weapon's range plays no part here: type 2 has a 90 m ray, yet 120 m still gives 1.0
        // from the fourth band.
        if (m_bandLimits[band] > distance)
            return m_damageRows[row].m_damage[band];
    }
    return 0.0f;
}

float WeaponDefinitions::GetSpreadMin(int32_t weaponType) const
{
    const int32_t row = FindRow(weaponType);
    return row < 0 ? 0.0f : m_definitions[row].m_spreadMin;
}

float WeaponDefinitions::GetSpreadMax(int32_t weaponType) const
{
    const int32_t row = FindRow(weaponType);
    return row < 0 ? 0.0f : m_definitions[row].m_spreadMax;
}

int32_t WeaponDefinitions::GetHands(int32_t weaponType) const
{
    const int32_t row = FindRow(weaponType);
    return row < 0 ? -2 : m_definitions[row].m_hands;
}

const WeaponDefinition& WeaponDefinitions::GetDefinition(int32_t weaponType) const
{
    const int32_t row = FindRow(weaponType);
    return m_definitions[row < 0 ? 0 : row];
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<WeaponDefinitions>, EWorldService_WeaponDefinitions); }};
