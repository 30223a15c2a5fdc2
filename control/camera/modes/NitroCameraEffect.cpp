#include "control/camera/modes/NitroCameraEffect.h"

#include "core/maths/MathsConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDegrees = kPi / 180.0f;
constexpr float kShakeBase = 0.85f;
constexpr float kShakeScale = 6.6666665f * 0.1f;
} // namespace

void NitroCameraEffect::Step(bool nitro, float speed, bool speedEffectsOn)
{
    m_speedEffectsOn = speedEffectsOn;
    if (!nitro || !speedEffectsOn)
    {
        Release();
        return;
    }
    Burn(speed);
}

void NitroCameraEffect::Release()
{
    m_shake = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_state == EState_Rest)
        return;
    m_state = EState_Releasing;
    m_widening = std::max(0.0f, m_widening - kReleaseWidenStep);
    m_scale = std::min(1.0f, m_scale + kNarrowStep);
    if (m_widening == 0.0f && m_scale == 1.0f)
        m_state = EState_Rest;
}

void NitroCameraEffect::Burn(float speed)
{
    if (m_state == EState_Rest || m_state == EState_Releasing)
    {
        m_state = EState_Widening;
        m_shake = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    switch (m_state)
    {
    case EState_Widening:
        if (speed > kLeastSpeed)
        {
            m_widening += kWidenStep;
            if (m_widening >= kWidest)
            {
                m_widening = kWidest;
                for (float& angle : m_angles)
                    angle = float(m_random.Next() % 360u);
                m_state = EState_Shaking;
            }
        }
        break;
    case EState_Shaking:
    {
        m_angles[0] += 3.0f;
        m_angles[1] -= 3.0f;
        m_angles[2] += 2.0f;
        Vector4 shake{std::sin(m_angles[0] * kDegrees), std::sin(m_angles[1] * kDegrees),
                      std::sin(m_angles[2] * kDegrees), 0.0f};
        const float length = shake.Length3();
        m_shake = length > 0.0f ? shake.Scale3((m_scale - kShakeBase) * kShakeScale / length)
                                : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        m_scale -= kNarrowStep;
        if (m_scale <= kNarrowest)
        {
            m_scale = kNarrowest;
            m_state = EState_Holding;
        }
        break;
    }
    default:
        m_shake = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        break;
    }
}
