#pragma once

#include <cstddef>
#include <cstdint>

/// One key or button going down or up, as a device read reported it.
struct InputButtonChange
{
    uint8_t m_code = 0;
    bool m_down = false;
};

/// Key or button changes read from a device that wait for their poll: each key changes at most once
/// a poll, so a press and its release read together show as a press in one poll and a release in
/// the next, and a press shorter than the time between two reads is never lost.
class InputChangeQueue
{
public:
    static constexpr int kCapacity = 32;

    /// Room for changes of the next read.
    int Space() const { return kCapacity - m_count; }
    int Count() const { return m_count; }
    /// Adds a change at the end; false (and nothing kept) when the queue is full.
    bool Push(uint8_t code, bool down);
    /// Applies the waiting changes in order to `state` (one byte a code, `downBit` set while down),
    /// at most one change of each code; the rest keep waiting in their order. Codes at or past
    /// `codeCount` are dropped.
    void Apply(uint8_t* state, size_t codeCount, uint8_t downBit);
    void Clear() { m_count = 0; }

private:
    InputButtonChange m_changes[kCapacity];
    int m_count = 0;
};
