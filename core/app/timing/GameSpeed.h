#pragma once

#include "core/app/timing/CountdownTimer.h"

class Ticker;
class TickEntry;

/// The two factors of the world-step rate: the world steps 120 × A × B times per second. A is the
/// pause factor (the pause menu sets it to 1, the camera's slow-motion effects lower it), B the
/// time scale (0 pauses the world, 1 is normal, 100 fast-forwards it). While the world-step entry
/// is attached every change re-rates it at once, keeping its phase; a factor changed while no entry
/// is attached is kept and applied when one is next attached. Process-wide; main thread only.
class GameSpeed final : public TimeScaleSource
{
public:
    static constexpr float kWorldStepRate = 120.0f; ///< world steps per second at both factors 1
    static constexpr float kNormal = 1.0f;
    static constexpr float kFastForward = 100.0f;

    static GameSpeed& Get();

    /// Sets factor A; a negative or non-finite factor is refused (false, the rate stays).
    [[nodiscard]] bool SetPauseFactor(float factor);
    /// Sets factor B; refused as SetPauseFactor.
    [[nodiscard]] bool SetTimeScale(float scale);
    float GetTimeScale() const override { return m_timeScale; }
    float GetPauseFactor() const { return m_pauseFactor; }
    /// 120 × A × B, in Hz.
    float GetWorldStepRate() const { return kWorldStepRate * m_pauseFactor * m_timeScale; }

    /// Adds the world-step entry to the ticker at the current rate (paused at a rate of 0) and
    /// re-rates it on every later change until it is detached. The countdown timer reads the time
    /// scale from here meanwhile.
    void AttachWorldStep(Ticker& ticker, TickEntry& entry);
    /// Takes the entry out of the ticker and forgets it; an entry not attached is only removed.
    void DetachWorldStep(Ticker& ticker, TickEntry& entry);
    bool IsAttached() const { return m_worldStep != nullptr; }

    /// Both factors back to 1 (re-rating an attached entry).
    void Reset();

private:
    GameSpeed() = default;
    static bool IsUsableFactor(float factor);
    /// Stores a usable value into the factor and re-rates the entry.
    bool SetFactor(float& factor, float value);
    void ApplyRate();

    float m_pauseFactor = kNormal;
    float m_timeScale = kNormal;
    TickEntry* m_worldStep = nullptr;
    const TimeScaleSource* m_previousSource = nullptr;
};
