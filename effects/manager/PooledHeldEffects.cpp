/*
 * Carries the values a holder wrote into the base-class fields over to the particle effect inside
 * the pooled object. Restart puts those fields back to their defaults and restarts the effect,
 * Draw calls Apply before drawing, and Tick steps the effect. Apart from the wheel spray, whose
 * Tick applies the fields too, Tick alone does not pick up a new value. IsIdle tells whether the
 * hold has run out and the particles are gone; for water glitter only that test is here.
 */
#include "effects/manager/PooledHeldEffects.h"

#include <algorithm>

namespace
{
// Both tests are needed: a freshly held effect may have no particles yet, while one with its hold
// at 0 and 3 particles left is still on screen.
bool IsQuiet(const Particles::EffectHold& hold, const ParticleEmitter& emitter)
{
    return hold.m_countdown == 0 && emitter.GetLiveCount() == 0;
}
} // namespace

bool PooledTyreSmoke::IsIdle()
{
    return IsQuiet(m_effect.m_hold, m_effect.GetEmitter());
}

bool PooledLooseSurface::IsIdle()
{
    // One hold covers the three emitters, so it is tested once; the other two need only be out of
    // particles.
    return IsQuiet(m_effect.m_hold, m_effect.GetEmitter(0)) && m_effect.GetEmitter(1).GetLiveCount() == 0 &&
           m_effect.GetEmitter(2).GetLiveCount() == 0;
}

bool PooledWheelSpray::IsIdle()
{
    return IsQuiet(m_effect.m_hold, m_effect.GetEmitter());
}

bool PooledExhaust::IsIdle()
{
    return IsQuiet(m_effect.m_hold, m_effect.GetEmitter());
}

bool PooledBodyEffect::IsIdle()
{
    return m_effect.IsIdle();
}

bool PooledWaterGlitter::IsIdle()
{
    return IsQuiet(m_effect.m_hold, m_effect.GetEmitter());
}

// ---- Tyre smoke ----------------------------------------------------------------------------------

void PooledTyreSmoke::Restart()
{
    // The cast limits the assignment to the base part, so the holder's fields return to their
    // defaults while m_effect is kept.
    static_cast<TyreSmokeEffect&>(*this) = TyreSmokeEffect{};
    m_effect.Restart();
}

void PooledTyreSmoke::Apply()
{
    // A hidden effect returns before its alpha and position are copied, so these stay as last
    // applied.
    if (!m_visible)
    {
        m_effect.DisableEmitter();
        return;
    }
    // Alpha arrives on a 0 to 255 scale: 128 becomes about 0.502, and 300 is clamped to 1.
    m_effect.SetStartAlpha(std::clamp(m_alpha / 255.0f, 0.0f, 1.0f));
    m_effect.SetPosition(m_position);
    m_effect.EnableEmitter();
}

void PooledTyreSmoke::Tick()
{
    m_effect.Tick();
}

void PooledTyreSmoke::Draw(RenderView& view, float fraction)
{
    Apply();
    m_effect.Draw(view, fraction);
}

// ---- Loose surface -------------------------------------------------------------------------------

void PooledLooseSurface::Restart()
{
    static_cast<LooseSurfaceEffect&>(*this) = LooseSurfaceEffect{};
    m_effect.Restart();
}

void PooledLooseSurface::Apply()
{
    m_effect.SetSurfaceVariant(m_variant);
    m_effect.SetEmitterVector(m_position.x, m_position.y, m_position.z);
    m_effect.SetDirectionAndSpeed(m_direction.x, m_direction.y, m_direction.z, m_speed);
    // Enabling has a separate method for each emitter, so the table picks it by index; its order
    // must match m_emitters and GetEmitter.
    void (Particles::LooseSurfaceEffect::*const enable[3])() = {&Particles::LooseSurfaceEffect::EnableFirstEmitter,
                                                                &Particles::LooseSurfaceEffect::EnableSecondEmitter,
                                                                &Particles::LooseSurfaceEffect::EnableThirdEmitter};
    for (int i = 0; i < 3; ++i)
    {
        if (m_emitters[i])
            (m_effect.*enable[i])();
        else
            m_effect.GetEmitter(i).m_emitting = false;
    }
}

void PooledLooseSurface::Tick()
{
    m_effect.Tick();
}

void PooledLooseSurface::Draw(RenderView& view, float fraction)
{
    Apply();
    m_effect.Draw(view, fraction);
}

// ---- Wheel spray ---------------------------------------------------------------------------------

void PooledWheelSpray::Restart()
{
    static_cast<WheelSprayEffect&>(*this) = WheelSprayEffect{};
    m_effect.Restart();
}

void PooledWheelSpray::Apply()
{
    m_effect.SetPosition(m_position.x, m_position.y, m_position.z);
    m_effect.SetVelocity(m_velocity);
    m_effect.SetOppositeDirection(m_direction);
    if (m_visible)
        m_effect.Enable();
    else
        m_effect.Disable();
}

void PooledWheelSpray::Tick()
{
    // The spray's rate follows the wheel's speed every tick.
    Apply();
    m_effect.Update();
}

void PooledWheelSpray::Draw(RenderView& view, float fraction)
{
    Apply();
    m_effect.Draw(view, fraction);
}

// ---- Exhaust -------------------------------------------------------------------------------------

void PooledExhaust::Restart()
{
    static_cast<ExhaustEffect&>(*this) = ExhaustEffect{};
    m_effect.Restart();
}

void PooledExhaust::Apply()
{
    m_effect.SetIntensity(m_intensity);
    m_effect.SetAlpha(m_alpha);
    m_effect.SetPosition(m_position);
    m_effect.SetDirection(m_direction.x, m_direction.y, m_direction.z);
    m_effect.SetEmitting(m_visible);
}

void PooledExhaust::Tick()
{
    m_effect.Update();
}

void PooledExhaust::Draw(RenderView& view, float fraction)
{
    Apply();
    m_effect.Draw(view, fraction);
}

// ---- Vehicle body --------------------------------------------------------------------------------

void PooledBodyEffect::Restart()
{
    static_cast<VehicleBodyEffect&>(*this) = VehicleBodyEffect{};
    m_effect.Restart();
}

void PooledBodyEffect::Apply()
{
    // This effect takes its inputs as plain fields; smoke and fire are switched separately, so one
    // may stop while the other goes on.
    m_effect.m_damageLevel = m_damageLevel;
    m_effect.m_position = m_position;
    m_effect.m_streamVector = m_streamVector;
    m_effect.GetSmoke().m_emitting = m_smokeEmitting;
    m_effect.GetFire().m_emitting = m_fireEmitting;
}

void PooledBodyEffect::Tick()
{
    m_effect.Tick();
}

void PooledBodyEffect::Draw(RenderView& view, float fraction)
{
    Apply();
    m_effect.Draw(view, fraction);
}
