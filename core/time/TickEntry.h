#pragma once

#include "core/time/TickLink.h"

#include <cstdint>

class Ticker;

/// The base of every object a Ticker fires periodically. Times are in performance-counter
/// ticks (see PerfTimer), rates in Hz.
class TickEntry : private TickLink
{
public:
    TickEntry() = default;
    /// Takes the entry out of its ticker, so an entry may be destroyed while still added.
    virtual ~TickEntry();
    TickEntry(const TickEntry&) = delete;
    TickEntry& operator=(const TickEntry&) = delete;

    /// Called when the countdown has run out, after it was reloaded with the period: the
    /// entry may re-rate, pause or remove itself from here.
    virtual void Fire() = 0;
    /// Told of every slice of time that passes while the entry is not paused.
    virtual void Advance(int64_t step);

    /// 0 pauses (nothing else changes); a positive rate resumes at the new rate, keeping the
    /// fraction of the period already spent. A negative rate pauses too.
    void SetRate(float rate);
    /// How far the entry is into its current period: 0 right after firing, towards 1 before
    /// the next firing. Drawing interpolates between world steps with it.
    float Phase() const;
    /// True when this entry is due strictly before the other: it runs and the other is
    /// paused, or its countdown is smaller.
    bool ExpiresBefore(const TickEntry& other) const;

    bool IsPaused() const { return m_paused; }
    bool IsInTicker() const { return IsLinked(); }
    /// Ticks left until the next firing.
    int64_t GetCountdown() const { return m_countdown; }
    /// Ticks between firings.
    int64_t GetPeriod() const { return m_period; }

private:
    friend class Ticker;

    /// Ticks of one period at the given positive rate, never below one tick so that a
    /// ticker cannot fire an entry endlessly within one step.
    static int64_t PeriodForRate(float rate);

    int64_t m_countdown = 0;
    int64_t m_period = 0;
    bool m_paused = false;
};
