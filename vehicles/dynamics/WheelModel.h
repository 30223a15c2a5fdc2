#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "vehicles/dynamics/WheelState.h"

#include <cstdint>

struct HandlingBlock;
struct PhysicsBody;
struct PhysicsWorld;
class VehicleBody;
class VehicleDefinition;

/// Where one wheel's probe starts and what it found, in world space.
struct WheelProbe
{
    /// Whether the wheel was probed in this sub-step (present and not lost).
    bool m_probed = false;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    /// The rest point P (start - 0.5 up) and the ground point G, both moved back out to the wheel.
    Vector4 m_restPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_groundPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    int32_t m_surface = -1;
    /// Distance to the pass-through surface, -1 when none.
    float m_passThroughDistance = -1.0f;
    /// The cast's hit distance (0: the probe started inside the ground); -1 without a cast hit.
    float m_hitDistance = -1.0f;
    /// The physics body under the wheel, or null.
    PhysicsBody* m_body = nullptr;
};

/// One-shot ground samples per wheel slot: a height above the rest point's level (0 at the probe's
/// rest point), a normal and a surface.
struct WheelGroundSamples
{
    float m_heights[8] = {};
    Vector4 m_normals[8] = {};
    int32_t m_surfaces[8] = {};
};

/// What the wheel model reads of a car in one sub-step and what it adds to it. The car fills the
/// inputs before ProbeWheels and ComputeWheelForce and reads the outputs after them.
struct CarWheelContext
{
    static constexpr int32_t kWheelSlots = 8;

    // --- The car -------------------------------------------------------------------------
    PhysicsWorld* m_world = nullptr;
    PhysicsBody* m_body = nullptr;
    /// Gives the wheel contact points; without one the definition's are used.
    const VehicleBody* m_vehicleBody = nullptr;
    const VehicleDefinition* m_definition = nullptr;
    /// The handling block in use.
    const HandlingBlock* m_handling = nullptr;
    WheelState* m_wheels[kWheelSlots] = {};

    /// The body transform of this sub-step (rows: right, up, forward, position).
    Matrix44 m_transform = Matrix44::Identity();
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_bodySpeed = 0.0f;
    float m_mass = 1.0f;
    int32_t m_physicsLevel = 0;
    uint32_t m_probeMask = 0x0100;
    /// Probes start half a wheel width in instead of a whole one.
    bool m_halfWidthProbes = false;

    // --- Controls and shares of this sub-step ----------------------------------------------
    /// 1/4096 of a turn.
    float m_steering = 0.0f;
    /// Thrust x throttle, negative when braking.
    float m_driveDemand = 0.0f;
    float m_driveScale = 1.0f;
    float m_gripScale = 1.0f;
    /// The gearbox's drive factor.
    float m_gearboxDriveFactor = 1.0f;
    /// Near-top-speed factor n.
    float m_nearTop = 0.0f;
    /// Travel cosine C.
    float m_travelCosine = 1.0f;
    /// Front and rear shares of the lateral force, front and rear traction.
    float m_frontShare = 0.0f;
    float m_rearShare = 0.0f;
    float m_frontGrip = 0.0f;
    float m_rearGrip = 0.0f;
    /// The slip curve's second argument.
    float m_slipCurveX = 0.0f;
    float m_sagOffset = 0.0f;
    int32_t m_loadBearingWheels = 0;
    bool m_handbrake = false;
    bool m_brakeSlide = false;
    bool m_noLimit = false;
    bool m_burnoutActive = false;
    bool m_heldContacts = false;

    // --- Probes of this sub-step -----------------------------------------------------------
    WheelProbe m_probes[kWheelSlots];

    // --- Outputs (the car clears them) -----------------------------------------------------
    Vector4 m_force{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angular{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_touchingWheels = 0;
    int32_t m_drivenWheelsOnGround = 0;
    int32_t m_airborneCounter = 0;
    float m_frontWheelSpeed = 0.0f;
    float m_rearWheelSpeed = 0.0f;
    bool m_counterSteer = false;
    /// A probe met the pass-through surface at distance 0: the chassis contact tests the ground.
    bool m_chassisTestsGround = false;
    /// A probe started inside the ground (hit distance 0).
    bool m_probeStartedInGround = false;
};

/// Probes every present, not lost wheel (slots 7 down to 0) in one batch of casts, or from the
/// given samples, or from the held contacts.
void ProbeWheels(CarWheelContext& car, const WheelGroundSamples* samples, bool held);

/// The force of one wheel, added to the car's accumulators.
void ComputeWheelForce(CarWheelContext& car, int32_t slot);

/// The tyre's slip curve at a velocity: q and the lateral gain; answers the speed.
float SlipCurve(const Vector4& velocity, float& q, float& gain, const HandlingBlock& handling, float x);

/// Ground bump noise of a surface at a point, scaled by the probe speed factor (1 outside probes).
float BumpNoise(int32_t surface, const Vector4& point, float speedFactor = 1.0f);

/// The probe speed factor of a body speed: 0.5 at rest up to 1.
float ProbeSpeedFactor(float bodySpeed);

/// The surface grip factor h: never 0, even on a surface without grip.
float SurfaceGripFactor(int32_t surface);
