#pragma once

#include "core/maths/Matrix44.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"

#include <cstdint>

struct CameraViewParameters;

/// The object types of the camera modes.
enum ECameraModeType : int32_t
{
    ECameraModeType_Chase = 74,
    ECameraModeType_CloseChase = 75,
    ECameraModeType_Orbit = 76,
    ECameraModeType_Bonnet = 77,
    ECameraModeType_Thrill = 78,
    ECameraModeType_OnFoot = 79,
    ECameraModeType_Death = 80,
    ECameraModeType_Attached = 81,
    ECameraModeType_Fixed = 82,
    ECameraModeType_Tracking = 83,
    ECameraModeType_CharacterTracking = 84,
    ECameraModeType_Free = 85,
    ECameraModeType_MountedGun = 86,
    /// No mode has been made.
    ECameraModeType_None = 336,
};

/// The object pool of the camera modes (all but the mounted-gun camera, which comes from the heap)
/// and its size, reserved while a camera exists.
inline constexpr int kCameraModePool = 25;
inline constexpr int kCameraModePoolSize = 16;

/// One camera behaviour: it follows something, moves once per world step and fills the view
/// parameters once per drawn frame. Made by type number (CreateObjectOfType) and released with
/// DeleteObject by its owner.
class CameraMode
{
public:
    virtual ~CameraMode() = default;
    /// The mode's current camera matrix (rows right, up, back, position).
    virtual void GetMatrix(Matrix44& out) const = 0;
    /// One world step.
    virtual void Update() = 0;
    /// Fills the record for the frame being drawn.
    virtual void ApplyToView(CameraViewParameters& view) = 0;
    /// The object the mode follows is gone (a watched vehicle's body went back to the vehicle
    /// system): the camera hands the view back to the player's own mode.
    virtual bool HasLostItsObject() const { return false; }
};

/// A camera mode of the given type number as the class `Mode`, or null (a mode of another class is
/// given back).
template <typename Mode>
Mode* CreateCameraModeAs(int32_t type)
{
    CameraMode* const mode = CreateObjectOfType<CameraMode>(type);
    auto* const typed = dynamic_cast<Mode*>(mode);
    if (typed == nullptr && mode != nullptr)
        DeleteObject(mode);
    return typed;
}

/// The interpolation fraction of the frame being drawn between the last two world steps (0 without
/// a game clock).
float CameraClockFraction();
/// World steps taken (0 without a game clock).
int32_t CameraClockTicks();
