#pragma once

#include <cstdint>

/// Broken-down local time, as the game shows it (save dates, screenshots).
struct LocalTimeRecord
{
    uint16_t m_year = 0;
    uint16_t m_month = 0;        ///< 1-12
    uint16_t m_dayOfWeek = 0;    ///< 0 = Sunday
    uint16_t m_day = 0;          ///< 1-31
    uint16_t m_hour = 0;
    uint16_t m_minute = 0;
    uint16_t m_second = 0;
    uint16_t m_milliseconds = 0;
};

/// The host's sense of time: a high-resolution counter, a millisecond tick count and sleeping.
class HostClock
{
public:
    virtual ~HostClock() = default;

    /// Current value of the performance counter, in counts of GetCounterFrequency().
    virtual int64_t GetCounter() = 0;
    /// Counts per second of GetCounter().
    virtual int64_t GetCounterFrequency() = 0;
    /// Milliseconds since an arbitrary start; wraps at 2^32.
    virtual uint32_t GetTickCount() = 0;
    /// Gives up the processor for at least the given milliseconds (0 only yields).
    virtual void Sleep(uint32_t milliseconds) = 0;
    /// Lets another ready thread run.
    virtual void YieldThread() = 0;
    virtual void GetLocalTime(LocalTimeRecord& out) = 0;
};
