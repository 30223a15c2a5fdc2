#pragma once

#include "core/maths/Vector4.h"

/// A character's facing: a unit vector along its heading, tilted down by a turn angle held within
/// a turn limit. It keeps the facing of the previous 1/30 s step and gives the facing between the
/// two for drawing.
class TurnLimiter
{
public:
    /// The limit on foot, the value a new limiter has.
    static constexpr float kFootLimit = 1.15f;

    TurnLimiter() { Initialise(kFootLimit); }

    /// A new limit (its size) and the facing back to +z, the angles and the step time to 0.
    void Initialise(float limit);
    /// Turn angle := fraction × limit, held within [−limit, limit].
    void SetTurn(float fraction);
    /// A new step: the facing becomes the previous one and is recomputed from the heading.
    void Step(float heading);
    /// Recomputes the facing from the heading within the current step.
    void StepTurn(float heading);
    /// Previous facing × (1 − t) + facing × t, not normalised.
    Vector4 BlendFacing(float t) const;
    /// The facing between the last two steps at the game clock's time.
    Vector4 GetFacingInterpolated() const;
    /// The same at a fraction t of the step since the last one.
    Vector4 GetFacingAt(float t) const;

    /// The facing of heading h tilted down by the turn angle a: (sin h cos a, −sin a, cos h cos a, 0).
    static Vector4 FacingFrom(float heading, float turnAngle);

    const Vector4& GetFacing() const { return m_facing; }
    const Vector4& GetPreviousFacing() const { return m_previousFacing; }
    float GetTurnAngle() const { return m_turnAngle; }
    float GetPreviousTurnAngle() const { return m_previousTurnAngle; }
    float GetTurnLimit() const { return m_turnLimit; }
    float GetLastStepTime() const { return m_lastStepTime; }

private:
    Vector4 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_previousFacing{0.0f, 0.0f, 1.0f, 0.0f};
    float m_turnAngle = 0.0f;
    float m_previousTurnAngle = 0.0f;
    float m_turnLimit = kFootLimit;
    float m_lastStepTime = 0.0f;
};
