#pragma once

#include "control/camera/CameraEffect.h"

class CameraEffectManager;

/// The black picture the garage leaves behind as the vehicle drives out: it holds while the
/// freeze-countdown flag is set, then fades away over its duration.
class GarageExitFade final : public CameraEffect
{
public:
    static constexpr float kUpdatesPerSecond = 120.0f;
    static constexpr float kDuration = 1.0f;

    /// Holds while the freeze-countdown flag is set; otherwise the alpha falls by a tick's share of
    /// the duration, alive while some remains.
    bool Update() override;
    /// The whole screen black with the remaining alpha.
    void Draw(ScreenQuad& quad) override;
    float GetAlpha() const { return m_alpha; }

    /// Adds a fresh exit fade, clearing the active effects first (none without the manager); the
    /// added effect or null.
    static GarageExitFade* AddTo(CameraEffectManager* effects);

private:
    float m_alpha = 1.0f;
    float m_duration = kDuration;
};
