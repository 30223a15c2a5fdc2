#pragma once

#include "vehicles/dynamics/MotorbikeDynamics.h"

struct HandlingBlock;

/// The two force models a motorbike runs once per 1/25 s sub-step: the riding step (the rider is on
/// the bike, or a scripted state moves it) and the lying step (the rider is off and the bike falls,
/// slides and comes to rest). Each gathers a linear impulse J and an angular impulse K and hands both
/// to the physics body at once.
struct MotorbikeSteps
{
    /// The rows of a body's transform: its right, up and forward axes and its position.
    static constexpr int kRightRow = 0;
    static constexpr int kUpRow = 1;
    static constexpr int kForwardRow = 2;
    static constexpr int kPositionRow = 3;

    /// What a sub-step reads of the body at its start, and its two accumulators.
    struct Frame
    {
        const HandlingBlock* m_handling = nullptr;
        Matrix44 m_transform = Matrix44::Identity();
        Vector4 m_right{1.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
        Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        float m_mass = 1.0f;
        int32_t m_level = 0;
        MotorbikeWheelFrame m_wheels[2];
        Vector4 m_linear{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_angular{0.0f, 0.0f, 0.0f, 0.0f};
        float m_yawRate = 0.0f;
        float m_pitchRate = 0.0f;
        float m_rollRate = 0.0f;
    };

    static void Riding(MotorbikeDynamics& bike);
    static void Lying(MotorbikeDynamics& bike);
    /// Moves a scripted state on by one sub-step (states 3-6).
    static void ProgressScripted(MotorbikeDynamics& bike);

    /// The wheel's ground point in the model (front wheel 0, rear 1), for the body's axes.
    static Vector4 GroundPoint(const MotorbikeDynamics& bike, int32_t wheel, const Matrix44& transform);
    /// The collision mask of the wheel probes at a physics level.
    static uint32_t ProbeMask(int32_t level);

    /// Where a probe ray met the ground: the point (3 below the ray's start on a miss), the normal
    /// (straight up on a miss), the surface (-1 on a miss) and the body standing there (null: static
    /// ground or a miss).
    struct GroundHit
    {
        bool m_hit = false;
        Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        int32_t m_surface = -1;
        PhysicsBody* m_body = nullptr;
    };
    /// A wheel's world probe point: its world ground point lowered by the suspension's sag.
    static Vector4 ProbePointBelow(const HandlingBlock& handling, const Vector4& ground);
    /// Where a probe ray starts above its probe point, and how far down it reaches.
    static constexpr float kProbeLift = 0.5f;
    static constexpr float kProbeLength = 3.0f;
    /// The probe ray through a world probe point: straight down from 0.5 above it, 3 long, with the
    /// collision mask of the physics level; the bike's own body is not seen.
    static GroundHit CastProbe(const MotorbikeDynamics& bike, const Vector4& probe, int32_t level);
    /// The bike's orientation standing upright on the ground under its two wheels, found by a probe
    /// ray under each: up along the ground's normal, forward along the ground from the rear wheel
    /// toward the front one. False when either ray finds no ground.
    static bool FindGroundUpright(const MotorbikeDynamics& bike, Quaternion& out);

    // The parts of the steps, in their order.
    static Frame Begin(MotorbikeDynamics& bike);
    static void Probe(MotorbikeDynamics& bike, Frame& frame, int32_t wheel);
    static void ProbeBoth(MotorbikeDynamics& bike, Frame& frame);
    /// The sub-step, seconds: gravity's impulse is the weight over one.
    static constexpr float kSubStep = 0.04f;
    static void Gravity(const MotorbikeDynamics& bike, Frame& frame);
    static void CrashTests(MotorbikeDynamics& bike, const Frame& frame);
    static void Airborne(MotorbikeDynamics& bike, Frame& frame);
    /// Below walking pace (m/s) the ground counts as level and a bike not driven is held; a wheel
    /// slipping sideways faster than the throw slip (m/s) throws the rider.
    static constexpr float kWalkingPace = 0.8333334f;
    static constexpr float kThrowSlip = 25.0f;
    static void GroundedWheel(MotorbikeDynamics& bike, Frame& frame, int32_t wheel);
    // The grounded wheel's step groups.
    /// The surface on which the rear wheel's drive fades with speed instead of the surface table's
    /// factor.
    static constexpr int32_t kLooseSurface = 31;
    /// Brakes, the rear wheel's drive and a flat tyre's drag, along the wheel's heading.
    static Vector4 WheelDrive(MotorbikeDynamics& bike, const Frame& frame, int32_t wheel, const Vector4& contact,
                              bool flat);
    static void RearLockShares(MotorbikeDynamics& bike, Frame& frame, int32_t wheel);
    static void BurnoutShares(MotorbikeDynamics& bike, const Frame& frame, int32_t wheel, Vector4& drive);
    static void FlatRearShares(MotorbikeDynamics& bike, const Frame& frame);
    /// The slope, the wheel's forces and torques on the bike and the reaction on a body below.
    static void ApplyWheelForces(MotorbikeDynamics& bike, Frame& frame, int32_t wheel, const Vector4& springForce,
                                 float lateral, const Vector4& drive);
    /// The pace (m/s) a reversing bike backs up toward, and the drag that holds a bike in place.
    static constexpr float kReverseSpeed = 2.7777779f;
    static constexpr float kHoldFactor = 40.0f;
    static void ReverseHoldDrag(MotorbikeDynamics& bike, Frame& frame);
    static void LeanControl(MotorbikeDynamics& bike, Frame& frame);
    static void PitchControls(MotorbikeDynamics& bike, Frame& frame);
    static void RateLimitsAndDampings(MotorbikeDynamics& bike, Frame& frame);
    static void EndRiding(MotorbikeDynamics& bike, Frame& frame);
    /// The chassis contact, then one impulse (dropped when not finite).
    static void ContactAndApply(MotorbikeDynamics& bike, Frame& frame);
    static Vector4 ContactVelocity(const Frame& frame, int32_t wheel);
    /// A riderless bike standing on its nose or tail is tipped over about its heading.
    static void RightOnEnd(const MotorbikeDynamics& bike, Frame& frame);
};
