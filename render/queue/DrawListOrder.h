#pragma once

#include "render/device/RenderFlags.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/DrawListEntry.h"
#include "render/queue/RenderCommand.h"
#include "render/queue/RenderPass.h"

#include <cstdint>
#include <limits>

// The draw order of the list. Entries go by view group and bin (the key's top 11 bits); inside a
// depth-sorted bin far entries go before near ones; then by the whole key, and equal keys by packet
// id (in the opaque bins whose draw order changes no pixel, by material). Render commands are not
// depth-sorted: they run at their key's place in the bin, before the bin's draws when keyed at its
// start, after them when keyed later. Two cases the plain rule leaves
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

/// The render flags by which a material blends or leaves the depth buffer as it is: a draw with
/// any of them depends on what was drawn before it.
inline constexpr uint32_t kOrderBoundRenderFlags = RenderFlag::kZWriteOff01 | RenderFlag::kZWriteOff02 |
                                                   RenderFlag::kAdditive | RenderFlag::kReverseSubtract |
                                                   RenderFlag::kZAlways;

/// The effect components of models built of parts that meet at one depth (people's limbs, a car's
/// body and wheels): where two parts' faces lie at one depth the later drawn shows, so their parts
/// keep the order they were queued in.
inline constexpr uint32_t kJointedModelComponents =
    kComponentBitBones | MaterialComponentBit(EMaterialComponent_LinearMorph);

/// True when the draw's order among the other draws of its bin changes no pixel: its bin writes
/// and tests depth without blending, its material's pass changes none of that, and it is no part
/// of a jointed model.
inline bool IsOrderFreeDraw(const DrawListEntry& entry)
{
    if (entry.m_material == nullptr || entry.IsMarker() || !IsOrderFreeBin(GetSortKeyBin(entry.m_key)) ||
        (kSortKeyEffectOrder.Read(entry.m_key) & kJointedModelComponents) != 0)
        return false;
    const RenderPacket* const packet = entry.GetPacket();
    const MaterialPassBlock* const record = entry.m_material->GetPassBlock(packet->m_frame, packet->m_passIndex);
    return record != nullptr && (record->m_renderFlags & kOrderBoundRenderFlags) == 0;
}

/// What decides between entries with equal keys: the packet id, for a render command the high
/// word of its record's key, for a control marker 0. A draw whose order changes no pixel goes by
/// its material instead, so that one material's draws follow one another and its textures and
/// parameters are bound once for them; draws of one material keep the order they were queued in.
inline uint32_t DrawEntryTieId(const DrawListEntry& entry)
{
    if (entry.IsCommand())
        return static_cast<uint32_t>(entry.GetCommand()->m_key >> 32);
    if (entry.IsControl())
        return 0;
    if (IsOrderFreeDraw(entry))
        return entry.m_material->GetKeyLow() ^ entry.m_material->GetKeyHigh();
    return entry.GetPacket()->m_id;
}

/// True when lhs draws before rhs.
bool DrawEntryLess(const DrawListEntry& lhs, const DrawListEntry& rhs);
