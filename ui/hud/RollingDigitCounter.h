#pragma once

#include "core/maths/RateLimitedValue.h"
#include "ui/hud/HudDigitStrip.h"
#include "ui/hud/HudGauge.h"

#include <cstdint>

/// A counter whose digits roll like a mechanical odometer's: each digit sprite shows a window onto
/// a strip of two rows, and a digit whose lower places are all 9 rolls along with the units.
class RollingDigitCounter final : public HudGauge
{
public:
    /// Digit columns of the strip, as fractions of its width.
    static constexpr float kDigitStep = 11.0f / 128.0f;
    static constexpr float kDigitWidth = 10.0f / 128.0f;
    /// The least rate a new target moves at, per refresh.
    static constexpr float kLeastRate = 0.04f;
    /// The share of the distance to a new target covered per refresh.
    static constexpr float kRateShare = 0.4f;

    struct Setup
    {
        int32_t m_digits[HudDigitStrip::kPlaces];
        float m_multiplier;
        float m_maximum;
        float m_rise;
        float m_fall;
        bool m_integer;
    };

    RollingDigitCounter(OverlaySet& set, const Setup& setup);

    void SetValue(float value) override;
    void AddValue(float amount) override;
    void SetTarget(float target) override;
    /// The target.
    float GetValue() const override { return m_value.m_target; }
    /// Rolls the digits to the value; a value that did not move since the last refresh shows
    /// whole digits.
    void Refresh() override;

    /// The real digit each place shows after a refresh of `value` (exposed for the rolling rule).
    static void RollDigits(float value, float (&out)[HudDigitStrip::kPlaces]);
    float GetCurrent() const { return m_value.m_current; }

private:
    OverlayItem* m_digits[HudDigitStrip::kPlaces] = {};
    RateLimitedValue m_value;
    float m_multiplier = 1.0f;
    bool m_integer = false;
};
