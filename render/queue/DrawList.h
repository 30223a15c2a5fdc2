#pragma once

#include "render/queue/DrawListEntry.h"
#include "render/queue/DrawListSorter.h"
#include "render/queue/RenderSortKey.h"

#include <cstdint>

/// A half-open run [m_first, m_last) of entries.
struct DrawListRange
{
    DrawListEntry* m_first = nullptr;
    DrawListEntry* m_last = nullptr;

    bool IsEmpty() const { return m_first == m_last; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_last - m_first); }
};

/// The frame's draw list: one buffer of fixed capacity, filled during the frame, sorted once and
/// executed view by view. One allocation holds the buffer and the sort's scratch space.
class DrawList
{
public:
    static constexpr uint32_t kCapacity = 65536;
    static_assert(kCapacity <= DrawListSorter::kCapacity, "the sort covers the whole list");

    DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    /// Computes the range-search masks and empties the list.
    void Initialise();
    /// Appends an entry; false (dropped without a report) when the list is full.
    bool Add(const DrawListEntry& entry);
    void Clear() { m_count = 0; }
    /// Points the write and the read buffer at the buffer.
    void ResetBuffers();
    /// Sorts every entry by DrawEntryLess.
    void Sort();

    uint32_t GetCount() const { return m_count; }
    DrawListEntry* begin() { return m_read; }
    DrawListEntry* end() { return m_read + m_count; }
    DrawListRange GetAll() { return {begin(), end()}; }
    RenderSortKey GetGroupMask() const { return m_groupMask; }
    RenderSortKey GetGroupAndBinMask() const { return m_groupAndBinMask; }

    /// The entries of one view group in a sorted list.
    DrawListRange GroupRange(uint32_t group, DrawListRange within) const;
    /// The entries of one view group with bins lo to hi in a sorted list.
    DrawListRange BinRange(uint32_t group, uint32_t lo, uint32_t hi, DrawListRange within) const;

private:
    DrawListEntry* m_write;
    DrawListEntry* m_read;
    DrawListEntry m_entries[kCapacity];
    uint32_t m_count = 0;
    RenderSortKey m_groupMask = 0;
    RenderSortKey m_groupAndBinMask = 0;
    DrawListSorter m_sorter;   ///< scratch of the sort, inside the same allocation
};
