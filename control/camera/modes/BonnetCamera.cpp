/*
 * Places a camera at one of two points fixed to the vehicle: the front one turns with the look
 * controls, the rear one takes the vehicle's own orientation. Setup reads both points and computes
 * a first matrix; each Update then keeps the old matrix as m_previous and computes a new
 * m_current. ApplyToView blends the two by the camera clock's fraction, so both must hold usable
 * matrices before it runs.
 */
#include "control/camera/modes/BonnetCamera.h"

#include "control/camera/modes/AnchorFollower.h"
#include "control/camera/modes/CameraProbe.h"
#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/VehicleCameraData.h"
#include "core/maths/MathsConstants.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>

BonnetCamera::~BonnetCamera() = default;

void BonnetCamera::Setup(VehicleBody* vehicle, int32_t controller)
{
    m_vehicle = vehicle;
    if (vehicle == nullptr)
        return;
    m_controls.reset(CreateCameraLookControls(controller));
    m_specialClass = VehicleCameraData::GetDynamicsType(*vehicle) == VehicleCameraData::kSpecialDynamics;
    m_cameraPoint = VehicleCameraData::GetAnchorPoint(*vehicle, VehicleCameraData::kBonnetAnchor);
    m_rearPoint = VehicleCameraData::GetAnchorPoint(*vehicle, VehicleCameraData::kRearAnchor);
    m_look.Start(m_controls.get());
    if (m_controls != nullptr)
        m_lookBack = std::fabs(m_look.GetYaw()) > kHalfPi;
    // ComputeMatrix ignores the angle when looking back, so the quarter turn passed here is only a
    // placeholder.
    ComputeMatrix(m_lookBack ? kHalfPi : m_look.GetYaw(), m_lookBack);
    // Equal matrices make the first blend stand still instead of moving in from an old pose.
    m_previous = m_current;
    m_speedFactor = 0.0f;
}

void BonnetCamera::Update()
{
    if (m_vehicle == nullptr)
        return;
    m_previous = m_current;
    m_look.Update(m_controls.get(), false);
    float angle = 0.0f;
    bool lookBack = m_lookBack;
    if (m_controls != nullptr)
    {
        angle = m_look.GetYaw();
        // Looking more than a quarter turn away from the front, the view moves to the rear point.
        lookBack = std::fabs(angle) > kHalfPi;
    }
    else if (lookBack)
    {
        angle = kHalfPi;
    }
    ComputeMatrix(angle, lookBack);
    // On a change between the front and rear points both matrices are made equal, so the view cuts
    // across instead of gliding through the vehicle.
    if (lookBack != m_lookBack)
        m_previous = m_current;
    m_lookBack = lookBack;
    m_speedFactor = AnchorFollower::SpeedFactor(VehicleCameraData::GetVelocity(*m_vehicle),
                                                CameraProfile::Get().AreSpeedEffectsOn());
}

void BonnetCamera::ComputeMatrix(float angle, bool lookBack)
{
    Matrix44 vehicleMatrix;
    VehicleCameraData::GetMatrix(*m_vehicle, vehicleMatrix);
    if (lookBack)
    {
        m_current = vehicleMatrix;
        m_current.m_rows[3] = vehicleMatrix.TransformPoint(m_rearPoint);
        m_current.m_rows[3].w = 1.0f;
    }
    else
    {
        // The local turn and offset are applied first and the vehicle's matrix second, so the
        // camera point moves and tilts with the vehicle. At a look angle of 0 the view is still
        // half a turn from the vehicle's matrix.
        Matrix44 local = Matrix44::TurnAboutY(angle + kPi);
        local.m_rows[3] = Vector4{m_cameraPoint.x, m_cameraPoint.y, m_cameraPoint.z, 1.0f};
        m_current = Matrix44::Multiply(local, vehicleMatrix);
    }
    // Keep the camera out of walls between the vehicle's centre and its camera point.
    const Vector4 origin = VehicleCameraData::GetPosition(*m_vehicle);
    const Vector4 offset = m_current.m_rows[3].Subtract(origin);
    const float reach = offset.Length3();
    // A camera point on the vehicle's position gives no ray direction and would divide by zero.
    if (reach <= 0.0f)
        return;
    const Vector4 direction = offset.Scale3(1.0f / reach);
    CameraRayHit hit;
    // The ray runs past the camera by the clearance, so a wall just beyond it counts too. If the
    // clearance were 0.1 and the reach 2.0, a hit at 2.05 would pull the camera back to 1.95. The
    // clamp at 0 stops it from passing behind the origin.
    if (CameraProbeWorld::Get().CastRay(origin, direction, reach + kWallClearance,
                                        VehicleCameraData::GetCollisionOwner(*m_vehicle),
                                        CameraProbeWorld::kCameraGroupMask, hit) &&
        hit.m_distance - kWallClearance < reach)
    {
        const Vector4 moved = origin.Add3(direction.Scale3(std::fmax(hit.m_distance - kWallClearance, 0.0f)));
        m_current.m_rows[3] = Vector4{moved.x, moved.y, moved.z, 1.0f};
    }
}

void BonnetCamera::ApplyToView(CameraViewParameters& view)
{
    if (!m_specialClass && m_vehicle != nullptr)
    {
        CameraViewParameters::DrawModePair& pair = view.m_drawModes[2];
        pair.m_holder = VehicleCameraData::GetDrawModeHolder(*m_vehicle);
        pair.m_drawMode = kVehicleDrawMode;
    }
    view.m_viewMatrix = Matrix44::Blend(m_previous, m_current, CameraClockFraction(), 1, 2);
    // The widening is added to what the view already holds, so the caller must set the base field
    // of view before each call or it keeps growing.
    view.m_fieldOfView += kFieldOfViewWidening * m_speedFactor;
}
