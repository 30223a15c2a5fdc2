/*
 * Keeps the current foot character AI, mission entity tracker, camera and sound and contact hooks
 * behind plain functions, so callers need not know which implementation is in place. The AI and
 * tracker pointers start at built-in objects and go back to them when set to null, so their
 * accessors can dereference without a check. Contact and sound calls go to an installed function
 * first, otherwise to the default filter or a registered service. A static registration connects
 * the motorbike crash sound and registers four world services.
 */
#include "core/input/InputService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/game/PositionalSounds.h"
#include "vehicles/bodies/VehicleContactFilter.h"
#include "vehicles/dynamics/MotorbikeDynamics.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/seams/VehicleAudioSeams.h"

namespace
{
FootCharacterAi s_leastFootAi;
FootCharacterAi* s_footAi = &s_leastFootAi;
bool s_policeShuttingDown = false;
MissionEntityTracker s_leastTracker;
MissionEntityTracker* s_tracker = &s_leastTracker;
constexpr int32_t kMissionAiUsesPerStep = 64;
int32_t s_missionAiBudget = kMissionAiUsesPerStep;
Camera* s_camera = nullptr;
CameraFactory s_cameraFactory = nullptr;
CameraRelease s_cameraRelease = nullptr;
/// The release that belongs to the camera made (the factory may change meanwhile).
CameraRelease s_madeCameraRelease = nullptr;
VehicleContactFilterFn s_contactFilter = nullptr;
ImpactSoundFn s_impactPlayer = nullptr;
RiderCrashSoundFn s_riderCrashPlayer = nullptr;
} // namespace

FootCharacterAi& FootCharacterAi::Shared()
{
    return *s_footAi;
}

void FootCharacterAi::SetShared(FootCharacterAi* ai)
{
    // The pointer is stored without ownership, so an installed AI must outlive its use here;
    // passing null before it goes puts the built-in one back.
    s_footAi = ai != nullptr ? ai : &s_leastFootAi;
}

TrafficPopulationService* CreateTrafficPopulation(uint32_t seed, RoadNetwork* network, const int32_t* limits9,
                                                  const float* radii4)
{
    auto* const traffic = StoreCreatedService<TrafficPopulationService>(EWorldService_TrafficPopulation);
    // Setup runs only when a service was stored; otherwise the caller gets null back and must
    // check for it.
    if (traffic != nullptr)
        traffic->Setup(seed, network, limits9, radii4);
    return traffic;
}

void DestroyTrafficPopulation()
{
    DestroyService<TrafficPopulationService>(EWorldService_TrafficPopulation);
}

bool IsPoliceShuttingDown()
{
    return s_policeShuttingDown;
}

void ClearTargetReferencesTo(const void* object, int32_t kind)
{
    if (ProximityListService* proximity = GetService<ProximityListService>(EWorldService_ProximityList))
        proximity->ClearReferencesTo(object, kind);
}

void SetPoliceShuttingDown(bool value)
{
    s_policeShuttingDown = value;
}

MissionEntityTracker& MissionEntityTracker::Get()
{
    return *s_tracker;
}

void MissionEntityTracker::Set(MissionEntityTracker* tracker)
{
    s_tracker = tracker != nullptr ? tracker : &s_leastTracker;
}

void ResetMissionAiBudget()
{
    s_missionAiBudget = kMissionAiUsesPerStep;
}

int32_t GetMissionAiBudget()
{
    return s_missionAiBudget;
}

Camera* CreateCamera()
{
    // The old camera goes first, with its own release, because the lines below overwrite both the
    // pointer and the release that belongs to it.
    DestroyCamera();
    s_camera = s_cameraFactory != nullptr ? s_cameraFactory() : new Camera();
    // Captured now, not at deletion: if factory A made this camera and SetCameraFactory then
    // installs B, DestroyCamera still runs A's release.
    s_madeCameraRelease = s_cameraFactory != nullptr ? s_cameraRelease : nullptr;
    return s_camera;
}

void DestroyCamera()
{
    if (s_camera == nullptr)
        return;
    delete s_camera;
    s_camera = nullptr;
    // The release is copied out and both statics are cleared before it is called, so a release
    // that asks for the current camera gets null, and one that calls DestroyCamera returns at
    // once.
    const CameraRelease release = s_madeCameraRelease;
    s_madeCameraRelease = nullptr;
    if (release != nullptr)
        release();
}

Camera* GetCurrentCamera()
{
    return s_camera;
}

void SetCameraFactory(CameraFactory factory, CameraRelease release)
{
    s_cameraFactory = factory;
    s_cameraRelease = release;
}

void ClearMouseMotion()
{
    if (InputService* input = GetService<InputService>(EService_InputService))
        input->ClearMouseMotion();
}

void SetVehicleContactFilter(VehicleContactFilterFn filter)
{
    s_contactFilter = filter;
}

int32_t AskVehicleContactFilter(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact)
{
    return s_contactFilter != nullptr ? s_contactFilter(bodyA, bodyB, contact)
                                      : VehicleContactFilter(bodyA, bodyB, contact);
}

void SetImpactSoundPlayer(ImpactSoundFn player)
{
    s_impactPlayer = player;
}

void PlayImpactSound(const ImpactRecord& impact)
{
    // An installed player takes the impact instead of the service, not as well as it; with neither
    // present the impact is dropped.
    if (s_impactPlayer != nullptr)
        s_impactPlayer(impact);
    else if (ImpactSounds* impacts = GetService<ImpactSounds>(EService_ImpactSounds))
        impacts->Play(impact);
}

void SetRiderCrashSoundPlayer(RiderCrashSoundFn player)
{
    s_riderCrashPlayer = player;
}

void PlayRiderCrashSound(const Vector4& position)
{
    if (s_riderCrashPlayer != nullptr)
        s_riderCrashPlayer(position);
    else if (PositionalSounds* positional = GetService<PositionalSounds>(EService_PositionalSounds))
        positional->PlayAt(position, kRiderCrashSoundId);
}

static const StaticRegistration s_registration{[] {
    // The motorbikes' crash sound reaches the sounds through the world.
    MotorbikeDynamicsSeams motorbike = GetMotorbikeDynamicsSeams();
    // The set of hooks is read, changed in this one entry and written back whole, so the other
    // hooks keep their values.
    motorbike.m_crashSound = &PlayRiderCrashSound;
    SetMotorbikeDynamicsSeams(motorbike);
    RegisterService(&CreateOnHeap<AllVehiclesProvider>, EWorldService_AllVehiclesProvider);
    RegisterService(&CreatePlainRecord<MissionTimer>, EWorldService_MissionTimer);
    RegisterService(&CreateOnHeap<BlipManager>, EWorldService_BlipManager);
    RegisterService(&CreateOnHeap<CollectablesManager>, EWorldService_CollectablesManager);
}};
