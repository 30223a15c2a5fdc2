#pragma once

#include "characters/animation/AnimationClip.h"

#include <cstdint>

class Skeleton;

/// A secondary clip mixed into an instance (entries 1-4 of its handle).
struct BlendEntry
{
    AnimationClip m_clip;
    float m_phase = -1.0f; ///< −1: follow the instance
    float m_previousPhase = -1.0f;
    float m_weight = 0.0f;
    float m_previousWeight = 0.0f;
    uint16_t m_blendMode = 2;
    bool m_phaseSet = false;
    bool m_weightSet = false;

    float PhaseAt(float fraction) const { return m_previousPhase + (m_phase - m_previousPhase) * fraction; }
    float WeightAt(float fraction) const { return m_previousWeight + (m_weight - m_previousWeight) * fraction; }
};

/// One playing clip (object type 11, in pool 2) of a player's layer chain.
class AnimInstance
{
public:
    static constexpr uint8_t kFlag_WeightOverride = 0x01;
    static constexpr uint8_t kFlag_Paused = 0x02;
    static constexpr uint8_t kFlag_Looping = 0x08;
    static constexpr uint8_t kFlag_Forward = 0x10;
    static constexpr uint8_t kFlag_RemoveWhenFinished = 0x20;
    static constexpr uint8_t kFlag_FadingOut = 0x40;
    static constexpr uint32_t kMaxEntries = 4;
    static constexpr float kEpsilon = 0.00001f;

    /// Starts the clip from its beginning with its default fades.
    void Start(const AnimationClip& clip, const Skeleton* skeleton);

    bool Has(uint8_t flag) const { return (m_flags & flag) != 0; }
    void Set(uint8_t flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }

    /// time / duration clamped to [0, 1]; the pinned phase while paused.
    float GetPhase() const;
    float GetWeight() const;
    /// Between the last two steps, at the drawing fraction (a looping clip wraps the short way).
    float PhaseAt(float fraction) const;
    float WeightAt(float fraction) const { return m_previousWeight + (GetWeight() - m_previousWeight) * fraction; }
    bool HasFinished() const;
    /// Only with a fade-out time above 0.
    void StartFadingOut();
    /// One step of dt seconds; the events crossed are ORed into `events`.
    void Advance(float dt, uint32_t& events);
    /// The event bits this instance crossed in its last step.
    uint32_t GetStepEvents() const
    {
        uint32_t events = 0;
        CollectEvents(events);
        return events;
    }

    float m_time = 0.0f;
    float m_duration = 0.0f;
    uint8_t m_flags = 0;
    float m_fadeInTime = 0.0f;
    float m_fadeInElapsed = 0.0f;
    float m_fadeOutTime = 0.0f;
    float m_fadeOutElapsed = 0.0f;
    float m_pinnedPhase = -1.0f;
    float m_overrideWeight = -1.0f;
    float m_previousPhase = 0.0f;
    float m_previousWeight = 0.0f;
    float m_speed = 1.0f;
    bool m_phaseSet = false;
    bool m_weightSet = false;
    BlendEntry m_entries[kMaxEntries];
    const Skeleton* m_skeleton = nullptr;
    AnimationClip m_clip;
    uint32_t m_boneMask = 0;
    AnimInstance* m_next = nullptr;
    int32_t m_blendMode = 1;
    uint8_t m_entryCount = 0;

private:
    void CollectEvents(uint32_t& events) const;
};
