#pragma once

// The driving of a vehicle along a mission path at a scripted speed: steering toward a point ahead
// on the path, a throttle that holds the speed, and throttle and brake by the way the drive is to
// stop at the path's end.
#include <cstdint>

/// What the drive reads of the vehicle and the path in one step.
struct PathDrivingState
{
    /// The path parameter nearest to the vehicle (0 start, 1 end).
    float m_u = 0.0f;
    /// The path's length in metres.
    float m_pathLength = 0.0f;
    /// The vehicle's speed in metres per second.
    float m_speed = 0.0f;
    /// The heading toward the look-ahead point less the vehicle's heading, wrapped to -pi..pi.
    float m_headingError = 0.0f;
};

/// The controls of one step, and whether the drive is over.
struct PathDrivingControls
{
    float m_throttle = 0.0f;
    float m_steering = 0.0f;
    bool m_brake = false;
    bool m_finished = false;
};

class PathDriver
{
public:
    /// "Flags": stop with pulsed braking, stop within the braking distance, stop by time.
    static constexpr uint32_t kPulsedStopFlag = 1u << 16;
    static constexpr uint32_t kBrakingDistanceStopFlag = 1u << 17;
    static constexpr uint32_t kTimedStopFlag = 1u << 21;
    static constexpr uint32_t kStopFlags = kPulsedStopFlag | kBrakingDistanceStopFlag | kTimedStopFlag;
    /// Throttle per metre per second of the wanted speed.
    static constexpr float kThrottlePerSpeed = 0.02666677f;
    /// The throttle holds the wanted speed: above this share of it, it falls by this much per
    /// metre per second of the excess (the traffic's speed law).
    static constexpr float kHoldShare = 1.1f;
    static constexpr float kHoldThrottlePerExcess = 0.2f;
    static constexpr float kSteeringGain = 12.0f * 0.63661975f;
    /// The look-ahead along the path, in metres.
    static constexpr float kLookAhead = 10.0f;
    /// The time to the end when the vehicle stands.
    static constexpr float kStandingTime = 9999.9f;
    /// The pulse pattern of the pulsed stop, over the speed.
    static constexpr float kPulseFrom = 2.0f;
    static constexpr float kPulsePeriod = 4.8f * 3.0f + 4.0f;
    static constexpr float kPulseOn = 4.8f * 3.0f;
    static constexpr float kPulseBrakeDistance = 7.0f;

    PathDriver(float wantedSpeed, uint32_t flags) : m_wantedSpeed(wantedSpeed), m_flags(flags) {}

    /// One step: the controls for the vehicle. A path without length gives zero controls and ends
    /// the drive.
    PathDrivingControls Step(const PathDrivingState& state);

    static float Steering(float headingError);
    /// The braking distance of the stop within it: max(5, 2.1 v - 15).
    static float BrakingDistance(float speed);
    /// The pulsed stop's throttle near the end at a speed.
    static float PulseThrottle(float speed);
    /// The throttle that drives at the wanted speed: full (the wanted speed's share) up to a little
    /// above it, less and then braking beyond.
    float HoldThrottle(float speed) const;

    bool IsBraking() const { return m_braking; }

private:
    /// Throttle and brake by the stop the flags select, `left` metres before the end.
    void Pedals(const PathDrivingState& state, float left, PathDrivingControls& out);

    float m_wantedSpeed;
    uint32_t m_flags;
    /// The stop within the braking distance keeps braking once it has begun.
    bool m_braking = false;
};
