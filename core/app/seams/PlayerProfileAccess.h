#pragma once

#include <cstdint>

/// The player's profile as the player's controller and the characters read it (its unlocks and
/// options); the profile installs its own. Least: nothing unlocked, look not inverted.
class PlayerProfileAccess
{
public:
    virtual ~PlayerProfileAccess() = default;
    virtual bool IsWeaponUnlocked(int32_t /*type*/) const { return false; }
    virtual int32_t GetWeaponAmmo(int32_t /*type*/) const { return 0; }
    virtual bool IsRewardUnlocked(int32_t /*reward*/) const { return false; }
    virtual bool IsRewardOn(int32_t /*reward*/) const { return false; }
    virtual bool IsLookInverted() const { return false; }
    /// A numbered option of the profile (option 10: a mission retry leaves the weapons as they are).
    virtual bool IsOptionSet(int32_t /*option*/) const { return false; }

    /// The installed access, or the least one.
    static PlayerProfileAccess& Get();
    /// Null: the least one again.
    static void Install(PlayerProfileAccess* access);
};
