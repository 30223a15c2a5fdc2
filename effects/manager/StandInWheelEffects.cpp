#include "effects/manager/StandInWheelEffects.h"

#include <algorithm>

void StandInTyreSmoke::Restart()
{
    *this = StandInTyreSmoke{};
}

void StandInTyreSmoke::Advance(float seconds)
{
    for (Puff& puff : m_puffs)
    {
        puff.m_age += seconds;
        puff.m_position.y += kRiseSpeed * seconds;
    }
    m_sinceLastPuff += seconds;
    if (!m_visible || m_sinceLastPuff < kPuffInterval)
        return;
    m_sinceLastPuff = 0.0f;
    Puff& puff = m_puffs[m_nextPuff];
    m_nextPuff = (m_nextPuff + 1) % kPuffs;
    puff.m_position = m_position;
    puff.m_position.w = 1.0f;
    puff.m_age = 0.0f;
    puff.m_alpha = std::clamp(m_alpha / 255.0f, 0.0f, 1.0f);
}

void StandInSkidStrip::Restart()
{
    *this = StandInSkidStrip{};
}

void StandInSkidStrip::RequestStart()
{
    if (!m_marking)
        m_hasLastPoint = false;
    m_fadeTime = 0.0f;
    m_marking = true;
    m_fading = false;
}

void StandInSkidStrip::Stop(bool /*fade*/)
{
    if (m_marking)
        m_fading = true;
    m_marking = false;
}

void StandInSkidStrip::UpdateFade(float seconds)
{
    if (m_fading)
        m_fadeTime += seconds;
}

float StandInSkidStrip::FadeShare() const
{
    return m_fading ? std::max(0.0f, 1.0f - m_fadeTime / kFadeSeconds) : 1.0f;
}

void StandInSkidStrip::AddPoint(const Vector4& point, const Vector4& normal, const Vector4& /*velocity*/)
{
    if (!m_marking)
        return;
    if (!m_hasLastPoint)
    {
        m_lastPoint = point;
        m_hasLastPoint = true;
        return;
    }
    const Vector4 along = point.Subtract(m_lastPoint);
    if (along.Length3() < kLeastStep)
        return;
    Vector4 across = normal.Cross(along);
    if (across.IsNearlyZero3())
        return;
    across.SetNormalised3();
    Quad& quad = m_quads[m_nextQuad];
    m_nextQuad = (m_nextQuad + 1) % kQuads;
    m_quadCount = std::min(m_quadCount + 1, kQuads);
    quad.m_world = Matrix44::Identity();
    quad.m_world.m_rows[0] = across.Scale3(m_halfWidth);
    Vector4 up = normal;
    up.w = 0.0f;
    quad.m_world.m_rows[1] = up;
    quad.m_world.m_rows[2] = along.Scale3(0.5f);
    quad.m_world.m_rows[3] = Vector4{(point.x + m_lastPoint.x) * 0.5f, (point.y + m_lastPoint.y) * 0.5f,
                                     (point.z + m_lastPoint.z) * 0.5f, 1.0f};
    quad.m_alpha = m_intensity;
    m_lastPoint = point;
}

void StandInSparks::Start(const Vector4& point, const Vector4& direction, const Vector4& /*velocity*/, float /*amount*/)
{
    m_point = point;
    m_direction = direction;
    ++m_starts;
}

void StandInSparks::Burst(const Vector4& point, const Vector4& direction, float /*spread*/)
{
    m_point = point;
    m_direction = direction;
    ++m_starts;
}

SparksEffect* StandInWheelEffectPools::TakeSparks()
{
    for (int32_t i = 0; i < 16; ++i)
    {
        if (m_sparksLent[i])
            continue;
        m_sparksLent[i] = true;
        m_sparks[i].Restart();
        ++m_sparkBursts;
        return &m_sparks[i];
    }
    return nullptr;
}

void StandInWheelEffectPools::Advance(float seconds)
{
    for (int32_t i = 0; i < m_smoke.GetCount(); ++i)
        m_smoke.GetEffect(i).Advance(seconds);
    std::fill(std::begin(m_sparksLent), std::end(m_sparksLent), false);
}

void StandInWheelEffectPools::Clear()
{
    m_smoke.Clear();
    m_dust.Clear();
    m_spray.Clear();
    m_strips.Clear();
    m_exhausts.Clear();
    std::fill(std::begin(m_sparksLent), std::end(m_sparksLent), false);
}
