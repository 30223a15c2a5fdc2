/*
 * Flies a fixed set of tracer records from start to end and writes the active ones as quads
 * straight into the staging area of a buffer taken through MarkBuffers. Add claims a record,
 * Update advances it by one tick, and Draw writes, commits and draws. Initialise has to come
 * first, as nothing is drawn without a buffer.
 */
#include "effects/marks/BulletTracers.h"

#include "core/maths/Matrix44.h"
#include "effects/marks/MarkBuffers.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/DynamicVertex.h"
#include "render/services/DynamicVertexBuffer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTimeTolerance = 1e-6f;

DynamicVertex Corner(const Vector4& position, const Vector4& normal, float u, float v, float alpha)
{
    return {{position.x, position.y, position.z}, {normal.x, normal.y, normal.z}, u, v, {1.0f, 1.0f, 1.0f, alpha}};
}

/// A quad from `a` to `b`, `across` to either side, in the order the quad lists draw.
DynamicVertex* WriteQuad(DynamicVertex* out, const Vector4& tail, const Vector4& head, const Vector4& across,
                         const Vector4& normal, bool wide)
{
    // A wide tracer shows the whole texture at alpha 0.66; a normal one shows a strip of it, u
    // from 0.33 and v up to 0.1, at full alpha.
    const float u0 = wide ? 0.0f : 0.33f;
    const float v1 = wide ? 1.0f : 0.1f;
    const float alpha = wide ? 0.66f : 1.0f;
    *out++ = Corner(tail.Subtract(across), normal, u0, 0.0f, alpha);
    *out++ = Corner(head.Subtract(across), normal, 1.0f, 0.0f, alpha);
    *out++ = Corner(tail.Add3(across), normal, u0, v1, alpha);
    *out++ = Corner(head.Add3(across), normal, 1.0f, v1, alpha);
    return out;
}
} // namespace

BulletTracers::~BulletTracers()
{
    Release();
}

void BulletTracers::Initialise()
{
    // A repeated Initialise gives the earlier buffer back before it takes a new one.
    Release();
    m_buffer = MarkBuffers::Take(EBufferTopology_QuadList, kVertexCount, kTexture);
    std::fill(std::begin(m_tracers), std::end(m_tracers), Tracer{});
}

void BulletTracers::Release()
{
    MarkBuffers::GiveBack(m_buffer);
}

void BulletTracers::Add(const Vector4& start, const Vector4& end, bool wide)
{
    const float length = end.Subtract(start).Length4();
    // Too short to have a direction (or no number at all): nothing to draw.
    if (!(length >= kShortest) || !std::isfinite(length))
        return;
    for (Tracer& tracer : m_tracers)
    {
        if (tracer.m_active)
            continue;
        tracer.m_start = start;
        tracer.m_end = end;
        // The time the rear end needs for the whole path: 50 m at 100 m/s take 0.5 s, or 60 ticks
        // of about 0.83 m.
        tracer.m_remainingTime = length / kSpeed;
        tracer.m_travelled = 0.0f;
        tracer.m_active = true;
        tracer.m_wide = wide;
        return;
    }
}

void BulletTracers::Update()
{
    for (Tracer& tracer : m_tracers)
    {
        if (!tracer.m_active)
            continue;
        tracer.m_remainingTime -= kTick;
        tracer.m_travelled += kSpeed * kTick;
        // Within a millionth of a second of its end it has ended: the ticks' sum is not exact.
        if (tracer.m_remainingTime <= kTimeTolerance)
            tracer.m_active = false;
    }
}

uint32_t BulletTracers::WriteVertices(DynamicVertex* out) const
{
    DynamicVertex* cursor = out;
    for (const Tracer& tracer : m_tracers)
    {
        if (!tracer.m_active)
            continue;
        const Vector4 span = tracer.m_end.Subtract(tracer.m_start);
        const float length = span.Length4();
        if (tracer.m_travelled > length)
            continue;
        const Vector4 d = span.Scale(1.0f / length);
        const Vector4 tail = tracer.m_start.Add(d.Scale(tracer.m_travelled));
        // The front stops at the end while the rear catches up: on a 50 m path with 45 m
        // travelled, the streak is 5 m long.
        const Vector4 head =
            length > tracer.m_travelled + kVisibleLength ? tail.Add(d.Scale(kVisibleLength)) : tracer.m_end;
        // side is level, and up stands across both side and the path, so the two quads cross along
        // the streak. Each quad takes the other's direction as its normal.
        const Vector4 side = d.Cross(Vector4{0.0f, 1.0f, 0.0f, 0.0f});
        const Vector4 up = side.Cross(d);
        const float width = tracer.m_wide ? kWideWidth : kNormalWidth;
        cursor = WriteQuad(cursor, tail, head, side.Scale3(width), up, tracer.m_wide);
        cursor = WriteQuad(cursor, tail, head, up.Scale3(width), side, tracer.m_wide);
    }
    return uint32_t(cursor - out);
}

void BulletTracers::Draw(RenderView& view) const
{
    if (m_buffer == nullptr)
        return;
    // 32 tracers with 8 vertices each fill at most the buffer's 256.
    const uint32_t count = WriteVertices(m_buffer->GetStagingArea());
    if (count == 0)
        return;
    m_buffer->Commit(0, count);
    m_buffer->Draw(0, Matrix44::Identity(), view, 0);
}

int32_t BulletTracers::GetActiveCount() const
{
    return int32_t(std::count_if(std::begin(m_tracers), std::end(m_tracers),
                                 [](const Tracer& tracer) { return tracer.m_active; }));
}
