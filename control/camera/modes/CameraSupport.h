#pragma once

#include "core/maths/Vector4.h"

class CharacterInterface;
class TrackingCamera;
class VehicleBody;

/// The four values a scripted tracking camera is made with.
struct TrackingCameraValues
{
    float m_zoom = 1.0f;
    float m_effect = 0.0f;
    float m_gameSpeed = 1.0f;
    float m_heightOffset = 0.0f;
};

/// Where a scripted camera watching `target` stands: the clearest spot of a fan of directions around
/// the preferred one (the motion's direction when it moves at 2.4 or more) at up to `distance`,
/// not below the ground, in a tree or behind a wall; the current camera's position when none is
/// clear. `ignore` is the owner the casts look through (null: the body the target lies in); mode 1
/// casts against the camera group only.
Vector4 PlaceCameraWithCollision(const Vector4& target, const Vector4& preferredDirection, const Vector4& motion,
                                 float distance, const void* ignore, int mode);

/// A tracking camera (type 83) watching the vehicle from six times its size behind it; null when
/// no mode could be made. The caller owns it (DeleteObject).
TrackingCamera* CreateVehicleCamera(VehicleBody& vehicle, const TrackingCameraValues& values);
/// A character tracking camera (type 84) 8 units from the character.
TrackingCamera* CreateCharacterCamera(CharacterInterface& character, const Vector4& position, const Vector4& forward,
                                      const TrackingCameraValues& values);

/// How far the point lies below the water surface plus 0.7 (0 above it, and where there is no water).
float WaterClearance(const Vector4& point);
