/*
 * Gathers the candidates that may touch a query box and hands them out one at a time. BeginQuery
 * must come first: it fills the caches or queries the static regions directly, and collects
 * overlapping bodies from the sorted sweep lists. FirstCandidate then rewinds and NextCandidate
 * continues, going through the item buffer, the first cache, the second cache and the bodies.
 * Position and body results live in the Broadphase itself, so a new BeginQuery replaces the query
 * in progress.
 */
#include "physics/collision/Broadphase.h"

#include "physics/collision/PairIterator.h"
#include "physics/collision/ScratchStack.h"

namespace
{
/// Items of a cache the iteration may read: none from a cache built on older static geometry.
int32_t GetUsableItemCount(const ScratchStack* cache)
{
    return cache != nullptr && cache->IsCurrent() ? cache->GetItemCount() : 0;
}

/// The walks the body search may take: from the low or the high end of the x or the z list.
enum ESweepWalk : int32_t
{
    // The order must match the initialisers of lengths in CollectBodies, which these values index.
    ESweepWalk_LowX,
    ESweepWalk_HighX,
    ESweepWalk_LowZ,
    ESweepWalk_HighZ,
    ESweepWalk_Count,
};

// Touching counts as overlap: an entry ending at x = 4 meets a box starting at 4. Height is not
// compared.
bool Overlaps(const BodyEntry& entry, const Vector4& boxMin, const Vector4& boxMax)
{
    const SweepEndpoint* const ends = entry.m_endpoints;
    return ends[ESweepEndpointKind_MinX].m_value <= boxMax.x && ends[ESweepEndpointKind_MaxX].m_value >= boxMin.x
        && ends[ESweepEndpointKind_MinZ].m_value <= boxMax.z && ends[ESweepEndpointKind_MaxZ].m_value >= boxMin.z;
}
} // namespace

void Broadphase::BeginQuery(PhysicsBody* probe, uint32_t flags, const Vector4& boxMin, const Vector4& boxMax,
                            ScratchStack* cache1, ScratchStack* cache2, bool useCacheOnly)
{
    m_itemCount = 0;
    m_iteration = {};
    if ((flags & EBroadphaseQueryFlag_StaticItems) == 0)
    {
        // Caches are reset even though no static items are wanted, because NextCandidate reads
        // whatever caches it is given without looking at the query flags.
        if (cache1 != nullptr)
            cache1->Reset();
        if (cache2 != nullptr)
            cache2->Reset();
    }
    else if (cache1 != nullptr)
    {
        const StaticRegionSet regions = GetRegionSet();
        // With useCacheOnly the earlier contents stay, and NextCandidate still ignores them if the
        // cache is no longer current.
        if (!useCacheOnly)
            cache1->Fill(regions, probe, boxMin, boxMax, flags, false);
        // Stands in for the missing second cache, hence the same final argument as its fill. It
        // runs even with useCacheOnly.
        if (cache2 == nullptr)
            QueryRegionsDirect(probe, flags, boxMin, boxMax, true);
        else if (!useCacheOnly)
            cache2->Fill(regions, probe, boxMin, boxMax, flags, true);
    }
    else
    {
        QueryRegionsDirect(nullptr, flags, boxMin, boxMax, false);
    }

    // Cleared whether or not bodies are wanted, so that results of an earlier query do not come
    // out again.
    m_bodies.m_queryResultCount = 0;
    m_bodies.m_queryReadIndex = 0;
    if ((flags & EBroadphaseQueryFlag_Bodies) != 0)
        CollectBodies(probe, boxMin, boxMax);
}

void Broadphase::CollectBodies(PhysicsBody* probe, const Vector4& boxMin, const Vector4& boxMax)
{
    BroadphaseBodies& table = m_bodies;
    const SweepList& xList = table.m_x;
    const SweepList& zList = table.m_z;
    if (xList.m_head == nullptr || zList.m_head == nullptr)
        return;
    // The walk from each list end to the far side of the box; a negative one means the box lies
    // beyond that end, where no body is.
    const float lengths[ESweepWalk_Count] = {boxMax.x - xList.m_head->m_value, xList.m_tail->m_value - boxMin.x,
                                             boxMax.z - zList.m_head->m_value, zList.m_tail->m_value - boxMin.z};
    // The shortest distance is taken as the cheapest walk. With x ends from 0 to 100 and a box
    // from 90 to 95, the low walk is 95 long and the high walk 10, so the high end wins; ties keep
    // the earlier walk.
    int32_t shortest = ESweepWalk_LowX;
    for (int32_t walk = 0; walk < ESweepWalk_Count; ++walk)
    {
        if (lengths[walk] < 0.0f)
            return;
        if (lengths[walk] < lengths[shortest])
            shortest = walk;
    }

    const bool alongX = shortest == ESweepWalk_LowX || shortest == ESweepWalk_HighX;
    const SweepList& list = alongX ? xList : zList;
    const bool fromLow = shortest == ESweepWalk_LowX || shortest == ESweepWalk_LowZ;
    const float farSide = fromLow ? (alongX ? boxMax.x : boxMax.z) : (alongX ? boxMin.x : boxMin.z);
    // From a low end only lower ends are looked at, from a high end only upper ends: each entry once.
    for (const SweepEndpoint* endpoint = fromLow ? list.m_head : list.m_tail; endpoint != nullptr;
         endpoint = fromLow ? endpoint->m_next : endpoint->m_previous)
    {
        // Relies on the list being sorted by value. Stopping loses nothing: from the low end, any
        // body whose lower end comes later starts beyond the box. A value equal to farSide still
        // counts, as in Overlaps.
        if (fromLow ? endpoint->m_value > farSide : endpoint->m_value < farSide)
            break;
        if (endpoint->IsUpper() == fromLow)
            continue;
        const BodyEntry& entry = table.m_entries[endpoint->m_body];
        // The walk has settled only one side of one axis; this tests the rest.
        if (!Overlaps(entry, boxMin, boxMax))
            continue;
        // Once the result table is full the walk ends, and further overlapping bodies are not
        // reported.
        if (table.m_queryResultCount >= kBodyQueryResultCapacity)
            return;
        table.m_queryResults[table.m_queryResultCount++] =
            PairItem{probe, entry.m_body, nullptr, EPairItemKind_BodyPair, 0};
    }
}

PairItem* Broadphase::FirstCandidate(ScratchStack* cache1, ScratchStack* cache2)
{
    // Only the reading positions are rewound, so one query can be iterated again without
    // collecting anew. Bodies have their own read index, reset separately.
    m_iteration = {EQueryIterationState_ItemBuffer, 0, nullptr};
    m_bodies.m_queryReadIndex = 0;
    return NextCandidate(cache1, cache2);
}

PairItem* Broadphase::NextCandidate(ScratchStack* cache1, ScratchStack* cache2)
{
    BroadphaseIteration& it = m_iteration;
    for (;;)
    {
        switch (it.m_state)
        {
        case EQueryIterationState_ItemBuffer:
            if (it.m_index < m_itemCount)
                return &m_itemBuffer[it.m_index++];
            it = {EQueryIterationState_FirstCache, 0, nullptr};
            break;
        case EQueryIterationState_FirstCache:
        case EQueryIterationState_SecondCache:
        {
            ScratchStack* const cache = it.m_state == EQueryIterationState_FirstCache ? cache1 : cache2;
            // The count is asked again for each slot, so a cache that stops being current yields
            // nothing more.
            while (it.m_index < GetUsableItemCount(cache))
            {
                // The index advances before the test, so an empty slot is passed over and the next
                // call resumes behind the returned item.
                if (PairItem* const item = cache->GetItemSlot(it.m_index++))
                    return item;
            }
            // Needs the states for first cache, second cache and bodies to be consecutive values
            // in that order.
            it = {it.m_state + 1, 0, nullptr};
            break;
        }
        case EQueryIterationState_Bodies:
            if (m_bodies.m_queryReadIndex < m_bodies.m_queryResultCount)
                return &m_bodies.m_queryResults[m_bodies.m_queryReadIndex++];
            it = {};
            return nullptr;
        default:
            it = {};
            return nullptr;
        }
    }
}
