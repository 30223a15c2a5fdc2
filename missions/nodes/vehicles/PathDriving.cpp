/*
 * Turns a vehicle's progress along a path into steering, throttle and brake for one update. Step
 * rejects unusable paths, steers by the heading error, lets Pedals choose the pedals by the stop
 * flags and then decides whether the drive is over. Apart from the braking latch, the result
 * depends only on the state passed in and the driver's settings.
 */
#include "missions/nodes/vehicles/PathDriving.h"

#include <algorithm>
#include <cmath>

float PathDriver::Steering(float headingError)
{
    // Squares the error but keeps its sign, so half the error gives a quarter of the steering and
    // small errors hardly move the wheel.
    return std::clamp(headingError * std::fabs(headingError) * kSteeringGain, -1.0f, 1.0f);
}

float PathDriver::BrakingDistance(float speed)
{
    // At speed 20 this is 27; below a speed of about 9.5 the minimum of 5 holds.
    return std::max(5.0f, speed * 2.1f - 15.0f);
}

float PathDriver::PulseThrottle(float speed)
{
    if (speed < kPulseFrom)
        return 0.0f;
    // The periods are counted in speed, not in time: as the car slows through each band, the
    // throttle switches between the negative pulse and zero.
    const float periods = (speed - kPulseFrom) / kPulsePeriod;
    const float phase = periods - std::floor(periods);
    return phase <= kPulseOn / kPulsePeriod ? -kThrottlePerSpeed : 0.0f;
}

float PathDriver::HoldThrottle(float speed) const
{
    const float full = m_wantedSpeed * kThrottlePerSpeed;
    // Up to this share of the wanted speed the throttle stays full; beyond it, it falls with the
    // excess and may go negative, down to -1.
    const float excess = speed - kHoldShare * m_wantedSpeed;
    return excess > 0.0f ? std::clamp(full - kHoldThrottlePerExcess * excess, -1.0f, 1.0f) : full;
}

PathDrivingControls PathDriver::Step(const PathDrivingState& state)
{
    PathDrivingControls out;
    // A path of no length has nowhere to go: the parameter per metre would divide by it.
    if (!(state.m_pathLength > 0.0f) || !std::isfinite(state.m_pathLength))
    {
        out.m_finished = true;
        return out;
    }
    out.m_steering = Steering(state.m_headingError);
    const float left = (1.0f - state.m_u) * state.m_pathLength;
    Pedals(state, left, out);

    const bool atEnd = state.m_u >= 1.0f;
    if ((out.m_brake && state.m_speed < 1.0f) || atEnd)
    {
        out.m_finished = true;
        // Without a stop flag the controls are released at the end, so the car rolls on; with one,
        // the pedals already chosen stay.
        if ((m_flags & kStopFlags) == 0)
            out = PathDrivingControls{0.0f, 0.0f, false, true};
    }
    return out;
}

void PathDriver::Pedals(const PathDrivingState& state, float left, PathDrivingControls& out)
{
    const float v = state.m_speed;
    const float full = HoldThrottle(v);
    if (state.m_u >= 1.0f && (m_flags & kStopFlags) != 0)
    {
        out.m_brake = true;
        return;
    }
    if ((m_flags & kBrakingDistanceStopFlag) != 0)
    {
        // Latched, because the braking distance shrinks with the speed: braking begins at speed 20
        // with under 27 left, and at speed 10 the formula gives only 6, which could release the
        // brake.
        if (left < BrakingDistance(v))
            m_braking = true;
        out.m_brake = m_braking;
        out.m_throttle = m_braking ? 0.0f : full;
        return;
    }
    if ((m_flags & kTimedStopFlag) != 0)
    {
        // The time to the end at the present speed, with a fixed value near standstill to avoid
        // dividing by zero. With 30 left at speed 20 it is 1.5, which gives a throttle of -0.4 /
        // 1.5, about -0.27.
        const float t = v <= 0.00001f ? kStandingTime : left / v;
        if ((t < 1.0f && left < 50.0f) || left < 1.0f)
            out.m_brake = true;
        else if (t >= 2.0f)
            out.m_throttle = full;
        else if (v > 0.5f)
            out.m_throttle = std::clamp(-0.4f / t, -1.0f, 1.0f);
        else
            out.m_brake = true;
        return;
    }
    if ((m_flags & kPulsedStopFlag) != 0)
    {
        if (left - v * kThrottlePerSpeed * 35.0f < 0.0f)
        {
            out.m_brake = true;
            return;
        }
        out.m_throttle = full;
        // Pulses only close to the end and when too fast for the distance: at speed 20 that is
        // below about 39 left.
        if (left < 48.0f && v * 0.041025802f > left * 0.020833334f)
        {
            out.m_throttle = PulseThrottle(v);
            out.m_brake = left < kPulseBrakeDistance;
        }
        return;
    }
    out.m_throttle = full;
}
