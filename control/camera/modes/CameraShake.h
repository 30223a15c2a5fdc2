#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

/// The camera's spring-like shake: two phases swinging the view about the vertical and the side
/// axis and moving it a little, dying away over the duration (a shake lasts 1.15 times it).
class CameraShake
{
public:
    static constexpr float kLengthFactor = 1.15f;
    static constexpr float kPhaseRate = 30.0f;
    static constexpr float kTurn = 0.15f;
    static constexpr float kMove = 0.1f;

    /// A duration of 0 or less (or not finite) starts nothing.
    void Start(float duration, float amplitude, float level);
    bool IsActive() const { return m_active; }
    void Clear() { *this = CameraShake{}; }
    /// Advances by `step` seconds; the shake's matrix, or false once it has ended (it is then
    /// cleared and `out` is the identity).
    bool Evaluate(float step, Matrix44& out);

    float GetDuration() const { return m_duration; }
    float GetRemaining() const { return m_remaining; }
    float GetAmplitude() const { return m_amplitude; }

private:
    bool m_active = false;
    float m_duration = 0.0f;
    float m_remaining = 0.0f;
    float m_amplitude = 0.0f;
    float m_level = 0.0f;
    float m_phaseA = 0.0f;
    float m_phaseB = 0.0f;
};

/// How a blast or an explosion shakes the camera by its distance from it: amplitude and duration
/// factors, or nothing beyond 100 units.
struct ShakeAttenuation
{
    static constexpr float kNear = 10.0f;
    static constexpr float kMiddle = 50.0f;
    static constexpr float kFar = 100.0f;

    bool m_reaches = false;
    float m_amplitude = 0.0f;
    float m_duration = 0.0f;

    /// The attenuation of a position at the distance from the camera (4 components).
    static ShakeAttenuation At(const Vector4& camera, const Vector4& position);
};
