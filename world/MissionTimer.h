#pragma once

#include <cstdint>
#include <type_traits>

/// Service 180: the one clock missions show on the HUD. It counts game time in seconds up or down
/// from a base and can be stopped, shown or hidden. A plain record made by its creator and reset
/// when play starts; "now" is the world step count of the game clock at 120 steps a second.
struct MissionTimer
{
    float m_base;
    uint8_t m_shown;
    uint8_t m_stopped;
    uint8_t m_countingUp;
    uint8_t m_expiryReported;
    uint8_t m_spare;

    /// Base at now, hidden, stopped, counting down, no expiry reported, spare flag clear.
    void Reset();
    /// Stopped: the base; counting up: base + now; counting down: base - now.
    float GetValue() const;
    /// Sets the base so that the value reads `value` at once, and forgets an expiry reported.
    void SetValue(float value);
    /// Changing either keeps the current value across the switch.
    void SetStopped(bool stopped);
    void SetCountUp(bool countUp);
    void Show(bool shown) { m_shown = shown ? 1 : 0; }
    bool IsShown() const { return m_shown != 0; }
    bool IsStopped() const { return m_stopped != 0; }
    bool IsCountingUp() const { return m_countingUp != 0; }
    /// True once while the timer is shown and has run out: counting down or stopped, at 0 or
    /// below (a count-down that steps past 0 is seen too); counting up, at exactly 0.
    bool HasExpired();
    bool GetSpareFlag() const { return m_spare != 0; }
    void SetSpareFlag(bool flag) { m_spare = flag ? 1 : 0; }

    /// The game clock's step count in seconds (0 without a clock).
    static float Now();
};

static_assert(std::is_trivially_destructible_v<MissionTimer>, "released without a destructor");
