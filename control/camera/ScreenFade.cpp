/*
 * Derives the opacity from a count of updates, and Draw passes it to the quad as alpha.
 */
#include "control/camera/ScreenFade.h"

#include "control/camera/ScreenQuad.h"

#include <cmath>

ScreenFade::ScreenFade(float red, float green, float blue, float seconds, bool overlay)
    : m_colour{red, green, blue}, m_duration(seconds), m_overlay(overlay)
{
}

bool ScreenFade::Update()
{
    const float updatesInAll = kUpdatesPerSecond * m_duration;
    ++m_updates;
    // The first two tests catch a NaN, infinite, zero or negative duration before the division
    // below. With 0.5 seconds, the 15th of 60 updates leaves 0.75.
    if (!std::isfinite(updatesInAll) || !(updatesInAll > 0.0f) ||
        float(m_updates) >= updatesInAll - kLastUpdateTolerance)
    {
        m_remaining = 0.0f;
        return false;
    }
    m_remaining = 1.0f - float(m_updates) / updatesInAll;
    return true;
}

void ScreenFade::Draw(ScreenQuad& quad)
{
    const float colour[4] = {m_colour[0], m_colour[1], m_colour[2], m_remaining};
    quad.Draw(0.0f, 0.0f, 1.0f, 1.0f, colour, m_overlay);
}
