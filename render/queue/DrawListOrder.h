#pragma once

#include "render/effects/RenderPacket.h"
#include "render/queue/DrawListEntry.h"
#include "render/queue/RenderCommand.h"
#include "render/queue/RenderPass.h"

#include <cstdint>

// The draw order of the list. Entries go by view group and bin (the key's top 11 bits); inside a
// depth-sorted bin far entries go before near ones; then by the whole key, and equal keys by packet
// id. Two cases the plain rule leaves without an order are given one, so that the order stays a
// strict weak order and any sort gives one result:
//  - a depth that is not a number goes after every number in its bin (drawn last);
//  - a marker takes depth 0 without its packet being read: the depth of every entry outside the
//    depth-sorted bins and of the packets that render commands make, so a command keeps its place
//    among them by key.

/// The depth an entry sorts by: its packet's depth in a depth-sorted bin, otherwise 0.
inline float DrawEntrySortDepth(const DrawListEntry& entry)
{
    if (entry.IsMarker() || !IsDepthSortedBin(GetSortKeyBin(entry.m_key)))
        return 0.0f;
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
