/*
 * Turns a vehicle's anchor point into a distance and height, then rebuilds a look-at frame from
 * them at each Update. Init must come first, since it stores the vehicle and seeds the history
 * that Update compares against. SetDirection only records the wanted direction, which takes effect
 * at the next Update. Between updates the class carries the last position, the last step length
 * and a slowdown filter, and these push the frame's base point ahead of the vehicle when it brakes
 * hard.
 */
#include "control/camera/modes/AnchorFollower.h"

#include "control/camera/modes/VehicleCameraData.h"
#include "core/maths/ScalarFunctions.h"

#include <cmath>

namespace
{
constexpr float kNearVertical = 0.99f;
constexpr float kStillStep = 0.05f;
constexpr float kSharpSlowdown = -0.06f;
constexpr float kFilterRate = 0.2f;
constexpr float kMovingSpeed = 0.01f;
constexpr float kTrailerShare = 0.75f;
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vector4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

// A vector no longer than `least` becomes zero, which avoids dividing by a tiny length and makes a
// later offset along it vanish.
Vector4 Normalised(const Vector4& v, float least)
{
    const float length = v.Length3();
    return length > least ? v.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}
} // namespace

AnchorFollower::Parameters AnchorFollower::ComputeParameters(const VehicleBody& vehicle, int32_t anchor)
{
    const bool close = anchor == VehicleCameraData::kCloseChaseAnchor;
    Vector4 point = VehicleCameraData::GetAnchorPoint(vehicle, close ? VehicleCameraData::kChaseAnchor : anchor);
    if (const VehicleBody* trailer = VehicleCameraData::QueryTrailer(vehicle))
    {
        const Vector4 reference = VehicleCameraData::GetAnchorPoint(*trailer, VehicleCameraData::kChaseAnchor);
        // With a trailer, y and z become three quarters of the two anchors' sum, so z values of 4
        // and 8 give 9.
        point.y = kTrailerShare * (point.y + reference.y);
        point.z = kTrailerShare * (point.z + reference.z);
    }
    Parameters parameters;
    parameters.m_distance = Vector4(point.x, point.y, point.z, 0.0f).Length3();
    parameters.m_height = point.y;
    parameters.m_third = VehicleCameraData::kCameraValue;
    parameters.m_fieldOfView = std::fmax(VehicleCameraData::kCameraAngle, kLeastFieldOfView);
    // Written as negated range checks so that a NaN also falls back to the greatest values. The
    // close factor is applied afterwards, so a close camera that falls back sits at 70, not 100.
    if (!(parameters.m_distance >= kLeastDistance && parameters.m_distance <= kGreatestDistance) ||
        !(parameters.m_height >= 0.0f && parameters.m_height <= kGreatestHeight))
    {
        parameters.m_distance = kGreatestDistance;
        parameters.m_height = kGreatestHeight;
    }
    if (close)
        parameters.m_distance *= kCloseDistanceFactor;
    return parameters;
}

float AnchorFollower::SpeedFactor(const Vector4& velocity, bool speedEffects)
{
    if (!speedEffects)
        return 0.0f;
    // At 23.4 m/s the excess is 10 and the factor about 0.203; from 75.98 m/s upwards it stays at
    // about 1.27.
    const float s = std::fmin(velocity.Length3() - kSpeedEffectStart, kSpeedEffectRange);
    return s > 0.0f ? kSpeedEffectScale * s : 0.0f;
}

void AnchorFollower::Init(VehicleBody* vehicle, int32_t anchor)
{
    m_vehicle = vehicle;
    Matrix44 matrix;
    VehicleCameraData::GetMatrix(*vehicle, matrix);
    m_desired = matrix.m_rows[2];
    m_desired.w = 0.0f;
    m_lastValid = std::fabs(m_desired.y) >= kNearVertical ? Vector4{0.0f, 0.0f, 1.0f, 0.0f} : m_desired;
    m_parameters = ComputeParameters(*vehicle, anchor);
    const Vector4 position = VehicleCameraData::GetPosition(*vehicle);
    BuildFrame(position);
    m_previousFrame = m_frame;
    m_slowdownFilter = 0.0f;
    m_speedFactor = 0.0f;
    m_lastStepDistance = 0.0f;
    // Seeding the position keeps the first Update from measuring a step from the default origin.
    m_lastPosition = position;
    m_velocityDirection = Normalised(VehicleCameraData::GetVelocity(*vehicle), kMovingSpeed);
}

void AnchorFollower::SetDirection(const Vector4& direction)
{
    if (std::fabs(m_desired.y) < kNearVertical)
        m_lastValid = m_desired;
    m_desired = direction;
}

void AnchorFollower::Update(bool speedEffects)
{
    if (m_vehicle == nullptr)
        return;
    const Vector4 position = VehicleCameraData::GetPosition(*m_vehicle);
    float moved = position.Subtract(m_lastPosition).Length3();
    if (moved < kStillStep)
        moved = 0.0f;
    float x = moved - m_lastStepDistance;
    // Only a step at least 0.06 shorter than the last one counts as braking. That leaves x zero or
    // negative, so the filter never rises above 0 and the square root below stays real.
    if (x > kSharpSlowdown)
        x = 0.0f;
    // A harder slowdown takes effect at once, while recovery covers a fifth of the gap per update.
    // Steps of 0.50 and then 0.25 set the filter to -0.25 and push the base 1.0 ahead; a steady
    // step next eases the filter to -0.2.
    if (x < m_slowdownFilter)
        m_slowdownFilter = x;
    m_slowdownFilter = Lerp(m_slowdownFilter, x, kFilterRate);
    m_lastPosition = position;
    m_lastStepDistance = moved;

    const Vector4 base = position.Add3(m_velocityDirection.Scale3(2.0f * std::sqrt(-m_slowdownFilter)));
    const Vector4 velocity = VehicleCameraData::GetVelocity(*m_vehicle);
    m_speedFactor = SpeedFactor(velocity, speedEffects);
    m_previousFrame = m_frame;
    BuildFrame(Vector4(base.x, base.y, base.z, 1.0f));
    // Stored after the frame is built, so the push uses the direction from the previous update. A
    // vehicle that stops dead has no direction of its own any more.
    m_velocityDirection = Normalised(velocity, kMovingSpeed);
}

void AnchorFollower::BuildFrame(const Vector4& base)
{
    // A direction nearly parallel to the up vector gives the look-at no stable sideways axis, so
    // the last usable one stands in.
    const Vector4 direction = std::fabs(m_desired.y) >= kNearVertical ? m_lastValid : m_desired;
    const float d = m_parameters.m_distance;
    const float h = m_parameters.m_height;
    const float t = m_parameters.m_third;
    const Vector4 lookPoint{base.x, base.y + t, base.z, 1.0f};
    const float slope = d > 0.0f ? (h - t) / d : 0.0f;
    Matrix44 along = Matrix44::Identity();
    along.MakeLookAt(kOrigin, Vector4(direction.x, direction.y, direction.z, 1.0f), kUp);
    // The look-at's back row points away from the direction: the camera sits behind the point.
    const Vector4 w = Normalised(along.m_rows[1].Scale3(slope).Add3(along.m_rows[2]), 0.0f);
    // As w has unit length, the camera stays d from the look point whatever the slope. For a level
    // direction with d 10, h 3 and t 1, the slope is 0.2 and the camera sits about 1.96 up and
    // 9.81 back.
    const Vector4 camera{lookPoint.x + w.x * d, lookPoint.y + w.y * d, lookPoint.z + w.z * d, 1.0f};
    m_frame.MakeLookAt(camera, lookPoint, kUp);
}
