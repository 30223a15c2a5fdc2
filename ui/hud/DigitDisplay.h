#pragma once

#include "ui/hud/HudDigitStrip.h"
#include "ui/hud/HudGauge.h"

#include <cstdint>

/// A read-out of plain digits: each digit sprite moves its texture window along a strip of ten
/// digits, one sprite width per digit, from the window the file gave it (the strip's 0).
class DigitDisplay final : public HudGauge
{
public:
    struct Setup
    {
        int32_t m_digits[HudDigitStrip::kPlaces];
        float m_multiplier;
        float m_maximum;
    };

    DigitDisplay(OverlaySet& set, const Setup& setup);

    /// All three store the value clamped to [0, maximum].
    void SetValue(float value) override;
    void AddValue(float amount) override;
    void SetTarget(float target) override { SetValue(target); }
    float GetValue() const override { return m_value; }
    void Refresh() override;

    /// The whole number the digits show.
    int64_t GetShownNumber() const;

private:
    struct Digit
    {
        OverlayItem* m_sprite = nullptr;
        float m_baseLeft = 0.0f;   ///< texture coordinate of the strip's 0
        float m_width = 0.0f;      ///< texture width of one digit; 0 without a sprite
    };

    Digit m_digits[HudDigitStrip::kPlaces];
    float m_value = 0.0f;
    float m_multiplier = 1.0f;
    float m_maximum = 0.0f;
};
