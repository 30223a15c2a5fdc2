#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <cstdint>

class InputService;
struct RumblePreset;

/// The profile's vibration as the rumble reads it. Least: vibration off.
class RumbleSettings
{
public:
    virtual ~RumbleSettings() = default;
    /// 1 when the player left vibration on, else 0.
    virtual float GetVibrationStrength() const { return 0.0f; }

    /// The installed settings, or the least ones.
    static const RumbleSettings& Get();
    /// Null: the least ones again.
    static void Install(const RumbleSettings* settings);
};

/// Pad vibration. Service 113: the one place that starts an envelope on the selected device. Game
/// events pick one of nine fixed envelopes by magnitude or kind; channels 0, 1 and 2 are the input
/// service's channel flags. Nothing plays while the profile's vibration is off, and nothing but
/// Play itself while the service is not enabled.
class Rumble
{
public:
    /// The magnitudes and impulses that choose the envelopes (strictly above for impacts, strictly
    /// below for impulses).
    static constexpr float kHeavyImpact = 15000.0f;
    static constexpr float kMediumImpact = 7000.0f;
    static constexpr float kLightImpact = 2000.0f;
    static constexpr float kSmallImpulse = 0.1f;
    static constexpr float kMediumImpulse = 0.2f;
    /// The least vibration strength that plays.
    static constexpr float kLeastStrength = 0.0003f;

    enum EEnvelope : int32_t
    {
        EEnvelope_HeavyImpact,
        EEnvelope_MediumImpact,
        EEnvelope_LightImpact,
        EEnvelope_SmallImpulse,
        EEnvelope_MediumImpulse,
        EEnvelope_LargeImpulse,
        EEnvelope_HudPulse,
        EEnvelope_Shot,
        EEnvelope_Shake,
        EEnvelope_Count,
    };

    virtual ~Rumble() = default;
    /// Takes the input service (null: the registered one) and enables the service.
    virtual void Init(InputService* input = nullptr);
    /// Starts the envelope on the channel when the profile's vibration is on; a null envelope plays
    /// nothing.
    virtual void Play(int32_t player, uint32_t channel, const RumblePreset& envelope);
    /// Channel 0: heavy, medium or light impact by magnitude; 2000 or less plays nothing.
    virtual void PlayImpact(int32_t player, float magnitude);
    /// Channel 1: small, medium or large impulse.
    virtual void PlayImpulse(int32_t player, float impulse);
    /// Channel 1: the shake envelope.
    virtual void PlayShakePreset(int32_t player);
    /// Channel 2: the HUD pulse.
    virtual void PlayHudPulse(int32_t player);
    /// Channel 0: the shot envelope.
    virtual void PlayWeaponPreset(int32_t player);

    bool IsEnabled() const { return m_enabled; }
    /// Turns the service on or off (a cut scene turns it off); Play itself still plays.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    /// The envelope's values, ended by 0.
    static RumblePreset Envelope(EEnvelope envelope);

private:
    void PlayEnabled(int32_t player, uint32_t channel, EEnvelope envelope);

    InputService* m_input = nullptr;
    bool m_enabled = false;
};

TAMSOL_SERVICE_TYPE(EService_Rumble, Rumble);
