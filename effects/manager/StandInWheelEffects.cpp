#include "effects/manager/StandInWheelEffects.h"

#include <algorithm>

void StandInSkidStrip::Restart()
{
    *this = StandInSkidStrip{};
}

void StandInSkidStrip::RequestStart()
{
    if (!m_marking)
        m_hasLastPoint = false;
    m_fadeTime = 0.0f;
    SkidMarkStrip::RequestStart();
}

void StandInSkidStrip::Stop()
{
    SkidMarkStrip::Stop();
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
    quad.m_world.m_rows[0] = across.Scale3(m_width * 0.5f);
    Vector4 up = normal;
    up.w = 0.0f;
    quad.m_world.m_rows[1] = up;
    quad.m_world.m_rows[2] = along.Scale3(0.5f);
    quad.m_world.m_rows[3] = Vector4{(point.x + m_lastPoint.x) * 0.5f, (point.y + m_lastPoint.y) * 0.5f,
                                     (point.z + m_lastPoint.z) * 0.5f, 1.0f};
    quad.m_alpha = m_alpha;
    m_lastPoint = point;
}

void StandInWheelEffectPools::Tick()
{
    m_dust.Tick();
    m_spray.Tick();
    m_exhausts.Tick();
    m_smoke.Tick();
}

void StandInWheelEffectPools::Draw(RenderView& view, float fraction)
{
    m_dust.Draw(view, fraction);
    m_spray.Draw(view, fraction);
    m_exhausts.Draw(view, fraction);
    m_smoke.Draw(view, fraction);
}

void StandInWheelEffectPools::Clear()
{
    m_smoke.Clear();
    m_dust.Clear();
    m_spray.Clear();
    m_strips.Clear();
    m_exhausts.Clear();
}
