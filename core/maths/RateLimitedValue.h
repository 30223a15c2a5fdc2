#pragma once

#include <algorithm>

/// A value that follows its target at a limited rate: up by at most `rise`, down by at most `fall`
/// per update, always kept within [minimum, maximum].
struct RateLimitedValue
{
    float m_current = 0.0f;
    float m_target = 0.0f;
    float m_rise = 0.0f;
    float m_fall = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;

    void SetTarget(float target) { m_target = std::clamp(target, m_minimum, m_maximum); }

    /// One step toward the target without passing it; answers the current value.
    float Update()
    {
        if (m_current < m_target)
            m_current = std::min(m_current + m_rise, m_target);
        else if (m_current > m_target)
            m_current = std::max(m_current - m_fall, m_target);
        m_current = std::clamp(m_current, m_minimum, m_maximum);
        return m_current;
    }
};
