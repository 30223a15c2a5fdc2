/*
 * Slows a climbing vehicle and turns it back at the ceiling, measuring height from the higher of
 * the two surfaces. The blend and the turned-back flag carry over between calls, so Apply belongs
 * once in each step.
 */
#include "vehicles/dynamics/HeightGuard.h"

#include <algorithm>

bool HeightGuard::Apply(float y, const Heights& heights, bool mayTurnBack, Vector4& velocity)
{
    m_aboveGround = heights.m_second >= heights.m_ground;
    const float height = y - std::max(heights.m_ground, heights.m_second);
    if (height < kTurnBackHeight)
        m_turnedBack = false;

    if (height > kLowHeight && height < kTurnBackHeight)
    {
        // At 26 m, t is 0.5 and the scale 0.75; taking the smaller velocity leaves a falling
        // vehicle alone.
        const float t = (std::min(height, kFullHeight) - kLowHeight) / (kFullHeight - kLowHeight);
        const float scale = 1.0f - t * t;
        const float v = velocity.y;
        velocity.y = (1.0f - m_blend) * v + m_blend * std::min(v, v * scale);
        m_blend = std::min(m_blend + (2.0f - scale) * kStep, 1.0f);
        return true;
    }
    if (height >= kTurnBackHeight && !m_turnedBack)
    {
        if (!mayTurnBack)
            return false;
        velocity.x = -velocity.x;
        velocity.z = -velocity.z;
        m_turnedBack = true;
        return true;
    }
    m_blend = std::max(m_blend - kStep, 0.0f);
    return false;
}

void HeightGuard::Reset()
{
    m_blend = 0.0f;
    m_aboveGround = false;
    m_turnedBack = false;
}
