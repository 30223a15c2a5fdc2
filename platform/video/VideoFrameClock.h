#pragma once

#include <cstdint>

class HostClock;

/// The clock a film's frames are timed by: it starts at the first decoded frame, stands still
/// while the film is paused, and starts a new round when the film loops. Frame n is due n / rate
/// seconds after the round began.
class VideoFrameClock
{
public:
    VideoFrameClock(HostClock& clock, uint32_t framesPerSecond) : m_clock(clock), m_framesPerSecond(framesPerSecond) {}

    /// Starts the clock at the present moment when it is not running yet.
    void StartIfStopped();
    /// Whether the frame's time has not come yet; false before the clock runs.
    bool IsEarly(uint32_t frame);
    void Pause(bool paused);
    /// The film went back to its first frame after `frameCount` frames: the next round begins
    /// where this one ended.
    void StartNextRound(uint32_t frameCount);
    bool IsRunning() const { return m_running; }

private:
    int64_t Now();

    HostClock& m_clock;
    uint32_t m_framesPerSecond;
    int64_t m_roundStart = 0;
    int64_t m_pausedAt = 0;
    bool m_running = false;
    bool m_paused = false;
};
