/*
 * Times film frames in host clock counts against one origin, m_roundStart; resuming and looping
 * move that origin instead of keeping an elapsed total.
 */
#include "platform/video/VideoFrameClock.h"

#include "platform/host/HostClock.h"

int64_t VideoFrameClock::Now()
{
    return m_clock.GetCounter();
}

void VideoFrameClock::StartIfStopped()
{
    if (m_running)
        return;
    m_running = true;
    m_roundStart = Now();
    // Started while paused, the clock stands at frame 0's due time.
    if (m_paused)
        m_pausedAt = m_roundStart;
}

bool VideoFrameClock::IsEarly(uint32_t frame)
{
    if (!m_running)
        return false;
    const int64_t frequency = m_clock.GetCounterFrequency();
    const int64_t now = m_paused ? m_pausedAt : Now();
    // Frame n is due at n * frequency / rate counts into the round (exact for whole counts).
    const int64_t due = m_roundStart + int64_t(frame) * frequency / int64_t(m_framesPerSecond);
    return now < due;
}

void VideoFrameClock::Pause(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!m_running)
        return;
    // Paused at 1000 and resumed at 1400, a start of 200 becomes 600, so 800 counts have still
    // elapsed.
    if (paused)
        m_pausedAt = Now();
    else
        m_roundStart += Now() - m_pausedAt;
}

void VideoFrameClock::StartNextRound(uint32_t frameCount)
{
    if (!m_running)
        return;
    // Adding the nominal length, not reading the clock, keeps lateness from building up.
    m_roundStart += int64_t(frameCount) * m_clock.GetCounterFrequency() / int64_t(m_framesPerSecond);
}
