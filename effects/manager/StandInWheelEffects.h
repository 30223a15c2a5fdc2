#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"
#include "render/services/OwnedEffectPool.h"

#include <cstdint>

// The stand-ins of the pooled wheel effects: tyre smoke leaves a few fading puffs; dust, spray,
// exhaust and sparks only keep what they were told.

class StandInTyreSmoke final : public TyreSmokeEffect
{
public:
    static constexpr int32_t kPuffs = 4;
    /// Seconds a puff lives and between two puffs.
    static constexpr float kPuffLife = 0.5f;
    static constexpr float kPuffInterval = 0.125f;
    static constexpr float kRiseSpeed = 0.8f;

    struct Puff
    {
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
        float m_age = kPuffLife;
        float m_alpha = 0.0f;
    };

    void Restart();
    /// Ages the puffs by `seconds`; a visible emitter leaves a new one now and then.
    void Advance(float seconds);

    Puff m_puffs[kPuffs];
    int32_t m_nextPuff = 0;
    float m_sinceLastPuff = kPuffInterval;
};

class StandInLooseSurface final : public LooseSurfaceEffect
{
public:
    void Restart() { *this = StandInLooseSurface{}; }
};

class StandInWheelSpray final : public WheelSprayEffect
{
public:
    void Restart() { *this = StandInWheelSpray{}; }
};

class StandInExhaust final : public ExhaustEffect
{
public:
    void Restart() { *this = StandInExhaust{}; }
};

class StandInSparks final : public SparksEffect
{
public:
    void Restart() { *this = StandInSparks{}; }
    void Start(const Vector4& point, const Vector4& direction, const Vector4& velocity, float amount) override;
    void Burst(const Vector4& point, const Vector4& direction, float spread) override;

    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_starts = 0;
};

/// The wheel effects' pools with the counts of the real manager: six of each wheel effect and
/// sixteen sparks.
struct StandInWheelEffectPools
{
    OwnedEffectPool<TyreSmokeEffect, StandInTyreSmoke, 6> m_smoke;
    OwnedEffectPool<LooseSurfaceEffect, StandInLooseSurface, 6> m_dust;
    OwnedEffectPool<WheelSprayEffect, StandInWheelSpray, 6> m_spray;
    OwnedEffectPool<ExhaustEffect, StandInExhaust, 6> m_exhausts;
    /// One-shot: lent for one world step.
    StandInSparks m_sparks[16];
    bool m_sparksLent[16] = {};
    int32_t m_sparkBursts = 0;

    SparksEffect* TakeSparks();
    /// One world step: smoke puffs age, sparks come back.
    void Advance(float seconds);
    /// Every lent effect back.
    void Clear();
};
