#pragma once

#include <cstdint>

/// What code below the game asks of the player's profile about pickups: whether the pickup of an
/// identity pair was taken already. The player profile answers it; without one nothing was taken.
class CollectedPickupQuery
{
public:
    virtual ~CollectedPickupQuery() = default;
    virtual bool HasCollectedPickup(int32_t id, int32_t subId) const = 0;

    /// The profile that answers, or null.
    static const CollectedPickupQuery* Get();
    static void Set(const CollectedPickupQuery* query);
};
