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
    m_exhausts.Clear();
    std::fill(std::begin(m_sparksLent), std::end(m_sparksLent), false);
}
