#pragma once

#include "core/maths/Vector4.h"
#include "sound/GameSoundData.h"
#include "sound/SoundHandle.h"

#include <cstdint>
#include <functional>

/// A particle effect running in the world, as the effect sounds hear of it.
struct SoundingEffect
{
    uint32_t m_effectId = 0;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    /// The strongest emission of its emitters.
    float m_level = 0.0f;
};

/// What the effect sounds ask of the world: the particle effects running now. The game installs
/// its own; this one runs none.
class SoundingEffectSource
{
public:
    using Visit = std::function<void(const SoundingEffect&)>;
    virtual ~SoundingEffectSource() = default;
    virtual void ForEachEffect(const Visit& /*visit*/) const {}

    /// Null restores the one that runs none.
    static void Install(const SoundingEffectSource* source);
    static const SoundingEffectSource& Get();
};

/// The sounds of running particle effects, held by the sound manager: up to four effects with an
/// entry in the game data's effect sound table sound at once, following their effect and as loud
/// as its strongest emitter; an effect gone is silenced at the next counter 1.
class EffectSounds
{
public:
    static constexpr int kSlots = 4;
    static constexpr uint32_t kCountField = 100;
    static constexpr uint32_t kTableField = 104;
    static constexpr uint32_t kEntryBytes = 12;
    /// Metres within which a slot's sound is taken for the same effect.
    static constexpr float kSameEffectRange = 2.5f;

    EffectSounds() = default;
    EffectSounds(const EffectSounds&) = delete;
    EffectSounds& operator=(const EffectSounds&) = delete;

    void Attach(const GameSoundData& data);
    /// Counter 0 starts and follows the effects' sounds; counter 1 stops those not heard of.
    void Update(const Vector4& listener, int counter);
    void UpdateAt(const Vector4& listener, int counter) { Update(listener, counter); }
    void StopAll();
    void Reset();

    bool IsActive() const { return m_active; }
    uint32_t GetCount() const { return m_count; }
    const SoundHandle& GetHandle(int slot) const { return m_slots[slot].m_handle; }
    uint32_t GetSlotEffect(int slot) const { return m_slots[slot].m_effectId; }

private:
    struct Slot
    {
        uint32_t m_effectId = 0;
        SoundHandle m_handle;
        bool m_seen = false;
    };

    const uint8_t* FindEntry(uint32_t effectId) const;
    void Serve(const SoundingEffect& effect);

    Slot m_slots[kSlots];
    const uint8_t* m_table = nullptr;
    uint32_t m_count = 0;
    bool m_active = false;
};
