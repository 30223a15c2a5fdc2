#pragma once

// A player object of the world whose weapons a test holds in memory: the types it owns with their
// ammunition, as the profile and the garage read them.
#include "world/seams/SimulationSeams.h"

#include <cstdint>
#include <map>

class MemoryWeaponStore final : public PlayerWeaponStore
{
public:
    bool Owns(int32_t type) const override { return m_ammunition.contains(type); }
    int32_t GetAmmunition(int32_t type) const override
    {
        const auto found = m_ammunition.find(type);
        return found != m_ammunition.end() ? found->second : 0;
    }
    bool IsUnlimited(int32_t) const override { return false; }
    void Clear() override { m_ammunition.clear(); }
    void AddWeapon(int32_t type, int32_t clips, bool) override { m_ammunition[type] += clips; }
    void Restore(int32_t type, int32_t ammunition, bool) override { m_ammunition[type] = ammunition; }
    void GiveAmmo(int32_t type, int32_t rounds) override { m_ammunition[type] += rounds; }
    std::map<int32_t, int32_t> m_ammunition;
};

class ArmedTestPlayer final : public PlayerObject
{
public:
    PlayerWeaponStore* GetWeaponStore() override { return &m_weapons; }
    MemoryWeaponStore m_weapons;
};
