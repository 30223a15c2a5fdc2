/*
 * Turns impact magnitudes, impulses and a few game events into fixed strength curves and starts
 * them through the input service on one of three channels. The event methods choose a curve and
 * pass it to PlayEnabled, which tests the enable flag, and on to Play, which tests the input
 * service, the curve and the installed settings. Init has to run first, as Play returns at once
 * without an input service. The registration at the end adds the service's creator and routes
 * vehicle rumble requests to PlayImpulse.
 */
#include "control/input/Rumble.h"

#include "core/input/InputService.h"
#include "core/input/RumblePreset.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/VehicleRumble.h"

namespace
{
// Maps 0 to 255 onto 0.0 to 1.0; Level(80) gives about 0.314.
constexpr float Level(int value)
{
    return float(value) / 255.0f;
}

// Each envelope ends with 0.
constexpr float kHeavyImpactValues[] = {Level(255), Level(255), Level(200), Level(80), Level(80), Level(80), Level(80),
                                        Level(80),  Level(70),  Level(70),  Level(70), Level(70), Level(70), Level(10),
                                        Level(10),  Level(10),  Level(10),  Level(10), Level(10), 0.0f};
constexpr float kMediumImpactValues[] = {Level(200), Level(200), Level(100), Level(70), Level(70), Level(70),
                                         Level(70),  Level(70),  Level(10),  Level(10), Level(10), 0.0f};
constexpr float kLightImpactValues[] = {Level(160), Level(160), Level(70), Level(70), Level(10),
                                        Level(10),  Level(10),  Level(10), 0.0f};
constexpr float kSmallImpulseValues[] = {Level(60), Level(60), 0.0f};
constexpr float kMediumImpulseValues[] = {Level(75), Level(75), 0.0f};
constexpr float kLargeImpulseValues[] = {Level(90), Level(90), 0.0f};
constexpr float kHudPulseValues[] = {Level(255), Level(255), Level(255), Level(255), Level(255),
                                     Level(255), Level(255), Level(255), Level(255), Level(255),
                                     Level(255), Level(255), Level(255), 0.0f};
constexpr float kShotValues[] = {Level(255), Level(180), Level(96), 0.0f};
constexpr float kShakeValues[] = {Level(255), Level(96), 0.0f};

// Indexed by EEnvelope, so the order must follow the enum. The table keeps bare pointers without
// lengths, which leaves the closing 0 as the only mark of a curve's end.
constexpr const float* kEnvelopes[Rumble::EEnvelope_Count] = {
    kHeavyImpactValues,   kMediumImpactValues, kLightImpactValues, kSmallImpulseValues, kMediumImpulseValues,
    kLargeImpulseValues, kHudPulseValues,     kShotValues,        kShakeValues,
};

constexpr uint32_t kImpactChannel = 0;
constexpr uint32_t kImpulseChannel = 1;
constexpr uint32_t kHudChannel = 2;

// Borrowed, not owned: the installed object must stay alive until another Install replaces it.
const RumbleSettings* s_settings = nullptr;
} // namespace

const RumbleSettings& RumbleSettings::Get()
{
    // Its strength of 0 is below kLeastStrength, so Play starts nothing until settings are
    // installed.
    static const RumbleSettings s_least;
    return s_settings != nullptr ? *s_settings : s_least;
}

void RumbleSettings::Install(const RumbleSettings* settings)
{
    s_settings = settings;
}

RumblePreset Rumble::Envelope(EEnvelope envelope)
{
    if (envelope < 0 || envelope >= EEnvelope_Count)
        return RumblePreset{};
    return RumblePreset{kEnvelopes[envelope]};
}

void Rumble::Init(InputService* input)
{
    m_input = input != nullptr ? input : GetService<InputService>(EService_InputService);
    m_enabled = true;
}

void Rumble::Play(int32_t player, uint32_t channel, const RumblePreset& envelope)
{
    if (m_input == nullptr || envelope.m_values == nullptr)
        return;
    // The negated comparison also stops a NaN strength. The setting is read on each call, so a
    // change counts from the next start.
    if (!(RumbleSettings::Get().GetVibrationStrength() > kLeastStrength))
        return;
    m_input->PlayVibrationEffect(player, channel, envelope);
}

void Rumble::PlayEnabled(int32_t player, uint32_t channel, EEnvelope envelope)
{
    if (m_enabled)
        Play(player, channel, Envelope(envelope));
}

void Rumble::PlayImpact(int32_t player, float magnitude)
{
    // Tested from the highest limit down, so the first match is the strongest: 15000 exactly is
    // not above kHeavyImpact and plays the medium curve.
    if (magnitude > kHeavyImpact)
        PlayEnabled(player, kImpactChannel, EEnvelope_HeavyImpact);
    else if (magnitude > kMediumImpact)
        PlayEnabled(player, kImpactChannel, EEnvelope_MediumImpact);
    else if (magnitude > kLightImpact)
        PlayEnabled(player, kImpactChannel, EEnvelope_LightImpact);
}

void Rumble::PlayImpulse(int32_t player, float impulse)
{
    // Unlike impacts, impulses have no lower limit: 0 still plays the small curve. A value equal
    // to a limit takes the stronger curve, so 0.1 plays medium and 0.2 large.
    if (impulse < kSmallImpulse)
        PlayEnabled(player, kImpulseChannel, EEnvelope_SmallImpulse);
    else if (impulse < kMediumImpulse)
        PlayEnabled(player, kImpulseChannel, EEnvelope_MediumImpulse);
    else
        PlayEnabled(player, kImpulseChannel, EEnvelope_LargeImpulse);
}

void Rumble::PlayShakePreset(int32_t player)
{
    PlayEnabled(player, kImpulseChannel, EEnvelope_Shake);
}

void Rumble::PlayHudPulse(int32_t player)
{
    PlayEnabled(player, kHudChannel, EEnvelope_HudPulse);
}

void Rumble::PlayWeaponPreset(int32_t player)
{
    PlayEnabled(player, kImpactChannel, EEnvelope_Shot);
}

namespace
{
/// The vehicles' rumble requests play as impulses of the level's rumble service.
void PlayVehicleImpulse(int32_t player, float strength)
{
    // Looked up on each request; one that comes while there is no rumble service is dropped.
    if (auto* rumble = GetService<Rumble>(EService_Rumble))
        rumble->PlayImpulse(player, strength);
}
} // namespace

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<Rumble>, EService_Rumble);
    SetVehicleRumblePlayer(&PlayVehicleImpulse);
}};
