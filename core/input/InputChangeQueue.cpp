/*
 * Keeps button changes in the order they arrived, in a fixed array, and plays them into a caller's
 * state table. Apply uses up what is due and moves the rest to the front, so Push can go on adding
 * at the end.
 */
#include "core/input/InputChangeQueue.h"

bool InputChangeQueue::Push(uint8_t code, bool down, double seconds)
{
    if (m_count >= kCapacity)
        return false;
    m_changes[m_count++] = {code, down, seconds};
    return true;
}

namespace
{
bool IsDue(const InputButtonChange& change, double upTo, bool untimed)
{
    // With upTo at 5.0, a change at 5.0 is due and one at 5.1 waits; a negative time ignores upTo
    // and follows the flag alone.
    return change.m_seconds < 0.0 ? untimed : change.m_seconds <= upTo;
}
} // namespace

bool InputChangeQueue::HasChangeBy(double upTo, bool untimed) const
{
    for (int index = 0; index < m_count; ++index)
        if (IsDue(m_changes[index], upTo, untimed))
            return true;
    return false;
}

double InputChangeQueue::EarliestTime() const
{
    double earliest = kEveryChange;
    for (int index = 0; index < m_count; ++index)
        if (m_changes[index].m_seconds >= 0.0 && m_changes[index].m_seconds < earliest)
            earliest = m_changes[index].m_seconds;
    return earliest;
}

void InputChangeQueue::Apply(uint8_t* state, size_t codeCount, uint8_t downBit, double upTo, bool untimed)
{
    // A code whose state changed in this poll, or whose next change has not happened by `upTo`,
    // keeps its later changes waiting behind, so the order of each code's changes is kept.
    bool changed[256] = {};
    // Never passes index, so packing in place overwrites only entries already read.
    int kept = 0;
    for (int index = 0; index < m_count; ++index)
    {
        const InputButtonChange change = m_changes[index];
        if (change.m_code >= codeCount)
            continue;
        if (changed[change.m_code] || !IsDue(change, upTo, untimed))
        {
            changed[change.m_code] = true;
            m_changes[kept++] = change;
            continue;
        }
        const uint8_t wanted = change.m_down ? downBit : uint8_t(0);
        // A change that matches the current state is used up without counting as the code's one
        // change: for a key already down, a waiting down and up both go in this poll.
        if (state[change.m_code] != wanted)
        {
            state[change.m_code] = wanted;
            changed[change.m_code] = true;
        }
    }
    m_count = kept;
}
