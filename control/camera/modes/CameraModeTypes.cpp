/*
 * Ties the camera mode type numbers to the functions that create the modes, which lets
 * CreateCameraModeAs ask for a mode by number. The pooled modes go through one helper that
 * declares the class for the shared pool and then registers its creator. The registrations sit in
 * a function handed to a static object, so no other code here calls them.
 */
#include "control/camera/modes/BonnetCamera.h"
#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/ChaseCamera.h"
#include "control/camera/modes/DeathCamera.h"
#include "control/camera/modes/MountedGunCamera.h"
#include "control/camera/modes/OnFootCamera.h"
#include "control/camera/modes/ThrillCamera.h"
#include "control/camera/modes/ScriptedCameras.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

namespace
{
template <typename Mode>
void RegisterPooledMode(int type)
{
    DeclarePooledType<Mode>(kCameraModePool);
    RegisterObjectType(&CreateInPool<Mode, kCameraModePool, CameraMode>, type);
}
} // namespace

static const StaticRegistration s_registration{[] {
    RegisterPooledMode<ChaseCamera>(ECameraModeType_Chase);
    RegisterPooledMode<CloseChaseCamera>(ECameraModeType_CloseChase);
    RegisterPooledMode<OrbitCamera>(ECameraModeType_Orbit);
    RegisterPooledMode<BonnetCamera>(ECameraModeType_Bonnet);
    RegisterPooledMode<ThrillCamera>(ECameraModeType_Thrill);
    RegisterPooledMode<OnFootCamera>(ECameraModeType_OnFoot);
    RegisterPooledMode<DeathCamera>(ECameraModeType_Death);
    RegisterPooledMode<AttachedCamera>(ECameraModeType_Attached);
    RegisterPooledMode<FixedCamera>(ECameraModeType_Fixed);
    RegisterPooledMode<TrackingCamera>(ECameraModeType_Tracking);
    RegisterPooledMode<CharacterTrackingCamera>(ECameraModeType_CharacterTracking);
    RegisterPooledMode<FreeCamera>(ECameraModeType_Free);
    // Registered directly, since RegisterPooledMode would declare the class for the pool and
    // create it there.
    RegisterObjectType(&CreateOnHeap<MountedGunCamera, CameraMode>, ECameraModeType_MountedGun);
}};
