#pragma once

// A tally of the effects a free-running pool of the game has started, for game runs: it watches the
// pool from the first count on and counts each run of an effect once, when it is seen running (as
// the pool looks for finished effects, or as the tally is read); with a mark it also counts the runs
// the mark picks.
#include "effects/manager/EffectPool.h"

#include <cstdint>
#include <set>

template <typename Pooled>
class EffectPoolTally final : public EffectPoolWatcher<Pooled>
{
public:
    using Mark = bool (*)(const Pooled&);

    explicit EffectPoolTally(Mark mark = nullptr) : m_mark(mark) {}

    /// The runs seen since the tally first watched the pool (the effects running then included),
    /// or only the marked ones.
    template <int32_t Count>
    int32_t CountStarted(FreeRunningEffectPool<Pooled, Count>& pool, bool marked = false)
    {
        Watch(pool);
        int32_t started = marked ? m_startedMarked : m_started;
        for (int32_t i = 0; i < pool.GetUsedCount(); ++i)
        {
            const Pooled& effect = *pool.GetUsed(i);
            if (m_uncounted.count(&effect) != 0 && !EffectPoolRules::IsFinished(effect))
                started += !marked || IsMarked(effect) ? 1 : 0;
        }
        return started;
    }

    void OnStarted(const Pooled& effect) override { m_uncounted.insert(&effect); }
    void OnRunning(const Pooled& effect) override
    {
        if (m_uncounted.erase(&effect) == 0)
            return;
        ++m_started;
        m_startedMarked += IsMarked(effect) ? 1 : 0;
    }

private:
    template <int32_t Count>
    void Watch(FreeRunningEffectPool<Pooled, Count>& pool)
    {
        if (pool.GetWatcher() == this)
            return;
        m_uncounted.clear();
        m_started = 0;
        m_startedMarked = 0;
        for (int32_t i = 0; i < pool.GetUsedCount(); ++i)
            m_uncounted.insert(pool.GetUsed(i));
        pool.SetWatcher(this);
    }
    bool IsMarked(const Pooled& effect) const { return m_mark != nullptr && m_mark(effect); }

    Mark m_mark;
    std::set<const Pooled*> m_uncounted;
    int32_t m_started = 0;
    int32_t m_startedMarked = 0;
};
