#pragma once

#include "render/services/VehicleWheelEffectSeams.h"

#include <array>
#include <cstdint>
#include <memory>

// The fixed pools the effects manager hands its effects out from. Every effect is made once, when
// play starts, and then only moves between the pool's used list and its free list; nothing is
// allocated while playing.

namespace EffectPoolRules
{
/// A handed-out effect starts afresh: held effects restart, timed ones reset, a skid strip resets
/// without clearing its marks.
template <typename Pooled>
void Restart(Pooled& effect)
{
    if constexpr (requires { effect.Restart(); })
        effect.Restart();
    else if constexpr (requires { effect.Reset(false); })
        effect.Reset(false);
    else
        effect.Reset();
}

/// A free-running effect may be reused once it no longer runs (a character contact once its
/// emitter has no particle left).
template <typename Pooled>
bool IsFinished(const Pooled& effect)
{
    if constexpr (requires { effect.IsBusy(); })
        return !effect.IsBusy();
    else
        return !effect.IsActive();
}
} // namespace EffectPoolRules

/// What every pool holds: the effects it made (at most Count) and its free list.
template <typename Pooled, int32_t Count>
class EffectPool
{
public:
    EffectPool() = default;
    EffectPool(const EffectPool&) = delete;
    EffectPool& operator=(const EffectPool&) = delete;

    /// A newly made effect, onto the free list (while the pool is being filled).
    void AddFree(std::unique_ptr<Pooled> effect)
    {
        if (effect == nullptr || m_madeCount == Count)
            return;
        m_free[m_freeCount++] = effect.get();
        m_made[m_madeCount++] = std::move(effect);
    }
    int32_t GetFreeCount() const { return m_freeCount; }
    int32_t GetMadeCount() const { return m_madeCount; }
    Pooled* GetFree(int32_t i) const { return m_free[i]; }
    static constexpr int32_t GetCount() { return Count; }

protected:
    Pooled* TakeLastFree() { return m_freeCount > 0 ? m_free[--m_freeCount] : nullptr; }
    void PushFree(Pooled* effect) { m_free[m_freeCount++] = effect; }
    /// Every effect destroyed and both lists emptied.
    void DestroyMade()
    {
        m_freeCount = 0;
        for (int32_t i = 0; i < m_madeCount; ++i)
            m_made[i].reset();
        m_madeCount = 0;
    }

private:
    std::array<std::unique_ptr<Pooled>, Count> m_made{};
    std::array<Pooled*, Count> m_free{};
    int32_t m_madeCount = 0;
    int32_t m_freeCount = 0;
};

/// A pool whose effects are held: each used entry is the holder and the address of the holder's own
/// pointer field, which the pool writes as it grants or takes away an effect. When the pool runs
/// dry, an idle effect goes to the asker, else one held by a less important holder.
template <typename Interface, typename Pooled, int32_t Count>
class OwnedEffectPool : public EffectPool<Pooled, Count>
{
public:
    struct Entry
    {
        EffectOwner* m_owner;
        Interface** m_slot;
        Pooled* m_effect;
    };

    ~OwnedEffectPool() { DestroyAll(); }

    /// Writes the granted effect (restarted) or null into the slot.
    void Acquire(EffectOwner* owner, Interface** slot)
    {
        if (Pooled* const effect = this->TakeLastFree())
        {
            m_used[m_usedCount++] = Entry{owner, slot, effect};
            Grant(*effect, slot);
            return;
        }
        const int32_t idle = FindIdle();
        const int32_t taken = idle >= 0 ? idle : FindLessImportant(owner);
        if (taken < 0)
        {
            *slot = nullptr;
            return;
        }
        Entry& entry = m_used[taken];
        *entry.m_slot = nullptr;
        entry.m_owner = owner;
        entry.m_slot = slot;
        Grant(*entry.m_effect, slot);
    }
    /// The effect in the slot back onto the free list (not stopped); the slot becomes null. A slot
    /// the pool does not hold (given back twice, or another pool's) changes nothing in the pool.
    void Release(Interface** slot)
    {
        for (int32_t i = 0; i < m_usedCount; ++i)
        {
            if (m_used[i].m_slot != slot)
                continue;
            this->PushFree(m_used[i].m_effect);
            m_used[i] = m_used[--m_usedCount];
            break;
        }
        *slot = nullptr;
    }
    /// Every held effect's holder field cleared, then every effect destroyed.
    void DestroyAll()
    {
        for (int32_t i = 0; i < m_usedCount; ++i)
            *m_used[i].m_slot = nullptr;
        m_usedCount = 0;
        this->DestroyMade();
    }
    template <typename Visit>
    void ForEachUsed(Visit visit)
    {
        for (int32_t i = 0; i < m_usedCount; ++i)
            visit(*m_used[i].m_effect);
    }
    int32_t GetUsedCount() const { return m_usedCount; }
    const Entry& GetUsed(int32_t i) const { return m_used[i]; }
    bool IsHeld(const Pooled* effect) const
    {
        for (int32_t i = 0; i < m_usedCount; ++i)
            if (m_used[i].m_effect == effect)
                return true;
        return false;
    }
    int32_t CountHeldBy(const EffectOwner* owner) const
    {
        int32_t held = 0;
        for (int32_t i = 0; i < m_usedCount; ++i)
            held += m_used[i].m_owner == owner ? 1 : 0;
        return held;
    }

private:
    void Grant(Pooled& effect, Interface** slot)
    {
        *slot = &effect;
        EffectPoolRules::Restart(effect);
    }
    int32_t FindIdle() const
    {
        for (int32_t i = 0; i < m_usedCount; ++i)
            if (m_used[i].m_effect->IsIdle())
                return i;
        return -1;
    }
    /// The first holder (in used-list order) less important than the asker; a null asker takes none.
    int32_t FindLessImportant(const EffectOwner* owner) const
    {
        if (owner == nullptr)
            return -1;
        const int32_t priority = owner->GetEffectPriority();
        for (int32_t i = 0; i < m_usedCount; ++i)
            if (m_used[i].m_owner != nullptr && m_used[i].m_owner->GetEffectPriority() > priority)
                return i;
        return -1;
    }

    std::array<Entry, Count> m_used{};
    int32_t m_usedCount = 0;
};

/// Told what a free-running pool does with its effects, for whoever counts them (none in play).
template <typename Pooled>
class EffectPoolWatcher
{
public:
    /// The effect has just been (re)started.
    virtual void OnStarted(const Pooled& effect) = 0;
    /// The effect still runs as the pool looks for finished ones.
    virtual void OnRunning(const Pooled& effect) = 0;

protected:
    ~EffectPoolWatcher() = default;
};

/// A pool whose effects nobody holds: the asker starts the effect and forgets it; it comes back by
/// itself once it has finished.
template <typename Pooled, int32_t Count>
class FreeRunningEffectPool : public EffectPool<Pooled, Count>
{
public:
    ~FreeRunningEffectPool() { DestroyAll(); }

    /// A free effect, else the last finished one still on the used list (reused in place), each
    /// restarted; null when every effect runs.
    Pooled* Acquire()
    {
        if (Pooled* const effect = this->TakeLastFree())
        {
            m_used[m_usedCount++] = effect;
            return Started(*effect);
        }
        int32_t finished = -1;
        for (int32_t i = 0; i < m_usedCount; ++i)
            if (EffectPoolRules::IsFinished(*m_used[i]))
                finished = i;
        return finished >= 0 ? Started(*m_used[finished]) : nullptr;
    }
    /// Every finished effect on the used list back onto the free list, walking from the last.
    void ReclaimFinished()
    {
        for (int32_t i = 0; i < m_usedCount && m_watcher != nullptr; ++i)
            if (!EffectPoolRules::IsFinished(*m_used[i]))
                m_watcher->OnRunning(*m_used[i]);
        for (int32_t i = m_usedCount - 1; i >= 0; --i)
        {
            if (!EffectPoolRules::IsFinished(*m_used[i]))
                continue;
            this->PushFree(m_used[i]);
            --m_usedCount;
            m_used[i] = m_used[m_usedCount];
        }
    }
    void DestroyAll()
    {
        m_usedCount = 0;
        this->DestroyMade();
    }
    template <typename Visit>
    void ForEachUsed(Visit visit)
    {
        for (int32_t i = 0; i < m_usedCount; ++i)
            visit(*m_used[i]);
    }
    int32_t GetUsedCount() const { return m_usedCount; }
    Pooled* GetUsed(int32_t i) const { return m_used[i]; }

    /// Who is told of the starts and the running effects (null: nobody).
    void SetWatcher(EffectPoolWatcher<Pooled>* watcher) { m_watcher = watcher; }
    EffectPoolWatcher<Pooled>* GetWatcher() const { return m_watcher; }

private:
    Pooled* Started(Pooled& effect)
    {
        EffectPoolRules::Restart(effect);
        if (m_watcher != nullptr)
            m_watcher->OnStarted(effect);
        return &effect;
    }

    std::array<Pooled*, Count> m_used{};
    int32_t m_usedCount = 0;
    EffectPoolWatcher<Pooled>* m_watcher = nullptr;
};
