#pragma once

#include "render/effects/RenderPacket.h"
#include "render/queue/DrawListEntry.h"
#include "render/queue/RenderCommand.h"
#include "render/queue/RenderPass.h"

#include <cstdint>
#include <limits>

// The draw order of the list. Entries go by view group and bin (the key's top 11 bits); inside a
// depth-sorted bin far entries go before near ones; then by the whole key, and equal keys by packet
// id. Render commands are not depth-sorted: they run at their key's place in the bin, before the
// bin's draws when keyed at its start, after them when keyed later. Two cases the plain rule leaves
// without an order are given one, so that the order stays a strict weak order and any sort gives
// one result:
//  - a depth that is not a number goes after every number in its bin (drawn last);
//  - in a depth-sorted bin a marker takes an infinite depth without its packet being read: +inf
//    (before every draw) when nothing lies in its key's effect-order field, the key a producer
//    starts a bin at, else -inf (after every draw); outside those bins every entry sorts at depth
//    0, so a command keeps its place among the draws by key.

/// The depth an entry sorts by: its packet's depth in a depth-sorted bin, otherwise 0.
inline float DrawEntrySortDepth(const DrawListEntry& entry)
{
    if (!IsDepthSortedBin(GetSortKeyBin(entry.m_key)))
        return 0.0f;
    if (entry.IsMarker())
        return kSortKeyEffectOrder.Read(entry.m_key) == 0 ? std::numeric_limits<float>::infinity()
                                                          : -std::numeric_limits<float>::infinity();
    return entry.GetPacket()->m_depth;
}

/// What decides between entries with equal keys: the packet id, for a render command the high
/// word of its record's key, for a control marker 0.
inline uint32_t DrawEntryTieId(const DrawListEntry& entry)
{
    if (entry.IsCommand())
        return static_cast<uint32_t>(entry.GetCommand()->m_key >> 32);
    if (entry.IsControl())
        return 0;
    return entry.GetPacket()->m_id;
}

/// True when lhs draws before rhs.
bool DrawEntryLess(const DrawListEntry& lhs, const DrawListEntry& rhs);
