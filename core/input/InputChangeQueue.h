#pragma once

#include <cstddef>
#include <cstdint>

/// One key or button going down or up, as a device read reported it, with the time it happened
/// (seconds on the host clock's counter; negative when the device did not say).
struct InputButtonChange
{
    uint8_t m_code = 0;
    bool m_down = false;
    double m_seconds = -1.0;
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
    bool Push(uint8_t code, bool down, double seconds = -1.0);
    /// Applies the waiting changes in order to `state` (one byte a code, `downBit` set while down),
    /// at most one change of each code, and only those that happened by `upTo` (and those whose
    /// time is not known, when `untimed`); the rest keep waiting in their order. Codes at or past
    /// `codeCount` are dropped.
    void Apply(uint8_t* state, size_t codeCount, uint8_t downBit, double upTo = kEveryChange, bool untimed = true);
    /// Whether a waiting change could be applied by `upTo` (untimed ones when `untimed`).
    bool HasChangeBy(double upTo, bool untimed) const;
    /// The earliest known time of a waiting change; kEveryChange when none waits with a time.
    double EarliestTime() const;

    static constexpr double kEveryChange = 1e300;
    void Clear() { m_count = 0; }

private:
    InputButtonChange m_changes[kCapacity];
    int m_count = 0;
};
