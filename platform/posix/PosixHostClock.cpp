/*
 * Reads time and pauses threads through POSIX calls. The counter and the tick count come from
 * CLOCK_MONOTONIC, so setting the wall clock does not disturb them, while GetLocalTime reads the
 * wall clock and can jump.
 */
#include "platform/posix/PosixHostClock.h"

#include <sched.h>
#include <sys/time.h>

namespace
{
constexpr int64_t kNanosecondsPerCount = 100;
}

int64_t PosixHostClock::CounterFromTimespec(const timespec& time)
{
    // 3 s and 250 ns give 30,000,000 + 2 = 30,000,002 counts; the remainder below 100 ns is
    // dropped.
    return static_cast<int64_t>(time.tv_sec) * kCounterFrequency + time.tv_nsec / kNanosecondsPerCount;
}

int64_t PosixHostClock::GetCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return CounterFromTimespec(now);
}

int64_t PosixHostClock::GetCounterFrequency()
{
    return kCounterFrequency;
}

uint32_t PosixHostClock::GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1'000'000u;
    // The cast keeps the low 32 bits, so the value wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(milliseconds);
}

void PosixHostClock::Sleep(uint32_t milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec wait{};
    wait.tv_sec = milliseconds / 1000;
    // 1500 ms becomes 1 s and 500,000,000 ns, as tv_nsec must stay below one second.
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000L;
    while (nanosleep(&wait, &wait) != 0)
    {
        // Interrupted by a signal: sleep for what is left.
    }
}

void PosixHostClock::YieldThread()
{
    sched_yield();
}

void PosixHostClock::GetLocalTime(LocalTimeRecord& out)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, hence the two corrections.
    out.m_year = static_cast<uint16_t>(local.tm_year + 1900);
    out.m_month = static_cast<uint16_t>(local.tm_mon + 1);
    out.m_dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    out.m_day = static_cast<uint16_t>(local.tm_mday);
    out.m_hour = static_cast<uint16_t>(local.tm_hour);
    out.m_minute = static_cast<uint16_t>(local.tm_min);
    out.m_second = static_cast<uint16_t>(local.tm_sec);
    out.m_milliseconds = static_cast<uint16_t>(now.tv_usec / 1000);
}
