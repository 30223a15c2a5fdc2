/*
 * Breaks a Unix time down into UTC calendar fields.
 */
#include "platform/files/HostFile.h"

#include <ctime>

namespace
{
constexpr uint32_t kNanosecondsPerMillisecond = 1'000'000;
}

FileTimeRecord FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds)
{
    FileTimeRecord record;
    const time_t when = static_cast<time_t>(seconds);
    tm broken{};
    // A time whose year does not fit tm yields the default record.
    if (gmtime_r(&when, &broken) == nullptr)
        return record;
    // tm counts years from 1900 and months from 0: second 0 gives 70 + 1900 = 1970 and month 0 + 1
    // = 1.
    record.m_year = static_cast<uint16_t>(broken.tm_year + 1900);
    record.m_month = static_cast<uint16_t>(broken.tm_mon + 1);
    record.m_dayOfWeek = static_cast<uint16_t>(broken.tm_wday);
    record.m_day = static_cast<uint16_t>(broken.tm_mday);
    record.m_hour = static_cast<uint16_t>(broken.tm_hour);
    record.m_minute = static_cast<uint16_t>(broken.tm_min);
    record.m_second = static_cast<uint16_t>(broken.tm_sec);
    // 1,500,000,000 ns is 1500 ms, kept as 500.
    record.m_milliseconds = static_cast<uint16_t>(nanoseconds / kNanosecondsPerMillisecond % 1000);
    return record;
}
