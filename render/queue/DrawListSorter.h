#pragma once

#include "render/queue/DrawListEntry.h"

#include <cstdint>

/// Sorts draw-list entries into DrawEntryLess order with a stable least-significant-digit radix
/// sort: each entry's place in the order is packed once into a 128-bit number (group and bin,
/// depth, the rest of the key, the tie id), so no packet is read twice. Bits that are the same for
/// every entry are squeezed out (and the tie id too when the entries already come in its order),
/// so the number usually fits 64 bits and takes a few passes of small digits over 16-byte records
/// (key and index); the entries themselves move once, at the end. Entries equal under
/// DrawEntryLess keep their order, so the result is exactly that of std::stable_sort. Holds its
/// scratch space inline; one per draw list.
class DrawListSorter
{
public:
    static constexpr uint32_t kCapacity = 65536;
    /// Below this many entries a stable comparison sort is quicker than the histograms; both give
    /// the same order.
    static constexpr uint32_t kRadixThreshold = 256;
    /// The widest digit of a pass (its histogram stays in the first-level cache).
    static constexpr uint32_t kMaxDigitBits = 11;
    static constexpr uint32_t kMaxPasses = (128 + kMaxDigitBits - 1) / kMaxDigitBits;
    static constexpr uint32_t kDigitValues = 1u << kMaxDigitBits;

    DrawListSorter() = default;
    DrawListSorter(const DrawListSorter&) = delete;
    DrawListSorter& operator=(const DrawListSorter&) = delete;

    /// Sorts `count` entries in place; false (nothing moved) above kCapacity.
    bool Sort(DrawListEntry* entries, uint32_t count);

    /// A 128-bit number, most significant word first.
    struct Wide
    {
        uint64_t m_high;
        uint64_t m_low;
    };
    /// The order packed into at most 64 bits, and where the entry was.
    struct NarrowRecord
    {
        uint64_t m_key;
        uint32_t m_index;
    };
    /// The order in 128 bits, and where the entry was.
    struct WideRecord
    {
        Wide m_key;
        uint32_t m_index;
    };

private:
    template <class Record>
    const Record* SortRecords(Record* source, Record* target, uint32_t count, uint32_t bits);
    template <class Record>
    void Gather(DrawListEntry* entries, uint32_t count, const Record* sorted);

    uint32_t m_histograms[kMaxPasses][kDigitValues];
    WideRecord m_wide[2][kCapacity];
    NarrowRecord m_narrow[2][kCapacity];
    DrawListEntry m_copy[kCapacity];
};
