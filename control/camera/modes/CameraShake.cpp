/*
 * Produces a decaying shake matrix and, separately, the strength a shake should have at a
 * distance. Start arms the shake, and each Evaluate spends some of the remaining time until the
 * object clears itself.
 */
#include "control/camera/modes/CameraShake.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPhaseAStart = 90.0f;
constexpr float kPhaseBStart = -90.0f;
constexpr float kNearDuration = 0.75f;
} // namespace

void CameraShake::Start(float duration, float amplitude, float level)
{
    // A shake of no length would divide by its duration.
    if (!std::isfinite(duration) || !(duration > 0.0f))
        return;
    m_duration = duration;
    m_remaining = kLengthFactor * duration;
    m_amplitude = amplitude;
    m_level = level;
    m_phaseA = kPhaseAStart;
    m_phaseB = kPhaseBStart;
    m_active = true;
}

bool CameraShake::Evaluate(float step, Matrix44& out)
{
    out = Matrix44::Identity();
    if (!m_active)
        return false;
    m_remaining -= step;
    if (m_remaining <= 0.0f)
    {
        Clear();
        return false;
    }
    // The remaining time starts at 1.15 durations, so the level stays at 1 for the first 0.15 and
    // then falls evenly to 0.
    m_level = std::min(m_remaining / m_duration, 1.0f);
    m_phaseA += kPhaseRate * step;
    m_phaseB += kPhaseRate * step;
    const float a = std::sin(m_phaseA) * m_level * m_amplitude;
    const float b = std::sin(m_phaseB) * m_level * m_amplitude;
    out = Matrix44::Multiply(Matrix44::TurnAboutY(kTurn * b), Matrix44::TurnAboutX(kTurn * a));
    out.m_rows[3] = {kMove * a, kMove * b, 0.0f, 1.0f};
    return true;
}

ShakeAttenuation ShakeAttenuation::At(const Vector4& camera, const Vector4& position)
{
    ShakeAttenuation result;
    const float d = position.Subtract(camera).Length4();
    // Written as a negation so that a distance that is not a number also counts as out of reach.
    if (!(d <= kFar))
        return result;
    result.m_reaches = true;
    if (d <= kNear)
    {
        result.m_amplitude = 1.0f;
        result.m_duration = kNearDuration;
        return result;
    }
    // The two slopes meet at 0.2 at distance 50. Distance 30 gives amplitude 0.6 and duration
    // 0.65; distance 75 gives 0.1 and 0.525.
    if (d <= kMiddle)
        result.m_amplitude = (1.0f - (d - kNear) * 0.025f) * 0.8f + 0.2f;
    else
        result.m_amplitude = (1.0f - (d - kMiddle) * 0.02f) * 0.2f;
    result.m_duration = 0.25f * result.m_amplitude + 0.5f;
    return result;
}
