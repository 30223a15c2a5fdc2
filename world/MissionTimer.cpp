/*
 * Keeps a timer as a single base whose meaning depends on the mode: the value itself while
 * stopped, an offset against the world clock while running. A mode switch therefore reads the
 * value, flips the flag and sets the value again, in that order.
 */
#include "world/MissionTimer.h"

#include "core/app/timing/GameClock.h"

namespace
{
constexpr float kSecondsPerStep = 1.0f / 120.0f;
}

float MissionTimer::Now()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? float(clock->m_worldTickCount) * kSecondsPerStep : 0.0f;
}

void MissionTimer::Reset()
{
    m_base = Now();
    m_shown = 0;
    m_stopped = 1;
    m_countingUp = 0;
    m_expiryReported = 0;
    m_spare = 0;
}

float MissionTimer::GetValue() const
{
    if (m_stopped != 0)
        return m_base;
    return m_countingUp != 0 ? m_base + Now() : m_base - Now();
}

void MissionTimer::SetValue(float value)
{
    m_expiryReported = 0;
    if (m_stopped != 0)
        m_base = value;
    else if (m_countingUp != 0)
        m_base = value - Now();
    else
        m_base = value + Now();
}

void MissionTimer::SetStopped(bool stopped)
{
    if ((m_stopped != 0) == stopped)
        return;
    const float value = GetValue();
    m_stopped = stopped ? 1 : 0;
    // SetValue clears the report, so it is saved and put back; otherwise pausing an expired timer
    // would report it twice.
    const uint8_t reported = m_expiryReported;
    SetValue(value);
    m_expiryReported = reported;
}

void MissionTimer::SetCountUp(bool countUp)
{
    if ((m_countingUp != 0) == countUp)
        return;
    const float value = GetValue();
    m_countingUp = countUp ? 1 : 0;
    const uint8_t reported = m_expiryReported;
    SetValue(value);
    m_expiryReported = reported;
}

bool MissionTimer::HasExpired()
{
    // A hidden timer does not use up its report; it can still expire once shown.
    if (m_shown == 0 || m_expiryReported != 0)
        return false;
    const float value = GetValue();
    // Counting up, only a value set to 0 has run out; counting down a step may pass 0.
    const bool runOut = (m_countingUp != 0 && m_stopped == 0) ? value == 0.0f : value <= 0.0f;
    if (!runOut)
        return false;
    m_expiryReported = 1;
    return true;
}
