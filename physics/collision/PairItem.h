#pragma once

#include <cstdint>

struct PhysicsBody;
struct StaticRegion;

/// Bits of `PairItem::m_kind`.
enum EPairItemKind : uint16_t
{
    /// Two registered bodies: m_first and the body at m_second.
    EPairItemKind_BodyPair = 0,
    /// A static item of a static region: m_second points at the item's two 16-bit words.
    EPairItemKind_StaticItem = 2,
    /// With EPairItemKind_StaticItem: the item's static-item body takes the address of the
    /// instance entry as its owner kind, so that the contact decision hook sees the instance.
    EPairItemKind_OwnerIsEntry = 4,
};

/// Mask of the kind word's low two bits, which tell body pairs from static items.
inline constexpr uint16_t kPairItemKindMask = 0x3;

/// One candidate for a collision test or a query: a pair of bodies, or a body (or none) and a
/// static item of a static region.
struct PairItem
{
    /// The first body; for a static item the body it was found for, null for a query without one.
    PhysicsBody* m_first;
    /// The second body of a pair, or the static item's words (QuadtreeItem) in its region's data.
    const void* m_second;
    /// The region of a static item; null for a body pair.
    const StaticRegion* m_region;
    /// EPairItemKind bits.
    uint16_t m_kind;
    /// Collision passes still to skip this item (slow bodies near static items).
    uint16_t m_skipCounter;

    bool IsStaticItem() const { return (m_kind & kPairItemKindMask) == EPairItemKind_StaticItem; }
};
