/*
 * Runs a teleport as a game state. A setter stores the target, Enter makes a first placement and
 * starts the ground probe, and Update waits for the spooler and the ground before repeating the
 * placement. Finish then asks the parent state for the previous state, and Exit resets the shared
 * flags and drops the vehicle pointers. A setter has to run before Enter, which picks its branch
 * from the stored target vehicle and the with-vehicle flag.
 */
#include "game/session/TeleportState.h"

#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "game/ingame/LevelServices.h"
#include "game/session/PlayServices.h"
#include "game/session/RelocationSeams.h"
#include "world/seams/LoadingScreen.h"
#include "world/seams/MissionProgressTree.h"
#include "ui/hud/HudItemSet.h"

#include <cmath>

void TeleportState::SetTarget(uint8_t mode, const Matrix44& target, bool withVehicle)
{
    m_withVehicle = withVehicle;
    m_active = true;
    m_vehicle = nullptr;
    m_targetVehicle = nullptr;
    m_target = target;
    // Row 2 is (sin h, 0, cos h), so atan2 of x and z recovers h. The result lies between -π and
    // π: a garage heading of 3π/2 is stored as -π/2.
    m_heading = std::atan2(target.m_rows[2].x, target.m_rows[2].z);
    m_mode = mode;
}

void TeleportState::SetTargetPosition(uint8_t mode, const Vector4& position, float heading, bool withVehicle)
{
    m_target = Matrix44::Identity();
    m_target.m_rows[3] = {position.x, position.y, position.z, 1.0f};
    m_heading = heading;
    m_mode = mode;
    m_withVehicle = withVehicle;
    m_active = true;
}

void TeleportState::SetTargetVehicle(VehicleBody* vehicle, int32_t seat)
{
    m_active = true;
    m_targetVehicle = vehicle;
    m_targetSeat = seat;
    // The vehicle stays where it stands, so Place must not set it down anywhere.
    m_withVehicle = false;
    m_target = Matrix44::Identity();
    // Read once, at the time of the call; if the vehicle moves before Enter, the probe and the
    // litter reset still use this position.
    const Vector4 position = GetRelocationPlayer().GetVehiclePosition(vehicle);
    m_target.m_rows[3] = {position.x, position.y, position.z, 1.0f};
}

void TeleportState::Enter()
{
    if (CountdownTimer* countdown = GetService<CountdownTimer>(EService_CountdownTimer))
        countdown->Start(kCountdownKind, kCountdownMilliseconds);
    GameFlowFlags& flags = GameFlowFlags::Get();
    flags.m_teleportFinished = false;
    flags.m_teleportRunning = true;
    // The counters and flags of an earlier teleport must not carry over: a stale m_finished would
    // make Update return at once and the teleport would never end.
    m_placements = 0;
    m_groundFound = false;
    m_placementsAfterGround = 0;
    m_finished = false;

    RelocationWorld& world = GetRelocationWorld();
    RelocationPlayer& player = GetRelocationPlayer();
    if (world.IsTestRunStarting())
    {
        if (LoadingScreen* loading = GetLoadingScreen())
            loading->Show(false);
    }
    // Taken here, so it is the vehicle the player sits in when the teleport begins. The branches
    // below null it unless it travels along, so from then on a non-null m_vehicle means a vehicle
    // being moved.
    m_vehicle = player.GetCurrentVehicle();
    world.ResetCamera();

    const Vector4 position = m_target.m_rows[3];
    if (m_targetVehicle != nullptr)
    {
        player.EnterVehicle(m_targetVehicle, m_targetSeat);
        m_vehicle = nullptr;
    }
    else if (m_vehicle != nullptr && m_withVehicle)
    {
        player.PrepareVehicleForMove(m_vehicle);
        player.SetVehicleAtRest(m_vehicle, m_target, position, false);
    }
    else
    {
        // Also reached when the vehicle was meant to come along but the player is on foot.
        player.ReviveAt(player.TakeRespawnHealth(), position, m_heading);
        m_vehicle = nullptr;
    }
    // This first placement is not counted; m_placements and m_placementsAfterGround grow only in
    // Place.
    player.PlaceInWorld(m_target);
    m_probe.Start(position);
    world.ResetLitterAt({position.x, 0.0f, position.z, 1.0f});
    m_ticks = 0;
}

void TeleportState::Update()
{
    if (m_finished)
        return;
    ++m_ticks;
    // Tested for equality so that it fires once. It stands before the spooler check, so updates
    // spent waiting for spooling count too, and a teleport that ends before update 240 never
    // suppresses the HUD.
    if (m_ticks == kHudSuppressTicks)
    {
        if (HudItemSet* hud = GetHudItems())
            hud->Suppress();
    }
    // Until the spooler is idle, neither the probe nor the settling placements advance.
    if (SpoolSlice() != ESpoolStatus_Idle)
        return;
    RelocationWorld& world = GetRelocationWorld();
    RelocationPlayer& player = GetRelocationPlayer();
    world.UpdateHudFrame();
    if (m_vehicle != nullptr)
        player.WakeVehicle(m_vehicle);

    // Once true this stays true for the rest of the teleport, and the probe is not stepped again.
    if (!m_groundFound)
    {
        // Getting into a vehicle where it stands needs no ground.
        m_groundFound = m_targetVehicle != nullptr || m_probe.Step(GetGroundRayQuery(), m_target.m_rows[3]);
        if (!m_groundFound)
            return;
    }
    Place();
    // The update that finds the ground already makes placement 1, so with four required the
    // teleport ends on the third update after it.
    if (m_placementsAfterGround >= kSettledPlacements)
        Finish();
}

void TeleportState::Place()
{
    RelocationPlayer& player = GetRelocationPlayer();
    if (m_withVehicle && m_vehicle != nullptr)
        player.SetVehicleAtRest(m_vehicle, m_target, m_target.m_rows[3], false);
    player.PlaceInWorld(m_target);
    ++m_placements;
    ++m_placementsAfterGround;
}

void TeleportState::Finish()
{
    // Set first, so that an update arriving before the requested state change takes effect does
    // not place the player or finish again.
    m_finished = true;
    RelocationWorld& world = GetRelocationWorld();
    RelocationPlayer& player = GetRelocationPlayer();
    player.BringToRest();
    world.ResetCamera();
    world.UpdateCamera();
    if (m_withVehicle && m_vehicle != nullptr)
        player.RefreshVehicle(m_vehicle);
    world.UpdateViewerTracker();
    world.PrePopulateTraffic();
    if (GetParent() != nullptr)
        GetParent()->RequestPrevious();
    LoadingScreen* const loading = GetLoadingScreen();
    if (loading != nullptr && loading->IsShown())
        loading->Hide();

    // A test run fades whatever the mode. Otherwise only a teleport that ends a menu fades and
    // posts the event, and a null progress tree counts as being outside a mission. A plain
    // teleport does neither.
    if (world.IsTestRunStarting())
    {
        StartBlackFade(kFadeSeconds);
    }
    else if (m_mode == EMode_EndsMenu)
    {
        const MissionProgressTree* const tree = MissionProgressTree::Get();
        if (tree == nullptr || !tree->IsInsideMission())
        {
            StartBlackFade(kFadeSeconds);
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("Play");
        }
    }
    world.ClearMapFlags();
}

void TeleportState::Exit()
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    flags.m_teleportFinished = true;
    // Pause input waits for the teleport; once it has ended nothing is left to wait for.
    flags.m_teleportRunning = false;
    if (HudItemSet* hud = GetHudItems())
        hud->Unsuppress();
    m_active = false;
    // SetTargetPosition leaves this pointer alone, so a leftover one would send the next teleport
    // into the old vehicle.
    m_targetVehicle = nullptr;
    m_vehicle = nullptr;
    RelocationWorld& world = GetRelocationWorld();
    world.UpdateCamera();
    world.RefreshCameraMatrix();
    world.RefreshSky();
}

// Created as a GameState, which is why ServeTeleportRequest looks it up under that type and casts
// down.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<TeleportState, GameState>, EService_TeleportState);
}};
