#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class DrawModeHolder;
class VehicleBody;

/// What the cameras read of a vehicle, in one place: its place and motion, its definition's anchor
/// points and camera values, and the queries the cameras ask of it.
namespace VehicleCameraData
{
/// The definition's camera values. No vehicle data stores them yet: every definition answers these.
inline constexpr float kCameraValue = 1.2f; ///< metres: the height of the chase camera's look point
inline constexpr float kCameraAngle = 0.9f; ///< radians: the chase camera's field-of-view value
inline constexpr float kCameraReach = 6.0f; ///< metres: how near the thrill camera counts as close

/// Dynamics types the cameras tell apart.
inline constexpr int32_t kMotorbikeDynamics = 320;
inline constexpr int32_t kSpecialDynamics = 321;
/// The control scheme of tanks.
inline constexpr int32_t kTankControlScheme = 312;

/// Anchor points of the vehicle cameras.
inline constexpr int32_t kRearAnchor = 16;
inline constexpr int32_t kChaseAnchor = 17;
inline constexpr int32_t kAttachedAnchor = 21;
inline constexpr int32_t kBonnetAnchor = 23;
inline constexpr int32_t kCloseChaseAnchor = 24;

/// Nitro state (query 41).
struct Nitro
{
    bool m_active = false;
    float m_level = 0.0f;
};
/// Turret rotation and pivot (query 52).
struct Turret
{
    Matrix44 m_rotation = Matrix44::Identity();
    Vector4 m_pivot{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_hasRotation = false;
};

Vector4 GetPosition(const VehicleBody& vehicle);
void GetMatrix(const VehicleBody& vehicle, Matrix44& out);
Vector4 GetVelocity(const VehicleBody& vehicle);
/// The anchor point (a point in the vehicle's frame; the origin without a definition).
Vector4 GetAnchorPoint(const VehicleBody& vehicle, int32_t anchor);
int32_t GetDynamicsType(const VehicleBody& vehicle);
int32_t GetControlScheme(const VehicleBody& vehicle);
/// The identity its bodies report to the camera probes (its main physics body; null without one).
const void* GetCollisionOwner(const VehicleBody& vehicle);
/// The vehicle's draw-mode interface, or null when it has none.
DrawModeHolder* GetDrawModeHolder(VehicleBody& vehicle);
/// Whether any wheel touches the ground (a contact value of at least 0.01).
bool AnyWheelTouches(const VehicleBody& vehicle);
/// The definition's extent vector turned by its reference matrix: its box size.
Vector4 GetModelExtent(const VehicleBody& vehicle);

/// The definition's flame points (points in the vehicle's frame, at most four); how many.
int32_t GetFlamePoints(const VehicleBody& vehicle, Vector4 (&out)[4]);

/// The vehicle's coupled trailer (vehicle query 47), or null.
VehicleBody* QueryTrailer(const VehicleBody& vehicle);
/// Queries no vehicle answers yet: nitro none, no turret.
Nitro QueryNitro(const VehicleBody& vehicle);
Turret QueryTurret(const VehicleBody& vehicle);
} // namespace VehicleCameraData
