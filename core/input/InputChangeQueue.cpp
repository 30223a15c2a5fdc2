#include "core/input/InputChangeQueue.h"

bool InputChangeQueue::Push(uint8_t code, bool down)
{
    if (m_count >= kCapacity)
        return false;
    m_changes[m_count++] = {code, down};
    return true;
}

void InputChangeQueue::Apply(uint8_t* state, size_t codeCount, uint8_t downBit)
{
    // A code whose state changed in this poll keeps its later changes, and every later one of its
    // changes waits behind them, so the order of each code's changes is kept.
    bool changed[256] = {};
    int kept = 0;
    for (int index = 0; index < m_count; ++index)
    {
        const InputButtonChange change = m_changes[index];
        if (change.m_code >= codeCount)
            continue;
        if (changed[change.m_code])
        {
            m_changes[kept++] = change;
            continue;
        }
        const uint8_t wanted = change.m_down ? downBit : uint8_t(0);
        if (state[change.m_code] != wanted)
        {
            state[change.m_code] = wanted;
            changed[change.m_code] = true;
        }
    }
    m_count = kept;
}
