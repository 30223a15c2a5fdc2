#pragma once

/// A numeric read-out of the HUD: a value that the HUD sets, adds to or aims at, and a refresh
/// that moves the read-out's pictures to show it.
class HudGauge
{
public:
    virtual ~HudGauge() = default;
    /// Current and target at once.
    virtual void SetValue(float value) = 0;
    virtual void AddValue(float amount) = 0;
    virtual void SetTarget(float target) = 0;
    virtual float GetValue() const = 0;
    virtual void Refresh() = 0;
};
