/*
 * Turns the state an owner reports (damage, wheel speed, surface, exhaust strength) into settings
 * of built-in particle emitters and keeps those emitters running. Setters write straight into an
 * emitter or store values that a later update reads; the per-tick method adds half a step to each
 * emitter and counts the hold down, and Draw calls StepAndDraw. The vehicle body works out its
 * smoke settings in Draw, while the wheel spray does so per tick. Restart resets the emitters and
 * sets the hold, but leaves values the effect itself stores, such as the damage level or surface
 * variant, as they were.
 */
#include "effects/particles/HeldEffects.h"

#include "core/maths/FastTrig.h"
#include "core/maths/MathsConstants.h"
#include "effects/particles/BuiltInEmitterSettings.h"
#include "effects/particles/ParticleMood.h"
#include "effects/particles/TimedEffects.h"

#include <algorithm>
#include <cmath>

namespace Particles
{
namespace
{
constexpr float kDegrees = kPi / 180.0f;

// Clamps before the cast, since converting a float outside the range of uint8_t is undefined. The
// fraction is dropped, so 0.5 gives 127 and 1.2 gives 255.
uint8_t ByteOf(float share)
{
    return uint8_t(std::clamp(share * 255.0f, 0.0f, 255.0f));
}
} // namespace

// ---- Vehicle body ------------------------------------------------------------------------------

namespace
{
/// Smoke shades below and from this damage level.
constexpr float kHeavyDamage = 0.9f;
constexpr float kLightSmoke = 0.5859375f;
constexpr float kLightSmokeEnd = 0.6640625f;
// Light smoke's alpha grows with damage: at 0.5 it is 0.488, a byte of 124, and just below 0.9 it
// reaches about 224, well above the fixed 99 of the dark smoke.
constexpr float kLightAlphaPerDamage = 0.9765625f;
constexpr float kDarkSmoke = 0.0390625f;
constexpr float kDarkSmokeEnd = 0.1171875f;
constexpr float kDarkAlpha = 0.390625f;
/// Streams slower than this (metres per second) blend towards smoke rising straight up.
constexpr float kFullStream = 10.0f;
constexpr float kStillRiseSpeed = 0.05f;
constexpr float kStillElevationSpread = 0.2617994f;
constexpr float kFireDrop = 0.2f;
} // namespace

VehicleBodyEffect::VehicleBodyEffect(ParticleRenderResource& resource)
    : m_smoke(MakeBuiltInEmitter(resource, EBuiltInEmitter_BodySmoke)),
      m_fire(MakeBuiltInEmitter(resource, EBuiltInEmitter_BodyFire))
{
}

void VehicleBodyEffect::Restart()
{
    m_smoke->Reset();
    m_fire->Reset();
    m_hold.Restart();
}

void VehicleBodyEffect::Tick()
{
    m_smoke->AddPendingSteps(0.5f);
    m_fire->AddPendingSteps(0.5f);
    m_hold.Tick();
}

void VehicleBodyEffect::UpdateSmoke()
{
    const bool heavy = m_damageLevel >= kHeavyDamage;
    const float light = heavy ? kDarkSmoke : kLightSmoke;
    const float dark = heavy ? kDarkSmokeEnd : kLightSmokeEnd;
    const float alpha = heavy ? kDarkAlpha : m_damageLevel * kLightAlphaPerDamage;
    ParticleEmitter& smoke = *m_smoke;
    // The casts truncate: light smoke starts at grey 149 with spread 14 and ends at 169, dark
    // smoke starts at 9 with spread 0 and ends at 29. The end alpha of 0 makes either fade out.
    const uint8_t start = uint8_t(light * 255.0f);
    smoke.m_startColour = {start, start, start, ByteOf(alpha)};
    smoke.m_startColourSpread.m_grey = uint8_t(light * 25.5f);
    const uint8_t end = uint8_t(dark * 255.0f);
    smoke.m_endColour = {end, end, end, 0};
    smoke.m_endColourSpread.m_grey = uint8_t(dark * 25.5f);
    smoke.SetTint(GetMoodParticleColour());

    const Vector4& v = m_streamVector;
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    // The first 2 of the stream length give no smoke speed: length 12 gives 0.22, length 1 gives
    // 0.
    const float speed = length > 2.0f ? (length - 2.0f) * 0.022f : 0.0f;
    const float heading = ApproxAtan2(-v.x, v.z);
    const float elevation = ApproxAtan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    if (length < kFullStream)
    {
        // A slow or standing vehicle's smoke rises and spreads.
        const float w = 0.1f * length;
        // The weight w runs from 0 at a standstill to almost 1 at the limit, where both branches
        // meet without a jump. At length 5, w is 0.5: the heading spread is pi, the elevation is
        // half the stream's plus 45 degrees, and the start speed is 0.066 * 0.5 + 0.5 * 0.05 =
        // 0.058.
        smoke.m_heading = heading * w;
        smoke.m_headingSpread = (1.0f - w) * kTwoPi;
        smoke.m_elevation = elevation * w + (1.0f - w) * kHalfPi;
        smoke.m_elevationSpread = (1.0f - w) * kStillElevationSpread;
        smoke.m_startSpeed = speed * w + (1.0f - w) * kStillRiseSpeed;
    }
    else
    {
        smoke.m_heading = heading;
        smoke.m_headingSpread = 0.0f;
        smoke.m_elevation = elevation;
        smoke.m_elevationSpread = 0.0f;
        smoke.m_startSpeed = speed;
    }
    smoke.m_pointA = m_position;
    m_fire->m_pointA = {m_position.x, m_position.y - kFireDrop, m_position.z, 1.0f};
}

void VehicleBodyEffect::Draw(RenderView& view, float fraction)
{
    UpdateSmoke();
    m_smoke->StepAndDraw(view, fraction, 0);
    m_fire->StepAndDraw(view, fraction, 0);
}

bool VehicleBodyEffect::IsIdle() const
{
    // The hold keeps a freshly restarted effect from counting as idle before its first particle is
    // born.
    return m_hold.m_countdown == 0 && m_smoke->GetLiveCount() == 0 && m_fire->GetLiveCount() == 0;
}

// ---- Exhaust ------------------------------------------------------------------------------------

ExhaustEffect::ExhaustEffect(ParticleRenderResource& resource)
    : m_emitter(MakeBuiltInEmitter(resource, EBuiltInEmitter_Exhaust))
{
}

// Scales start and end sizes together, so the puff's growth stays in proportion: at 2 the first
// size goes from 0.1 to 0.6. The values are absolute, so repeated calls don't add up.
void ExhaustEffect::SetIntensity(float v)
{
    m_emitter->m_startSize = {0.05f * v, 0.05f * v, 0.01f * v, 0.01f * v, 0.025f * v};
    m_emitter->m_endSize = {0.3f * v, 0.3f * v, 0.02f * v, 0.02f * v, 0.05f * v};
}

// With the default base alpha of 60, a full alpha gives 60 / 256 * 255, a byte of 59. A change to
// m_baseAlpha takes effect at the next call.
void ExhaustEffect::SetAlpha(float alpha)
{
    m_emitter->m_startColour.m_alpha = ByteOf(alpha * m_baseAlpha / 256.0f);
}

void ExhaustEffect::SetDirection(float dx, float dy, float dz)
{
    m_emitter->SetDirection(dx, dy, dz);
}

void ExhaustEffect::SetPosition(const Vector4& position)
{
    m_emitter->m_pointA = {position.x, position.y, position.z, 1.0f};
}

void ExhaustEffect::Restart()
{
    m_emitter->Reset();
    m_hold.Restart();
}

void ExhaustEffect::Update()
{
    // Taken every tick because SetEmitting only flips the flag; this is how a change of mood
    // reaches a running exhaust.
    ApplyMoodColour(*m_emitter);
    m_emitter->AddPendingSteps(0.5f);
    m_hold.Tick();
}

void ExhaustEffect::Draw(RenderView& view, float fraction)
{
    m_emitter->StepAndDraw(view, fraction, 0);
}

// ---- Tyre smoke ---------------------------------------------------------------------------------

TyreSmokeEffect::TyreSmokeEffect(ParticleRenderResource& resource)
    : m_emitter(MakeBuiltInEmitter(resource, EBuiltInEmitter_TyreSmoke))
{
}

void TyreSmokeEffect::EnableEmitter()
{
    // Tick does not refresh the mood colour, so an owner that wants the smoke to follow the mood
    // has to keep calling this while the tyre smokes.
    ApplyMoodColour(*m_emitter);
    m_emitter->m_emitting = true;
}

void TyreSmokeEffect::SetStartAlpha(float strength)
{
    m_emitter->m_startColour.m_alpha = ByteOf(strength);
}

void TyreSmokeEffect::SetPosition(const Vector4& position)
{
    m_emitter->m_pointA = {position.x, position.y, position.z, 1.0f};
}

void TyreSmokeEffect::Restart()
{
    m_emitter->Reset();
    m_hold.Restart();
}

void TyreSmokeEffect::Tick()
{
    m_emitter->AddPendingSteps(0.5f);
    m_hold.Tick();
}

void TyreSmokeEffect::Draw(RenderView& view, float fraction)
{
    m_emitter->StepAndDraw(view, fraction, 0);
}

// ---- Loose surface ------------------------------------------------------------------------------

namespace
{
// The index into each colour pair is the surface variant; the spreads are shared by both variants.
struct LooseSurfaceColours
{
    ParticleColourBytes m_start[2]; ///< dark, light
    uint8_t m_startAlphaSpread;
    uint8_t m_startGrey;
    ParticleColourBytes m_end[2];
    uint8_t m_endAlphaSpread;
    uint8_t m_endGrey;
};
/// The two clouds, then the grit.
constexpr LooseSurfaceColours kCloudColours{{{112, 100, 82, 139}, {192, 180, 162, 139}}, 59, 19,
                                            {{144, 130, 109, 0}, {224, 210, 189, 0}},    0,  19};
constexpr LooseSurfaceColours kGritColours{{{49, 44, 19, 229}, {162, 150, 132, 229}}, 19, 0,
                                           {{49, 44, 19, 44}, {194, 180, 159, 44}},   0,  9};
} // namespace

LooseSurfaceEffect::LooseSurfaceEffect(ParticleRenderResource& resource)
    : m_emitters{std::unique_ptr<ParticleEmitter>(MakeBuiltInEmitter(resource, EBuiltInEmitter_LooseSurface1)),
                 std::unique_ptr<ParticleEmitter>(MakeBuiltInEmitter(resource, EBuiltInEmitter_LooseSurface2)),
                 std::unique_ptr<ParticleEmitter>(MakeBuiltInEmitter(resource, EBuiltInEmitter_LooseSurface3))}
{
    // SetSurfaceVariant(0) would do nothing here, because m_variant already starts at 0, and the
    // emitters would keep their built-in colours.
    ApplyVariant(0);
}

void LooseSurfaceEffect::SetEmitterVector(float x, float y, float z)
{
    for (auto& emitter : m_emitters)
        emitter->m_pointA = {x, y, z, 1.0f};
}

void LooseSurfaceEffect::EnableFirstEmitter()
{
    ApplyMoodColour(*m_emitters[0]);
    m_emitters[0]->m_emitting = true;
}

void LooseSurfaceEffect::EnableSecondEmitter()
{
    ApplyMoodColour(*m_emitters[1]);
    m_emitters[1]->m_emitting = true;
}

void LooseSurfaceEffect::EnableThirdEmitter()
{
    ApplyMoodColour(*m_emitters[2]);
    m_emitters[2]->m_emitting = true;
}

void LooseSurfaceEffect::DisableEmitters()
{
    for (auto& emitter : m_emitters)
        emitter->m_emitting = false;
}

void LooseSurfaceEffect::SetDirectionAndSpeed(float dx, float dy, float dz, float speed)
{
    // Sets the second and third emitters only; the first cloud keeps its own direction and speed.
    ParticleEmitter& cloud = *m_emitters[1];
    cloud.SetDirection(dx, dy, dz);
    cloud.m_startSpeed = 0.05f * speed;
    cloud.m_startSpeedSpread = 0.035f * speed;
    cloud.m_endSpeed = 0.0f;
    cloud.m_endSpeedSpread = 0.0f;
    // The raised speed is for the grit alone: a standing wheel gives the cloud speed 0, but the
    // grit 0.1 with a spread of 0.07 and a rate of 12.
    speed = std::max(speed, 2.0f);
    ParticleEmitter& grit = *m_emitters[2];
    grit.m_heading = AnglesFromDirection(dx, dy, dz).m_heading;
    grit.m_startSpeed = 0.05f * speed;
    grit.m_startSpeedSpread = 0.035f * speed;
    grit.m_endSpeed = 0.0f;
    grit.m_endSpeedSpread = 0.0f;
    // Grit thins out as the speed grows: 12 at speed 2, 7.5 at 5 and 0 at 10.
    grit.m_rate = 15.0f - 1.5f * speed;
}

void LooseSurfaceEffect::SetSurfaceVariant(uint32_t variant)
{
    const uint32_t wanted = variant == 1 ? 1u : 0u;
    if (wanted != m_variant)
        ApplyVariant(wanted);
}

void LooseSurfaceEffect::ApplyVariant(uint32_t variant)
{
    // The variant indexes two-entry arrays, so it must be 0 or 1; SetSurfaceVariant turns other
    // values into 0 first.
    for (int i = 0; i < 3; ++i)
    {
        const LooseSurfaceColours& colours = i < 2 ? kCloudColours : kGritColours;
        ParticleEmitter& emitter = *m_emitters[i];
        emitter.m_startColour = colours.m_start[variant];
        emitter.m_startColourSpread = {0, 0, 0, colours.m_startGrey, colours.m_startAlphaSpread};
        emitter.m_endColour = colours.m_end[variant];
        emitter.m_endColourSpread = {0, 0, 0, colours.m_endGrey, colours.m_endAlphaSpread};
    }
    m_variant = variant;
}

void LooseSurfaceEffect::Restart()
{
    for (auto& emitter : m_emitters)
        emitter->Reset();
    m_hold.Restart();
}

void LooseSurfaceEffect::Tick()
{
    for (auto& emitter : m_emitters)
        emitter->AddPendingSteps(0.5f);
    m_hold.Tick();
}

void LooseSurfaceEffect::Draw(RenderView& view, float fraction)
{
    for (auto& emitter : m_emitters)
        emitter->StepAndDraw(view, fraction, 0);
}

// ---- Wheel spray --------------------------------------------------------------------------------

WheelSprayEffect::WheelSprayEffect(ParticleRenderResource& resource)
    : m_emitter(MakeBuiltInEmitter(resource, EBuiltInEmitter_WheelSpray))
{
}

void WheelSprayEffect::SetPosition(float x, float y, float z)
{
    m_emitter->m_pointA = {x, y, z, 1.0f};
}

void WheelSprayEffect::SetOppositeDirection(const Vector4& direction)
{
    m_direction = {-direction.x, -direction.y, -direction.z, -direction.w};
}

void WheelSprayEffect::Enable()
{
    ApplyMoodColour(*m_emitter);
    m_emitter->m_emitting = true;
}

void WheelSprayEffect::Restart()
{
    m_emitter->Reset();
    m_hold.Restart();
}

void WheelSprayEffect::Update()
{
    // The settings below are rewritten each tick, so changes made to them through GetEmitter last
    // only until the next Update. The velocity gives just a speed; the direction comes from
    // m_direction.
    ParticleEmitter& spray = *m_emitter;
    spray.m_heading = ApproxAtan2(-m_direction.x, m_direction.z);
    spray.m_headingSpread = 1.7453293f;
    // 10 degrees past straight up, so the middle of the spray leans back against the heading. The
    // spreads are 100 degrees of heading and 50 of elevation.
    spray.m_elevation = 100.0f * kDegrees;
    spray.m_elevationSpread = 0.87266463f;
    const Vector4& v = m_velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (speed < kLeastSpeed)
    {
        // A rate of 0 stops new drops without clearing m_emitting, so the spray resumes by itself
        // once the wheel is fast enough. The start speed keeps its last value meanwhile.
        spray.m_rate = 0.0f;
        spray.m_rateSpread = 0.0f;
    }
    else
    {
        // At speed 30 the start speed is 0.125, the rate 0.25 and the rate spread 0.1875.
        spray.m_startSpeed = 0.5f * speed / 120.0f;
        spray.m_rate = speed / 120.0f;
        spray.m_rateSpread = 0.75f * speed / 120.0f;
    }
    spray.m_gravity = {0.0f, -1.0f / 1800.0f, 0.0f, 0.0f};
    spray.m_startSpeedSpread = 0.0f;
    spray.m_endSpeed = 0.0f;
    spray.m_endSpeedSpread = 0.0f;
    spray.m_startSize = {1.0f, 1.0f, 0.4f, 0.4f, 0.0f};
    spray.m_endSize = {1.0f, 1.0f, 0.4f, 0.4f, 0.0f};
    spray.m_lifetime = 60.0f;
    spray.m_lifetimeSpread = 0.0f;
    spray.m_startColour.m_alpha = 255;
    spray.m_endColour.m_alpha = 255;
    spray.m_startColourSpread.m_alpha = 0;
    spray.m_endColourSpread.m_alpha = 0;
    spray.AddPendingSteps(0.5f);
    m_hold.Tick();
}

void WheelSprayEffect::Draw(RenderView& view, float fraction)
{
    m_emitter->StepAndDraw(view, fraction, 0);
}

// ---- Water glitter ------------------------------------------------------------------------------

WaterGlitterEffect::WaterGlitterEffect(ParticleRenderResource& resource)
    : m_emitter(MakeBuiltInEmitter(resource, EBuiltInEmitter_WaterGlitter))
{
}

void WaterGlitterEffect::SetQuad(const Vector4& a, const Vector4& b, const Vector4& c, const Vector4& d)
{
    // The corners are copied with w as given, unlike the SetPosition methods above, which write 1.
    m_emitter->m_pointA = a;
    m_emitter->m_pointB = b;
    m_emitter->m_pointC = c;
    m_emitter->m_pointD = d;
}

void WaterGlitterEffect::Restart()
{
    m_emitter->Reset();
    m_hold.Restart();
}

void WaterGlitterEffect::Tick()
{
    m_emitter->AddPendingSteps(0.5f);
    m_hold.Tick();
}

void WaterGlitterEffect::Draw(RenderView& view, float fraction)
{
    m_emitter->StepAndDraw(view, fraction, 0);
}
} // namespace Particles
