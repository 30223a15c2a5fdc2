#pragma once

#include "render/queue/DrawListEntry.h"

#include <cstdint>

/// Sorts draw-list entries into DrawEntryLess order with a stable least-significant-digit radix
/// sort: each entry's place in the order is packed once into a 128-bit number (group and bin,
/// depth, the rest of the key, the tie id), so no packet is read twice, and digits that are the
/// same for every entry cost no pass. Entries equal under DrawEntryLess keep their order, so the
/// result is exactly that of std::stable_sort. Holds its scratch space inline; one per draw list.
class DrawListSorter
{
public:
    static constexpr uint32_t kCapacity = 65536;
    /// Below this many entries a stable comparison sort is quicker than clearing the histograms;
    /// both give the same order.
    static constexpr uint32_t kRadixThreshold = 256;
    /// The order is 128 bits, sorted kDigitBits at a time.
    static constexpr uint32_t kDigitBits = 16;
    static constexpr uint32_t kDigitCount = (128 + kDigitBits - 1) / kDigitBits;
    static constexpr uint32_t kDigitValues = 1u << kDigitBits;

    DrawListSorter() = default;
    DrawListSorter(const DrawListSorter&) = delete;
    DrawListSorter& operator=(const DrawListSorter&) = delete;

    /// Sorts `count` entries in place; false (nothing moved) above kCapacity.
    bool Sort(DrawListEntry* entries, uint32_t count);

private:
    /// One entry's place in the order, most significant word first, and where the entry was.
    struct Record
    {
        uint64_t m_high;
        uint64_t m_low;
        uint32_t m_index;
    };

    uint32_t m_histograms[kDigitCount][kDigitValues];
    Record m_records[2][kCapacity];
    DrawListEntry m_copy[kCapacity];
};
