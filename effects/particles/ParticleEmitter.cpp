/*
 * Runs emitters on the CPU only as far as births and expiries: owed time becomes whole steps, and
 * each step moves the emitter's points, frees expired slots and then emits. A birth draws a fixed
 * block of random numbers, takes a slot from a ring and writes one complete record to the render
 * resource; the record stays as it is until the slot is reused or Reset clears it. m_expiry
 * mirrors the slots: 0 marks a free one, a positive value the clock time at which its particle
 * ends. Expiries, record times and the drawn time all follow m_clock.
 */
#include "effects/particles/ParticleEmitter.h"

#include "core/maths/FastTrig.h"
#include "core/maths/MathsConstants.h"
#include "core/maths/QuickRandom.h"
#include "effects/particles/ParticleRenderResource.h"
#include "render/core/RenderView.h"
#include "render/passes/ParticleRecords.h"
#include "render/services/DrawRequest.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Every draw advances this one state, so the order in which emitters step decides which numbers
// each of them gets.
uint32_t g_emitterSeed = 0;

constexpr float kByte = 1.0f / 255.0f;
/// More particles than any emitter holds: tries beyond it in one tick could not take a slot.
constexpr int32_t kMostTriesPerTick = 1 << 16;

ParticleVector ToRecord(const Vector4& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

Vector4 Scaled(const Vector4& v, float s)
{
    return {v.x * s, v.y * s, v.z * s, 0.0f};
}

/// One tinted channel of a drawn colour, kept within [0, 1]: a byte and its spreads can add up past
/// full strength or below nothing.
float DrawChannel(uint8_t value, uint8_t spread, float r, float grey, uint8_t tint, float intensity)
{
    // The spread is added before the tint multiplies: value 200, spread 100, r 0.5 and no grey
    // give 250/255, about 0.98, and a tint byte of 128 brings that down to about 0.49.
    const float channel = (float(value) * kByte + float(spread) * kByte * r + grey) * float(tint) * kByte * intensity;
    return std::clamp(channel, 0.0f, 1.0f);
}

/// A colour of bytes with its spreads: channels tinted by the tint bytes and clamped, alpha not.
ParticleColour DrawColour(const ParticleColourBytes& colour, const ParticleColourSpread& spread,
                          const ParticleColourBytes& tint, float rGrey, float rRed, float rGreen, float rBlue,
                          float rAlpha)
{
    // One grey draw shifts red, green and blue together, changing the brightness, while the
    // separate channel draws change the hue.
    const float grey = float(spread.m_grey) * kByte * rGrey;
    const float intensity = float(tint.m_alpha) * kByte;
    ParticleColour out;
    out.m_red = DrawChannel(colour.m_red, spread.m_red, rRed, grey, tint.m_red, intensity);
    out.m_green = DrawChannel(colour.m_green, spread.m_green, rGreen, grey, tint.m_green, intensity);
    out.m_blue = DrawChannel(colour.m_blue, spread.m_blue, rBlue, grey, tint.m_blue, intensity);
    out.m_alpha = float(colour.m_alpha) * kByte + float(spread.m_alpha) * kByte * rAlpha;
    return out;
}
} // namespace

namespace ParticleEmitterRandom
{
uint32_t GetSeed()
{
    return g_emitterSeed;
}

void SetSeed(uint32_t seed)
{
    g_emitterSeed = seed;
}

float Next()
{
    g_emitterSeed = StepQuickRandom(g_emitterSeed);
    // Comes to 2x - 1, so 0.75 gives 0.5. Adding 1 first can round off low bits, so folding the
    // constants together could alter a replayed run.
    return (QuickRandomFloatOf(g_emitterSeed) + 1.0f - 1.5f) * 2.0f;
}
} // namespace ParticleEmitterRandom

Vector4 DirectionFromAngles(float elevation, float heading)
{
    const float cosElevation = FastCos(elevation);
    // Heading 0 faces +z, a positive heading turns towards -x, and an elevation of half pi points
    // straight up +y.
    return {-FastSin(heading) * cosElevation, FastSin(elevation), FastCos(heading) * cosElevation, 0.0f};
}

ParticleAngles AnglesFromDirection(float dx, float dy, float dz)
{
    // The minus on dx undoes the one in DirectionFromAngles, so (-1, 0, 0) gives heading half pi
    // and converts back to itself. Rounding can push dy of a unit vector just past 1, where the
    // arcsine has no value, hence the clamp.
    return {ApproxAtan2(-dx, dz), FastAsin(std::fmax(-1.0f, std::fmin(1.0f, dy)))};
}

// The picture is cut to 16 bits so that it cannot spill into the group above it: picture 3 gives
// 59 * 65536 + 3 = 3866627. The trailing parentheses zero the expiries, so every slot starts free.
ParticleEmitter::ParticleEmitter(ParticleRenderResource& resource, uint32_t picture, EKind kind, uint32_t capacity)
    : m_resource(resource), m_texture((kTextureGroup << 16) | (picture & 0xFFFFu)), m_capacity(capacity), m_kind(kind),
      m_expiry(new float[capacity]())
{
    // The handle names these slots in every later write and draw; the emitter keeps only a
    // reference to the resource, which must outlive its use here.
    m_handle = m_resource.RegisterEmitter(m_texture, m_capacity, kind == EKind_Line ? 0u : 1u);
}

void ParticleEmitter::SetDirection(float dx, float dy, float dz)
{
    const ParticleAngles angles = AnglesFromDirection(dx, dy, dz);
    m_heading = angles.m_heading;
    m_elevation = angles.m_elevation;
}

void ParticleEmitter::SetTint(const Vector4& colour)
{
    // Clamped before the cast, since converting a float outside the byte's range is undefined. The
    // cast truncates: 0.5 gives 127.
    const auto byte = [](float share) { return uint8_t(std::clamp(share * 255.0f, 0.0f, 255.0f)); };
    m_tint.m_red = byte(colour.x);
    m_tint.m_green = byte(colour.y);
    m_tint.m_blue = byte(colour.z);
    m_tint.m_alpha = byte(colour.w);
}

void ParticleEmitter::StepAndDraw(RenderView& view, float fraction, uint32_t userWord)
{
    // Steps run first so that the request counts their births and expiries.
    RunPendingSteps();
    ParticleDrawRequest request;
    if (BuildDrawRequest(fraction, userWord, request))
        view.DrawParticles(request);
}

// Changes nothing in the emitter, and leaves `out` untouched when it returns false. With clock 40,
// half a step pending and fraction 0.5, the drawn time is 40.75.
bool ParticleEmitter::BuildDrawRequest(float fraction, uint32_t userWord, ParticleDrawRequest& out) const
{
    if (m_liveCount == 0)
        return false;
    // The emitter steps at half the tick rate: half the tick's fraction.
    out.m_time = m_clock + m_pendingSteps + 0.5f * fraction;
    out.m_handle = m_handle;
    out.m_materialKey = ParticleDrawRequest::kResourceMaterial;
    out.m_alpha = 1.0f;
    out.m_frame = userWord;
    return true;
}

void ParticleEmitter::RunPendingSteps()
{
    while (m_pendingSteps >= 1.0f)
    {
        // The step runs before both counters change, so clock plus pending stays the same through
        // a catch-up: 10 + 2.5, then 11 + 1.5. Births at the catch-up's end rely on this sum,
        // which shifts only if Reap restarts the clock.
        RunStep();
        m_clock += 1.0f;
        m_pendingSteps -= 1.0f;
    }
}

void ParticleEmitter::Reset()
{
    m_emitting = false;
    m_moving = false;
    m_liveCount = 0;
    m_accumulator = 0.0f;
    m_pendingSteps = 0.0f;
    // Freeing the expiries alone would leave the old records in the resource, so each slot is
    // overwritten there too. The ring position and the owner's other settings stay.
    for (uint32_t slot = 0; slot < m_capacity; ++slot)
    {
        m_expiry[slot] = 0.0f;
        WriteEmptyRecord(slot);
    }
}

void ParticleEmitter::RandomiseLaunchVelocity()
{
    // Separate statements fix the order of the draws: heading, elevation, speed. They come from
    // the shared generator, so a launch does not disturb the sequence that births use.
    const float u1 = NextRandomFloat();
    const float u2 = NextRandomFloat();
    const float u3 = NextRandomFloat();
    const float elevation = m_launchElevation + m_launchElevationSpread * (2.0f * u2 - 1.0f);
    const float heading = m_launchHeading + m_launchHeadingSpread * (2.0f * u1 - 1.0f);
    m_emitterVelocity =
        Scaled(DirectionFromAngles(elevation, heading), m_launchSpeed + m_launchSpeedSpread * (2.0f * u3 - 1.0f));
}

void ParticleEmitter::Launch()
{
    RandomiseLaunchVelocity();
    m_moving = true;
}

void ParticleEmitter::RunStep()
{
    // Moving first lets births start at the new points, and reaping before emitting brings the
    // live count up to date for TakeSlot. The first two run with emission off as well, so that
    // remaining particles still expire.
    MovePoints();
    Reap();
    if (m_emitting)
        Emit();
}

void ParticleEmitter::MovePoints()
{
    if (m_follow)
    {
        // Only a target of the same shape lends its points.
        if (m_followTarget != nullptr && m_followTarget->m_shape == m_shape)
        {
            m_pointA = m_followTarget->m_pointA;
            m_pointB = m_followTarget->m_pointB;
        }
        // Following overrides m_moving: without a usable target the points stay put, and the
        // emitter's own velocity is not applied.
        return;
    }
    if (!m_moving)
        return;
    // The points move by the old velocity before it changes: velocity 1 with acceleration -0.1
    // moves them by 1, then by 0.9.
    m_pointA = m_pointA.Add(m_emitterVelocity);
    m_pointB = m_pointB.Add(m_emitterVelocity);
    m_emitterVelocity = m_emitterVelocity.Add(m_emitterAcceleration);
}

void ParticleEmitter::Reap()
{
    if (m_liveCount != 0)
    {
        for (uint32_t slot = 0; slot < m_capacity; ++slot)
        {
            // The first test skips free slots. A particle due exactly now survives this pass:
            // expiry 30 is reaped at clock 31, though TakeSlot may reuse its slot at 30.
            if (m_expiry[slot] > 0.0f && m_expiry[slot] < m_clock)
            {
                m_expiry[slot] = 0.0f;
                if (m_liveCount != 0)
                    --m_liveCount;
            }
        }
    }
    // Restarts only with nothing alive, because expiries and record times of living particles are
    // measured on the running clock. Left to grow, a float clock would lose the fractions of a
    // step.
    if (m_liveCount == 0 && m_clock > kClockRestart)
        m_clock = 0.0f;
}

void ParticleEmitter::Emit()
{
    // The fraction carries over: at rate 0.4 the sum goes 0.4, 0.8, 1.2, so the third step emits
    // one particle and keeps 0.2. A spread above the rate can take the sum below zero, which later
    // steps have to make up first.
    m_accumulator += m_rate + m_rateSpread * ParticleEmitterRandom::Next();
    // A rate that is not a number (or endless) emits nothing rather than an undefined count.
    if (!std::isfinite(m_accumulator))
        m_accumulator = 0.0f;
    if (m_accumulator < 1.0f)
        return;
    const float whole = std::floor(m_accumulator);
    // No more tries than a tick can fill: beyond the slots every one fails.
    const int32_t count = int32_t(std::min(whole, float(kMostTriesPerTick)));
    for (int32_t i = 0; i < count; ++i)
    {
        float r[kDrawsPerParticle];
        // Drawn before a slot is sought, so a full emitter advances the sequence just as far:
        // three tries use 114 numbers whether or not they succeed.
        for (float& draw : r)
            draw = ParticleEmitterRandom::Next();
        if (TakeSlot())
            EmitParticle(r);
    }
    // The whole part goes even when tries failed, so a full emitter builds up no backlog to burst
    // out later.
    m_accumulator -= whole;
}

// On success m_ringIndex is the slot to fill, and EmitParticle must follow to set its expiry and
// count it.
bool ParticleEmitter::TakeSlot()
{
    if (m_liveCount >= m_capacity)
        return false;
    // The search starts after the slot taken last and goes round at most once; with capacity 4 and
    // index 3 it tries slot 0 first.
    for (uint32_t tries = 0; tries < m_capacity; ++tries)
    {
        m_ringIndex = m_ringIndex + 1 >= m_capacity ? 0 : m_ringIndex + 1;
        if (m_expiry[m_ringIndex] <= m_clock)
        {
            // Expired but not reaped yet: it no longer counts.
            if (m_expiry[m_ringIndex] > 0.0f && m_liveCount != 0)
                --m_liveCount;
            return true;
        }
    }
    return false;
}

// Each shape reads its own range of draws: point 0-2, segment 3-6, ring 7-10, quad 11-15.
// EmitParticle uses those from 16 on, so a new use must not overlap them.
Vector4 ParticleEmitter::SpawnPosition(const float (&r)[kDrawsPerParticle]) const
{
    const Vector4& spread = m_positionSpread;
    const auto offset = [&](int first) {
        return Vector4{spread.x * r[first], spread.y * r[first + 1], spread.z * r[first + 2], 0.0f};
    };
    switch (m_shape)
    {
    case EShape_Segment:
    {
        // Folds the draw into a share from A to B: -0.25 and 0.25 both land a quarter of the way.
        const float t = std::fabs(r[3]);
        return m_pointA.Add(Scaled(m_pointB.Subtract(m_pointA), t)).Add(offset(4));
    }
    case EShape_Ring:
    {
        const float angle = r[7] * kPi;
        Vector4 p = m_pointA.Add(offset(8));
        // The tilt turns the ring about the vertical axis: at 0 it lies in the x-y plane, at half
        // pi in the z-y plane.
        p.x += std::cos(angle) * std::cos(m_ringTilt) * m_ringRadius;
        p.y += std::sin(angle) * m_ringRadius;
        p.z += std::cos(angle) * std::sin(m_ringTilt) * m_ringRadius;
        return p;
    }
    case EShape_Quad:
    {
        const float t = std::fabs(r[11]);
        const float u = std::fabs(r[12]);
        // The same t runs along A-B and C-D, and u crosses between them, so C must face A and D
        // face B. With both at 0.5 the result is the mean of the four corners.
        const Vector4 p = m_pointA.Add(Scaled(m_pointB.Subtract(m_pointA), t));
        const Vector4 q = m_pointC.Add(Scaled(m_pointD.Subtract(m_pointC), t));
        return p.Add(Scaled(q.Subtract(p), u)).Add(offset(13));
    }
    default:
        // m_shape is a plain integer, and values outside the enum act as a point.
        return m_pointA.Add(offset(0));
    }
}

void ParticleEmitter::EmitParticle(const float (&r)[kDrawsPerParticle])
{
    Vector4 position = SpawnPosition(r);
    position.w = 0.0f;

    // A life below one step would divide the velocity change by zero or less: one step at least.
    const float lifetime = std::fmax(1.0f, m_lifetime + std::trunc(m_lifetimeSpread * r[32]));
    const Vector4 direction =
        DirectionFromAngles(m_elevation + m_elevationSpread * r[34], m_heading + m_headingSpread * r[33]);
    const Vector4 startVelocity = Scaled(direction, m_startSpeed + m_startSpeedSpread * r[35]);
    // Start and end share one direction, so the speeds alone bend no path. Going from 0.3 to 0.1
    // over 20 steps adds -0.01 a step; gravity comes on top, so the end speed is met exactly only
    // without it.
    const Vector4 endVelocity = Scaled(direction, m_endSpeed + m_endSpeedSpread * r[36]);
    Vector4 acceleration = Scaled(endVelocity.Subtract(startVelocity), 1.0f / lifetime).Add(m_gravity);

    // With the flag set, births of one catch-up share its end time: 12.5 for both steps from clock
    // 10 with 2.5 pending, instead of 10 and 11.
    const float birth = m_birthAtCatchUpEnd ? m_clock + m_pendingSteps : m_clock;
    // TakeSlot has already uncounted an expired former particle in this slot, so the count rises
    // by exactly one.
    ++m_liveCount;
    m_expiry[m_ringIndex] = birth + lifetime;

    const ParticleColour startColour =
        DrawColour(m_startColour, m_startColourSpread, m_tint, r[22], r[23], r[24], r[25], r[26]);
    // A fixed colour copies the start after its random shift; drawing the end anew would make it
    // drift.
    const ParticleColour endColour =
        m_fixedColour ? startColour
                      : DrawColour(m_endColour, m_endColourSpread, m_tint, r[27], r[28], r[29], r[30], r[31]);
    acceleration.w = 0.0f;

    if (m_kind == EKind_Line)
    {
        LineParticleRecord record{};
        record.m_position = ToRecord(position);
        record.m_motion1 = ToRecord(startVelocity);
        record.m_motion2 = ToRecord(acceleration);
        record.m_colour1 = startColour;
        record.m_colour2 = endColour;
        record.m_time1 = birth;
        record.m_time2 = birth + lifetime;
        // A line keeps one width for life, so the end size and the common size spread play no
        // part.
        record.m_width = m_startSize.m_width + m_startSize.m_widthSpread * r[37];
        WriteRecord(m_ringIndex, &record);
        return;
    }

    SpriteParticleRecord record{};
    record.m_centre = ToRecord(position);
    record.m_motion1 = ToRecord(startVelocity);
    record.m_motion2 = ToRecord(acceleration);
    // One draw serves both sides, so the common spread changes width and height by the same
    // amount: 1 by 2 with 0.1 becomes 1.1 by 2.1.
    const float s = m_startSize.m_sizeSpread * r[16];
    record.m_width = m_startSize.m_width + m_startSize.m_widthSpread * r[17] + s;
    record.m_height = m_startSize.m_height + m_startSize.m_heightSpread * r[18] + s;
    if (m_fixedSize)
    {
        record.m_endWidth = record.m_width;
        record.m_endHeight = record.m_height;
    }
    else
    {
        const float e = m_endSize.m_sizeSpread * r[19];
        record.m_endWidth = m_endSize.m_width + m_endSize.m_widthSpread * r[20] + e;
        record.m_endHeight = m_endSize.m_height + m_endSize.m_heightSpread * r[21] + e;
    }
    record.m_startColour = startColour;
    record.m_endColour = endColour;
    record.m_startTime = birth;
    record.m_endTime = birth + lifetime;
    WriteRecord(m_ringIndex, &record);
}

// The untyped pointer must lead to the record type of m_kind. Callers pass a local, so it is valid
// only during the call.
void ParticleEmitter::WriteRecord(uint32_t slot, const void* record)
{
    const ParticleWriteRequest request{slot, 1, m_handle, record};
    if (m_kind == EKind_Line)
        m_resource.WriteLineParticles(request);
    else
        m_resource.WriteSpriteParticles(request);
}

void ParticleEmitter::WriteEmptyRecord(uint32_t slot)
{
    if (m_kind == EKind_Line)
    {
        const LineParticleRecord empty{};
        WriteRecord(slot, &empty);
    }
    else
    {
        const SpriteParticleRecord empty{};
        WriteRecord(slot, &empty);
    }
}
