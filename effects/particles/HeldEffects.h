#pragma once

#include "core/maths/Vector4.h"
#include "effects/particles/ParticleEmitter.h"

#include <cstdint>
#include <memory>

class ParticleRenderResource;
class RenderView;

// The built-in effects an owner holds for as long as a condition lasts (a smoking tyre, a burning
// body, an exhaust): the owner switches emission and writes positions every step; the effect's
// own tick adds half steps and counts its hold down. A restart (when the effect is handed out)
// resets the emitters and holds it for 120 ticks, during which it is never taken back as idle.
namespace Particles
{
/// The hold countdown of a held effect.
struct EffectHold
{
    static constexpr uint32_t kHoldTicks = 120;

    uint32_t m_countdown = 0;

    void Restart() { m_countdown = kHoldTicks; }
    void Tick()
    {
        if (m_countdown > 0)
            --m_countdown;
    }
};

/// Smoke and fire of a damaged vehicle.
class VehicleBodyEffect
{
public:
    explicit VehicleBodyEffect(ParticleRenderResource& resource);
    void Restart();
    void Tick();
    /// Colours, direction and place of the smoke from the damage level and the stream vector.
    void UpdateSmoke();
    /// UpdateSmoke, then both emitters.
    void Draw(RenderView& view, float fraction);
    /// Idle: no hold left and no particle alive.
    bool IsIdle() const;
    ParticleEmitter& GetSmoke() { return *m_smoke; }
    ParticleEmitter& GetFire() { return *m_fire; }

    /// Written by the owning vehicle: 0-1 damage, the place and a velocity (metres per second).
    float m_damageLevel = 0.0f;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_streamVector{0.0f, 0.0f, 0.0f, 0.0f};
    EffectHold m_hold;

private:
    std::unique_ptr<ParticleEmitter> m_smoke;
    std::unique_ptr<ParticleEmitter> m_fire;
};

/// Puffs from an exhaust pipe.
class ExhaustEffect
{
public:
    explicit ExhaustEffect(ParticleRenderResource& resource);
    void SetIntensity(float intensity);
    /// 0-1 of the base alpha.
    void SetAlpha(float alpha);
    void SetDirection(float dx, float dy, float dz);
    void SetPosition(const Vector4& position);
    void SetEmitting(bool on) { m_emitter->m_emitting = on; }
    void Restart();
    /// Per tick: the mood colour, half a step, the hold.
    void Update();
    void Draw(RenderView& view, float fraction);
    ParticleEmitter& GetEmitter() { return *m_emitter; }

    float m_baseAlpha = 60.0f;
    EffectHold m_hold;

private:
    std::unique_ptr<ParticleEmitter> m_emitter;
};

/// Smoke from a spinning or sliding tyre.
class TyreSmokeEffect
{
public:
    explicit TyreSmokeEffect(ParticleRenderResource& resource);
    /// The mood colour, and emission on.
    void EnableEmitter();
    void DisableEmitter() { m_emitter->m_emitting = false; }
    /// The wheel's smoke strength 0-1 as the start alpha.
    void SetStartAlpha(float strength);
    void SetPosition(const Vector4& position);
    void Restart();
    void Tick();
    void Draw(RenderView& view, float fraction);
    ParticleEmitter& GetEmitter() { return *m_emitter; }
    const ParticleEmitter& GetEmitter() const { return *m_emitter; }

    EffectHold m_hold;

private:
    std::unique_ptr<ParticleEmitter> m_emitter;
};

/// Dust and grit thrown up by a wheel on a loose surface: a wide slow cloud, a narrower cloud along
/// the spray direction, and falling grit.
class LooseSurfaceEffect
{
public:
    explicit LooseSurfaceEffect(ParticleRenderResource& resource);
    void SetEmitterVector(float x, float y, float z);
    void EnableFirstEmitter();
    void EnableSecondEmitter();
    void EnableThirdEmitter();
    void DisableEmitters();
    void SetDirectionAndSpeed(float dx, float dy, float dz, float speed);
    /// 1: the light variant; any other: the dark one.
    void SetSurfaceVariant(uint32_t variant);
    uint32_t GetSurfaceVariant() const { return m_variant; }
    void Restart();
    void Tick();
    void Draw(RenderView& view, float fraction);
    ParticleEmitter& GetEmitter(int index) { return *m_emitters[index]; }

    EffectHold m_hold;

private:
    void ApplyVariant(uint32_t variant);

    std::unique_ptr<ParticleEmitter> m_emitters[3];
    uint32_t m_variant = 0;
};

/// Water thrown up by a wheel (only on levels whose era has wet roads).
class WheelSprayEffect
{
public:
    /// Below this wheel speed (metres per second) no new drops leave.
    static constexpr float kLeastSpeed = 6.0f;

    explicit WheelSprayEffect(ParticleRenderResource& resource);
    void SetPosition(float x, float y, float z);
    void SetVelocity(const Vector4& velocity) { m_velocity = velocity; }
    void SetOppositeDirection(const Vector4& direction);
    /// The mood colour, and emission on.
    void Enable();
    void Disable() { m_emitter->m_emitting = false; }
    void Restart();
    /// Per tick: direction, speed and rate from the stored velocity, half a step, the hold.
    void Update();
    void Draw(RenderView& view, float fraction);
    ParticleEmitter& GetEmitter() { return *m_emitter; }

    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    EffectHold m_hold;

private:
    std::unique_ptr<ParticleEmitter> m_emitter;
};

/// Glints of the sun on water, from a quad the water surface places.
class WaterGlitterEffect
{
public:
    explicit WaterGlitterEffect(ParticleRenderResource& resource);
    void SetQuad(const Vector4& a, const Vector4& b, const Vector4& c, const Vector4& d);
    void SetEmitting(bool on) { m_emitter->m_emitting = on; }
    void Restart();
    void Tick();
    void Draw(RenderView& view, float fraction);
    ParticleEmitter& GetEmitter() { return *m_emitter; }

    EffectHold m_hold;

private:
    std::unique_ptr<ParticleEmitter> m_emitter;
};
} // namespace Particles
