#pragma once

#include "physics/collision/PairItem.h"

#include <cstdint>

struct PhysicsBody;
struct StaticRegion;

/// Bits of the kind mask of region queries.
enum EQuadtreeKindMask : uint32_t
{
    /// Ranged instances (static-item group 0).
    EQuadtreeKindMask_Ranged = 0x1,
    /// Unranged instances (static-item group 6); in the combined box-and-ray walk's ray test, props.
    EQuadtreeKindMask_Unranged = 0x2,
};

/// Pair-item kind words of static items found by the box walks.
inline constexpr uint16_t kRangedItemKind = EPairItemKind_StaticItem;
inline constexpr uint16_t kUnrangedItemKind = EPairItemKind_StaticItem | EPairItemKind_OwnerIsEntry;

/// Capacity of the broadphase's candidate list that uncached region queries fill.
inline constexpr int32_t kStaticCandidateCapacity = 2000;

/// The box and filters of a box walk over a region's quadtree.
struct QuadtreeBoxQuery
{
    /// The body the items are for; null for a query without one (no group test).
    PhysicsBody* m_body;
    float m_minX;
    float m_minZ;
    float m_maxX;
    float m_maxZ;
    /// EQuadtreeKindMask bits.
    uint32_t m_kindMask;
};

/// Appends to `items` (which holds `count` of `capacity`) a PairItem for every item that passes the
/// box filters in the nodes, from `node` down, whose loose bounds overlap the box. Items beyond
/// the capacity are dropped. A free region gives nothing.
void GatherStaticCandidates(const StaticRegion& region, int32_t node, const QuadtreeBoxQuery& query, PairItem* items,
                            int32_t& count, int32_t capacity);

/// The items of one node that pass the box filters, appended as above; false when any was dropped.
bool GatherNodeItems(const StaticRegion& region, int32_t node, const QuadtreeBoxQuery& query, PairItem* items,
                     int32_t& count, int32_t capacity);

/// The PairItem of one of a region's items found for `body` with `kind`.
PairItem MakeStaticPairItem(const StaticRegion& region, const void* itemWords, PhysicsBody* body, uint16_t kind);
