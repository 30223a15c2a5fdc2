#pragma once

#include "core/maths/Vector4.h"

#include <cmath>

/// A character's facing: its heading, tilted within a turn limit, with the previous step's facing
/// and an interpolated one for drawing. Until the turn limiter's own rules land it follows the
/// heading at once.
class TurnLimiter
{
public:
    void Initialise(float limit)
    {
        m_turnLimit = limit;
        m_turnAngle = 0.0f;
        m_previousTurnAngle = 0.0f;
        m_previous = m_current;
    }
    /// The facing turns to the heading (radians about the vertical axis).
    void StepTurn(float heading)
    {
        m_previous = m_current;
        m_current = Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    }
    void Step(float heading) { StepTurn(heading); }
    void SetTurn(float fraction) { m_turnAngle = fraction * m_turnLimit; }
    const Vector4& GetFacing() const { return m_current; }
    const Vector4& GetPreviousFacing() const { return m_previous; }
    Vector4 GetInterpolated(float fraction) const { return m_previous.Lerp(m_current, fraction); }
    float GetTurnAngle() const { return m_turnAngle; }
    float GetPreviousTurnAngle() const { return m_previousTurnAngle; }
    float GetTurnLimit() const { return m_turnLimit; }

private:
    Vector4 m_current{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_previous{0.0f, 0.0f, 1.0f, 0.0f};
    float m_turnAngle = 0.0f;
    float m_previousTurnAngle = 0.0f;
    float m_turnLimit = 1.15f;
};
