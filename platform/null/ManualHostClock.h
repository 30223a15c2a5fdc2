#pragma once

#include "platform/host/HostClock.h"

/// A clock that moves only when told to: tests and replays set the counter, its
/// frequency and the local time, and Sleep advances the counter instead of waiting.
class ManualHostClock final : public HostClock
{
public:
    static constexpr int64_t kDefaultFrequency = 10'000'000;   ///< counts per second

    explicit ManualHostClock(int64_t frequency = kDefaultFrequency);

    void SetCounter(int64_t counter) { m_counter = counter; }
    void SetFrequency(int64_t frequency) { m_frequency = frequency; }
    void SetLocalTime(const LocalTimeRecord& time) { m_localTime = time; }
    /// Moves the counter forward by a number of counts.
    void Advance(int64_t counts) { m_counter += counts; }
    /// Moves the counter forward by whole seconds expressed as a double.
    void AdvanceSeconds(double seconds);
    /// Milliseconds asked of Sleep() so far.
    uint64_t GetSleptMilliseconds() const { return m_sleptMilliseconds; }

    int64_t GetCounter() override { return m_counter; }
    int64_t GetCounterFrequency() override { return m_frequency; }
    uint32_t GetTickCount() override;
    void Sleep(uint32_t milliseconds) override;
    void YieldThread() override {}
    void GetLocalTime(LocalTimeRecord& out) override { out = m_localTime; }

private:
    int64_t m_counter = 0;
    int64_t m_frequency;
    uint64_t m_sleptMilliseconds = 0;
    LocalTimeRecord m_localTime{};
};
