#pragma once

#include <cstdint>

/// The city's clock: the running total of game seconds since midnight of the first day, with the
/// day, hour and minute derived from it.
struct TimeOfDayClock
{
    int32_t m_days = 0;
    int32_t m_hours = 0;
    int32_t m_minutes = 0;
    /// Kept in double precision: in single precision a step of 1/120 s is rounded off by up to a
    /// quarter once the total passes a few hours, and the clock would run slow.
    double m_seconds = 0.0;
    int32_t m_ticks = 0;

    /// Adds the step's seconds and derives the minute, hour and day again.
    void Advance(float step);
    /// Clears the clock and sets it from a number of seconds (the tick count restarts).
    void SetSeconds(double seconds);
    /// The seconds past the current minute.
    double GetSecondsInMinute() const;
};
