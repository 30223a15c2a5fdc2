#pragma once

#include "effects/particles/ParticleEmitter.h"

#include <cstdint>

/// The emitters of the built-in effects, by name.
enum EBuiltInEmitter : uint32_t
{
    EBuiltInEmitter_BulletPuff,
    EBuiltInEmitter_BulletDebris,
    EBuiltInEmitter_CharacterContact,
    EBuiltInEmitter_CrashDebris1,
    EBuiltInEmitter_CrashDebris2,
    EBuiltInEmitter_CrashDebris3,
    EBuiltInEmitter_DetachedPart,
    EBuiltInEmitter_CrashDust,
    EBuiltInEmitter_Exhaust,
    EBuiltInEmitter_WheelSpray,
    EBuiltInEmitter_WaterGlitter,
    EBuiltInEmitter_Sparks,
    EBuiltInEmitter_VehicleSplash,
    EBuiltInEmitter_LooseSurface1,
    EBuiltInEmitter_LooseSurface2,
    EBuiltInEmitter_LooseSurface3,
    EBuiltInEmitter_TyreSmoke,
    EBuiltInEmitter_BodySmoke,
    EBuiltInEmitter_BodyFire,
    EBuiltInEmitter_Count,
};

/// One built-in emitter's settings as its effect's constructor leaves them. Speeds are metres per
/// step, sizes metres, angles degrees, rates particles per step and lifetimes steps.
struct BuiltInEmitterSettings
{
    uint32_t m_picture;
    ParticleEmitter::EKind m_kind;
    uint32_t m_slots;
    uint32_t m_shape;
    float m_positionSpread[3];
    float m_gravityY;
    float m_heading, m_headingSpread;
    float m_elevation, m_elevationSpread;
    float m_startSpeed, m_startSpeedSpread;
    float m_endSpeed, m_endSpeedSpread;
    ParticleSize m_startSize;
    ParticleSize m_endSize;
    bool m_fixedSize;
    ParticleColourBytes m_startColour;
    ParticleColourSpread m_startSpread;
    ParticleColourBytes m_endColour;
    ParticleColourSpread m_endSpread;
    bool m_fixedColour;
    float m_rate, m_rateSpread;
    float m_lifetime, m_lifetimeSpread;
    bool m_birthAtCatchUpEnd;
};

const BuiltInEmitterSettings& GetBuiltInEmitterSettings(EBuiltInEmitter emitter);

/// Makes the emitter on the resource and applies its settings.
ParticleEmitter* MakeBuiltInEmitter(ParticleRenderResource& resource, EBuiltInEmitter emitter);
