/*
 * Adds a fixed step to the progress at each update and draws the progress as alpha.
 */
#include "control/camera/ScreenFadeOut.h"

#include "control/camera/ScreenQuad.h"

#include <algorithm>
#include <cmath>

ScreenFadeOut::ScreenFadeOut(float red, float green, float blue, float seconds, bool overlay)
    : m_colour{red, green, blue}, m_duration(seconds), m_overlay(overlay)
{
}

bool ScreenFadeOut::Update()
{
    const float step = (1.0f / kUpdatesPerSecond) / m_duration;
    // A zero duration gives an infinite step and an infinite duration a step of 0, so both jump to
    // 1. Two seconds give steps of 1/240.
    m_progress = std::isfinite(step) && step > 0.0f ? std::min(m_progress + step, 1.0f) : 1.0f;
    return m_progress < 1.0f;
}

void ScreenFadeOut::Draw(ScreenQuad& quad)
{
    const float colour[4] = {m_colour[0], m_colour[1], m_colour[2], m_progress};
    quad.Draw(0.0f, 0.0f, 1.0f, 1.0f, colour, m_overlay);
}
