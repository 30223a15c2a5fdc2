#include "sound/ImpactSounds.h"

namespace
{
constexpr float kPercent = 0.01f;
} // namespace

void ImpactSounds::Attach(const GameSoundData& data)
{
    m_data = data;
    m_active = true;
}

void ImpactSounds::Play(const ImpactRecord& impact)
{
    GameSoundData::ImpactRule rule;
    if (!m_active || m_handle.IsPlaying() || !m_data.GetImpactRule(0, rule) || rule.m_sound < 0)
        return;
    Vector4 point = impact.m_point;
    point.w = 1.0f;
    m_handle.PlayAt(rule.m_bank, rule.m_sound, rule.m_pitch, float(rule.m_volume) * kPercent, point);
}

void ImpactSounds::Update(const Vector4& listener, int counter)
{
    (void)listener, (void)counter;
}

void ImpactSounds::StopAll()
{
    m_handle.Stop();
}

void ImpactSounds::Reset()
{
    m_handle.Stop();
    m_data = GameSoundData{};
    m_active = false;
}
