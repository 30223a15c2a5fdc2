/*
 * Places the preview camera around the garage's turntable. Two poses are kept, the one blended
 * from and the one blended to, and the getters mix them by m_blend, where 1 is wholly the old pose
 * and 0 wholly the new. SetVehicle starts a blend, and Update steps it and rebuilds the camera
 * matrix, so a new pose, spin or tilt shows only after the next Update. Reset chooses the garage
 * and must come before SetVehicle, since PoseFor takes position and heading from it.
 */
#include "game/garage/GarageTurntable.h"

#include "core/maths/MathsConstants.h"
#include "game/garage/GarageData.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>

namespace
{
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr int32_t kGroundSteps = 6;
constexpr int32_t kGroundRefinements = 4;
constexpr float kRayRadius = 0.15f;
/// Garages whose turntable faces the other way.
constexpr float kTurnedGarageOffset = 180.0f;
} // namespace

void GarageTurntable::Reset(int32_t garage)
{
    m_garage = garage;
    m_vehicle = nullptr;
    m_spin = 0.0f;
    m_tilt = 0.0f;
    m_new = PoseFor(VehicleDefaultHandling(), 0.0f);
    // Equal poses and a blend of 0 mean there is nothing to move through, and the Update below
    // places the camera at once.
    m_old = m_new;
    m_blend = 0.0f;
    Update();
}

GarageTurntable::Pose GarageTurntable::PoseFor(const HandlingBlock& handling, float lift) const
{
    Pose pose;
    pose.m_lookAt = GarageData::GetGaragePosition(m_garage);
    pose.m_lookAt.y += handling.GetFloat(kCameraHeight) + kLookAtLift + lift;
    // The sum is not wrapped, which sine and cosine do not mind: garage 1 with a heading of 270
    // and a camera azimuth of 0 gives 450, the same direction as 90.
    pose.m_azimuth = GarageData::GetGarageHeading(m_garage) + (m_garage >= 1 ? kTurnedGarageOffset : 0.0f) +
                     handling.GetFloat(kCameraAzimuth);
    pose.m_elevation = handling.GetFloat(kCameraElevation);
    pose.m_distance = handling.GetFloat(kCameraDistance);
    return pose;
}

void GarageTurntable::SetVehicle(VehicleBody* vehicle)
{
    m_vehicle = vehicle;
    // The model's own camera values (the tuning leaves them as they are).
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    const HandlingBlock* handling = definition != nullptr ? &definition->GetHandling() : nullptr;
    if (handling == nullptr && vehicle != nullptr)
        handling = vehicle->GetHandling();
    // The mixed pose must be read before m_new and m_blend change. A vehicle changed in the middle
    // of a blend then starts from what is on screen instead of jumping.
    m_old = Pose{GetLookAt(), GetAzimuth(), GetElevation(), GetDistance()};
    m_new =
        PoseFor(handling != nullptr ? *handling : VehicleDefaultHandling(), vehicle != nullptr ? kVehicleLift : 0.0f);
    m_blend = 1.0f;
}

Vector4 GarageTurntable::GetLookAt() const
{
    return Vector4{Mix(m_old.m_lookAt.x, m_new.m_lookAt.x), Mix(m_old.m_lookAt.y, m_new.m_lookAt.y),
                   Mix(m_old.m_lookAt.z, m_new.m_lookAt.z), 1.0f};
}

float GarageTurntable::GetAzimuth() const
{
    return Mix(m_old.m_azimuth, m_new.m_azimuth);
}

float GarageTurntable::GetElevation() const
{
    return Mix(m_old.m_elevation, m_new.m_elevation);
}

float GarageTurntable::GetDistance() const
{
    return Mix(m_old.m_distance, m_new.m_distance);
}

void GarageTurntable::Update()
{
    // With no vehicle the blend stays at 1 after SetVehicle, so the camera holds its last pose
    // until another vehicle is shown.
    if (m_vehicle != nullptr && m_blend > 0.0f)
    {
        m_blend -= 1.0f / kTickRate;
        // A hair of float error must not leave the last step short of the pose.
        if (m_blend <= 1.0e-4f)
        {
            m_blend = 0.0f;
            m_old = m_new;
        }
    }
    const Vector4 lookAt = GetLookAt();
    // The quarter turn puts the camera on the +z side of the look-at point at azimuth 0 with no
    // spin.
    const float azimuth = (GetAzimuth() + 90.0f) * kDegreesToRadians + m_spin;
    const float elevation = GetElevation() * kDegreesToRadians + m_tilt;
    const float distance = GetDistance();
    // The horizontal part keeps length 1 whatever the elevation, so this is not a unit vector. At
    // 30 degrees y is 0.5 and the length about 1.118, so a distance of 5 gives a reach of about
    // 5.59, still 5 metres away horizontally.
    Vector4 direction{std::cos(azimuth), std::sin(elevation), std::sin(azimuth), 0.0f};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    float reach = distance * length;
    if (length > 0.0f)
    {
        direction = Vector4{direction.x / length, direction.y / length, direction.z / length, 0.0f};
        reach = PullIn(lookAt, direction, reach);
    }
    m_cameraPosition =
        Vector4{lookAt.x + direction.x * reach, lookAt.y + direction.y * reach, lookAt.z + direction.z * reach, 1.0f};
    m_camera.MakeLookAt(m_cameraPosition, lookAt, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
}

float GarageTurntable::PullIn(const Vector4& from, const Vector4& direction, float distance)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    // Written as a negation so that a NaN distance also returns here, without casting a ray.
    if (world == nullptr || !(distance > 0.0f))
        return distance;
    const RayDescriptor ray{nullptr, Vector4{from.x, from.y, from.z, 0.0f}, direction, distance, 0xFFFFFFFFu};
    RayCastResult result{};
    ResetRayCastResult(result, distance);
    world->RayCast(ray, result, kGroundSteps, kRayRadius, nullptr, nullptr, kGroundRefinements);
    // A result that is negative or no shorter than the asked distance leaves the camera where it
    // was wanted.
    return result.m_distance < distance && result.m_distance >= 0.0f ? result.m_distance : distance;
}
