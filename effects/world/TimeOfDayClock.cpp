#include "effects/world/TimeOfDayClock.h"

#include <cmath>

namespace
{
constexpr int32_t kSecondsPerDay = 86400;

int32_t WholeSeconds(double seconds)
{
    // Far beyond any day the game runs; keeps the conversion defined for absurd values.
    constexpr double kLimit = 2.0e9;
    if (!(seconds > -kLimit))
        return int32_t(-kLimit);
    if (!(seconds < kLimit))
        return int32_t(kLimit);
    return int32_t(seconds);
}

int32_t Wrap(int32_t value, int32_t period)
{
    const int32_t remainder = value % period;
    return remainder < 0 ? remainder + period : remainder;
}
} // namespace

void TimeOfDayClock::Advance(float step)
{
    m_seconds += step;
    ++m_ticks;
    const int32_t minutes = WholeSeconds(m_seconds / 60.0);
    m_minutes = Wrap(minutes, 60);
    m_hours = Wrap(minutes / 60, 24);
    m_days = WholeSeconds(m_seconds) / kSecondsPerDay;
}

void TimeOfDayClock::SetSeconds(double seconds)
{
    *this = TimeOfDayClock{};
    m_seconds = seconds;
    const int32_t whole = WholeSeconds(seconds);
    m_minutes = Wrap(whole / 60, 60);
    // The hour of the day and the whole days of the total.
    m_hours = Wrap(whole / 3600, 24);
    m_days = whole / kSecondsPerDay;
}

double TimeOfDayClock::GetSecondsInMinute() const
{
    return m_seconds - 60.0 * double(WholeSeconds(m_seconds / 60.0));
}
