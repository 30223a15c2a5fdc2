/*
 * Moves and aims five kinds of camera: hung on an object, standing still, tracking from a fixed
 * place, flown by a controller and circling a vehicle. The attached, tracking and free cameras
 * keep a previous and a current state; Update advances them and ApplyToView blends between them by
 * the clock fraction, while the orbit camera leaves that blend to its rig. Attach or Setup comes
 * first and sets both states alike, so the first view does not blend in from an old place.
 * WatchForRemoval comes after it, because it watches the pointers stored at that moment.
 */
#include "control/camera/modes/ScriptedCameras.h"

#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/VehicleCameraData.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/CameraMoveInputDescriber.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/maths/FastTrig.h"
#include "core/maths/MathsConstants.h"
#include "core/maths/PositionedObject.h"
#include "core/maths/ScalarFunctions.h"
#include "core/registry/DeleteObject.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

// A null object gives the identity, so a local matrix or point is then taken as a world one.
Matrix44 ObjectMatrix(const PositionedObject* object)
{
    Matrix44 matrix = Matrix44::Identity();
    if (object != nullptr)
        object->GetMatrix(matrix);
    return matrix;
}

/// matrix turned by angle about the unit axis through its own position.
Matrix44 TurnAbout(const Matrix44& matrix, const Vector4& axis, float angle)
{
    // Rodrigues' formula: v cos + (axis x v) sin + axis (axis . v)(1 - cos). It holds only for an
    // axis of length 1. Row 3 is left as copied, which is why the position does not move. A
    // quarter turn about the vertical takes (0, 0, 1) to (1, 0, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44 turned = matrix;
    for (int row = 0; row < 3; ++row)
    {
        const Vector4& v = matrix.m_rows[row];
        const Vector4 cross = axis.Cross(v);
        const float dot = axis.Dot3(v);
        turned.m_rows[row] = Vector4{v.x * c + cross.x * s + axis.x * dot * (1.0f - c),
                                     v.y * c + cross.y * s + axis.y * dot * (1.0f - c),
                                     v.z * c + cross.z * s + axis.z * dot * (1.0f - c), 0.0f};
    }
    return turned;
}

float WrapPositive(float angle)
{
    // fmod keeps the sign of its input, so a negative rest needs one more full turn: -1 becomes
    // about 5.283.
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}
} // namespace

// --- AttachedCamera ----------------------------------------------------------------------------

void AttachedCamera::AttachLooking(const PositionedObject* object, const Vector4& localPoint,
                                   const PositionedObject* target)
{
    m_object = object;
    m_target = target;
    m_localPoint = localPoint;
    Place();
    m_previous = m_current;
}

void AttachedCamera::AttachWithMatrix(const PositionedObject* object, const Matrix44& localMatrix)
{
    m_object = object;
    // The null target is what makes Place use the local matrix instead of the look-at branch.
    m_target = nullptr;
    m_localMatrix = localMatrix;
    Place();
    m_previous = m_current;
}

void AttachedCamera::WatchForRemoval()
{
    // Attaching again does not move these watches, so this has to be called anew after each
    // attach.
    m_objectWatch.Watch(m_object);
    m_targetWatch.Watch(m_target);
}

void AttachedCamera::Place()
{
    // Once a watched object is gone its pointer must not be read; m_current simply keeps its last
    // value.
    if (HasLostItsObject())
        return;
    const Matrix44 objectMatrix = ObjectMatrix(m_object);
    if (m_target == nullptr)
    {
        // The local matrix comes first, so its offset and rotation are taken in the object's frame
        // and follow the object as it turns.
        m_current = Matrix44::Multiply(m_localMatrix, objectMatrix);
        return;
    }
    Vector4 point = objectMatrix.TransformPoint(m_localPoint);
    point.w = 1.0f;
    // Starts from the current matrix, not the identity, so that there is a last orientation to
    // keep.
    Matrix44 look = m_current;
    look.m_rows[3] = point;
    // A target straight below or above the point keeps the last orientation.
    CameraRig::LookAt(look, m_target->GetPositionValue());
    m_current = look;
}

void AttachedCamera::Update()
{
    // Copied even when the object is gone: Place then changes nothing, both matrices become equal
    // and the blend stands still.
    m_previous = m_current;
    Place();
}

void AttachedCamera::ApplyToView(CameraViewParameters& view)
{
    view.m_viewMatrix = Matrix44::Blend(m_previous, m_current, CameraClockFraction(), 1, 2);
}

Matrix44 AttachedCamera::AnchorMatrix(const VehicleBody& vehicle, int32_t anchor)
{
    Matrix44 local = Matrix44::Identity();
    // Two rows are negated together because negating one alone would mirror the picture.
    if (anchor != VehicleCameraData::kRearAnchor)
    {
        local.m_rows[0] = Vector4{-1.0f, 0.0f, 0.0f, 0.0f};
        local.m_rows[2] = Vector4{0.0f, 0.0f, -1.0f, 0.0f};
    }
    const Vector4 point = VehicleCameraData::GetAnchorPoint(vehicle, anchor);
    local.m_rows[3] = Vector4{point.x, point.y, point.z, 1.0f};
    return local;
}

// --- FixedCamera -------------------------------------------------------------------------------

void FixedCamera::Setup(const Matrix44& matrix, float divisor, float effectFactor, float speedFactor)
{
    m_matrix = matrix;
    // Written as a >= test so that NaN fails it and becomes 1; ApplyToView can then divide without
    // widening the view.
    m_divisor = divisor >= 1.0f ? divisor : 1.0f;
    m_effectFactor = effectFactor;
    m_speedFactor = speedFactor;
}

void FixedCamera::ApplyToView(CameraViewParameters& view)
{
    // The matrix replaces the one in the view, but the other values scale what the view already
    // holds. Applying this twice to one view would therefore apply the factors twice.
    view.m_viewMatrix = m_matrix;
    view.m_fieldOfView /= m_divisor;
    view.m_effectAmount *= m_effectFactor;
    view.m_gameSpeedFactor *= m_speedFactor;
}

// --- TrackingCamera ----------------------------------------------------------------------------

float TrackingCamera::FieldOfView(float distance, float zoom)
{
    // At zoom 1 the distance drops out: b is 256, the divisor about 70.4 and the result about 1.04
    // radians. At zoom 2 and distance 10, b is 341.6, the divisor about the same and the result
    // about 0.34. The cap of 800 is reached at zoom 2 from a distance of about 63.5.
    zoom = std::max(zoom, kLeastZoom);
    const float b = std::min(800.0f, distance * (zoom - 1.0f) * 8.5625f + 256.0f);
    // Below zoom 1 the distance term is negative and b would fall past zero far away. The floor of
    // 1, with a first factor that is just above zero at kLeastZoom, keeps the divisor positive.
    const float divisor = (zoom * 0.7248497f - 0.44969946f) * std::max(b, 1.0f);
    return FastAtan(120.0f / divisor);
}

Vector4 TrackingCamera::GetTargetPoint() const
{
    // A character takes precedence over the target object; with neither, the point is the origin
    // raised by the height offset. SetCharacterTarget must come before Setup if the first aim is
    // to use the character.
    Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_character != nullptr)
        m_character->GetCentrePoint(point);
    else if (m_target != nullptr)
        point = m_target->GetPositionValue();
    point.y += m_heightOffset;
    point.w = 1.0f;
    return point;
}

void TrackingCamera::Setup(const Vector4& position, const PositionedObject* target, float zoom, float effect,
                           float gameSpeed, float heightOffset, DrawModeHolder* drawModeObject, int32_t drawMode,
                           int32_t period)
{
    m_position = Vector4{position.x, position.y, position.z, 1.0f};
    m_target = target;
    m_zoom = zoom >= kLeastZoom ? zoom : kLeastZoom;
    m_effect = effect;
    m_gameSpeed = gameSpeed;
    m_heightOffset = heightOffset;
    m_drawModeObject = drawModeObject;
    m_drawMode = drawMode;
    // ApplyToView divides by the period, so it must not be 0.
    m_period = period >= 1 ? period : 1;
    const Vector4 point = GetTargetPoint();
    m_current = Matrix44::Identity();
    m_current.m_rows[3] = m_position;
    CameraRig::LookAt(m_current, point);
    m_previous = m_current;
    m_fieldOfView = FieldOfView(point.Subtract(m_position).Length3(), m_zoom);
    m_previousFieldOfView = m_fieldOfView;
    m_counter = 0;
}

void TrackingCamera::Update()
{
    // The car it watched is gone: the camera stays, and its draw mode holder went with the car.
    if (m_targetWatch.IsGone())
    {
        m_drawModeObject = nullptr;
        return;
    }
    // With a period of 3, two calls only count and the third aims again. Meanwhile the blend runs
    // from (0 + fraction) / 3 up to nearly 1, so the view arrives at m_current just as it becomes
    // m_previous.
    if (++m_counter < m_period)
        return;
    m_counter = 0;
    m_previousFieldOfView = m_fieldOfView;
    m_previous = m_current;
    const Vector4 point = GetTargetPoint();
    const Vector4 offset = point.Subtract(m_position);
    // Height is left out of the test: a target 0.6 away in both x and z gives 0.72, below 1, and
    // is not aimed at again however high it is. This keeps the view from spinning as something
    // passes overhead. The field of view below still follows the full distance.
    if (offset.x * offset.x + offset.z * offset.z + offset.w * offset.w >= kRetargetDistance * kRetargetDistance)
    {
        m_current.m_rows[3] = m_position;
        CameraRig::LookAt(m_current, point);
    }
    m_fieldOfView = FieldOfView(offset.Length3(), m_zoom);
}

void TrackingCamera::ApplyToView(CameraViewParameters& view)
{
    const float t = (float(m_counter) + CameraClockFraction()) / float(m_period);
    view.m_fieldOfView = Lerp(m_previousFieldOfView, m_fieldOfView, t);
    view.m_viewMatrix = Matrix44::Blend(m_previous, m_current, t, 1, 2);
    view.m_effectAmount = m_effect;
    view.m_gameSpeedFactor = m_gameSpeed;
    for (CameraViewParameters::DrawModePair& pair : view.m_drawModes)
    {
        // Asked again here because the view may be applied after the car has gone but before the
        // next Update clears the pointer.
        pair.m_holder = m_targetWatch.IsGone() ? nullptr : m_drawModeObject;
        pair.m_drawMode = m_drawMode;
    }
}

// --- FreeCamera --------------------------------------------------------------------------------

FreeCamera::~FreeCamera()
{
    DeleteObject(m_context);
}

void FreeCamera::Attach(const Matrix44& matrix, int32_t controller)
{
    m_current = matrix;
    m_previous = matrix;
    // The camera owns its input context, so the old one is freed before another controller's
    // replaces it.
    DeleteObject(m_context);
    m_context = CreateCameraInputContext(controller);
}

void FreeCamera::Update()
{
    m_previous = m_current;
    // Without a context the two matrices are already equal, so the camera stands still.
    if (m_context == nullptr)
        return;
    m_context->Update();
    // An action value of 1 moves the camera 1/6 of a unit per Update, along the axes it had before
    // this step's turn.
    const float moveRight = m_context->GetActionValue(EInputAction_Camera_Move_LeftRight) * kMoveSpeed;
    const float moveUp = m_context->GetActionValue(EInputAction_Camera_Move_UpDown) * kMoveSpeed;
    const float moveForward = m_context->GetActionValue(EInputAction_Camera_Move_BackForward) * kMoveSpeed;
    Vector4 position = m_current.m_rows[3];
    position = position.Add3(m_current.m_rows[0].Scale3(moveRight));
    position = position.Add3(m_current.m_rows[1].Scale3(moveUp));
    // Forward is against row 2, hence the subtraction.
    position = position.Subtract(m_current.m_rows[2].Scale3(moveForward));
    position.w = 1.0f;
    // The first turn is about the world's vertical, the next two about the camera's own rows as
    // left by the turn before, so changing their order changes the result. A value of 1 turns
    // 1/120 radian, about half a degree, per Update.
    Matrix44 turned = TurnAbout(m_current, kUp,
                                -m_context->GetActionValue(EInputAction_Camera_Rotate_LeftRight) * kTurnSpeed);
    turned = TurnAbout(turned, turned.m_rows[0], -m_context->GetActionValue(EInputAction_Camera_Rotate_UpDown) * kTurnSpeed);
    turned = TurnAbout(turned, turned.m_rows[2], -m_context->GetActionValue(EInputAction_Camera_Rotate_Z) * kTurnSpeed);
    turned.m_rows[3] = position;
    // Each step builds on the last, so rounding would slowly skew the axes; TurnAbout also needs
    // them at length 1 next time.
    turned.OrthonormaliseAxes(1, 2);
    m_current = turned;
}

void FreeCamera::ApplyToView(CameraViewParameters& view)
{
    view.m_viewMatrix = Matrix44::Blend(m_previous, m_current, CameraClockFraction(), 1, 2);
}

// --- OrbitCamera -------------------------------------------------------------------------------

Matrix44 OrbitCamera::BuildFrame(const Vector4& direction) const
{
    // As the chase camera's anchor frame: the look point raised by the camera value, the camera
    // behind it along the direction at the offset's length and height.
    const Vector4 position = VehicleCameraData::GetPosition(*m_vehicle);
    const Vector4 lookPoint{position.x, position.y + VehicleCameraData::kCameraValue, position.z, 1.0f};
    // A zero offset would otherwise divide by zero in the slope.
    const float d = m_offsetLength > 0.0f ? m_offsetLength : 1.0f;
    // Rise per unit of distance. With offset length 5, offset height 0 and height 3.2 it is (3.2 -
    // 1.2) / 5 = 0.4. Normalised and scaled by 5, that puts the camera about 1.86 above the look
    // point and 4.64 out from it.
    const float slope = (m_height + m_offsetHeight - VehicleCameraData::kCameraValue) / d;
    Matrix44 along = Matrix44::Identity();
    along.MakeLookAt(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{direction.x, direction.y, direction.z, 1.0f}, kUp);
    Vector4 w = along.m_rows[1].Scale3(slope).Add3(along.m_rows[2]);
    w.SetNormalised3();
    Matrix44 frame;
    frame.MakeLookAt(Vector4{lookPoint.x + w.x * d, lookPoint.y + w.y * d, lookPoint.z + w.z * d, 1.0f}, lookPoint, kUp);
    return frame;
}

void OrbitCamera::Attach(VehicleBody* vehicle, const Vector4& offset, float height, float spinRate)
{
    m_vehicle = vehicle;
    if (vehicle == nullptr)
        return;
    m_collisionOwner = VehicleCameraData::GetCollisionOwner(*vehicle);
    Matrix44 matrix;
    VehicleCameraData::GetMatrix(*vehicle, matrix);
    // Height is dropped so that the orbit starts level; a vehicle standing on its nose leaves
    // almost nothing, and the world's z axis serves instead.
    m_direction = Vector4{matrix.m_rows[2].x, 0.0f, matrix.m_rows[2].z, 0.0f};
    if (m_direction.IsNearlyZero3())
        m_direction = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    m_offsetLength = Vector4{offset.x, offset.y, offset.z, 0.0f}.Length3();
    m_offsetHeight = offset.y;
    m_height = height;
    m_rigDistance = std::sqrt(height * height + m_offsetLength * m_offsetLength);
    // The start angle comes from the clock, not from zero: at tick 100 with a rate of 0.01 it is
    // -1, wrapped to about 5.283.
    m_spinAngle = WrapPositive(-(float(CameraClockTicks()) * spinRate));
    m_spinRate = spinRate;
    // BuildFrame reads the offset and height fields, so they must be set before this.
    m_rig.Init(BuildFrame(m_direction), m_rigDistance);
}

void OrbitCamera::WatchForRemoval()
{
    m_watch.Watch(m_vehicle);
}

void OrbitCamera::Update()
{
    if (m_vehicle == nullptr || m_watch.IsGone())
        return;
    m_spinAngle = WrapPositive(m_spinAngle - m_spinRate);
    Matrix44 matrix;
    VehicleCameraData::GetMatrix(*m_vehicle, matrix);
    const Matrix44 turned = TurnAbout(matrix, kUp, m_spinAngle);
    const Vector4 target{turned.m_rows[2].x, turned.m_rows[2].y, turned.m_rows[2].z, 0.0f};
    // Closes 3.28 percent of the gap per Update, so the camera trails a turning vehicle; for a
    // target that holds still about 13.5 percent is left after 60 Updates.
    m_direction = m_direction.Add3(target.Subtract(m_direction).Scale3(kSmoothingRate));
    // Easing between opposite directions can pass near zero, and within about 8 degrees of
    // vertical no look-at frame is stable. The rig then skips this step while m_direction goes on
    // easing.
    if (m_direction.IsNearlyZero3() || std::fabs(m_direction.y) >= 0.99f * m_direction.Length3())
        return;
    m_rig.Update(BuildFrame(m_direction), m_rigDistance, m_collisionOwner);
}

void OrbitCamera::ApplyToView(CameraViewParameters& view)
{
    m_rig.GetBlended(view.m_viewMatrix);
}
