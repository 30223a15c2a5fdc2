#pragma once

#include "control/camera/CameraEffect.h"

/// A fade to a colour: the screen covers over the duration, one 120 Hz update at a time, and the
/// effect ends once fully covered. Teleports and the pause menu fade out with it.
class ScreenFadeOut final : public CameraEffect
{
public:
    static constexpr float kUpdatesPerSecond = 120.0f;

    ScreenFadeOut(float red, float green, float blue, float seconds, bool overlay);

    /// progress += (1/120) / duration; alive while the progress is below 1. A duration of 0, below
    /// 0 or not finite covers the screen at the first update.
    bool Update() override;
    /// The whole screen in the colour with the progress as its opacity.
    void Draw(ScreenQuad& quad) override;

    float GetProgress() const { return m_progress; }

private:
    float m_colour[3];
    float m_progress = 0.0f;
    float m_duration;
    bool m_overlay;
};

static_assert(sizeof(ScreenFadeOut) <= CameraEffect::kMaxBytes, "a fade fits a camera effect slot");
