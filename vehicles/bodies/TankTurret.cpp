/*
 * Holds the aiming targets, fire cooldown and joint arithmetic of a turret and its gun. Input
 * moves the targets, and a camera reached through an installed callback can override them. The
 * joint drive then limits a target around the measured joint angle and returns the result, which
 * the caller must store back so that the next input starts from it.
 */
#include "vehicles/bodies/TankTurret.h"

#include "core/maths/MathsConstants.h"
#include "physics/dynamics/ArticulationApi.h"

#include <algorithm>
#include <cmath>

float TankTurretInputScale = 1.5f;
float TankTurretStep = 0.05f;
float TankGunStep = 0.05f;
float TankTurretMotorGain = 20.0f;
float TankGunMotorGain = 20.0f;
uint8_t TurretFollowsCamera = 0;

namespace
{
/// The second motor parameters: the gains as they were at start-up.
const float s_turretMotorSecond = TankTurretMotorGain;
const float s_gunMotorSecond = TankGunMotorGain;

TurretCameraQuery s_cameraQuery = nullptr;
} // namespace

TurretCameraQuery SetTurretCameraQuery(TurretCameraQuery query)
{
    const TurretCameraQuery previous = s_cameraQuery;
    s_cameraQuery = query;
    return previous;
}

bool QueryTurretCamera(Matrix44& out)
{
    return s_cameraQuery != nullptr && s_cameraQuery(out);
}

TankTurret::Joint TankTurret::TurretJoint()
{
    return Joint{TankTurretStep, kTurretLower, kTurretUpper, TankTurretMotorGain, s_turretMotorSecond};
}

TankTurret::Joint TankTurret::GunJoint()
{
    return Joint{TankGunStep, kGunLower, kGunUpper, TankGunMotorGain, s_gunMotorSecond};
}

void TankTurret::Reset()
{
    m_turretTarget = 0.0f;
    m_gunTarget = 0.0f;
    m_fireCooldown = 0.0f;
}

bool TankTurret::ApplyInput(const TurretInput& input, const Matrix44& vehicleMatrix)
{
    m_lastInput = input;
    const float step = TankTurretInputScale * kInputStep;
    m_turretTarget -= step * input.m_yawRate;
    m_gunTarget += step * input.m_pitchRate;
    Matrix44 camera;
    // Runs after the rates are added, so an answering camera overrides them: the yaw correction
    // cancels the step just made and the gun target is replaced.
    if (TurretFollowsCamera != 0 && QueryTurretCamera(camera))
        FollowCamera(camera, vehicleMatrix);
    if (input.m_fire == 0 || m_fireCooldown > 0.0f)
        return false;
    m_fireCooldown = kFireCooldown;
    return true;
}

void TankTurret::FollowCamera(const Matrix44& camera, const Matrix44& vehicleMatrix)
{
    // The camera's row 2 points back from the view: its forward axis is the view direction.
    const Vector4 forward = camera.m_rows[2].Scale(-1.0f);
    const float cameraHeading = Heading(forward);
    const float vehicleHeading = Heading(vehicleMatrix.m_rows[2]);
    const float turretHeading = WrapAngle(vehicleHeading + m_turretTarget);
    // Adding the wrapped difference keeps the target continuous past pi. With vehicle heading 0,
    // target 3.0 and camera heading -3.0, the difference -6.0 wraps to about 0.283 and the target
    // becomes 3.283 instead of jumping to -3.0.
    m_turretTarget += WrapAngle(cameraHeading - turretHeading);
    // The clamp keeps rounding from pushing asin out of its domain, which would give NaN. A
    // forward.y of -0.025 gives a target of about 0.1.
    m_gunTarget = -kCameraGunScale * std::asin(std::clamp(forward.y, -1.0f, 1.0f));
}

void TankTurret::StepCooldown()
{
    if (m_fireCooldown <= 0.0f)
        return;
    m_fireCooldown -= kStepTime;
    if (m_fireCooldown <= 0.0f)
        m_fireCooldown = 0.0f;
}

float TankTurret::LimitTarget(float target, float angle, const Joint& joint)
{
    // The travel limits come last, so they win over the step. For the gun at 0.16 with target 0.5,
    // the step allows 0.21 and the upper limit cuts that to about 0.1745.
    target = std::clamp(target, angle - joint.m_step, angle + joint.m_step);
    return std::clamp(target, joint.m_lower, joint.m_upper);
}

float TankTurret::DriveJoint(PhysicsBody* piece, float target, const Joint& joint)
{
    const float limited = LimitTarget(target, GetJointAngle(piece), joint);
    SetJointMotor(piece, joint.m_gain, joint.m_second);
    SetJointMotorTarget(piece, limited);
    return limited;
}

float TankTurret::WrapAngle(float angle)
{
    // remainder rounds to the nearest whole turn, so 6.0 becomes about -0.283.
    return std::remainder(angle, kTwoPi);
}

float TankTurret::Heading(const Vector4& direction)
{
    return std::atan2(direction.x, direction.z);
}

TankTurret::Shot TankTurret::AimShot(const Matrix44& gunWorld, const Vector4& pivot)
{
    const Vector4 base{pivot.x, pivot.y, pivot.z, 1.0f};
    const Vector4 tip{pivot.x, pivot.y, pivot.z + kMuzzleLength, 1.0f};
    const Vector4 from = gunWorld.TransformPoint(base);
    Shot shot;
    shot.m_muzzle = gunWorld.TransformPoint(tip);
    shot.m_muzzle.w = 1.0f;
    Vector4 along = shot.m_muzzle.Subtract(from);
    along.w = 0.0f;
    const float length = along.Length3();
    // A gun matrix that collapses the barrel to a point gives no direction, so +z stands in and
    // the division by zero is avoided.
    shot.m_direction = length > 0.0f ? along.Divide3(length) : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    shot.m_direction.w = 0.0f;
    return shot;
}

Vector4 TankTurret::RecoilImpulse(const Vector4& direction, float mass)
{
    Vector4 impulse = direction.Scale(kRecoilScale * mass);
    impulse.w = 0.0f;
    return impulse;
}
