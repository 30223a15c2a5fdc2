#pragma once

#include "physics/collision/PairItem.h"

#include <cstdint>

struct PhysicsBody;

/// Pairs of bodies the game wants tested in the current collision pass whatever the broadphase found
/// (a hit that turns a static instance into a prop, for example). They live until the next refresh.
struct ForcedPairList
{
    static constexpr int32_t kCapacity = 10;

    PairItem m_items[kCapacity];
    int32_t m_count;

    void Clear() { m_count = 0; }

    /// Appends the pair {a, b}; false (dropped) when the list is full.
    bool Add(PhysicsBody* a, PhysicsBody* b);

    /// Removes every pair whose first or second body is `body`, keeping the others in order.
    void RemoveBody(const PhysicsBody* body);
};
