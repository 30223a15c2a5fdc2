#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

// The pooled effects a vehicle's wheels and exhausts borrow from the visual effects manager. Each is
// taken with its holder (an owner link) and the holder's slot; the manager writes the slot: the
// effect when one is free, none when the pool is empty, and none again when it takes the effect
// back (on release, or when the manager itself ends). The holder clears an effect's visible flag
// before each update and sets what it wants shown.

/// Who holds a pooled effect: when a pool runs dry, a holder whose priority is greater (less
/// important) than the asker's loses its effect to the asker. Lower is more important.
class EffectOwner
{
public:
    /// The player's own car.
    static constexpr int32_t kPlayerPriority = 0;
    /// Every other vehicle.
    static constexpr int32_t kVehiclePriority = 10;

    virtual ~EffectOwner() = default;
    virtual int32_t GetEffectPriority() const = 0;
};

/// Smoke from a tyre.
class TyreSmokeEffect
{
public:
    virtual ~TyreSmokeEffect() = default;
    virtual void SetPosition(const Vector4& point) { m_position = point; }
    /// 0-255.
    virtual void SetAlpha(float alpha) { m_alpha = alpha; }
    virtual void EnableEmitter(bool on) { m_visible = on; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_alpha = 0.0f;
    bool m_visible = false;
};

/// Dust or gravel thrown up by a wheel on a loose surface: three emitters.
class LooseSurfaceEffect
{
public:
    virtual ~LooseSurfaceEffect() = default;
    /// Where the emitters stand.
    virtual void SetEmitterVector(const Vector4& point) { m_position = point; }
    virtual void SetDirectionAndSpeed(const Vector4& direction, float speed)
    {
        m_direction = direction;
        m_speed = speed;
    }
    /// The colour variant of the surface: 1 the light one, any other the dark one.
    virtual void SetSurfaceVariant(uint32_t variant) { m_variant = variant == 1 ? 1 : 0; }
    virtual void EnableFirstEmitter(bool on) { m_emitters[0] = on; }
    virtual void EnableSecondEmitter(bool on) { m_emitters[1] = on; }
    virtual void EnableThirdEmitter(bool on) { m_emitters[2] = on; }
    bool IsVisible() const { return m_emitters[0] || m_emitters[1] || m_emitters[2]; }
    void Hide() { m_emitters[0] = m_emitters[1] = m_emitters[2] = false; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    float m_speed = 0.0f;
    uint32_t m_variant = 0;
    bool m_emitters[3] = {};
};

/// Water thrown up by a wheel.
class WheelSprayEffect
{
public:
    virtual ~WheelSprayEffect() = default;
    virtual void SetPosition(const Vector4& point) { m_position = point; }
    virtual void SetVelocity(const Vector4& velocity) { m_velocity = velocity; }
    /// The direction the spray leaves against.
    virtual void SetOppositeDirection(const Vector4& direction) { m_direction = direction; }
    virtual void Enable(bool on) { m_visible = on; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_visible = false;
};

/// A strip of tyre marks laid on the road point by point. The owner writes the half width and the
/// intensity every step, fades the strip once a step and feeds it the wheel's contact point.
class SkidMarkStrip
{
public:
    virtual ~SkidMarkStrip() = default;
    /// Starts a new run of marks (a strip already drawing goes on).
    virtual void RequestStart() {}
    /// Ends the run: fading out with `fade` while drawing, else at once.
    virtual void Stop(bool /*fade*/) {}
    /// Fades the strip in while drawing and out while fading, by `step` seconds.
    virtual void UpdateFade(float /*step*/) {}
    /// The next point of the run, with the ground normal and the wheel's direction of travel.
    virtual void AddPoint(const Vector4& /*position*/, const Vector4& /*normal*/, const Vector4& /*direction*/) {}

    /// Half the width of the marks, metres.
    float m_halfWidth = 0.2f;
    /// 0-1: how dark new marks are laid.
    float m_intensity = 0.0f;
};

/// Puffs from an exhaust pipe.
class ExhaustEffect
{
public:
    virtual ~ExhaustEffect() = default;
    virtual void SetIntensity(float intensity) { m_intensity = intensity; }
    virtual void SetAlpha(float alpha) { m_alpha = alpha; }
    virtual void SetPosition(const Vector4& point) { m_position = point; }
    virtual void SetDirection(const Vector4& direction) { m_direction = direction; }
    virtual void Show(bool on) { m_visible = on; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    float m_intensity = 0.0f;
    float m_alpha = 0.0f;
    bool m_visible = false;
};
