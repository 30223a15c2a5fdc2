#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

struct AttachedEffects;

/// One effect placed with a model: its effect id, and whether it starts with the object (and runs
/// while the object lasts) or once at a hit.
struct LinkedEffect
{
    uint32_t m_effectId = 0;
    bool m_startsWithObject = false;
};

/// The effects placed with a model: the effect records (entity class 7) among the model's records in
/// the active entity set, whose first two payload words are the effect id's high and low halves and
/// whose flag bit 0 marks one that starts with the object. They are started, moved and ended through
/// the particle effect library (service 123).
class LinkedEffects
{
public:
    static constexpr uint32_t kMaxEffects = 8;
    static constexpr uint32_t kEffectClass = 7;
    static constexpr uint16_t kStartsWithObjectFlag = 0x0001;

    /// The model's effects from the active entity set (service 49); none without it or its records.
    static LinkedEffects OfModel(uint32_t modelId);
    /// The effects among the records from `first` up to `end`; a record that the span cuts short
    /// ends the walk.
    static LinkedEffects FromRecords(const uint8_t* first, const uint8_t* end);

    /// Starts each effect that does not start with the object, once, at the matrix.
    void StartOneShots(const Matrix44& at) const;
    /// Starts the effects that start with the object at the matrix, as many as `attached` holds.
    void StartWithObject(const Matrix44& at, AttachedEffects& attached) const;

    uint32_t GetCount() const { return m_count; }
    const LinkedEffect& Get(uint32_t i) const { return m_effects[i]; }

private:
    LinkedEffect m_effects[kMaxEffects];
    uint32_t m_count = 0;
};

/// Moves the attached effects to the matrix, and ends them.
void FollowAttachedEffects(const AttachedEffects& attached, const Matrix44& at);
void KillAttachedEffects(AttachedEffects& attached);
