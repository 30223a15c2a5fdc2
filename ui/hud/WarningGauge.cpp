/*
 * Drives a warning sprite's alpha from one blink phase: SetValue restarts the phase when the value
 * falls, while Refresh updates the gauge first, then steps the phase and has AlphaOfPhase turn it
 * into alpha.
 */
#include "ui/hud/WarningGauge.h"

#include "ui/hud/OverlaySet.h"

#include <algorithm>
#include <cmath>

WarningGauge::WarningGauge(std::unique_ptr<HudGauge> gauge, OverlaySet& set, int32_t warningId, EWarningStyle style)
    : m_gauge(std::move(gauge)), m_warning(set.FindSprite(warningId)), m_style(style)
{
}

void WarningGauge::SetValue(float value)
{
    if (m_gauge->GetValue() > value)
        m_phase = 1.0f;
    m_gauge->SetTarget(value);
}

float WarningGauge::AlphaOfPhase(bool low) const
{
    if (low)
        return m_style == EWarningStyle_OnOff ? (m_phase > 0.0f ? 1.0f : 0.0f) : std::fabs(m_phase);
    if (m_phase <= 0.0f)
        return 0.0f;
    return m_style == EWarningStyle_OnOff ? 1.0f : std::max(m_phase - kSmoothOffset, 0.0f);
}

void WarningGauge::Refresh()
{
    m_gauge->Refresh();
    const bool low = m_gauge->GetValue() <= kLowValue;
    if (low)
    {
        m_phase -= kLowBlinkStep;
        // Adding 2 keeps the phase within -1 to 1, so at 0.2 a refresh one blink takes about ten.
        if (m_phase < -1.0f)
            m_phase += 2.0f;
    }
    else if (m_phase > 0.0f)
        m_phase -= kFallFadeStep;
    if (m_warning != nullptr)
        m_warning->m_colour[3] = AlphaOfPhase(low);
}
