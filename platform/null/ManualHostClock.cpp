/*
 * Turns seconds and milliseconds into counts, and counts back into milliseconds, for a clock moved
 * by explicit calls.
 */
#include "platform/null/ManualHostClock.h"

#include <cmath>

ManualHostClock::ManualHostClock(int64_t frequency) : m_frequency(frequency)
{
}

void ManualHostClock::AdvanceSeconds(double seconds)
{
    m_counter += static_cast<int64_t>(std::llround(seconds * static_cast<double>(m_frequency)));
}

uint32_t ManualHostClock::GetTickCount()
{
    if (m_frequency <= 0)
        return 0;
    // Split the division so that large counters at high frequencies do not overflow.
    const int64_t whole = m_counter / m_frequency;
    const int64_t rest = m_counter % m_frequency;
    // The remainder adds the part second: 25,000,000 counts at 10,000,000 per second give 2 * 1000
    // + 500 = 2500.
    return static_cast<uint32_t>(whole * 1000 + rest * 1000 / m_frequency);
}

void ManualHostClock::Sleep(uint32_t milliseconds)
{
    m_sleptMilliseconds += milliseconds;
    m_counter += static_cast<int64_t>(milliseconds) * m_frequency / 1000;
}
