/*
 * Brings the player back at the respawn point, spread over several updates so that streaming can
 * keep up. Enter silences and resets the world, revives the player and may request a vehicle
 * model; Update then takes one step at a time, from tracking the viewer through placing the player
 * and settling on the ground to returning to the previous state. The steps share m_target, the
 * place to stand, and two flags that keep the vehicle request and the restored mission state from
 * being handled twice. A mission state that cannot be restored ends the sequence with a reload
 * instead.
 */
#include "game/session/RespawnState.h"

#include "control/camera/CameraEffectManager.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/flow/RespawnPoint.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "game/ingame/LevelServices.h"
#include "game/session/PlayServices.h"
#include "game/session/RelocationSeams.h"
#include "sound/SoundManager.h"
#include "ui/hud/SubtitlePlayer.h"
#include "ui/hud/OverlayManager.h"
#include "world/seams/LoadingScreen.h"
#include "world/seams/MissionProgressTree.h"

namespace
{
/// The respawn placement's rotation with its position moved to the point.
Matrix44 PlacementAt(const Vector4& point)
{
    // Changes a copy, so the shared respawn point keeps its own position.
    Matrix44 placement = RespawnPoint::Get().m_placement;
    placement.m_rows[3] = {point.x, point.y, point.z, 1.0f};
    return placement;
}
} // namespace

void RespawnState::Enter()
{
    GameFlowFlags::Get().m_worldFrozen = false;
    if (SoundManager* sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->StopAll();
    if (SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
        subtitles->Stop();
    if (CameraEffectManager* effects = GetCameraEffects())
        effects->ClearEffects();
    if (OverlayManager* overlays = GetOverlays())
        overlays->Reset();
    if (LoadingScreen* loading = GetLoadingScreen())
        loading->Show(false);
    RelocationWorld& world = GetRelocationWorld();
    RelocationPlayer& player = GetRelocationPlayer();
    world.ResetCollectablesForLife();
    world.ResetCamera();
    world.ResetSelfTimedNodes();

    const RespawnPoint& point = RespawnPoint::Get();
    // Without an available point the player comes back where it is now, which is why the position
    // is read before ReviveAt moves anything.
    m_target = point.m_available ? point.m_placement.m_rows[3] : player.GetPosition();
    m_target.w = 1.0f;

    const float health = player.TakeRespawnHealth();
    player.ReviveAt(health, m_target, 0.0f);
    player.ResetPlayerObject();
    player.PlaceInWorld(PlacementAt(m_target));

    m_step = EStep_TrackViewer;
    world.RemoveAllTraffic();
    world.ForgetTrackedEntities();
    world.RebuildPoliceAndVehicleAi();
    world.ResetStaticWorldAt(m_target);

    m_vehicleRequested = false;
    m_stateRestored = false;
    SpoolableResourceManager* const spooler = GetSpooler();
    // A model is requested only if the point wants a vehicle, none is present and the model is not
    // loaded yet. The flag records that this state has a request to release later.
    if (spooler != nullptr && point.m_withVehicle && !point.m_vehiclePresent &&
        !spooler->IsLoaded(EResourceKind_Vehicle, point.m_vehicleModel))
    {
        spooler->RequestEntity(EResourceKind_Vehicle, point.m_vehicleModel, 1);
        m_vehicleRequested = true;
    }
}

void RespawnState::Update()
{
    // No step runs until the spooler is idle; each update first gives it another slice.
    if (SpoolSlice() != ESpoolStatus_Idle)
        return;
    RelocationWorld& world = GetRelocationWorld();
    switch (m_step)
    {
    case EStep_TrackViewer:
        world.UpdateViewerTracker();
        m_step = EStep_ReactivateMission;
        break;
    case EStep_ReactivateMission:
        if (OverlayManager* overlays = GetOverlays())
            overlays->Reset();
        ShowOverlaysAndHud(true);
        if (RespawnPoint::Get().m_available)
            world.ReactivateMission(RespawnPoint::Get().m_missionId);
        m_step = EStep_PlacePlayer;
        break;
    case EStep_PlacePlayer:
        PlaceAtRespawnPoint();
        break;
    case EStep_SettleOnGround:
        SettleOnGround();
        break;
    case EStep_Return:
        Return();
        break;
    default:
        break;
    }
}

void RespawnState::PlaceAtRespawnPoint()
{
    const RespawnPoint& point = RespawnPoint::Get();
    // The step stays the same while the model loads, so the next update tries again. Without a
    // spooler there is nothing to wait for.
    if (m_vehicleRequested)
    {
        const SpoolableResourceManager* const spooler = GetSpooler();
        if (spooler != nullptr && !spooler->IsLoaded(EResourceKind_Vehicle, point.m_vehicleModel))
            return;
    }
    RelocationPlayer& player = GetRelocationPlayer();
    if (point.m_available)
    {
        if (MissionProgressTree* tree = MissionProgressTree::Get())
            tree->RestoreSavedStatuses();
        // A refused placement below brings the next update back through this code; the flag keeps
        // the mission state from being restored a second time.
        if (!m_stateRestored)
        {
            if (!player.RestoreMissionState())
                return Reload();
            m_stateRestored = true;
        }
        if (!player.PlaceByMatrix(point.m_placement))
            return;
        // Enter's target is replaced because the probe and the final placement both start from it.
        m_target = point.m_placement.m_rows[3];
        m_target.w = 1.0f;
    }
    player.BringToRest();
    GetRelocationWorld().ResetCamera();
    m_probe.Start(m_target);
    m_step = EStep_SettleOnGround;
}

void RespawnState::ReleaseVehicleRequest()
{
    // Both endings, Return and Reload, come through here. The flag limits the release to a request
    // made by Enter and lets it happen once.
    if (!m_vehicleRequested)
        return;
    if (SpoolableResourceManager* spooler = GetSpooler())
        spooler->ReleaseEntity(EResourceKind_Vehicle, RespawnPoint::Get().m_vehicleModel);
    m_vehicleRequested = false;
}

void RespawnState::Reload()
{
    ReleaseVehicleRequest();
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("reload");
    // The finished step makes later updates do nothing while the posted event waits to be acted
    // on.
    m_step = EStep_Done;
}

void RespawnState::SettleOnGround()
{
    // The step repeats on later updates until the probe reports that it is done.
    if (!m_probe.Step(GetGroundRayQuery(), m_target))
        return;
    RelocationPlayer& player = GetRelocationPlayer();
    if (VehicleBody* vehicle = player.GetCurrentVehicle())
    {
        player.StopVehicle(vehicle);
        // The vehicle takes its orientation from the respawn placement and its position from the
        // settled target; true also stops it turning.
        player.SetVehicleAtRest(vehicle, RespawnPoint::Get().m_placement, m_target, true);
        player.RefreshVehicle(vehicle);
    }
    // The world's placement of the player was set from the earlier target in Enter, so it is set
    // again from the settled one.
    player.PlaceInWorld(PlacementAt(m_target));
    m_step = EStep_Return;
}

void RespawnState::Return()
{
    ReleaseVehicleRequest();
    if (GetParent() != nullptr)
        GetParent()->RequestPrevious();
    if (LoadingScreen* loading = GetLoadingScreen())
        loading->Hide();
    GameFlowFlags::Get().m_missionFailedShown = false;
    GetRelocationWorld().UpdateTrackedEntities();
    m_step = EStep_Done;
}

void RespawnState::Exit()
{
    // Enter removed the traffic; it is filled in again only on leaving, after the player has been
    // moved.
    GetRelocationWorld().PrePopulateTraffic();
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<RespawnState, GameState>, EService_RespawnState);
}};
