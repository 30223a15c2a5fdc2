#pragma once

#include <cstdint>

/// What code below the game asks of the player's profile about pickups: whether the pickup of an
/// identity pair was taken already, counting a collectable as taken, and the autosave that follows.
/// The player profile answers it; without one nothing was taken and nothing is counted.
class CollectedPickupQuery
{
public:
    virtual ~CollectedPickupQuery() = default;
    virtual bool HasCollectedPickup(int32_t id, int32_t subId) const = 0;
    /// Counts the collectable of the identity pair; answers the progress message ("12/50 ").
    virtual const char16_t* AddCollectedPickup(int32_t id, int32_t subId) = 0;
    /// Saves the profile with the saving notice; false without a current save.
    virtual bool StartAutosaveWithNotice() = 0;

    /// The profile that answers, or null.
    static CollectedPickupQuery* Get();
    static void Set(CollectedPickupQuery* query);
};
