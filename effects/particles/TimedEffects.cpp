/*
 * Plays short particle bursts on fixed timelines: a start places and aims built-in emitters and
 * marks the effect active, and the ticks that follow switch emission on, then off, and at last end
 * the run. Ticks only queue half steps; the particles are stepped when the effect is drawn. Starts
 * that check the active flag are refused during a run, while the character contact and two of the
 * spark starts go ahead regardless. The setters for rate, intensity and colour write straight into
 * the emitters, so they also alter a burst already running.
 */
#include "effects/particles/TimedEffects.h"

#include "core/maths/FastTrig.h"
#include "core/maths/MathsConstants.h"
#include "effects/particles/BuiltInEmitterSettings.h"
#include "effects/particles/ParticleMood.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Particles
{
namespace
{
// Radians in one degree: 45.0f * kDegrees is about 0.785.
constexpr float kDegrees = kPi / 180.0f;
/// Intensities are clamped to this, then taken per 60 steps.
constexpr float kMostIntensity = 35.0f;
/// (35 - s) times this gives the spreads of a crash: about 60 degrees.
constexpr float kCrashSpreadFactor = 0.02991993f;
constexpr float kDetachedSpreadFactor = 0.029919932f;
/// The debris shade's share of the vehicle colour.
constexpr float kDebrisShade = 0.33203125f;

// Speed per step from an intensity limited to 0-35: 30 gives 0.5, while 50 is cut to 35 and gives
// 0.583.
float IntensityPerStep(float intensity)
{
    return std::clamp(intensity, 0.0f, kMostIntensity) / 60.0f;
}

void SetPointA(ParticleEmitter& emitter, float x, float y, float z)
{
    emitter.m_pointA = {x, y, z, 1.0f};
}

// Borrowed pointers for calls that take a plain array; the unique_ptrs keep ownership. The result
// points into `out`, so it lasts only as long as the caller's array.
template <size_t N>
ParticleEmitter* const* Raw(std::unique_ptr<ParticleEmitter> (&emitters)[N], ParticleEmitter* (&out)[N])
{
    for (size_t i = 0; i < N; ++i)
        out[i] = emitters[i].get();
    return out;
}
} // namespace

// With marks 10 and 200, a run from counter 0 emits during the ticks that see 0 to 9, which is
// five steps, and ends on the tick that sees 200, its 201st. `off` must not be above `done`, or
// the run ends with the emitters still on.
void EffectTimeline::Tick(int32_t off, int32_t done, ParticleEmitter* const* emitters, int count)
{
    if (!m_active)
        return;
    if (m_counter == 0)
        for (int i = 0; i < count; ++i)
            emitters[i]->m_emitting = true;
    if (m_counter == off)
        for (int i = 0; i < count; ++i)
            emitters[i]->m_emitting = false;
    if (m_counter == done)
    {
        // The increment below turns -1 into 0, so the next start begins at its on mark even
        // without a reset.
        m_counter = -1;
        m_active = false;
    }
    ++m_counter;
    for (int i = 0; i < count; ++i)
        emitters[i]->AddPendingSteps(0.5f);
}

void ResetEmitters(ParticleEmitter* const* emitters, int count)
{
    for (int i = 0; i < count; ++i)
        emitters[i]->Reset();
}

void DrawEmitters(ParticleEmitter* const* emitters, int count, RenderView& view, float fraction)
{
    for (int i = 0; i < count; ++i)
        emitters[i]->StepAndDraw(view, fraction, 0);
}

// ---- Bullet impact ----------------------------------------------------------------------------

namespace
{
struct SurfaceColours
{
    ParticleColourBytes m_puffStart;
    uint8_t m_puffStartGrey;
    ParticleColourBytes m_puffEnd;
    uint8_t m_puffEndGrey;
    ParticleColourBytes m_debris;
    uint8_t m_debrisGrey;
};
/// Classes 0, 1, 2 (any other) and 3.
constexpr SurfaceColours kSurfaceColours[4] = {
    {{184, 164, 129, 99}, 49, {206, 192, 162, 0}, 39, {104, 84, 59, 255}, 49},
    {{214, 194, 159, 99}, 19, {226, 212, 182, 0}, 19, {134, 124, 79, 255}, 49},
    {{179, 179, 179, 99}, 49, {189, 189, 189, 0}, 39, {99, 99, 99, 255}, 49},
    {{179, 179, 179, 39}, 49, {189, 189, 189, 0}, 39, {99, 99, 99, 255}, 49},
};
constexpr uint8_t kSurfaceChannelSpread = 4;
} // namespace

BulletImpactEffect::BulletImpactEffect(ParticleRenderResource& resource)
    : m_puff(MakeBuiltInEmitter(resource, EBuiltInEmitter_BulletPuff)),
      m_debris(MakeBuiltInEmitter(resource, EBuiltInEmitter_BulletDebris))
{
    // The stored class must differ from 2 before the call, or SetSurfaceType would return early
    // and leave the built-in colours in place.
    m_surfaceClass = 0;
    SetSurfaceType(2);
}

void BulletImpactEffect::SetSurfaceType(uint32_t surfaceClass)
{
    // Compares with the stored class, so an unlisted class such as 7, kept as 2, misses this
    // shortcut when repeated and writes the same colours again.
    if (surfaceClass == m_surfaceClass)
        return;
    const uint32_t stored = surfaceClass <= 1 || surfaceClass == 3 ? surfaceClass : 2;
    const SurfaceColours& colours = kSurfaceColours[stored];
    const auto spread = [](uint8_t grey, uint8_t alpha) {
        return ParticleColourSpread{kSurfaceChannelSpread, kSurfaceChannelSpread, kSurfaceChannelSpread, grey, alpha};
    };
    m_puff->m_startColour = colours.m_puffStart;
    m_puff->m_startColourSpread = spread(colours.m_puffStartGrey, 0);
    // The puff's end alpha stays 0: puffs fade out.
    m_puff->m_endColour = colours.m_puffEnd;
    m_puff->m_endColourSpread = spread(colours.m_puffEndGrey, 0);
    m_debris->m_startColour = colours.m_debris;
    m_debris->m_startColourSpread = spread(colours.m_debrisGrey, 0);
    m_surfaceClass = stored;
}

// Only aims the emitters and raises the flag; emission waits for Tick to see counter 0. A refused
// start leaves the running burst as it is.
bool BulletImpactEffect::Start(float x, float y, float z, float dx, float dy, float dz)
{
    if (m_timeline.m_active)
        return false;
    for (ParticleEmitter* emitter : {m_puff.get(), m_debris.get()})
    {
        ApplyMoodColour(*emitter);
        SetPointA(*emitter, x, y, z);
        emitter->SetDirection(dx, dy, dz);
    }
    m_timeline.m_active = true;
    return true;
}

void BulletImpactEffect::Reset()
{
    ParticleEmitter* const emitters[] = {m_puff.get(), m_debris.get()};
    ResetEmitters(emitters, 2);
    // From -1 the first tick matches no mark and only raises the counter to 0; the second switches
    // the emitters on.
    m_timeline = {false, -1};
}

void BulletImpactEffect::Tick()
{
    ParticleEmitter* const emitters[] = {m_puff.get(), m_debris.get()};
    m_timeline.Tick(kOffMark, kDoneMark, emitters, 2);
}

void BulletImpactEffect::Draw(RenderView& view, float fraction)
{
    ParticleEmitter* const emitters[] = {m_puff.get(), m_debris.get()};
    DrawEmitters(emitters, 2, view, fraction);
}

// ---- Character contact ------------------------------------------------------------------------

CharacterContactEffect::CharacterContactEffect(ParticleRenderResource& resource)
    : m_emitter(MakeBuiltInEmitter(resource, EBuiltInEmitter_CharacterContact))
{
}

// Has no timeline, so it never refuses: a start while an earlier particle lives moves the emitter
// and adds another. Two starts before the next step add up in the accumulator. IsBusy tells a
// caller whether particles are still alive.
bool CharacterContactEffect::Start(float x, float y, float z, float dx, float dy, float dz)
{
    ApplyMoodColour(*m_emitter);
    SetPointA(*m_emitter, x, y, z);
    m_emitter->SetDirection(dx, dy, dz);
    m_emitter->m_emitting = true;
    // The rate is 0: exactly one particle at the next step.
    m_emitter->m_accumulator += 1.0f;
    return true;
}

void CharacterContactEffect::Draw(RenderView& view, float fraction)
{
    m_emitter->StepAndDraw(view, fraction, 0);
}

// ---- Crash debris -----------------------------------------------------------------------------

CrashDebrisEffect::CrashDebrisEffect(ParticleRenderResource& resource)
    : m_emitters{std::unique_ptr<ParticleEmitter>(MakeBuiltInEmitter(resource, EBuiltInEmitter_CrashDebris1)),
                 std::unique_ptr<ParticleEmitter>(MakeBuiltInEmitter(resource, EBuiltInEmitter_CrashDebris2)),
                 std::unique_ptr<ParticleEmitter>(MakeBuiltInEmitter(resource, EBuiltInEmitter_CrashDebris3))}
{
}

bool CrashDebrisEffect::Start(float x, float y, float z, float dx, float dy, float dz)
{
    if (m_timeline.m_active)
        return false;
    for (auto& emitter : m_emitters)
    {
        ApplyMoodColour(*emitter);
        SetPointA(*emitter, x, y, z);
        emitter->SetDirection(dx, dy, dz);
    }
    m_timeline.m_active = true;
    return true;
}

// Changes the third emitter only and leaves its alpha alone. A channel of 255 becomes 84.67 and is
// stored as 84; the clamp comes before the cast because converting a float outside a byte's range
// is undefined.
void CrashDebrisEffect::SetColour(float red, float green, float blue)
{
    ParticleColourBytes& colour = m_emitters[2]->m_startColour;
    colour.m_red = uint8_t(std::clamp(red * kDebrisShade, 0.0f, 255.0f));
    colour.m_green = uint8_t(std::clamp(green * kDebrisShade, 0.0f, 255.0f));
    colour.m_blue = uint8_t(std::clamp(blue * kDebrisShade, 0.0f, 255.0f));
}

void CrashDebrisEffect::SetRate(float rate)
{
    // Truncated to whole numbers: a rate of 0.5 gives 12, and one below about 0.04 gives 0.
    for (auto& emitter : m_emitters)
        emitter->m_rate = std::trunc(25.0f * rate);
}

// Not held back by a running timeline, so a call after a refused start changes the burst in
// flight. Intensity 30 gives s = 0.5: start speed 0.5 with spread 0.1, end speed 0.25 with spread
// 0.025.
void CrashDebrisEffect::SetIntensity(float intensity)
{
    const float s = IntensityPerStep(intensity);
    for (auto& emitter : m_emitters)
    {
        emitter->m_startSpeed = s;
        emitter->m_startSpeedSpread = 0.2f * s;
        emitter->m_endSpeed = 0.5f * s;
        emitter->m_endSpeedSpread = 0.05f * s;
        // s is at most 0.583, so the spread stays between about 59 and 60 degrees, held in
        // radians.
        emitter->m_headingSpread = (kMostIntensity - s) * kCrashSpreadFactor;
        emitter->m_elevationSpread = emitter->m_headingSpread;
    }
}

void CrashDebrisEffect::Reset()
{
    ParticleEmitter* raw[3];
    ResetEmitters(Raw(m_emitters, raw), 3);
    // Leaves the counter at 0, as the end of a run does. Start relies on that, since it does not
    // set the counter itself.
    m_timeline = {false, 0};
}

void CrashDebrisEffect::Tick()
{
    ParticleEmitter* raw[3];
    m_timeline.Tick(kOffMark, kDoneMark, Raw(m_emitters, raw), 3);
}

void CrashDebrisEffect::Draw(RenderView& view, float fraction)
{
    ParticleEmitter* raw[3];
    DrawEmitters(Raw(m_emitters, raw), 3, view, fraction);
}

// ---- One-emitter effects --------------------------------------------------------------------

SingleEmitterTimedEffect::SingleEmitterTimedEffect(ParticleRenderResource& resource, EBuiltInEmitter kind,
                                                   int32_t offMark, int32_t doneMark, int32_t resetCounter)
    : m_emitter(MakeBuiltInEmitter(resource, kind)),
      m_offMark(offMark),
      m_doneMark(doneMark),
      m_resetCounter(resetCounter)
{
}

void SingleEmitterTimedEffect::Reset()
{
    m_emitter->Reset();
    m_timeline = {false, m_resetCounter};
}

void SingleEmitterTimedEffect::Tick()
{
    ParticleEmitter* const emitters[] = {m_emitter.get()};
    m_timeline.Tick(m_offMark, m_doneMark, emitters, 1);
}

void SingleEmitterTimedEffect::Draw(RenderView& view, float fraction)
{
    m_emitter->StepAndDraw(view, fraction, 0);
}

// ---- Crash dust -------------------------------------------------------------------------------

CrashDustEffect::CrashDustEffect(ParticleRenderResource& resource)
    : SingleEmitterTimedEffect(resource, EBuiltInEmitter_CrashDust, kOffMark, kDoneMark)
{
}

bool CrashDustEffect::Start(float x, float y, float z)
{
    if (m_timeline.m_active)
        return false;
    ApplyMoodColour(*m_emitter);
    SetPointA(*m_emitter, x, y, z);
    m_timeline.m_active = true;
    return true;
}

// Slows the particles more than the debris: intensity 30 starts them at 0.5 and ends them at
// 0.125, a quarter, where the debris keeps half.
void CrashDustEffect::SetIntensity(float intensity)
{
    const float s = IntensityPerStep(intensity);
    m_emitter->m_startSpeed = s;
    m_emitter->m_startSpeedSpread = 0.01f * s;
    m_emitter->m_endSpeed = 0.25f * s;
    m_emitter->m_endSpeedSpread = 0.0025f * s;
    m_emitter->m_headingSpread = (kMostIntensity - s) * kCrashSpreadFactor;
    m_emitter->m_elevationSpread = m_emitter->m_headingSpread;
}

// ---- Detached part ----------------------------------------------------------------------------

DetachedPartEffect::DetachedPartEffect(ParticleRenderResource& resource)
    : SingleEmitterTimedEffect(resource, EBuiltInEmitter_DetachedPart, kOffMark, kDoneMark)
{
}

// The corners go to the emitter's four points in the order given, with w forced to 1 whatever the
// caller's vectors hold there.
bool DetachedPartEffect::Start(const Vector4& a, const Vector4& b, const Vector4& c, const Vector4& d, float dx,
                               float dy, float dz)
{
    if (m_timeline.m_active)
        return false;
    ApplyMoodColour(*m_emitter);
    m_emitter->m_pointA = {a.x, a.y, a.z, 1.0f};
    m_emitter->m_pointB = {b.x, b.y, b.z, 1.0f};
    m_emitter->m_pointC = {c.x, c.y, c.z, 1.0f};
    m_emitter->m_pointD = {d.x, d.y, d.z, 1.0f};
    m_emitter->SetDirection(dx, dy, dz);
    m_timeline.m_active = true;
    return true;
}

// The same speeds as the dust except for the start spread, which is 5% of the speed instead of 1%:
// 0.025 at intensity 30.
void DetachedPartEffect::SetIntensity(float intensity)
{
    const float s = IntensityPerStep(intensity);
    m_emitter->m_headingSpread = (kMostIntensity - s) * kDetachedSpreadFactor;
    m_emitter->m_elevationSpread = m_emitter->m_headingSpread;
    m_emitter->m_startSpeed = s;
    m_emitter->m_startSpeedSpread = 0.05f * s;
    m_emitter->m_endSpeed = 0.25f * s;
    m_emitter->m_endSpeedSpread = 0.0025f * s;
}

// ---- Sparks -----------------------------------------------------------------------------------

SparksEffect::SparksEffect(ParticleRenderResource& resource)
    : m_emitter(MakeBuiltInEmitter(resource, EBuiltInEmitter_Sparks))
{
}

// Writes the whole timeline, so a start during a run begins again at counter 0 with its own marks
// and needs no reset before it.
void SparksEffect::Begin(int32_t offMark, int32_t doneMark)
{
    m_timeline = {true, 0};
    m_offMark = offMark;
    m_doneMark = doneMark;
}

// All three starts share one emitter, so each writes every speed, rate, lifetime, velocity and
// heading spread the others may have changed; a setting added to one belongs in all. No mood
// colour is applied to sparks.
bool SparksEffect::Start(float x, float y, float z, float dx, float dy, float dz, float /*w*/)
{
    if (m_timeline.m_active)
        return false;
    SetPointA(*m_emitter, x, y, z);
    m_emitter->SetDirection(dx, dy, dz);
    m_emitter->m_startSpeed = 0.025f;
    m_emitter->m_endSpeed = 0.025f;
    m_emitter->m_startSpeedSpread = 0.0175f;
    m_emitter->m_endSpeedSpread = 0.0175f;
    m_emitter->m_rate = 2.5f;
    m_emitter->m_rateSpread = 0.5f;
    m_emitter->m_lifetime = 10.0f;
    m_emitter->m_emitterVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    m_emitter->m_moving = true;
    m_emitter->m_headingSpread = 45.0f * kDegrees;
    Begin(20, 30);
    return true;
}

// At k = 0.5 the speeds and their spreads equal those of Start (0.025 and 0.0175), but the rate is
// twice as high and emission stops after 5 ticks instead of 20.
void SparksEffect::StartScaled(float x, float y, float z, float dx, float dy, float dz, float k)
{
    SetPointA(*m_emitter, x, y, z);
    m_emitter->SetDirection(dx, dy, dz);
    m_emitter->m_startSpeed = 0.05f * k;
    m_emitter->m_endSpeed = 0.05f * k;
    m_emitter->m_startSpeedSpread = 0.035f * k;
    m_emitter->m_endSpeedSpread = 0.035f * k;
    m_emitter->m_rate = 5.0f;
    m_emitter->m_rateSpread = 1.0f;
    m_emitter->m_lifetime = 10.0f;
    m_emitter->m_emitterVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    m_emitter->m_moving = true;
    m_emitter->m_headingSpread = 45.0f * kDegrees;
    Begin(5, 30);
}

// Normalises the direction inside the caller's contact, which therefore comes back changed.
// Strength is capped at 2, which gives speed 0.05 and rate 12.5; the speed spreads do not scale
// with it.
void SparksEffect::StartFromContact(SparksContact& contact)
{
    Vector4& d = contact.m_direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f)
        d = {d.x / length, d.y / length, d.z / length, 0.0f};
    // A strength that is not a number throws no sparks rather than endless ones.
    const float k = std::isfinite(contact.m_strength) ? std::min(contact.m_strength, 2.0f) : 0.0f;
    SetPointA(*m_emitter, contact.m_point.x, contact.m_point.y, contact.m_point.z);
    m_emitter->m_heading = ApproxAtan2(d.x, -d.z);
    // Rounding can leave a unit vector's y slightly beyond 1, outside the range arcsine is defined
    // for.
    m_emitter->m_elevation = FastAsin(std::clamp(d.y, -1.0f, 1.0f));
    m_emitter->m_lifetime = 20.0f;
    m_emitter->m_startSpeed = 0.025f * k;
    m_emitter->m_endSpeed = 0.025f * k;
    m_emitter->m_startSpeedSpread = 0.0125f;
    m_emitter->m_endSpeedSpread = 0.0125f;
    m_emitter->m_rate = 6.25f * k;
    m_emitter->m_rateSpread = 1.0f;
    m_emitter->m_headingSpread = 10.0f * kDegrees;
    // The source travels with the contact (its velocity per second, per 120 Hz tick).
    m_emitter->m_emitterVelocity = {contact.m_velocity.x / 120.0f, contact.m_velocity.y / 120.0f,
                                    contact.m_velocity.z / 120.0f, 0.0f};
    m_emitter->m_moving = true;
    Begin(20, 30);
}

void SparksEffect::Reset()
{
    m_emitter->Reset();
}

void SparksEffect::Tick()
{
    ParticleEmitter* const emitters[] = {m_emitter.get()};
    m_timeline.Tick(m_offMark, m_doneMark, emitters, 1);
}

void SparksEffect::Draw(RenderView& view, float fraction)
{
    // Once the timeline ends, particles still alive are no longer drawn or stepped.
    if (m_timeline.m_active)
        m_emitter->StepAndDraw(view, fraction, 0);
}

// ---- Vehicle splash ---------------------------------------------------------------------------

VehicleSplashEffect::VehicleSplashEffect(ParticleRenderResource& resource)
    : SingleEmitterTimedEffect(resource, EBuiltInEmitter_VehicleSplash, kOffMark, kDoneMark, -1)
{
}

// A reset leaves the counter at -1, so emission begins on the second tick; a start straight after
// a finished run, with no reset, begins on the first.
bool VehicleSplashEffect::Start(float x, float y, float z)
{
    if (m_timeline.m_active)
        return false;
    ApplyMoodColour(*m_emitter);
    SetPointA(*m_emitter, x, y, z);
    m_timeline.m_active = true;
    return true;
}
} // namespace Particles
