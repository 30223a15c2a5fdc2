#pragma once

#include "control/camera/CameraEffect.h"

/// A white flash that fades while the game runs slowed, from 0.1 of normal speed back to normal over
/// 1.8 times the duration (real time, at the camera effect manager's 120 Hz). A mission's own slow
/// motion takes precedence: while it runs the flash leaves the game's speed alone.
class SlowMotionFlash final : public CameraEffect
{
public:
    static constexpr float kAlpha = 0.7f;
    static constexpr float kStartScale = 0.1f;
    static constexpr float kEnd = 1.8f;

    /// A duration of 0 or less is not made to run: check IsRunnable first.
    explicit SlowMotionFlash(float duration, float alpha = kAlpha, float timeScale = kStartScale);
    SlowMotionFlash(const SlowMotionFlash&) = default;
    ~SlowMotionFlash() override;

    /// Whether a flash of this duration can run (it divides by it).
    static bool IsRunnable(float duration);

    bool Update() override;
    void Draw(ScreenQuad& quad) override;

    float GetAlpha() const { return m_alpha; }
    float GetElapsed() const { return m_t; }
    float GetTimeScale() const { return m_timeScale; }

private:
    float m_duration;
    float m_alpha;
    float m_t = 0.0f;
    float m_timeScale;
};

/// Whether a mission runs its own slow motion (its time factor is below 1).
bool IsMissionSlowMotionRunning();
