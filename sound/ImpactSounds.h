#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/SoundHandle.h"

#include <cstdint>

/// One impact to be heard: the surfaces of both bodies, where it happened, how fast, and how much
/// of it slides.
struct ImpactRecord
{
    int32_t m_surfaceA;
    int32_t m_surfaceB;
    Vector4 m_point;
    Vector4 m_velocity;
    float m_intensity;
};

/// A sliding rule of the game data (32 bytes in the file).
struct SlidingRule
{
    uint64_t m_surfacesA = 0;
    uint64_t m_surfacesB = 0;
    float m_pitch = 1.0f;
    float m_lower = 0.0f;
    float m_upper = 0.0f;
    int16_t m_bank = -1;
    int8_t m_sound = -1;
    uint8_t m_volume = 0;
};

/// A sound that lasts while contacts keep sliding near where it is, fading in and out.
struct SlidingSound
{
    static constexpr int kSteps = 10;

    SoundHandle m_handle;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_rule = -1;
    int32_t m_countdown = 0;
    float m_current = 0.0f;
    float m_target = 0.0f;
    float m_rise = 0.01f;
    float m_fall = 0.01f;
};

/// Collision impacts and sliding contacts (service 99), chosen by the surfaces of both bodies
/// (either way round) and the contact speed. After an impact the next waits a few steps.
class ImpactSounds
{
public:
    static constexpr int kImpactHandles = 6;
    static constexpr int kSlidingSlots = 3;
    static constexpr uint32_t kSlidingRuleBytes = 32;

    void Attach(const GameSoundData& data);
    void Play(const ImpactRecord& impact);
    /// Every world step: the sliding sounds follow their contacts, the cooldown runs down.
    void Update(const Vector4& listener, int counter);
    void StopAll();
    void Reset();

    bool IsActive() const { return m_active; }
    bool HasRules() const { return m_data.GetImpactRuleCount() > 0; }
    int32_t GetCooldown() const { return m_cooldown; }
    const SoundHandle& GetHandle(int index) const { return m_handles[index]; }
    const SlidingSound& GetSliding(int index) const { return m_sliding[index]; }
    uint32_t GetSlidingRuleCount() const { return m_slidingCount; }
    bool GetSlidingRule(uint32_t index, SlidingRule& out) const;

private:
    void PlayImpact(uint64_t a, uint64_t b, const ImpactRecord& impact);
    void Slide(uint64_t a, uint64_t b, const ImpactRecord& impact);

    bool m_active = false;
    GameSoundData m_data;
    const uint8_t* m_slidingRules = nullptr;
    uint32_t m_slidingCount = 0;
    SoundHandle m_handles[kImpactHandles];
    SlidingSound m_sliding[kSlidingSlots];
    int32_t m_cooldown = 0;
};

TAMSOL_SERVICE_TYPE(EService_ImpactSounds, ImpactSounds);
