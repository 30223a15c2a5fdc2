#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "vehicles/bodies/TurretInput.h"

#include <cstdint>

struct PhysicsBody;

// The tank's tuning values: process-wide, read on every use.
/// Multiplies both turret input rates.
extern float TankTurretInputScale;
/// The largest change of the turret's and the gun's motor target in one step, radians.
extern float TankTurretStep;
extern float TankGunStep;
/// The first joint motor parameter of the turret and of the gun.
extern float TankTurretMotorGain;
extern float TankGunMotorGain;

/// While set, the tank's turret and gun follow the camera instead of the turret input; the tank
/// camera sets it, and the tank operator clears it as soon as the turret input is not 0.
extern uint8_t TurretFollowsCamera;

/// What the tank asks of the camera while its turret follows it: the active camera mode's matrix
/// (rows 0-2 the axes, row 2 pointing back from the view), false when there is no current camera or
/// it has no active mode. The game's camera installs it; without one the turret never follows.
using TurretCameraQuery = bool (*)(Matrix44& out);
/// Installs the query (null: none); answers the previous one.
TurretCameraQuery SetTurretCameraQuery(TurretCameraQuery query);
/// The camera's matrix through the installed query; false without one.
bool QueryTurretCamera(Matrix44& out);

/// Where the tank's turret and gun are asked to point, the fire cooldown, and the arithmetic of
/// turning, lifting, driving the two joints and firing. The tank body owns one and applies it to
/// the turret and gun parts of the vehicle it wraps.
class TankTurret
{
public:
    /// 0.75 degrees: the target change of a full input step before the input scale.
    static constexpr float kInputStep = 0.013089971f;
    /// The turret turns without an effective limit; the gun lifts from -5 to +10 degrees.
    static constexpr float kTurretLower = -3141592.75f;
    static constexpr float kTurretUpper = 3141592.75f;
    static constexpr float kGunLower = -0.08726647f;
    static constexpr float kGunUpper = 0.17453294f;
    /// Seconds between two shots.
    static constexpr float kFireCooldown = 1.5f;
    static constexpr float kStepTime = 1.0f / 120.0f;
    /// The gun's height from the camera's forward axis is this many times its arcsine.
    static constexpr float kCameraGunScale = 4.0f;
    /// The muzzle lies this far along the gun from its pivot (model frame, +z).
    static constexpr float kMuzzleLength = 3.0f;
    /// The recoil impulse is this many times the mass along the shot.
    static constexpr float kRecoilScale = -6.0f;

    /// One joint's travel and motor.
    struct Joint
    {
        float m_step;
        float m_lower;
        float m_upper;
        float m_gain;
        float m_second;
    };
    /// The turret's and the gun's joint, with today's tuning values (the second motor parameters
    /// are the gains as they were at start-up).
    static Joint TurretJoint();
    static Joint GunJoint();

    /// Where a shot leaves and where it goes.
    struct Shot
    {
        Vector4 m_muzzle{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    };

    /// Both targets 0, may fire at once.
    void Reset();

    /// One turret input record: keeps it, moves both targets by the scaled rates, follows the
    /// camera while `TurretFollowsCamera` is set and the camera answers, and answers true when the
    /// fire byte asks for a shot the cooldown allows (the cooldown then starts again).
    bool ApplyInput(const TurretInput& input, const Matrix44& vehicleMatrix);
    /// Turns the turret target the short way to the camera's heading and sets the gun target from
    /// the camera's pitch.
    void FollowCamera(const Matrix44& camera, const Matrix44& vehicleMatrix);
    /// One step of the cooldown: 1/120 s less, and 0 once it reaches 0 or less.
    void StepCooldown();

    /// One step of a joint's drive: the target moved to within one step of the joint's angle and
    /// limited to its travel, then the motor switched on toward it. Answers the new target.
    static float DriveJoint(PhysicsBody* piece, float target, const Joint& joint);
    /// The target moved to within one step of the angle, then limited to [lower, upper].
    static float LimitTarget(float target, float angle, const Joint& joint);
    /// An angle wrapped into [-pi, pi].
    static float WrapAngle(float angle);
    /// The heading (atan2 of x and z) of a direction.
    static float Heading(const Vector4& direction);
    /// The shot of a gun whose node stands at `gunWorld` (its deformation times the vehicle's world
    /// matrix) with its pivot at `pivot` (model frame): the muzzle 3 m along the gun's +z.
    static Shot AimShot(const Matrix44& gunWorld, const Vector4& pivot);
    /// The recoil impulse of a shot on a body of the given mass.
    static Vector4 RecoilImpulse(const Vector4& direction, float mass);

    float GetTurretTarget() const { return m_turretTarget; }
    float GetGunTarget() const { return m_gunTarget; }
    void SetTurretTarget(float target) { m_turretTarget = target; }
    void SetGunTarget(float target) { m_gunTarget = target; }
    float GetFireCooldown() const { return m_fireCooldown; }
    const TurretInput& GetLastInput() const { return m_lastInput; }

private:
    float m_turretTarget = 0.0f;
    float m_gunTarget = 0.0f;
    float m_fireCooldown = 0.0f;
    TurretInput m_lastInput;
};
