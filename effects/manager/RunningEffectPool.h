#pragma once

#include <array>
#include <cstdint>
#include <memory>

class ParticleRenderResource;
class RenderView;

/// A fixed pool of timed effects made on one particle resource and handed out to whoever starts one
/// (no holder keeps them): a handed-out effect is reset, runs its timeline once started and comes
/// back at the first update that finds it no longer running. Only effects handed out are stepped and
/// drawn. The pool also counts the effects that were started after being handed out.
template <typename Effect, int32_t Count>
class RunningEffectPool
{
public:
    /// Makes the effects on the resource (once).
    void Create(ParticleRenderResource& resource)
    {
        for (auto& effect : m_effects)
            if (effect == nullptr)
                effect = std::make_unique<Effect>(resource);
    }
    /// A free effect, reset; null when every one is out or none is made.
    Effect* Acquire()
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (m_used[i] || m_effects[i] == nullptr)
                continue;
            m_effects[i]->Reset();
            m_used[i] = true;
            m_counted[i] = false;
            return m_effects[i].get();
        }
        return nullptr;
    }
    /// Every effect handed out that no longer runs comes back (its start counted first).
    void Reclaim()
    {
        NoteStarts();
        for (int32_t i = 0; i < Count; ++i)
            if (m_used[i] && !m_effects[i]->IsActive())
                m_used[i] = false;
    }
    /// One tick of every effect out.
    void Tick()
    {
        for (int32_t i = 0; i < Count; ++i)
            if (m_used[i])
                m_effects[i]->Tick();
    }
    void Draw(RenderView& view, float fraction)
    {
        for (int32_t i = 0; i < Count; ++i)
            if (m_used[i])
                m_effects[i]->Draw(view, fraction);
    }
    /// Effects started since the pool was made, those running now included; with `marked`, only
    /// those the pool's mark picks.
    int32_t CountStarted(bool marked = false) const
    {
        int32_t started = marked ? m_startedMarked : m_started;
        for (int32_t i = 0; i < Count; ++i)
            started += IsUncountedStart(i) && (!marked || IsMarked(i)) ? 1 : 0;
        return started;
    }
    /// What the marked count picks (the surface struck, say); none without it.
    void SetMark(bool (*mark)(const Effect&)) { m_mark = mark; }
    int32_t CountInUse() const
    {
        int32_t n = 0;
        for (const bool used : m_used)
            n += used ? 1 : 0;
        return n;
    }
    bool IsInUse(int32_t i) const { return m_used[i]; }
    Effect& GetEffect(int32_t i) { return *m_effects[i]; }
    const Effect& GetEffect(int32_t i) const { return *m_effects[i]; }
    static constexpr int32_t GetCount() { return Count; }

private:
    bool IsUncountedStart(int32_t i) const { return m_used[i] && !m_counted[i] && m_effects[i]->IsActive(); }
    bool IsMarked(int32_t i) const { return m_mark != nullptr && m_mark(*m_effects[i]); }
    void NoteStarts()
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (!IsUncountedStart(i))
                continue;
            m_counted[i] = true;
            ++m_started;
            m_startedMarked += IsMarked(i) ? 1 : 0;
        }
    }

    std::array<std::unique_ptr<Effect>, Count> m_effects{};
    std::array<bool, Count> m_used{};
    std::array<bool, Count> m_counted{};
    int32_t m_started = 0;
    int32_t m_startedMarked = 0;
    bool (*m_mark)(const Effect&) = nullptr;
};
