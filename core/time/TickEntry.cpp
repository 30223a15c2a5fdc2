/*
 * Keeps a periodic entry's countdown and period in counter ticks, and rescales the countdown on a
 * change of rate so that the phase carries over.
 */
#include "core/time/TickEntry.h"

#include "core/time/PerfTimer.h"

TickEntry::~TickEntry()
{
    Unlink();
}

void TickEntry::Advance(int64_t /*step*/)
{
}

int64_t TickEntry::PeriodForRate(float rate)
{
    const int64_t period = PerfTimer::SecondsToTicks(1.0f / rate);
    return period < 1 ? 1 : period;
}

void TickEntry::SetRate(float rate)
{
    // The negated test sends a NaN rate here too; countdown and period stay untouched.
    if (!(rate > 0.0f))
    {
        m_paused = true;
        return;
    }
    m_paused = false;
    const int64_t newPeriod = PeriodForRate(rate);
    if (m_period > 0)
    {
        // With 25 of 100 ticks left, a new period of 200 leaves about 50.
        const float remainingFraction = PerfTimer::TicksToSeconds(m_countdown) / PerfTimer::TicksToSeconds(m_period);
        m_countdown = PerfTimer::SecondsToTicks(remainingFraction * PerfTimer::TicksToSeconds(newPeriod));
    }
    else
    {
        // Added without a usable rate: there is no phase to keep, so start a full period.
        m_countdown = newPeriod;
    }
    m_period = newPeriod;
}

float TickEntry::Phase() const
{
    if (m_period <= 0)
        return 0.0f;
    return 1.0f - PerfTimer::TicksToSeconds(m_countdown) / PerfTimer::TicksToSeconds(m_period);
}

bool TickEntry::ExpiresBefore(const TickEntry& other) const
{
    return !m_paused && (other.m_paused || m_countdown < other.m_countdown);
}
