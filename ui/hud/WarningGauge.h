#pragma once

#include "ui/hud/HudGauge.h"

#include <cstdint>
#include <memory>

class OverlaySet;
struct OverlayItem;

/// How the warning sprite shows.
enum EWarningStyle : int32_t
{
    EWarningStyle_Smooth = 0,   ///< fades with the blink phase
    EWarningStyle_OnOff = 1,    ///< fully on or off
};

/// A gauge with a warning sprite: it flashes once when the value falls and blinks while the value
/// is low (10 or less).
class WarningGauge
{
public:
    static constexpr float kLowValue = 10.0f;
    static constexpr float kLowBlinkStep = 0.2f;
    static constexpr float kFallFadeStep = 0.1f;
    static constexpr float kSmoothOffset = 0.05f;

    WarningGauge(std::unique_ptr<HudGauge> gauge, OverlaySet& set, int32_t warningId, EWarningStyle style);

    /// A value below the gauge's present one restarts the flash; the gauge then aims at it.
    void SetValue(float value);
    void Refresh();

    HudGauge& GetGauge() { return *m_gauge; }
    float GetPhase() const { return m_phase; }
    const OverlayItem* GetWarning() const { return m_warning; }

private:
    float AlphaOfPhase(bool low) const;

    std::unique_ptr<HudGauge> m_gauge;
    OverlayItem* m_warning = nullptr;
    float m_phase = 0.0f;
    EWarningStyle m_style = EWarningStyle_Smooth;
};
