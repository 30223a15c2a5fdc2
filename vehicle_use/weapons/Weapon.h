#pragma once

#include "vehicle_use/weapons/WeaponDefinition.h"

#include <cstdint>

class PlayerRewardQuery;

/// One firearm: its definition, reserve ammunition, rounds in the clip, a cooldown between shots
/// and a heat meter (0-120) that widens the spread while the trigger is held. Time is counted in
/// ticks of 1/120 s. Every character embeds one (the empty hand when it holds nothing); the
/// player's inventory keeps pooled ones. Copies take all six fields.
class Weapon
{
public:
    /// Reward that doubles the ammunition cap.
    static constexpr int32_t kDoubleAmmunitionReward = 15;
    /// Reward that makes reloads free.
    static constexpr int32_t kFreeReloadReward = 2;
    /// Ammunition shown while unlimited.
    static constexpr uint32_t kUnlimitedAmmunition = 999;
    static constexpr int32_t kMaxHeat = 120;

    /// On type 0's definition: unlimited with 999.
    Weapon();
    /// Built directly, without a look-up; heat 0.
    Weapon(const WeaponDefinition& definition, uint32_t ammunition, uint32_t roundsInClip, bool unlimited,
           int32_t cooldown);
    Weapon(const Weapon& other) = default;
    Weapon& operator=(const Weapon& other) = default;
    virtual ~Weapon() = default;

    virtual void Initialise(const WeaponDefinition& definition, uint32_t ammunition, bool unlimited, int32_t cooldown);
    /// True when a round left the clip; cooldown and heat start either way.
    virtual bool Fire();
    virtual bool Reload();
    virtual bool LoadOneRound();
    virtual bool CanFire() const;
    virtual bool CanReload() const;
    virtual bool IsReady() const;
    virtual void AddClips(uint32_t count);
    virtual void AddRounds(uint32_t count);
    virtual void SetUnlimited(bool unlimited);
    virtual uint32_t GetRoundsInClip() const;
    virtual void SetRoundsInClip(uint32_t count);
    virtual int32_t GetWeaponType() const;
    virtual bool IsUnlimited() const;
    /// One tick: cooldown and heat each fall by one down to 0.
    virtual void Tick();
    /// Picks the rapid-fire firing clip of a seat.
    virtual bool IsRapidFire() const;
    virtual const WeaponDefinition& GetDefinition() const;
    virtual uint32_t GetAmmunition() const;
    /// Stores the smaller of the count and the cap.
    virtual void SetAmmunition(uint32_t count);
    /// The definition's cap, doubled by the double-ammunition reward.
    virtual uint32_t GetMaxAmmunition() const;
    virtual uint32_t GetClipSize() const;
    virtual int32_t GetCooldown() const;
    virtual float GetSpread() const;

    /// Back on the no-weapon definition (ammunition 0, not unlimited, cooldown 0).
    void Clear();
    bool IsNone() const { return m_definition->m_type == kNoWeaponType; }
    int32_t GetModelNumber() const { return m_definition->m_modelNumber; }
    int32_t GetHeat() const { return m_heat; }

    /// Where the rewards are read; null: none unlocked.
    static void SetRewards(const PlayerRewardQuery* rewards);

private:
    static bool IsRewardUnlocked(int32_t reward);
    void AddToAmmunition(uint64_t rounds);

    const WeaponDefinition* m_definition;
    uint32_t m_ammunition = 0;
    uint32_t m_roundsInClip = 0;
    bool m_unlimited = false;
    int32_t m_cooldown = 0;
    int32_t m_heat = 0;
};
