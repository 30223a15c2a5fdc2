/*
 * Runs one emitter of a data-driven effect: it turns parameter words into sprite particles and
 * writes them into buckets borrowed from the pool. Start copies the definition's block, takes the
 * buckets and must succeed before Update. Each Update while emitting applies due keys to the copy,
 * works out how many particles are owed and writes them at a cursor that circles through the
 * buckets. After the duration, emission stops and the emitter stays active until the longest life
 * has passed. Draw submits the buckets, and ReleaseBuckets gives them back. Ages are in frames.
 */
#include "effects/particles/ParticleEffectEmitter.h"

#include "core/maths/QuickRandom.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleMood.h"
#include "effects/particles/ParticlePool.h"
#include "effects/particles/ParticleRenderResource.h"
#include "render/core/RenderView.h"
#include "render/passes/ParticleRecords.h"
#include "render/services/DrawRequest.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
/// The effects texture group of the data-driven particles.
constexpr uint32_t kTextureGroup = 0x22;

/// A time in frames as a whole frame, kept far from the ends of the integers.
int32_t ToFrame(float frames)
{
    // Casting a float beyond the range of int32_t is undefined; 1e9 also leaves room for
    // StopEmitting to add an age of up to about 1.1e9 without overflow.
    constexpr float kMost = 1.0e9f;
    return int32_t(std::clamp(frames, -kMost, kMost));
}

/// A draw in [-1, 1) of the shared quick generator.
float SignedDraw()
{
    return 2.0f * NextRandomFloat() - 1.0f;
}

/// The vector turned by the matrix's axes (its translation left out).
Vector4 Rotate(const Matrix44& m, const Vector4& v)
{
    return {v.x * m.m_rows[0].x + v.y * m.m_rows[1].x + v.z * m.m_rows[2].x,
            v.x * m.m_rows[0].y + v.y * m.m_rows[1].y + v.z * m.m_rows[2].y,
            v.x * m.m_rows[0].z + v.y * m.m_rows[1].z + v.z * m.m_rows[2].z, 0.0f};
}
} // namespace

float ParticleEffectEmitter::Float(uint32_t word) const
{
    return std::bit_cast<float>(m_block[word]);
}

bool ParticleEffectEmitter::Start(ParticlePool& pool, const ParticleEmitterDefinition& definition,
                                  const Matrix44& matrix, bool /*prewarm*/)
{
    m_pool = &pool;
    m_definition = &definition;
    // Keys and transforms change this copy, so emitters sharing a definition don't affect each
    // other. The definition is still read later for keys and points, so it must outlive the
    // emitter's run.
    std::memcpy(m_block, definition.m_block, sizeof(m_block));
    m_buckets.Clear();
    if (!pool.AllocateBuckets(uint32_t(std::max(definition.m_budget, 0)), m_buckets))
        return false;
    m_cursorSlot = 0;
    m_cursorBucket = m_buckets.m_first;
    m_capacity = 0;
    for (const ParticleBucket* bucket = m_buckets.m_first; bucket != nullptr; bucket = bucket->m_next)
        m_capacity += bucket->m_slotCount;
    m_expected = 0.0f;
    m_emitted = 0;
    m_endTime = 0;
    m_keyIndex = 0;
    m_fade = 1.0f;
    m_updated = false;
    m_emitting = true;
    m_active = true;
    m_matrix = matrix;
    TransformShape();
    return true;
}

void ParticleEffectEmitter::SetTransform(const Matrix44& matrix)
{
    m_matrix = matrix;
    TransformShape();
}

void ParticleEffectEmitter::TransformShape()
{
    // Turns the points from the definition, not from the copy, so that repeated transforms don't
    // add up. Only shapes 1 and 3 are turned; shape 3's four points fill words 6 to 17.
    // Translation is left to SpawnPosition.
    const uint32_t shape = m_block[EEmitterWord_Shape];
    const uint32_t points = shape == 1 ? 2u : shape == 3 ? 4u : 0u;
    for (uint32_t i = 0; i < points; ++i)
    {
        const uint32_t word = EEmitterWord_Points + 3 * i;
        const Vector4 loaded{m_definition->GetFloat(word), m_definition->GetFloat(word + 1),
                             m_definition->GetFloat(word + 2), 0.0f};
        const Vector4 turned = Rotate(m_matrix, loaded);
        m_block[word] = std::bit_cast<uint32_t>(turned.x);
        m_block[word + 1] = std::bit_cast<uint32_t>(turned.y);
        m_block[word + 2] = std::bit_cast<uint32_t>(turned.z);
    }
}

void ParticleEffectEmitter::ApplyKeys(int32_t age)
{
    // Keys must be in rising time order, since the first one still ahead ends the loop and the
    // index never goes back during a run. With keys at 0, 10 and 30, age 12 applies those at 0 and
    // 10 unless an earlier call did.
    while (m_keyIndex < m_definition->m_keyCount)
    {
        const ParticleEmitterKey& key = *m_definition->m_keys[m_keyIndex];
        if (key.m_time > float(age))
            break;
        // Only track 0 is the emitter's own; the reader refuses parameters outside the block.
        if (key.m_track == 0 && key.m_parameter >= 0 && key.m_parameter < int32_t(EEmitterWord_Count))
            m_block[key.m_parameter] = std::bit_cast<uint32_t>(key.m_value);
        ++m_keyIndex;
    }
}

void ParticleEffectEmitter::Update(int32_t age)
{
    if (m_emitting)
    {
        // Comes before the duration test, so that a key due now can still change the duration or
        // the flags.
        ApplyKeys(age);
        if ((m_block[EEmitterWord_Flags] & kEmitterFlagEndless) == 0 && age >= ToFrame(Float(EEmitterWord_Duration)))
        {
            // Sets the m_endTime that Retire compares with; in the opposite order, the 0 left by
            // Start would end the emitter at once.
            StopEmitting(age);
            Retire(age);
            m_updated = true;
            return;
        }
        // The rate is per second and fractions carry over between frames: a rate of 90 with no
        // extra owes 1.5 per frame, so successive frames emit 2, 1, 2, 1.
        m_expected += (Float(EEmitterWord_Rate) + Float(EEmitterWord_ExtraRate) * NextRandomFloat()) / 60.0f;
        // More than the buckets hold in one frame would only overwrite particles of this frame.
        m_expected = std::min(m_expected, float(m_emitted) + float(m_capacity));
        ParticleRenderResource* const resource = m_pool != nullptr ? m_pool->GetRenderResource() : nullptr;
        while (float(m_emitted) < m_expected && m_cursorBucket != nullptr)
        {
            SpriteParticleRecord record{};
            EmitParticle(age, record);
            if (resource != nullptr)
                resource->WriteSpriteParticles({m_cursorSlot, 1, m_cursorBucket->m_handle, &record});
            // Cursor and count advance even when there is no resource to write to, so the loop
            // still ends.
            AdvanceCursor();
            ++m_emitted;
        }
    }
    else
    {
        Retire(age);
    }
    m_updated = true;
}

void ParticleEffectEmitter::Retire(int32_t age)
{
    // Reached or passed: a life under one frame, or a negative one, ends at or before the stop.
    if (age >= m_endTime)
        m_active = false;
}

void ParticleEffectEmitter::AdvanceCursor()
{
    // Goes round the buckets as a ring, so the slots written longest ago are overwritten first.
    if (++m_cursorSlot < m_cursorBucket->m_slotCount)
        return;
    m_cursorSlot = 0;
    m_cursorBucket = m_cursorBucket->m_next != nullptr ? m_cursorBucket->m_next : m_buckets.m_first;
}

void ParticleEffectEmitter::StopEmitting(int32_t age)
{
    m_emitting = false;
    // Waits for the longest life a particle can draw, as the random part stays below ExtraLife:
    // Life 120 and ExtraLife 30 give age + 150.
    m_endTime = age + ToFrame(Float(EEmitterWord_Life) + Float(EEmitterWord_ExtraLife));
}

void ParticleEffectEmitter::SetFade(float fade)
{
    if ((m_block[EEmitterWord_Flags] & kEmitterFlagEndless) != 0)
        m_fade = fade;
}

void ParticleEffectEmitter::ReleaseBuckets()
{
    if (m_pool != nullptr)
        m_pool->FreeBuckets(m_buckets);
    m_cursorBucket = nullptr;
}

void ParticleEffectEmitter::Draw(RenderView& view, float time) const
{
    // Nothing is drawn between Start and the first Update, before this run has written any
    // particle to its buckets.
    if (!m_updated || m_fade == 0.0f)
        return;
    const uint32_t texture = (kTextureGroup << 16) | (m_block[EEmitterWord_Texture] & 0xFFFFu);
    for (const ParticleBucket* bucket = m_buckets.m_first; bucket != nullptr; bucket = bucket->m_next)
    {
        ParticleDrawRequest request;
        request.m_time = time;
        request.m_handle = bucket->m_handle;
        request.m_materialKey = int32_t(texture);
        request.m_alpha = m_fade;
        view.DrawParticles(request);
    }
}

Vector4 ParticleEffectEmitter::SpawnPosition() const
{
    const Vector4& origin = m_matrix.m_rows[3];
    const auto point = [&](uint32_t i) {
        const uint32_t word = EEmitterWord_Points + 3 * i;
        return Vector4{Float(word), Float(word + 1), Float(word + 2), 0.0f};
    };
    switch (m_block[EEmitterWord_Shape])
    {
    case 0:
        return origin.Add(point(0));
    case 1:
    {
        const float u = NextRandomFloat();
        const Vector4 span = point(0).Subtract(point(1));
        return {origin.x + u * span.x, origin.y + u * span.y, origin.z + u * span.z, origin.w};
    }
    case 2:
    {
        const float r1 = SignedDraw();
        const float r2 = SignedDraw();
        const float half = Float(EEmitterWord_HalfSize);
        const Vector4 p = origin.Add(point(0));
        // With a half size of 2, x and z each move up to 2 either way while y stays, so the place
        // lies in a flat square.
        return {p.x + r2 * half, p.y, p.z + r1 * half, p.w};
    }
    case 3:
    {
        // The box of the four points: their true least and greatest coordinates.
        Vector4 least = point(0);
        Vector4 most = point(0);
        // Turning may change which point holds an extreme, so the extremes are looked for among
        // all four each time.
        for (uint32_t i = 1; i < 4; ++i)
        {
            const Vector4 p = point(i);
            least = {std::min(least.x, p.x), std::min(least.y, p.y), std::min(least.z, p.z), 0.0f};
            most = {std::max(most.x, p.x), std::max(most.y, p.y), std::max(most.z, p.z), 0.0f};
        }
        const float ux = NextRandomFloat();
        const float uy = NextRandomFloat();
        const float uz = NextRandomFloat();
        return {origin.x + least.x + ux * (most.x - least.x), origin.y + least.y + uy * (most.y - least.y),
                origin.z + least.z + uz * (most.z - least.z), origin.w};
    }
    default:
        return origin;
    }
}

void ParticleEffectEmitter::EmitParticle(int32_t age, SpriteParticleRecord& out) const
{
    const Vector4 position = SpawnPosition();
    const float birth = float(age);
    const float expiry = birth + Float(EEmitterWord_Life) + Float(EEmitterWord_ExtraLife) * SignedDraw();
    // A life under one frame would divide the velocity change by zero or less.
    const float life = std::max(expiry - birth, 1.0f);
    const Vector4 mood = GetMoodParticleColour();
    const bool tinted = (m_block[EEmitterWord_Flags] & kEmitterFlagMoodColour) != 0;
    const float tint[3] = {mood.x * mood.w, mood.y * mood.w, mood.z * mood.w};

    // The words come as value and spread pairs: red, green, blue, then alpha at first + 6. The
    // mood tint multiplies before the clamp; alpha is neither tinted nor clamped.
    const auto colour = [&](uint32_t first, ParticleColour& c) {
        float* const channels[3] = {&c.m_red, &c.m_green, &c.m_blue};
        for (uint32_t i = 0; i < 3; ++i)
        {
            float value = Float(first + 2 * i) + Float(first + 2 * i + 1) * SignedDraw();
            if (tinted)
                value *= tint[i];
            *channels[i] = std::clamp(value, 0.0f, 1.0f);
        }
        c.m_alpha = Float(first + 6) + Float(first + 7) * SignedDraw();
    };
    colour(EEmitterWord_StartColour, out.m_startColour);
    colour(EEmitterWord_EndColour, out.m_endColour);

    float sizes[4];
    for (uint32_t i = 0; i < 4; ++i)
        sizes[i] = Float(EEmitterWord_Sizes + 2 * i) + Float(EEmitterWord_Sizes + 2 * i + 1) * SignedDraw();

    const float elevation = Float(EEmitterWord_Elevation) + Float(EEmitterWord_ElevationSpread) * SignedDraw();
    const float heading = Float(EEmitterWord_Heading) + Float(EEmitterWord_HeadingSpread) * SignedDraw();
    const Vector4 direction = Rotate(m_matrix, DirectionFromAngles(elevation, heading));
    float start[3];
    float end[3];
    const float d[3] = {direction.x, direction.y, direction.z};
    // Each axis has its own draw, so with a speed spread the particles also stray from the drawn
    // direction.
    for (uint32_t i = 0; i < 3; ++i)
        start[i] = d[i] * (Float(EEmitterWord_StartSpeed) + Float(EEmitterWord_StartSpeedSpread) * SignedDraw());
    for (uint32_t i = 0; i < 3; ++i)
        end[i] = d[i] * (Float(EEmitterWord_EndSpeed) + Float(EEmitterWord_EndSpeedSpread) * SignedDraw());

    out.m_centre = {position.x, position.y, position.z, 0.0f};
    out.m_motion1 = {start[0], start[1], start[2], 0.0f};
    // The velocity change per frame that takes start to end over the life, plus gravity: from 0.2
    // to 0.1 in 50 frames it is -0.002 before gravity.
    out.m_motion2 = {(end[0] - start[0]) / life + Float(EEmitterWord_Gravity),
                     (end[1] - start[1]) / life + Float(EEmitterWord_Gravity + 1),
                     (end[2] - start[2]) / life + Float(EEmitterWord_Gravity + 2), 0.0f};
    out.m_width = sizes[0];
    out.m_height = sizes[1];
    out.m_endWidth = sizes[2];
    out.m_endHeight = sizes[3];
    out.m_startTime = birth;
    // Uses the clamped life, so a particle lasts at least one frame even when its drawn expiry
    // falls before its birth.
    out.m_endTime = birth + life;
}
