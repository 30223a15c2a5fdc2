#pragma once

#include <array>
#include <cstdint>
#include <memory>

/// A fixed pool of effects lent to owners: each lent effect remembers its owner and the owner's slot,
/// which the pool writes when it lends the effect, takes it back or ends. The effects are held in
/// place, or (with `Element` a unique pointer to `Stored`) made later and held by pointer; an
/// element not made is never lent.
template <typename Effect, typename Stored, int32_t Count, typename Element = Stored>
class OwnedEffectPool
{
public:
    OwnedEffectPool() = default;
    OwnedEffectPool(const OwnedEffectPool&) = delete;
    OwnedEffectPool& operator=(const OwnedEffectPool&) = delete;
    ~OwnedEffectPool() { Clear(); }

    /// The first free effect into the slot, reset; none when every one is lent.
    void Acquire(const void* owner, Effect** slot)
    {
        *slot = nullptr;
        for (int32_t i = 0; i < Count; ++i)
        {
            Stored* const effect = Address(m_effects[i]);
            if (m_slots[i] != nullptr || effect == nullptr)
                continue;
            effect->Restart();
            m_owners[i] = owner;
            m_slots[i] = slot;
            *slot = effect;
            return;
        }
    }
    /// Takes back the effect in the slot (one of this pool's) and clears the slot.
    void Release(Effect** slot)
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (m_slots[i] == nullptr || *slot != Address(m_effects[i]))
                continue;
            m_slots[i] = nullptr;
            m_owners[i] = nullptr;
        }
        *slot = nullptr;
    }
    /// Takes every effect back, clearing the holders' slots.
    void Clear()
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (m_slots[i] != nullptr)
                *m_slots[i] = nullptr;
            m_slots[i] = nullptr;
            m_owners[i] = nullptr;
        }
    }
    int32_t GetLentCount() const
    {
        int32_t n = 0;
        for (const auto* slot : m_slots)
            n += slot != nullptr ? 1 : 0;
        return n;
    }
    bool IsLent(int32_t i) const { return m_slots[i] != nullptr; }
    const void* GetOwner(int32_t i) const { return m_owners[i]; }
    Stored& GetEffect(int32_t i) { return *Address(m_effects[i]); }
    const Stored& GetEffect(int32_t i) const { return *Address(m_effects[i]); }
    static constexpr int32_t GetCount() { return Count; }

protected:
    Element& GetElement(int32_t i) { return m_effects[i]; }

private:
    static Stored* Address(Stored& effect) { return &effect; }
    static const Stored* Address(const Stored& effect) { return &effect; }
    static Stored* Address(const std::unique_ptr<Stored>& effect) { return effect.get(); }

    std::array<Element, Count> m_effects{};
    std::array<const void*, Count> m_owners{};
    std::array<Effect**, Count> m_slots{};
};
