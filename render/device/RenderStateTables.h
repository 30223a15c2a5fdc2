#pragma once

#include <cstdint>

/// A list of state numbers in the order they were added. A state may be added more than once
/// (requested, then requested again with another value); the lists are walked newest first and
/// an entry's committed flag makes the older copies no-ops. When the list is full those older
/// copies are squeezed out, which changes nothing a walk does and always makes room, since a
/// table has fewer states than a list has room for.
template <uint32_t Capacity>
class StateNumberList
{
public:
    void Append(uint8_t state)
    {
        if (m_count == Capacity)
            DropOlderCopies();
        m_states[m_count++] = state;
    }
    void Clear() { m_count = 0; }
    uint32_t GetCount() const { return m_count; }
    uint8_t operator[](uint32_t index) const { return m_states[index]; }

private:
    /// Keeps only the newest copy of each state, in order.
    void DropOlderCopies()
    {
        bool seen[256] = {};
        uint32_t kept = m_count;
        for (uint32_t index = m_count; index-- > 0;)
        {
            const uint8_t state = m_states[index];
            if (seen[state])
                continue;
            seen[state] = true;
            m_states[--kept] = state;
        }
        const uint32_t newCount = m_count - kept;
        for (uint32_t index = 0; index < newCount; ++index)
            m_states[index] = m_states[kept + index];
        m_count = newCount;
    }

    uint8_t m_states[Capacity] = {};
    uint32_t m_count = 0;
};

/// One table of the render state cache (render states, or the states of one texture stage or one
/// sampler): per state its default, the value the device holds as far as the cache knows, and a
/// requested value with its flags; and the lists that say which states to send and to revert.
///
/// The rules, the same for every table:
/// - Request: nothing when the value equals the effective one (requested if requested, else the
///   device's); otherwise it becomes the requested value and the state joins the pending list.
/// - Commit (at a flush): once per request, the requested value goes to the device when it
///   differs from the device value, and the state joins the committed list.
/// - Revert (when the next material is applied): the committed states are requested at their
///   defaults (or, for samplers, set back on the device at once).
template <uint32_t Count>
class StateTable
{
public:
    static constexpr uint32_t kStateCount = Count;
    /// Room for every state twice over, so that a list only squeezes when a state bounced back and forth.
    static constexpr uint32_t kListCapacity = 2 * Count;

    struct Entry
    {
        uint32_t m_default = 0;
        uint32_t m_device = 0;
        uint32_t m_requested = 0;
        bool m_isRequested = false;
        bool m_committed = false;
    };

    /// A state with its value for the one-shot list.
    struct OneShot
    {
        uint8_t m_state;
        uint32_t m_value;
    };

    static bool IsState(uint32_t state) { return state < Count; }

    Entry& At(uint32_t state) { return m_entries[state]; }
    const Entry& At(uint32_t state) const { return m_entries[state]; }

    /// Records a default: it becomes the default, device and requested value.
    void SetDefault(uint32_t state, uint32_t value)
    {
        if (!IsState(state))
            return;
        Entry& entry = m_entries[state];
        entry.m_default = value;
        entry.m_device = value;
        entry.m_requested = value;
    }

    /// The device was given the value directly: the cache knows it holds it and nothing of the
    /// state is pending any more.
    void MarkSent(uint32_t state, uint32_t value)
    {
        if (!IsState(state))
            return;
        Entry& entry = m_entries[state];
        entry.m_device = value;
        entry.m_requested = value;
        entry.m_isRequested = false;
        entry.m_committed = false;
    }

    /// The request rule. Answers true when the state joined the pending list.
    bool Request(uint32_t state, uint32_t value)
    {
        if (!IsState(state))
            return false;
        Entry& entry = m_entries[state];
        const uint32_t effective = entry.m_isRequested ? entry.m_requested : entry.m_device;
        if (effective == value)
            return false;
        entry.m_requested = value;
        entry.m_isRequested = true;
        entry.m_committed = false;
        m_pending.Append(uint8_t(state));
        return true;
    }

    /// The commit rule over the pending list, newest first; `send(state, value)` for each value
    /// that differs from the device's. Empties the pending list.
    template <typename Send>
    void CommitPending(Send&& send)
    {
        for (uint32_t index = m_pending.GetCount(); index-- > 0;)
        {
            const uint8_t state = m_pending[index];
            Entry& entry = m_entries[state];
            if (entry.m_committed)
                continue;
            entry.m_isRequested = false;
            entry.m_committed = true;
            m_committed.Append(state);
            if (entry.m_requested == entry.m_device)
                continue;
            entry.m_device = entry.m_requested;
            send(state, entry.m_device);
        }
        m_pending.Clear();
    }

    /// Revert by request: every committed state is requested at its default. Empties the
    /// committed list.
    void RequestCommittedDefaults()
    {
        const uint32_t count = m_committed.GetCount();
        for (uint32_t index = 0; index < count; ++index)
        {
            const uint8_t state = m_committed[index];
            Request(state, m_entries[state].m_default);
        }
        m_committed.Clear();
    }

    /// Sets a state on the device at once when it differs, and marks it for the next revert.
    template <typename Send>
    void ApplyNow(uint32_t state, uint32_t value, Send&& send)
    {
        if (!IsState(state))
            return;
        Entry& entry = m_entries[state];
        if (entry.m_device != value)
        {
            entry.m_device = value;
            send(state, value);
        }
        entry.m_requested = value;
        entry.m_isRequested = false;
        if (!entry.m_committed)
        {
            entry.m_committed = true;
            m_committed.Append(uint8_t(state));
        }
    }

    /// Revert at once: every committed state goes back to its default on the device (when it
    /// differs). Empties the committed list.
    template <typename Send>
    void RevertCommittedNow(Send&& send)
    {
        const uint32_t count = m_committed.GetCount();
        for (uint32_t index = 0; index < count; ++index)
        {
            const uint8_t state = m_committed[index];
            Entry& entry = m_entries[state];
            entry.m_committed = false;
            entry.m_requested = entry.m_default;
            if (entry.m_device != entry.m_default)
            {
                entry.m_device = entry.m_default;
                send(state, entry.m_device);
            }
        }
        m_committed.Clear();
    }

    /// Adds a one-shot request. A state already in the list takes the new value in place of the
    /// old one, so the last request of a frame is the one that counts.
    void AddOneShot(uint32_t state, uint32_t value)
    {
        if (!IsState(state))
            return;
        for (uint32_t index = 0; index < m_oneShotCount; ++index)
        {
            if (m_oneShots[index].m_state == state)
            {
                for (uint32_t later = index + 1; later < m_oneShotCount; ++later)
                    m_oneShots[later - 1] = m_oneShots[later];
                --m_oneShotCount;
                break;
            }
        }
        m_oneShots[m_oneShotCount++] = OneShot{uint8_t(state), value};
    }

    /// Sends the one-shot values, newest first, where they differ from the device's; each state
    /// is then requested at its default so that the next flush restores it. Empties the list.
    template <typename Send>
    void FlushOneShots(Send&& send)
    {
        for (uint32_t index = m_oneShotCount; index-- > 0;)
        {
            const OneShot shot = m_oneShots[index];
            Entry& entry = m_entries[shot.m_state];
            if (entry.m_device != shot.m_value)
            {
                entry.m_device = shot.m_value;
                send(shot.m_state, shot.m_value);
            }
            Request(shot.m_state, entry.m_default);
        }
        m_oneShotCount = 0;
    }

    /// Forgets every request and the pending and committed lists; device values stay as they
    /// are, and so do one-shot requests not yet sent.
    void ClearRequests()
    {
        for (Entry& entry : m_entries)
        {
            entry.m_isRequested = false;
            entry.m_committed = false;
            entry.m_requested = entry.m_device;
        }
        m_pending.Clear();
        m_committed.Clear();
    }

    const StateNumberList<kListCapacity>& GetPending() const { return m_pending; }
    const StateNumberList<kListCapacity>& GetCommitted() const { return m_committed; }
    uint32_t GetOneShotCount() const { return m_oneShotCount; }

private:
    Entry m_entries[Count];
    StateNumberList<kListCapacity> m_pending;
    StateNumberList<kListCapacity> m_committed;
    OneShot m_oneShots[Count] = {};
    uint32_t m_oneShotCount = 0;
};
