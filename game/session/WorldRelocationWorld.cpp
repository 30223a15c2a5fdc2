/*
 * Forwards the world's side of a respawn or teleport to the camera, streaming, litter, sky,
 * traffic and mission services. It holds no state and finds its targets at the time of each call.
 * Where a lookup is checked for null, a service that is not there turns the call into nothing, so
 * a teleport can run before all of them exist.
 */
#include "game/session/WorldRelocationWorld.h"

#include "ai/population/traffic/TrafficPopulation.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/Spooling/CityStreamer.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/Litter.h"
#include "world/static/WorldInstanceLists.h"

void WorldRelocationWorld::ResetCamera()
{
    if (Camera* camera = GetCurrentCamera())
        camera->Reset(true);
}

void WorldRelocationWorld::UpdateCamera()
{
    if (Camera* camera = GetCurrentCamera())
        camera->Update();
}

void WorldRelocationWorld::RefreshCameraMatrix()
{
    if (Camera* camera = GetCurrentCamera())
        camera->RefreshMatrix();
}

void WorldRelocationWorld::UpdateViewerTracker()
{
    if (auto* streamer = GetService<CityStreamer>(EWorldService_CityStreamer))
        streamer->UpdateViewerTracker();
}

// The point is ignored: the lists are cleared as a whole, not just around the place of arrival.
void WorldRelocationWorld::ResetStaticWorldAt(const Vector4& /*point*/)
{
    if (auto* lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists))
        lists->ClearAll();
}

void WorldRelocationWorld::ResetLitterAt(const Vector4& point)
{
    if (auto* litter = GetService<Litter>(EWorldService_Litter))
        litter->ResetAt(point);
}

void WorldRelocationWorld::RefreshSky()
{
    if (auto* sky = GetServiceInSlot<SkyRenderer>(EService_SkyRenderer))
        sky->Refresh();
}

void WorldRelocationWorld::RemoveAllTraffic()
{
    TrafficRemoveAllAgents();
}

void WorldRelocationWorld::PrePopulateTraffic()
{
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    GameWorld* const world = GameWorld::Get();
    // Both are needed, since the world supplies the model weights and the population uses them to
    // fill the streets.
    if (traffic == nullptr || world == nullptr)
        return;
    TrafficModelList moving;
    TrafficModelList parked;
    // The weights are built anew on each call, in separate lists for moving and parked vehicles,
    // and both must be filled before the population gets them.
    world->BuildTrafficModelWeights(moving, parked);
    traffic->PrePopulate(moving, parked);
}

void WorldRelocationWorld::ReactivateMission(int32_t missionId)
{
    if (auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem))
        missions->ReactivateMission(missionId, true, true);
}

void WorldRelocationWorld::ForgetTrackedEntities()
{
    // The held vehicle and the held model are separate holds, so both have to be released; the
    // tracker itself stays.
    MissionEntityTracker& tracker = MissionEntityTracker::Get();
    tracker.ReleaseHeldVehicle();
    tracker.ReleaseHeldVehicleModel();
}

void WorldRelocationWorld::UpdateTrackedEntities()
{
    MissionEntityTracker::Get().Update();
}
