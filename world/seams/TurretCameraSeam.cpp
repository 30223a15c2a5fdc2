// The tank's turret follows the current camera's active mode.
#include "core/registry/StaticRegistration.h"
#include "vehicles/bodies/TankTurret.h"
#include "world/seams/PresentationSeams.h"

namespace
{
bool ActiveCameraMatrix(Matrix44& out)
{
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return false;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    bool followsTarget = false;
    // The listener is the active mode's matrix (the least camera's own); a camera without a mode
    // answers false.
    return camera->GetListener(out, velocity, followsTarget);
}
} // namespace

static const StaticRegistration s_registration{[] { SetTurretCameraQuery(&ActiveCameraMatrix); }};
