#pragma once

#include "control/camera/CameraEffect.h"

#include <cstdint>

/// A full-screen fade: the whole screen in one colour, fully covered at first and clearing
/// evenly over the duration, one 120 Hz update at a time. A duration of 0, below 0 or not finite
/// ends the fade at its first update.
class ScreenFade final : public CameraEffect
{
public:
    static constexpr float kUpdatesPerSecond = 120.0f;

    /// `overlay` draws the fade over everything else.
    ScreenFade(float red, float green, float blue, float seconds, bool overlay);

    /// remaining = 1 − updates / (120 × duration), counted rather than summed so that a fade of
    /// n seconds lasts exactly 120 × n updates; false once nothing remains.
    bool Update() override;
    /// The whole screen in the fade's colour with the remaining as its opacity.
    void Draw(ScreenQuad& quad) override;

    float GetRemaining() const { return m_remaining; }
    float GetDuration() const { return m_duration; }

private:
    /// Updates short of a whole one that still count as the last: 120 × duration of a float
    /// duration such as 0.7 lands a hair above the whole number of updates it means.
    static constexpr float kLastUpdateTolerance = 1.0e-3f;

    float m_colour[3];
    float m_remaining = 1.0f;
    float m_duration;
    uint32_t m_updates = 0;
    bool m_overlay;
};

static_assert(sizeof(ScreenFade) <= CameraEffect::kMaxBytes, "a fade fits a camera effect slot");
