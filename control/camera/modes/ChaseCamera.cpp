/*
 * Keeps a camera behind a vehicle, one update per step. The vehicle's forward direction is
 * smoothed, turned by the look and spin angles and given to the anchor follower, whose frame may
 * then be turned with a turret. The rig finds how far back the camera can stand, and the final
 * matrix is rebuilt from that distance around a look point raised by the smoothed height. Attach
 * has to come first, since Update does nothing without a vehicle. The close variant changes only
 * the anchor, the distance scale and the roof counter.
 */
#include "control/camera/modes/ChaseCamera.h"

#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/CameraProbe.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/VehicleCameraData.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/MathsConstants.h"
#include "vehicles/bodies/TankTurret.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kOccupantAim = 0.8f;
constexpr float kBlendRateA = 0.02f;
constexpr float kBlendRateB = 0.015f;
constexpr float kDropSpeed = 5.0f;
constexpr float kDropLookAhead = 0.016f * 60.0f;
constexpr float kFlatGround = 0.998f;
constexpr float kHighestDrop = 6.0f;
constexpr float kDropClearance = 0.8f;
constexpr float kRiseLimitUp = 1.4f;
constexpr float kRiseLimit = 1.0f;
const Vector4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};

// One counter serves all cameras of a type and Attach does not reset it, so a new camera's first
// roof probe can come on any of its first ten updates.
int32_t s_chaseRoofCounter = 0;
int32_t s_closeChaseRoofCounter = 0;

/// v turned by angle about the unit axis.
Vector4 Rotate(const Vector4& v, const Vector4& axis, float angle)
{
    // Rotation about an arbitrary axis: the part of v along the axis stays and the rest turns. An
    // axis that is not of unit length would also scale the result.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vector4 cross = axis.Cross(v);
    const float dot = axis.Dot3(v);
    return Vector4{v.x * c + cross.x * s + axis.x * dot * (1.0f - c), v.y * c + cross.y * s + axis.y * dot * (1.0f - c),
                   v.z * c + cross.z * s + axis.z * dot * (1.0f - c), 0.0f};
}

float WrapPositive(float angle)
{
    // fmod keeps the sign, so a negative remainder is moved up one turn: -1 becomes about 5.28.
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}
} // namespace

ChaseCamera::~ChaseCamera() = default;

int32_t ChaseCamera::GetAnchor() const
{
    return VehicleCameraData::kChaseAnchor;
}

int32_t& ChaseCamera::RoofCounter()
{
    return s_chaseRoofCounter;
}

int32_t CloseChaseCamera::GetAnchor() const
{
    return VehicleCameraData::kCloseChaseAnchor;
}

int32_t& CloseChaseCamera::RoofCounter()
{
    return s_closeChaseRoofCounter;
}

void ChaseCamera::Attach(CharacterInterface* character, int32_t controller, float spinRate)
{
    m_character = character;
    m_vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    if (m_vehicle == nullptr)
        return;
    m_collisionOwner = VehicleCameraData::GetCollisionOwner(*m_vehicle);
    Matrix44 matrix;
    VehicleCameraData::GetMatrix(*m_vehicle, matrix);
    // Starting from the vehicle's own direction keeps the camera from swinging in from the default
    // one.
    m_smoothedDirection = matrix.m_rows[2];
    m_smoothedDirection.w = 0.0f;
    m_smoothingTarget = m_smoothedDirection;
    m_height = 0.0f;
    m_heightTarget = 0.0f;
    m_heightRate = kHeightRate;
    m_occupantBlendA = 0.0f;
    m_occupantBlendB = 0.0f;
    // The follower must be initialised before its parameters and frame are read for the rig below.
    m_follower.Init(m_vehicle, GetAnchor());
    const AnchorFollower::Parameters& anchor = m_follower.GetParameters();
    m_rig.Init(m_follower.GetFrame(),
               std::sqrt(anchor.m_distance * anchor.m_distance + anchor.m_third * anchor.m_third));
    m_controls.reset(CreateCameraLookControls(controller));
    m_spinRate = spinRate;
    // The spin begins at the angle the clock implies, not at 0, and Update carries it on in the
    // same direction.
    m_spinAngle = WrapPositive(-(float(CameraClockTicks()) * spinRate));
    m_look.Start(m_controls.get());
    // Following a tank, the camera turns its turret unless an input is bound to turn it.
    if (VehicleCameraData::GetControlScheme(*m_vehicle) == VehicleCameraData::kTankControlScheme)
        TurretFollowsCamera = LookAroundEnvironment::Read().m_turretRotateBound ? 0 : 1;
}

void ChaseCamera::WatchForRemoval()
{
    m_watch.Watch(m_vehicle);
}

float ChaseCamera::GetChaseDistance() const
{
    const AnchorFollower::Parameters& anchor = m_follower.GetParameters();
    // With anchor values 4 and 3 the base is 5; a speed factor of 1 widens it to 5.65.
    return std::sqrt(anchor.m_distance * anchor.m_distance + anchor.m_third * anchor.m_third) *
           (1.0f + kSpeedWidening * m_follower.GetSpeedFactor()) * GetDistanceScale();
}

void ChaseCamera::Update()
{
    // Leave before the vehicle pointer is used: once the body is gone it must not be touched, and
    // the rig keeps its last matrices.
    if (m_vehicle == nullptr || m_watch.IsGone())
        return;
    VehicleBody& vehicle = *m_vehicle;
    m_spinAngle = WrapPositive(m_spinAngle - m_spinRate);

    if (VehicleCameraData::GetControlScheme(vehicle) == VehicleCameraData::kTankControlScheme)
        m_look.Update(nullptr, true);
    else if (m_character != nullptr && m_character->GetState() == ECharacterState_Seated)
        m_look.Update(m_controls.get(), false);

    Matrix44 matrix;
    VehicleCameraData::GetMatrix(vehicle, matrix);
    // A vehicle lying exactly upside down leaves the smoothed direction as it was.
    if (matrix.m_rows[1].y != -1.0f)
    {
        m_smoothingTarget = Vector4(matrix.m_rows[2].x, matrix.m_rows[2].y, matrix.m_rows[2].z, 0.0f);
        // Each update closes 3.28% of the gap, so about half of it is gone after 21 updates.
        m_smoothedDirection = m_smoothedDirection.Add3(m_smoothingTarget.Subtract(m_smoothedDirection).Scale3(kSmoothingRate));
    }
    const VehicleCameraData::Turret turret = VehicleCameraData::QueryTurret(vehicle);

    const Vector4 up{matrix.m_rows[1].x, matrix.m_rows[1].y, matrix.m_rows[1].z, 0.0f};
    const Vector4 right{matrix.m_rows[0].x, matrix.m_rows[0].y, matrix.m_rows[0].z, 0.0f};
    Vector4 direction = Rotate(m_smoothedDirection, up, m_look.GetYaw() + m_spinAngle);
    direction = Rotate(direction, right, m_look.GetPitch());
    m_follower.SetDirection(direction);
    const bool speedEffects = CameraProfile::Get().AreSpeedEffectsOn();
    m_follower.Update(speedEffects);
    if (!LookAroundInput::s_turretMouse && turret.m_hasRotation)
    {
        Matrix44& frame = m_follower.GetFrameForUpdate();
        // The frame is taken relative to the turret's pivot, turned and put back, so that it
        // swings around the pivot and not the world's origin.
        Matrix44 local = frame;
        local.m_rows[3] = frame.m_rows[3].Subtract(turret.m_pivot);
        local.m_rows[3].w = 1.0f;
        frame = Matrix44::Multiply(local, turret.m_rotation);
        frame.m_rows[3] = frame.m_rows[3].Add3(turret.m_pivot);
        frame.m_rows[3].w = 1.0f;
    }

    const Vector4 position = VehicleCameraData::GetPosition(vehicle);
    const Vector4 velocity = VehicleCameraData::GetVelocity(vehicle);
    UpdateHeight(vehicle, position, velocity);

    const float aim =
        m_character != nullptr && (m_character->IsAiming() || m_character->IsWeaponRaised()) ? kOccupantAim : 0.0f;
    // While the character aims, the blend creeps toward 0.8: the first update gives 0.016 of the
    // eye's horizontal offset, and it fades the same way afterwards.
    m_occupantBlendA += (aim - m_occupantBlendA) * kBlendRateA;
    m_occupantBlendB += (aim - m_occupantBlendB) * kBlendRateB;
    // A copy, so the shift toward the eye does not build up in the follower's own frame.
    Matrix44 frame = m_follower.GetFrame();
    if (VehicleCameraData::GetDynamicsType(vehicle) != VehicleCameraData::kMotorbikeDynamics && m_character != nullptr)
    {
        Vector4 eye{0.0f, 0.0f, 0.0f, 1.0f};
        m_character->GetEyePointAt(eye, 1.0f);
        frame.m_rows[3].x += m_occupantBlendA * (eye.x - position.x);
        frame.m_rows[3].z += m_occupantBlendA * (eye.z - position.z);
    }

    const float distance = GetChaseDistance();
    const Vector4 back = frame.m_rows[2];
    Vector4 aimPoint = frame.m_rows[3].Subtract(back.Scale3(distance));
    aimPoint.y += m_height;
    aimPoint.w = 1.0f;

    float reached = distance;
    m_rig.Update(frame, distance, m_collisionOwner, &reached);
    // The close camera's scaled distance is almost 0; the floor of 0.5 keeps the camera off its
    // look point, where LookAt could not turn it.
    reached = std::fmax(reached, kLeastRigDistance);
    Matrix44& rigMatrix = m_rig.GetMatrixForUpdate();
    // The rig probed without the height, so only its distance is used. If it reached 3 of 5, the
    // camera stands 3 behind the raised look point.
    rigMatrix.m_rows[3] = aimPoint.Add3(back.Scale3(reached));
    rigMatrix.m_rows[3].w = 1.0f;
    CameraRig::LookAt(rigMatrix, aimPoint);

    // After a snap, blending from the old matrix would sweep the view across. This has to follow
    // the final placement, because it copies that matrix.
    if (m_look.HasSnapped())
        m_rig.ShiftByVelocity(velocity);
}

void ChaseCamera::UpdateHeight(VehicleBody& vehicle, const Vector4& position, const Vector4& velocity)
{
    int32_t& counter = RoofCounter();
    if (++counter >= kRoofProbePeriod)
    {
        counter = 0;
        CameraRayHit hit;
        if (CameraProbeWorld::Get().CastRay(position, kUpAxis, kRoofProbeLength, m_collisionOwner,
                                            CameraProbeWorld::kCameraGroupMask, hit))
        {
            // The result holds until the next probe: under a roof the updates in between skip the
            // ground query and let the height sink to 0.
            m_sky = false;
            m_heightTarget = 0.0f;
            m_height -= m_height * m_heightRate;
            return;
        }
        m_sky = true;
    }
    if (m_sky)
    {
        m_heightTarget = 0.0f;
        const float horizontalSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        if (horizontalSpeed > kDropSpeed)
        {
            // Looks 0.96 seconds ahead: at speed 20 the ground is sampled 19.2 away.
            const Vector4 ahead = position.Add3(velocity.Scale3(kDropLookAhead));
            const CameraGroundSample ground = CameraProbeWorld::Get().QueryGround(Vector4(ahead.x, ahead.y, ahead.z, 1.0f));
            float rise = ground.m_found ? ahead.y - ground.m_height : 0.0f;
            const float limit = ground.m_found && ground.m_height > position.y ? kRiseLimitUp : kRiseLimit;
            // Nearly level ground, within about 3.6 degrees, and drops deeper than 6 raise
            // nothing.
            if (std::fabs(ground.m_normal.y) > kFlatGround || rise > kHighestDrop)
                rise = 0.0f;
            // A drop of 1.5 asks for 0.7, and one of 3 is cut to the limit of 1. With no wheel
            // touching the target stays 0.
            if (rise > kDropClearance && VehicleCameraData::AnyWheelTouches(vehicle))
                m_heightTarget = std::fmin(limit, rise - kDropClearance);
        }
    }
    // Moves 1/120 of the gap per update, so a changed target never makes the camera jump.
    m_height -= (m_height - m_heightTarget) * m_heightRate;
}

void ChaseCamera::GetMatrix(Matrix44& out) const
{
    m_rig.GetMatrix(out);
}

void ChaseCamera::ApplyToView(CameraViewParameters& view)
{
    m_rig.GetBlended(view.m_viewMatrix);
    // This adds to the value passed in, so the view must arrive with a fresh default each frame or
    // the widening would pile up. A speed factor of 1 turns 1.308 into 1.558.
    view.m_fieldOfView += kFieldOfViewWidening * m_follower.GetSpeedFactor();
}
