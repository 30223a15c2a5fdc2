#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

/// Tells whether a vehicle's body has stayed put: it keeps a reference position and forward axis
/// and a still timer. A move of more than 0.1 m or a turn of more than about 9.6 degrees replaces
/// the reference and counts as moved.
class RestDetector
{
public:
    static constexpr float kMoveSquared = 0.010000001f;
    static constexpr float kTurnCosine = 0.986f;
    static constexpr float kStep = 1.0f / 120.0f;
    /// Seconds of stillness before sleep; while the vehicle holds an active physics body, longer.
    static constexpr float kSleepAfter = 2.0f;
    static constexpr float kSleepAfterWhileActive = 3.0f;

    /// Takes the body's transform as the reference and clears the timer.
    void SetReference(const Matrix44& transform);
    /// One step: grows the timer, then compares the transform with the reference (replacing it when
    /// it moved). True when the body moved.
    bool Update(const Matrix44& transform);
    void ClearTimer() { m_stillTime = 0.0f; }
    float GetStillTime() const { return m_stillTime; }
    const Vector4& GetReferencePosition() const { return m_position; }

private:
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    float m_stillTime = 0.0f;
};
