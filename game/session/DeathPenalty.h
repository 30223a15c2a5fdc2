#pragma once

#include <cstdint>

/// What dying outside a mission costs: 5000 in the era "Now" (1), 500 in the era "Then" (0).
struct DeathPenalty
{
    static constexpr int32_t kNowCost = 5000;
    static constexpr int32_t kThenCost = 500;
    static constexpr int32_t kNowEra = 1;

    /// The money after a death: unchanged inside a mission, when the character does not count as
    /// dead, or while the money reward (6) is switched on; otherwise less the era's cost, at least 0.
    static int32_t Apply(int32_t money, int32_t era, bool insideMission, bool characterDead, bool rewardSixOn);
};
