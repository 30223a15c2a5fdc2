#pragma once

#include "ui/hud/DigitDisplay.h"

#include <cstdint>
#include <vector>

/// Digits with a row of segments beside them: segment i shows while the value holds more than i
/// whole segments' worth.
class SegmentedDigitGauge final : public HudGauge
{
public:
    SegmentedDigitGauge(OverlaySet& set, const DigitDisplay::Setup& digits, const int32_t* segmentIds,
                        int32_t segmentCount, float valuePerSegment);

    void SetValue(float value) override { m_digits.SetValue(value); }
    void AddValue(float amount) override { m_digits.AddValue(amount); }
    void SetTarget(float target) override { m_digits.SetTarget(target); }
    float GetValue() const override { return m_digits.GetValue(); }
    void Refresh() override;

    const DigitDisplay& GetDigits() const { return m_digits; }

private:
    DigitDisplay m_digits;
    std::vector<OverlayItem*> m_segments;
    float m_valuePerSegment = 1.0f;
};
