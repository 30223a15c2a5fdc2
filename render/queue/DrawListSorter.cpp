#include "render/queue/DrawListSorter.h"

#include "render/queue/DrawListOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kDigitBits = DrawListSorter::kDigitBits;
constexpr uint64_t kDigitMask = DrawListSorter::kDigitValues - 1;
static_assert(kDigitBits * DrawListSorter::kDigitCount >= 128);
/// Where the key bits below the group and bin go in the high word: under the 32 depth bits.
constexpr uint32_t kKeyHighBits = kSortKeyBin.m_shift - 32;
constexpr uint64_t kKeyHighMask = (uint64_t{1} << kKeyHighBits) - 1;
constexpr uint32_t kDepthShift = kKeyHighBits;
constexpr uint32_t kGroupAndBinShift = kDepthShift + 32;
static_assert(kGroupAndBinShift + kSortKeyViewGroup.m_width + kSortKeyBin.m_width == 64, "the high word is full");

/// A number that orders depths far to near, with every depth that is not a number last.
uint32_t DescendingDepthRank(float depth)
{
    if (std::isnan(depth))
        return ~uint32_t{0};
    if (depth == 0.0f)
        depth = 0.0f;   // -0 and +0 are the same depth
    const uint32_t bits = std::bit_cast<uint32_t>(depth);
    const uint32_t ascending = (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
    return ~ascending;
}

/// Digit `digit` of the 128-bit number (high, low), counted from the least significant.
uint32_t Digit(uint64_t high, uint64_t low, uint32_t digit)
{
    const uint32_t shift = digit * kDigitBits;
    if (shift >= 64)
        return static_cast<uint32_t>((high >> (shift - 64)) & kDigitMask);
    if (shift + kDigitBits <= 64)
        return static_cast<uint32_t>((low >> shift) & kDigitMask);
    return static_cast<uint32_t>(((low >> shift) | (high << (64 - shift))) & kDigitMask);
}
}

bool DrawListSorter::Sort(DrawListEntry* entries, uint32_t count)
{
    if (count > kCapacity)
        return false;
    if (count < kRadixThreshold)
    {
        std::stable_sort(entries, entries + count, DrawEntryLess);
        return true;
    }

    std::memset(m_histograms, 0, sizeof(m_histograms));
    Record* source = m_records[0];
    for (uint32_t i = 0; i < count; ++i)
    {
        const DrawListEntry& entry = entries[i];
        Record& record = source[i];
        record.m_high = (uint64_t{GetSortKeyGroupAndBin(entry.m_key)} << kGroupAndBinShift) |
                        (uint64_t{DescendingDepthRank(DrawEntrySortDepth(entry))} << kDepthShift) |
                        ((entry.m_key >> 32) & kKeyHighMask);
        record.m_low = ((entry.m_key & 0xFFFFFFFFu) << 32) | DrawEntryTieId(entry);
        record.m_index = i;
        for (uint32_t digit = 0; digit < DrawListSorter::kDigitCount; ++digit)
            ++m_histograms[digit][Digit(record.m_high, record.m_low, digit)];
    }

    Record* target = m_records[1];
    for (uint32_t digit = 0; digit < DrawListSorter::kDigitCount; ++digit)
    {
        uint32_t* histogram = m_histograms[digit];
        // A digit every record shares leaves the order as it is.
        if (histogram[Digit(source[0].m_high, source[0].m_low, digit)] == count)
            continue;
        uint32_t offset = 0;
        for (uint32_t value = 0; value < DrawListSorter::kDigitValues; ++value)
        {
            const uint32_t bucket = histogram[value];
            histogram[value] = offset;
            offset += bucket;
        }
        for (uint32_t i = 0; i < count; ++i)
            target[histogram[Digit(source[i].m_high, source[i].m_low, digit)]++] = source[i];
        Record* swap = source;
        source = target;
        target = swap;
    }

    std::memcpy(m_copy, entries, sizeof(DrawListEntry) * count);
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = m_copy[source[i].m_index];
    return true;
}
