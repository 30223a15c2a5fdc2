#include "render/queue/DrawListSorter.h"

#include "render/queue/DrawListOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
/// Where the key bits below the group and bin go in the high word: under the 32 depth bits.
constexpr uint32_t kKeyHighBits = kSortKeyBin.m_shift - 32;
constexpr uint64_t kKeyHighMask = (uint64_t{1} << kKeyHighBits) - 1;
constexpr uint32_t kDepthShift = kKeyHighBits;
constexpr uint32_t kGroupAndBinShift = kDepthShift + 32;
static_assert(kGroupAndBinShift + kSortKeyViewGroup.m_width + kSortKeyBin.m_width == 64, "the high word is full");

/// How far ahead of the entry at hand the memory of a later one is asked for.
constexpr uint32_t kPrefetchAhead = 8;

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

/// A run of bits that vary between entries: `width` bits at `shift` of word `word` (0 the low,
/// 1 the high word) go to bit `place` of the packed number's word `placeWord`.
struct BitRun
{
    uint32_t m_word;
    uint32_t m_shift;
    uint32_t m_width;
    uint32_t m_placeWord;
    uint32_t m_place;
};

/// Adds the runs of set bits of `mask` in word `word`, packed one after the other from bit
/// `place` of the packed number on (a run that crosses into its high word is split); answers the
/// bit after the last.
uint32_t AddRuns(uint64_t mask, uint32_t word, uint32_t place, BitRun* runs, uint32_t& count)
{
    while (mask != 0)
    {
        const uint32_t shift = static_cast<uint32_t>(std::countr_zero(mask));
        uint32_t width = static_cast<uint32_t>(std::countr_one(mask >> shift));
        if (place < 64 && place + width > 64)
            width = 64 - place;
        runs[count++] = BitRun{word, shift, width, place / 64, place % 64};
        place += width;
        mask = shift + width >= 64 ? 0 : mask & ~(((uint64_t{1} << width) - 1) << shift);
    }
    return place;
}

uint64_t LowBits(uint64_t value, uint32_t width)
{
    return width >= 64 ? value : value & ((uint64_t{1} << width) - 1);
}

uint32_t Digit(uint64_t key, uint32_t shift, uint32_t mask)
{
    return static_cast<uint32_t>(key >> shift) & mask;
}

uint32_t Digit(const DrawListSorter::Wide& key, uint32_t shift, uint32_t mask)
{
    if (shift >= 64)
        return static_cast<uint32_t>(key.m_high >> (shift - 64)) & mask;
    const uint64_t low = key.m_low >> shift;
    return static_cast<uint32_t>(shift == 0 ? low : low | (key.m_high << (64 - shift))) & mask;
}
}

template <class Record>
const Record* DrawListSorter::SortRecords(Record* source, Record* target, uint32_t count, uint32_t bits)
{
    const uint32_t passes = (bits + kMaxDigitBits - 1) / kMaxDigitBits;
    const uint32_t digitBits = (bits + passes - 1) / passes;
    const uint32_t digitMask = (1u << digitBits) - 1;
    std::memset(m_histograms, 0, sizeof(m_histograms[0]) * passes);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t pass = 0; pass < passes; ++pass)
            ++m_histograms[pass][Digit(source[i].m_key, pass * digitBits, digitMask)];

    for (uint32_t pass = 0; pass < passes; ++pass)
    {
        const uint32_t shift = pass * digitBits;
        uint32_t* histogram = m_histograms[pass];
        // A digit every record shares leaves the order as it is.
        if (histogram[Digit(source[0].m_key, shift, digitMask)] == count)
            continue;
        uint32_t offset = 0;
        for (uint32_t value = 0; value <= digitMask; ++value)
        {
            const uint32_t bucket = histogram[value];
            histogram[value] = offset;
            offset += bucket;
        }
        for (uint32_t i = 0; i < count; ++i)
            target[histogram[Digit(source[i].m_key, shift, digitMask)]++] = source[i];
        std::swap(source, target);
    }
    return source;
}

template <class Record>
void DrawListSorter::Gather(DrawListEntry* entries, uint32_t count, const Record* sorted)
{
    std::memcpy(m_copy, entries, sizeof(DrawListEntry) * count);
    // The reads jump about: ask for each entry a few places ahead of its copy.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i + kPrefetchAhead < count)
            __builtin_prefetch(&m_copy[sorted[i + kPrefetchAhead].m_index]);
        entries[i] = m_copy[sorted[i].m_index];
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

    // Every entry's place in the order, and which bits of it differ between entries.
    WideRecord* wide = m_wide[0];
    uint64_t highVaries = 0;
    uint64_t lowVaries = 0;
    bool tiesAscend = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The packets lie anywhere: ask for the depth and id of one a few entries ahead.
        if (i + kPrefetchAhead < count)
        {
            const auto* const packet = reinterpret_cast<const char*>(entries[i + kPrefetchAhead].m_packet);
            __builtin_prefetch(packet + offsetof(RenderPacket, m_id));
            __builtin_prefetch(packet + offsetof(RenderPacket, m_depth));
        }
        const DrawListEntry& entry = entries[i];
        WideRecord& record = wide[i];
        record.m_key.m_high = (uint64_t{GetSortKeyGroupAndBin(entry.m_key)} << kGroupAndBinShift) |
                              (uint64_t{DescendingDepthRank(DrawEntrySortDepth(entry))} << kDepthShift) |
                              ((entry.m_key >> 32) & kKeyHighMask);
        record.m_key.m_low = ((entry.m_key & 0xFFFFFFFFu) << 32) | DrawEntryTieId(entry);
        record.m_index = i;
        highVaries |= record.m_key.m_high ^ wide[0].m_key.m_high;
        lowVaries |= record.m_key.m_low ^ wide[0].m_key.m_low;
        if (i > 0 && uint32_t(record.m_key.m_low) < uint32_t(wide[i - 1].m_key.m_low))
            tiesAscend = false;
    }
    // Entries that already come in tie order keep it through a stable sort of the rest.
    if (tiesAscend)
        lowVaries &= ~uint64_t{0xFFFFFFFFu};

    const uint32_t bits = static_cast<uint32_t>(std::popcount(highVaries) + std::popcount(lowVaries));
    if (bits == 0)
        return true;

    // Squeeze out the bits every entry shares: the order of the rest is the order of the whole.
    BitRun runs[128];
    uint32_t runCount = 0;
    AddRuns(highVaries, 1, AddRuns(lowVaries, 0, 0, runs, runCount), runs, runCount);
    if (bits <= 64)
    {
        NarrowRecord* narrow = m_narrow[0];
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint64_t words[2] = {wide[i].m_key.m_low, wide[i].m_key.m_high};
            uint64_t key = 0;
            for (uint32_t r = 0; r < runCount; ++r)
                key |= LowBits(words[runs[r].m_word] >> runs[r].m_shift, runs[r].m_width) << runs[r].m_place;
            narrow[i] = NarrowRecord{key, i};
        }
        Gather(entries, count, SortRecords(narrow, m_narrow[1], count, bits));
        return true;
    }
    WideRecord* packed = m_wide[1];
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t words[2] = {wide[i].m_key.m_low, wide[i].m_key.m_high};
        uint64_t key[2] = {0, 0};
        for (uint32_t r = 0; r < runCount; ++r)
            key[runs[r].m_placeWord] |= LowBits(words[runs[r].m_word] >> runs[r].m_shift, runs[r].m_width)
                                        << runs[r].m_place;
        packed[i] = WideRecord{Wide{key[1], key[0]}, i};
    }
    Gather(entries, count, SortRecords(packed, wide, count, bits));
    return true;
}
