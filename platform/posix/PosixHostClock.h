#pragma once

#include "platform/host/HostClock.h"

#include <ctime>

/// HostClock over CLOCK_MONOTONIC: the counter runs at 10 MHz (100 ns units).
class PosixHostClock final : public HostClock
{
public:
    static constexpr int64_t kCounterFrequency = 10'000'000;   ///< counts per second

    /// The counter value of a CLOCK_MONOTONIC reading.
    static int64_t CounterFromTimespec(const timespec& time);

    int64_t GetCounter() override;
    int64_t GetCounterFrequency() override;
    uint32_t GetTickCount() override;
    void Sleep(uint32_t milliseconds) override;
    void YieldThread() override;
    void GetLocalTime(LocalTimeRecord& out) override;
};
