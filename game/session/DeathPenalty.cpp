/*
 * Works out the money left after a death.
 */
#include "game/session/DeathPenalty.h"

#include <algorithm>

int32_t DeathPenalty::Apply(int32_t money, int32_t era, bool insideMission, bool characterDead, bool rewardSixOn)
{
    if (insideMission || !characterDead || rewardSixOn)
        return money;
    const int32_t cost = era == kNowEra ? kNowCost : kThenCost;
    // Raising the money to the cost first keeps the result from going below 0: 3000 against 5000
    // gives 0.
    return std::max(money, cost) - cost;
}
