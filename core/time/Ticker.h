#pragma once

#include "core/time/TickEntry.h"
#include "core/time/TickLink.h"

#include <cstdint>

/// The scheduler: fires its entries in strict time order, each as often as its period fits
/// into the time it is given. The main ticker carries the frame, the sound and the game tick;
/// the session keeps a second one for the world step.
class Ticker
{
public:
    Ticker() = default;
    /// Takes the head out of the ring; the entries stay linked to one another and leave it
    /// when they are destroyed or removed.
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    /// Links the entry at the end (entries are kept in the order they were added), running
    /// with a full period at the given rate. An entry already in a ticker is moved here.
    /// A rate that is not positive adds it paused, to be started with TickEntry::SetRate.
    void AddEntry(TickEntry& entry, float rate);
    /// Takes the entry out; it fires no more.
    void RemoveEntry(TickEntry& entry);
    /// Spends the elapsed ticks: fires every due entry in order of expiry (on equal
    /// countdowns the earlier-added first) and tells every running entry of each slice of
    /// time. Entries may add, remove or re-rate entries from Fire and Advance. A call made
    /// from inside this ticker's own Tick returns at once.
    void Tick(int64_t elapsed);

    bool IsEmpty() const { return !m_head.IsLinked(); }
    /// How many times Tick has spent time: the frame loop calls it once a frame.
    uint32_t GetTickCalls() const { return m_tickCalls; }

private:
    static TickEntry& EntryOf(TickLink& link) { return static_cast<TickEntry&>(link); }

    /// The entry to fire next: the first in list order that no later entry expires before.
    TickEntry& ChooseNext();
    /// Takes step off every running entry's countdown and calls its Advance.
    void AdvanceAll(int64_t step);
    /// Whether the link is one of this ticker's; compares addresses only.
    bool Holds(const TickLink* link) const;

    TickLink m_head;
    /// Kept in the ring just after the entry being advanced, so that the walk goes on at the
    /// right place whatever that entry's Advance adds or removes.
    TickLink m_walkPosition;
    bool m_ticking = false;
    uint32_t m_tickCalls = 0;
};
