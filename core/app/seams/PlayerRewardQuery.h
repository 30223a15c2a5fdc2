#pragma once

/// What code below the game asks of the player's profile: whether a reward is unlocked. The
/// player profile answers it; without one nothing is unlocked.
class PlayerRewardQuery
{
public:
    virtual ~PlayerRewardQuery() = default;
    virtual bool IsRewardUnlocked(int reward) const = 0;
};
