#pragma once

#include "core/maths/RateLimitedValue.h"
#include "ui/hud/HudGauge.h"

class OverlaySet;
struct OverlayItem;

/// A read-out drawn as a tape of numbers scrolling behind a window: one sprite whose texture
/// window slides along the tape with the value.
class ScrollingTape final : public HudGauge
{
public:
    /// The texture offset of the tape's 0.
    static constexpr float kBaseOffset = -0.044921875f;
    /// Texture distance per unit of the value.
    static constexpr float kStepPerUnit = 0.1f * 0.048828125f;
    static constexpr float kRate = 4.0f;

    ScrollingTape(OverlaySet& set, int32_t spriteId, float maximum);

    void SetValue(float value) override;
    /// The tape only follows targets: adding does nothing.
    void AddValue(float /*amount*/) override {}
    void SetTarget(float target) override { m_value.SetTarget(target); }
    float GetValue() const override { return m_value.m_target; }
    void Refresh() override;

private:
    OverlayItem* m_sprite = nullptr;
    float m_textureWidth = 0.0f;
    RateLimitedValue m_value;
};
