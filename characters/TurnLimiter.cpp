/*
 * Turns a heading and a limited turn angle into a facing at each step and smooths it between
 * steps. SetTurn stores the clamped angle, Step keeps the old facing and the clock time before
 * building the new one, and the getters blend the two. Initialise has to come first, as it sets
 * the limit.
 */
#include "characters/TurnLimiter.h"

#include "core/app/timing/GameClock.h"
#include "core/maths/FastTrig.h"
#include "core/maths/Matrix33.h"
#include "core/maths/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSecondsPerTick = 0.008333334f;
constexpr float kStepsPerSecond = 29.999998f;

float ClockSeconds()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? float(clock->m_worldTickCount) * kSecondsPerTick : 0.0f;
}

/// The orientation whose forward row is the facing.
Quaternion OrientationOf(const Vector4& facing)
{
    Matrix33 m;
    const Vector4 forward{facing.x, facing.y, facing.z, 0.0f};
    const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(forward);
    m.m_rows[0] = right;
    m.m_rows[1] = forward.Cross(right);
    m.m_rows[2] = forward;
    return Quaternion::FromMatrix33(m);
}
} // namespace

void TurnLimiter::Initialise(float limit)
{
    m_turnLimit = std::fabs(limit);
    m_facing = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    m_previousFacing = m_facing;
    m_turnAngle = 0.0f;
    m_previousTurnAngle = 0.0f;
    m_lastStepTime = 0.0f;
}

void TurnLimiter::SetTurn(float fraction)
{
    // With a limit of 0.6, a fraction of -1.5 gives -0.9 and is held at -0.6. The fabs in
    // Initialise keeps the clamp's bounds in order.
    m_turnAngle = std::clamp(fraction * m_turnLimit, -m_turnLimit, m_turnLimit);
}

Vector4 TurnLimiter::FacingFrom(float heading, float turnAngle)
{
    const float sa = FastSin(turnAngle);
    const float ca = FastCos(turnAngle);
    const float sh = FastSin(heading);
    const float ch = FastCos(heading);
    // (0, 0, 1) by the tilt rows, then by the heading rows.
    const Vector4 tilted{0.0f, -sa, ca, 0.0f};
    Vector4 facing{tilted.z * sh, tilted.y, tilted.z * ch, 0.0f};
    facing.SetNormalised4();
    return facing;
}

void TurnLimiter::Step(float heading)
{
    m_previousFacing = m_facing;
    m_lastStepTime = ClockSeconds();
    m_previousTurnAngle = m_turnAngle;
    m_facing = FacingFrom(heading, m_turnAngle);
    // A z of exactly 1 is what Initialise leaves; blending from it would swing the first step
    // round from +z.
    if (m_previousFacing.z == 1.0f)
        m_previousFacing = m_facing;
}

void TurnLimiter::StepTurn(float heading)
{
    // The previous facing and the step time stay as they are, so a blend under way keeps its
    // start.
    m_previousTurnAngle = m_turnAngle;
    m_facing = FacingFrom(heading, m_turnAngle);
}

Vector4 TurnLimiter::BlendFacing(float t) const
{
    return m_previousFacing.Scale(1.0f - t).Add(m_facing.Scale(t));
}

Vector4 TurnLimiter::GetFacingInterpolated() const
{
    // Two ticks after a step, t is 2 x 0.00833 x 30 = 0.5. Without a clock both times are 0, which
    // gives the previous facing.
    return GetFacingAt((ClockSeconds() - m_lastStepTime) * kStepsPerSecond);
}

Vector4 TurnLimiter::GetFacingAt(float t) const
{
    const Quaternion previous = OrientationOf(m_previousFacing);
    const Quaternion current = OrientationOf(m_facing);
    const Quaternion q = previous.Slerp(current, t);
    Matrix33 m;
    m.SetFromQuaternion(q);
    return m.m_rows[2];
}
