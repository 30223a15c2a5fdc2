/*
 * Hands out the candidates of one collision pass one at a time, as a state machine whose place is
 * kept in m_iteration between calls. FirstPair rewinds it and NextPair resumes it: buffered items
 * come first, then the active entries' cached items, the pair matrix's pairs and the forced pairs,
 * until null ends the pass. The broadphase holds a single such state, so two walks cannot be
 * interleaved.
 */
#include "physics/collision/PairIterator.h"

#include "physics/collision/Broadphase.h"
#include "physics/collision/ScratchStack.h"

namespace
{
/// An item with a skip counter is counted down and passed over in this pass.
bool TakeUnlessSkipped(PairItem& item)
{
    if (item.m_skipCounter == 0)
        return true;
    // The count is lowered in the stored item, so a counter of 2 hides it for two passes and the
    // third returns it.
    --item.m_skipCounter;
    return false;
}
} // namespace

PairItem* Broadphase::FirstPair()
{
    m_iteration = {EPairIterationState_ItemBuffer, 0, nullptr};
    return NextPair();
}

PairItem* Broadphase::NextPair()
{
    BroadphaseIteration& it = m_iteration;
    for (;;)
    {
        switch (it.m_state)
        {
        case EPairIterationState_ItemBuffer:
            while (it.m_index < m_itemCount)
            {
                PairItem& item = m_itemBuffer[it.m_index++];
                if (TakeUnlessSkipped(item))
                    return &item;
            }
            it = {EPairIterationState_EntryCaches, 0, m_bodies.m_activeHead};
            break;
        case EPairIterationState_EntryCaches:
            while (it.m_entry != nullptr)
            {
                ScratchStack& cache = *it.m_entry->m_cache;
                if (!cache.IsCurrent() || it.m_index >= cache.GetItemCount())
                {
                    // A stale or used-up cache is left here; the index restarts at 0 because it
                    // counts within one cache.
                    it.m_entry = it.m_entry->m_nextActive;
                    it.m_index = 0;
                    continue;
                }
                // The cache's items hold their blocks, so this finds the stored item itself: its skip
                // counter lasts while the cache level does.
                PairItem* const item = cache.GetItemSlot(it.m_index++);
                if (item != nullptr && TakeUnlessSkipped(*item))
                    return item;
            }
            it = {EPairIterationState_BodyPairs, 0, nullptr};
            m_bodies.m_pairs.BeginWalk();
            break;
        case EPairIterationState_BodyPairs:
        case EPairIterationState_BodyPairsContinued:
        {
            int32_t a = 0;
            int32_t b = 0;
            if (m_bodies.m_pairs.NextPair(a, b))
            {
                it.m_state = EPairIterationState_BodyPairsContinued;
                // The matrix yields only two indices, so the item is built in a member that the
                // next body pair overwrites.
                m_bodyPairItem = {m_bodies.m_entries[a].m_body, m_bodies.m_entries[b].m_body, nullptr,
                                  EPairItemKind_BodyPair, 0};
                return &m_bodyPairItem;
            }
            it = {EPairIterationState_ForcedPairs, 0, nullptr};
            break;
        }
        case EPairIterationState_ForcedPairs:
            // The count is read again on each step, so a pair appended during the pass is still
            // reached.
            while (it.m_index < m_forcedPairs.m_count)
            {
                PairItem& item = m_forcedPairs.m_items[it.m_index++];
                if (TakeUnlessSkipped(item))
                    return &item;
            }
            it = {};
            return nullptr;
        default:
            it = {};
            return nullptr;
        }
    }
}

void Broadphase::EndIteration()
{
    m_iteration = {};
}
