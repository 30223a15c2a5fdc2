/*
 * Collects draw entries in a fixed array, has them sorted, and finds the run of a view group or
 * bin range by binary search. Add writes at the end whatever the key, so the searches hold only
 * after Sort, and entries added later need another one.
 */
#include "render/queue/DrawList.h"

#include <algorithm>

DrawList::DrawList() : m_write(m_entries), m_read(m_entries)
{
    Initialise();
}

void DrawList::Initialise()
{
    m_groupMask = kSortKeyGroupMask;
    m_groupAndBinMask = kSortKeyGroupAndBinMask;
    m_count = 0;
}

bool DrawList::Add(const DrawListEntry& entry)
{
    if (m_count >= kCapacity)
        return false;
    m_write[m_count] = entry;
    m_write[m_count].m_reserved = 0;
    ++m_count;
    return true;
}

void DrawList::ResetBuffers()
{
    m_write = m_entries;
    m_read = m_entries;
}

void DrawList::Sort()
{
    if (m_count != 0)
        m_sorter.Sort(m_read, m_count);
}

namespace
{
/// The entries of a sorted run whose masked keys lie from `lower` to `upper`.
DrawListRange MaskedRange(DrawListRange within, RenderSortKey mask, RenderSortKey lower, RenderSortKey upper)
{
    const RenderSortKey low = lower & mask;
    const RenderSortKey high = upper & mask;
    DrawListEntry* first = std::partition_point(within.m_first, within.m_last,
                                                [&](const DrawListEntry& entry) { return (entry.m_key & mask) < low; });
    // Starts at first, since nothing before it can match. The upper bound is inclusive: bins 46 to
    // 47 over entries in bins 45, 46, 47 and 48 give the middle two. If lower exceeds upper, the
    // range is empty.
    DrawListEntry* last = std::partition_point(first, within.m_last,
                                               [&](const DrawListEntry& entry) { return (entry.m_key & mask) <= high; });
    return {first, last};
}
}

DrawListRange DrawList::GroupRange(uint32_t group, DrawListRange within) const
{
    const RenderSortKey key = SortKey(group, 0);
    return MaskedRange(within, m_groupMask, key, key);
}

DrawListRange DrawList::BinRange(uint32_t group, uint32_t lo, uint32_t hi, DrawListRange within) const
{
    return MaskedRange(within, m_groupAndBinMask, SortKey(group, lo), SortKey(group, hi));
}
