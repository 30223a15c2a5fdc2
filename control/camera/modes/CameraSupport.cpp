/*
 * Builds the scripted tracking cameras for a vehicle or a character. Both paths first find a clear
 * standing place, then create the mode and set it up there with the caller's values. They differ
 * in how the distance is chosen, in what the casts look through and in how the target is handed
 * over.
 */
#include "control/camera/modes/CameraSupport.h"

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/ScriptedCameras.h"
#include "control/camera/modes/VehicleCameraData.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>

namespace
{
constexpr float kVehicleDistanceScale = 6.0f;
constexpr float kCharacterDistance = 8.0f;
constexpr int32_t kEveryStep = 1;
constexpr int32_t kDrawModeNone = 1;

} // namespace

TrackingCamera* CreateVehicleCamera(VehicleBody& vehicle, const TrackingCameraValues& values)
{
    // The distance grows with the model: an extent of length 2.5 puts the camera up to 15 away.
    const float distance = kVehicleDistanceScale * VehicleCameraData::GetModelExtent(vehicle).Length3();
    Matrix44 matrix;
    VehicleCameraData::GetMatrix(vehicle, matrix);
    const Vector4 position = PlaceCameraWithCollision(VehicleCameraData::GetPosition(vehicle), matrix.m_rows[2],
                                                      VehicleCameraData::GetVelocity(vehicle), distance,
                                                      VehicleCameraData::GetCollisionOwner(vehicle), 1);
    auto* const camera = CreateCameraModeAs<TrackingCamera>(ECameraModeType_Tracking);
    // A failed creation skips the setup and reaches the caller as null.
    if (camera != nullptr)
        camera->Setup(position, &vehicle, values.m_zoom, values.m_effect, values.m_gameSpeed, values.m_heightOffset,
                      VehicleCameraData::GetDrawModeHolder(vehicle), kDrawModeNone, kEveryStep);
    return camera;
}

TrackingCamera* CreateCharacterCamera(CharacterInterface& character, const Vector4& position, const Vector4& forward,
                                      const TrackingCameraValues& values)
{
    // With no motion the character's forward stays the preferred direction, and the null owner
    // leaves the casts to look through whatever body the position lies in.
    const Vector4 placed = PlaceCameraWithCollision(position, forward, Vector4{0.0f, 0.0f, 0.0f, 0.0f},
                                                    kCharacterDistance, nullptr, 1);
    auto* const camera = CreateCameraModeAs<CharacterTrackingCamera>(ECameraModeType_CharacterTracking);
    if (camera != nullptr)
    {
        // The character is given separately because the object Setup takes, the vehicle in the
        // other path, is null here.
        camera->SetCharacterTarget(&character);
        camera->Setup(placed, nullptr, values.m_zoom, values.m_effect, values.m_gameSpeed, values.m_heightOffset,
                      nullptr, kDrawModeNone, kEveryStep);
    }
    return camera;
}

float WaterClearance(const Vector4& /*point*/)
{
    // The water surface answers no height anywhere until the water comes: no clearance is needed.
    return 0.0f;
}
