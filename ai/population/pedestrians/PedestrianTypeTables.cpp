/*
 * Turns a pedestrian's class bits and event bits into one reaction number. The constructor copies
 * the constant rows into a flat table that holds a list of values for each pair of class bit and
 * event bit. PickReaction thins the event word through FilterEvents, draws one value from the list
 * of each pair that is set, gathers the distinct values and draws the result from those. The
 * candidate list is a member that PickReaction refills, so calls on one object must not overlap.
 */
#include "ai/population/pedestrians/PedestrianTypeTables.h"

#include "core/maths/RandomGenerator.h"

namespace
{
// The value lists: one per (event bit, class) cell of the table, in event-bit order, classes
// 0x1, 0x2 and 0x4 across.
constexpr uint8_t k35[] = {35};
constexpr uint8_t kHurtOrdinary[] = {14, 5, 7, 6, 11};
constexpr uint8_t kHurtBold[] = {6, 6, 6, 6, 6, 11};
constexpr uint8_t k11[] = {11};
constexpr uint8_t k0[] = {0};
constexpr uint8_t k16[] = {16};
constexpr uint8_t k28[] = {28};
constexpr uint8_t k29or30[] = {29, 30};
constexpr uint8_t k22[] = {22};
constexpr uint8_t k23or24[] = {23, 24};
constexpr uint8_t k25[] = {25};
constexpr uint8_t k26or27[] = {26, 27};
constexpr uint8_t k10[] = {10};
constexpr uint8_t k20[] = {20};
constexpr uint8_t k21[] = {21};
constexpr uint8_t k18[] = {18};
constexpr uint8_t k19[] = {19};
constexpr uint8_t k2[] = {2};
constexpr uint8_t k3[] = {3};
constexpr uint8_t k31or32[] = {31, 32};
constexpr uint8_t k33or34[] = {33, 34};
constexpr uint8_t k36[] = {36};

template <uint32_t N>
constexpr PedestrianTypeTables::OptionList List(const uint8_t (&values)[N])
{
    // Keeps a pointer to the array and not a copy, so the values need static storage, as the
    // constants above have.
    return PedestrianTypeTables::OptionList{values, N};
}

struct Row
{
    PedestrianTypeTables::OptionList m_classes[3];
};

const Row kRows[PedestrianTypeTables::kEventBits] = {
    {{List(k35), List(k35), List(k35)}},
    {{List(kHurtOrdinary), List(kHurtBold), List(kHurtOrdinary)}},
    {{List(k11), List(k11), List(k11)}},
    {{List(k0), List(k16), List(k0)}},
    {{List(k28), List(k29or30), List(k0)}},
    {{List(k22), List(k23or24), List(k0)}},
    {{List(k25), List(k26or27), List(k0)}},
    {{List(k10), List(k10), List(k10)}},
    {{List(k20), List(k21), List(k20)}},
    {{List(k18), List(k19), List(k0)}},
    {{List(k2), List(k0), List(k0)}},
    {{List(k3), List(k2), List(k0)}},
    {{List(k31or32), List(k33or34), List(k0)}},
    {{List(k0), List(k0), List(k0)}},
    {{List(k36), List(k36), List(k36)}},
};

/// The priority rows: when the bit is still set, the word is masked.
struct Priority
{
    uint16_t m_bit;
    uint16_t m_mask;
};
// Rows run in order on the word as already masked, and each mask keeps its own row's bit. 0x0012
// becomes 0x0002 at the first row, so the 0x0010 row no longer fires; 0x0060 passes the 0x0020 row
// whole and loses 0x0020 at the 0x0040 row.
constexpr Priority kPriorities[] = {
    {0x0002, 0xC007}, {0x0004, 0xC007}, {0x0010, 0xFBF7}, {0x0020, 0xFB77}, {0x0040, 0xF957},
    {0x0080, uint16_t(~0x0400)}, {0x0100, 0xF977}, {0x0200, uint16_t(~0x0008)}, {0x0400, 0xDC77},
    {0x0800, 0xF977}, {0x1000, 0xF977}, {0x2000, 0xF957}, {0x4000, 0xC007},
};
} // namespace

PedestrianTypeTables::PedestrianTypeTables()
{
    // Counting from 1 puts the pairs at indices 4 to 48, by the same sum that Entry uses; the
    // slots around them keep empty lists.
    for (uint32_t j = 1; j <= kEventBits; ++j)
    {
        for (uint32_t i = 1; i <= kClassBits; ++i)
            m_table[i + 3 * j] = kRows[j - 1].m_classes[i - 1];
    }
}

uint16_t PedestrianTypeTables::FilterEvents(uint16_t events)
{
    for (const Priority& row : kPriorities)
    {
        if ((events & row.m_bit) != 0)
            events = uint16_t(events & row.m_mask);
    }
    return events;
}

int32_t PedestrianTypeTables::PickReaction(int32_t classWord, uint16_t events, bool boldEnabled,
                                           RandomGenerator& random)
{
    if (!boldEnabled)
    {
        classWord &= ~int32_t(EPedestrianClass_Bold);
        if (classWord == 0)
            classWord = EPedestrianClass_Ordinary;
    }
    events = FilterEvents(events);
    if (events == 0)
        return 0;
    m_candidateCount = 0;
    for (uint32_t i = 1; i <= kClassBits; ++i)
    {
        if ((classWord & (1 << (i - 1))) == 0)
            continue;
        for (uint32_t j = 1; j <= kEventBits; ++j)
        {
            if ((events & (1u << (j - 1))) == 0)
                continue;
            const OptionList& options = Entry(i, j);
            if (options.m_count == 0)
                continue;
            const uint8_t value = options.m_values[random.Next() % options.m_count];
            bool present = false;
            for (uint32_t n = 0; n < m_candidateCount; ++n)
                present = present || m_candidates[n] == value;
            // A value found in two lists is kept once, so it gains no weight in the final draw. 0
            // is a candidate like the others.
            if (!present && m_candidateCount < kMaxCandidates)
                m_candidates[m_candidateCount++] = value;
        }
    }
    // No (class bit, event bit) pair matched: keep strolling rather than divide by nothing.
    if (m_candidateCount == 0)
        return 0;
    // Even chances over the candidates, counted from the back: of three, r = 0 takes index 2.
    const uint32_t r = random.Next() % m_candidateCount;
    return m_candidates[m_candidateCount - 1 - r];
}
