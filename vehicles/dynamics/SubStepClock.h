#pragma once

#include <cstdint>

/// The 1/25 s sub-step of a vehicle's dynamics, run from 1/120 s world steps. The accumulator is a
/// single-precision float, and the sub-steps fire where its rounding lets them: after 24 steps five
/// have fired (exact arithmetic would give four), after 120 steps 25.
class SubStepClock
{
public:
    static constexpr float kStep = 1.0f / 120.0f;
    static constexpr float kSubStep = 0.04f;
    static constexpr float kPhaseScale = 25.0f;

    /// Adds one world step; true when a sub-step fires (the accumulator passed 0.04 s).
    bool Advance()
    {
        m_accumulator += kStep;
        if (m_accumulator > kSubStep)
        {
            m_accumulator -= kSubStep;
            return true;
        }
        return false;
    }
    /// 0..1: how far the running sub-step has come.
    float GetPhaseFraction() const { return m_accumulator * kPhaseScale; }
    float GetAccumulator() const { return m_accumulator; }
    void Reset() { m_accumulator = 0.0f; }

private:
    float m_accumulator = 0.0f;
};
