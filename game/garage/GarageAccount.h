#pragma once

#include <cstdint>
#include <span>

/// What the garage keeps in the player's profile: the garage block with its stored vehicles, the
/// money and the rewards. The game installs the one that reads its profile; without one the garage
/// has no slots, no money and no rewards.
class GarageAccount
{
public:
    /// Reward numbers the garage reads.
    static constexpr int kZeroCostReward = 6;
    static constexpr int kGangWarfareReward = 7;
    static constexpr int kAllVehiclesReward = 11;
    static constexpr int kDoubleNitroReward = 14;
    static constexpr int kPickupsFortyReward = 16;
    static constexpr int kPickupsFiftyReward = 17;

    virtual ~GarageAccount() = default;
    /// The profile's garage block (empty when there is none).
    virtual std::span<uint8_t> GetGarageBlock() = 0;
    virtual int32_t GetMoney() const = 0;
    virtual void SetMoney(int32_t amount) = 0;
    /// Earned (rewards 0-11).
    virtual bool IsRewardEarned(int reward) const = 0;
    /// Switched on (0-11), or the era's pickup threshold reached (13-17).
    virtual bool IsRewardUnlocked(int reward) const = 0;
    virtual void SwitchRewardOn(int reward) = 0;
    virtual void SwitchRewardOff(int reward) = 0;

    /// The installed account, or null.
    static GarageAccount* Get();
    static void Install(GarageAccount* account);
};
