#pragma once

// The script of the On foot runs on the player's keys: from a save made after the chase, the drive
// to On foot's marker, the walk onto it, the drawn pistol and what the walker, its car and the
// shooter do then; or the walker's cut scene broken while it walks, and the player's way on after it.
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/entities/PathInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/characters/CharacterMoveNodes.h"
#include "missions/nodes/characters/CharacterPoseNodes.h"
#include "missions/nodes/characters/CharacterQueries.h"
#include "missions/nodes/characters/CharacterWatchNodes.h"
#include "missions/nodes/vehicles/AiDrivingNodes.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"
#include "tests/support/BitHash.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/TutorialBoxKeys.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "tools/content/DemoMissionData.h"
#include "missions/progress/MissionProgressTreeService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <memory>
#include <string>

namespace
{
constexpr double kM4SecondsPerFrame = 1.0 / 60.0;
constexpr const char* kM4Frames = "12000";
constexpr const char* kM4Save = "after_the_chase";
constexpr int32_t kM4OnFoot = DemoMissionData::kOnFootId;
constexpr int32_t kM4StatusAvailable = 1;
constexpr int32_t kM4StatusRunning = MissionProgressTreeService::EStatus_InProgress;
constexpr int32_t kM4SettleSteps = 60;
constexpr int32_t kM4PhaseLimit = 6000;
/// The walk to the car and the entry at the character's walking pace.
constexpr int32_t kM4WalkLimit = 60 * 120;
/// The stretch of the kerb along which the walker's pace is measured.
constexpr float kM4PaceFromZ = 25.0f;
constexpr float kM4PaceToZ = 50.0f;
/// The drive-off is seen once the car has left its kerb place by this much, within this many steps.
constexpr float kM4DriveOffDistance = 8.0f;
constexpr int32_t kM4DriveOffLimit = 15 * 120;
/// On foot's marker and the place on the east side's inner lane where the player stops beside it.
constexpr float kM4MarkerX = 432.0f;
constexpr float kM4MarkerZ = 20.0f;
constexpr float kM4OnMarker = 0.5f;
/// The drive, as the walker run drives it: round on the south side, east on its inner lane, north
/// up the east side.
constexpr float kM4TurnAimX = 60.0f;
constexpr float kM4TurnAimZ = -427.0f;
constexpr float kM4LaneZ = -421.0f;
constexpr float kM4LaneCarrot = 30.0f;
constexpr float kM4CornerX = 380.0f;
constexpr float kM4NorthLaneX = 427.0f;
constexpr float kM4StopZ = 14.0f;
constexpr float kM4TurnSpeed = 6.0f;
constexpr float kM4RunSpeed = 20.0f;
constexpr int32_t kM4PressSteps = 12;
constexpr int32_t kM4DrawDelaySteps = 90;
/// The shooter is watched this long from the start of its aim-and-shoot node.
constexpr int32_t kM4ShooterWatch = 20 * 120;
constexpr int32_t kM4LeastShots = 3;
/// The pistol's weapon type in each era.
constexpr int32_t kM4PistolThen = 0;
constexpr int32_t kM4PistolNow = 7;
/// The walker's place and heading are hashed from the walk's start until it sits in its car, within
/// this many steps.
constexpr int32_t kM4HashSteps = 2400;
/// After a broken cut scene: the walk on the keys that shows control is back, onto the road away
/// from On foot's start, and Escape's press.
constexpr float kM4AwayX = 422.0f;
constexpr float kM4AwayZ = 30.0f;
constexpr float kM4WalkAway = 8.0f;
constexpr uint8_t kM4Escape = 0x01;

/// How the walker's cut scene is broken once the walk is under way, if at all.
enum EM4Break
{
    EM4Break_None,
    EM4Break_WreckTheCar,
    EM4Break_Deactivate,
};

struct M4WalkSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_TurnRound,
        EPhase_RunEast,
        EPhase_RunNorth,
        EPhase_Stop,
        EPhase_GetOut,
        EPhase_ToMarker,
        EPhase_Draw,
        EPhase_Watch,
        EPhase_DriveOff,
        EPhase_Shooter,
        EPhase_Deactivate,
        EPhase_Broken,
        EPhase_WalkBack,
        EPhase_Escape,
        EPhase_Done,
    };
    EM4Break m_break = EM4Break_None;
    /// The broken cut scene: whether it held the player when broken, On foot's status and the
    /// mode's flag once the player has control again, the player's walk on the keys after it and
    /// whether Escape paused play.
    bool m_heldWhenBroken = false;
    int32_t m_statusAtBreak = -1;
    int32_t m_statusAfterBreak = -1;
    bool m_controlBack = false;
    bool m_cutSceneFlagAfter = true;
    float m_walkedAfter = 0.0f;
    bool m_escapePaused = false;
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    int32_t m_statusAtSettle = -1;
    bool m_markerShown = false;
    bool m_found = false;
    int32_t m_statusOnMarker = -1;
    /// The last look on the way to the marker: the player's distance from it, On foot's status,
    /// whether it is active and its facing node started.
    float m_markerDistance = -1.0f;
    int32_t m_lastStatus = -1;
    bool m_active = false;
    bool m_faceStarted = false;
    bool m_facedBeforeDraw = false;
    int32_t m_drawStep = -1;
    int32_t m_faceStoppedStep = -1;
    int32_t m_walkStartStep = -1;
    float m_turnBeforeStep = 0.0f;
    int32_t m_firstStepStep = -1;
    float m_farthestFromPath = 0.0f;
    int32_t m_walkSamples = 0;
    int32_t m_doorStep = -1;
    int32_t m_seatedStep = -1;
    int32_t m_seat = -2;
    bool m_watchFired = false;
    bool m_wanderHasPilot = false;
    float m_drivenOff = 0.0f;
    bool m_stillDriving = false;
    int32_t m_pilotsLeft = -1;
    bool m_deactivated = false;
    int32_t m_tutorialPresses = 0;
    /// The walker's walk speed, and the time it took along the measured stretch of the kerb.
    float m_walkSpeed = 0.0f;
    float m_paceSeconds = 0.0f;
    /// The shooter: the step its aim-and-shoot node started, its shots since, and whether its
    /// shooting watch turned true.
    int32_t m_shootStartStep = -1;
    int32_t m_shots = 0;
    bool m_shooterDrawn = false;
    bool m_shootingWatched = false;
    /// The level in play at the settle, and the type of the weapon the shooter held.
    int32_t m_level = -1;
    int32_t m_shooterWeapon = -1;
    BitHash m_hash;
};
M4WalkSeen s_m4WalkSeen;
/// The walk from the title into play when the run starts there (null when it starts in play).
std::unique_ptr<TitleStart> s_m4Title;

int32_t M4WalkStatus()
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetMissionStatus(kM4OnFoot) : -1;
}

class M4WalkScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (s_m4Title != nullptr)
        {
            s_m4Title->Update();
            if (!s_m4Title->InPlay())
                return;
        }
        // On foot opens with a tutorial box that holds the world until it is read.
        m_tutorial.OnFrame();
        M4WalkSeen& run = s_m4WalkSeen;
        run.m_tutorialPresses = m_tutorial.GetPresses();
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
        if (session == nullptr || character == nullptr || run.m_phase == M4WalkSeen::EPhase_Done)
            return;
        if (m_car == nullptr)
            m_car = character->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kM4PhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        const float speed = std::fabs(m_car->GetSpeed());
        switch (run.m_phase)
        {
        case M4WalkSeen::EPhase_Settle:
            if (steps < kM4SettleSteps)
                break;
            run.m_statusAtSettle = M4WalkStatus();
            run.m_level = LevelData::Get().GetCurrentIndex();
            if (const MissionProgressTree* const tree = MissionProgressTree::Get())
                run.m_markerShown = tree->IsMarkerShown(kM4OnFoot);
            EmptyTheStreets();
            NextScriptPhase(run, steps, M4WalkSeen::EPhase_TurnRound);
            break;
        case M4WalkSeen::EPhase_TurnRound:
            Drive(kM4TurnAimX, kM4TurnAimZ, kM4TurnSpeed, speed);
            if (matrix.m_rows[2].x > 0.9f)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_RunEast);
            break;
        case M4WalkSeen::EPhase_RunEast:
            // Onto the inner lane within 30 m: the outer pavement further east passes free roam's
            // garage doors, whose check opens the vehicle editor.
            Drive(std::fmin(matrix.m_rows[3].x + kM4LaneCarrot, kM4CornerX + 40.0f), kM4LaneZ, kM4RunSpeed, speed);
            if (matrix.m_rows[3].x > kM4CornerX)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_RunNorth);
            break;
        case M4WalkSeen::EPhase_RunNorth:
            Drive(kM4NorthLaneX, matrix.m_rows[3].z + 40.0f > kM4StopZ ? kM4StopZ + 20.0f : matrix.m_rows[3].z + 40.0f,
                  matrix.m_rows[3].z > kM4StopZ - 60.0f ? 8.0f : kM4RunSpeed, speed);
            if (matrix.m_rows[3].z > kM4StopZ - 20.0f)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_Stop);
            break;
        case M4WalkSeen::EPhase_Stop:
            Release();
            HoldScriptedKey(DemoKeys::kDown, m_down, speed > 0.3f);
            if (speed < 0.3f)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_GetOut);
            break;
        case M4WalkSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
            HoldScriptedKey(DemoKeys::kF, m_f, in < kM4PressSteps);
            if (in > kM4PressSteps && character->GetState() == ECharacterState_OnFoot &&
                character->GetCurrentVehicle() == nullptr)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_ToMarker);
            break;
        case M4WalkSeen::EPhase_ToMarker:
        {
            HoldScriptedKey(DemoKeys::kF, m_f, false);
            Vector4 at;
            character->GetPosition(at);
            const bool running = M4WalkStatus() == kM4StatusRunning;
            const bool away = std::hypot(at.x - kM4MarkerX, at.z - kM4MarkerZ) > kM4OnMarker;
            WalkTowardOnKeys(m_walkKeys, at, Vector4{kM4MarkerX, at.y, kM4MarkerZ, 1.0f}, away && !running);
            run.m_markerDistance = std::hypot(at.x - kM4MarkerX, at.z - kM4MarkerZ);
            run.m_lastStatus = M4WalkStatus();
            run.m_active = FindMission();
            run.m_faceStarted = m_face != nullptr && m_face->IsRegistered();
            // The mission's start node starts the watch of the player, who is already out.
            if (running && FindMission() && m_face->IsRegistered())
            {
                run.m_found = true;
                run.m_statusOnMarker = M4WalkStatus();
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_Draw);
            }
            break;
        }
        case M4WalkSeen::EPhase_Draw:
            if (in == kM4DrawDelaySteps - 1)
                run.m_facedBeforeDraw = m_face->IsRegistered();
            HoldScriptedMouseButton(0, m_left, in >= kM4DrawDelaySteps && in < kM4DrawDelaySteps + kM4PressSteps);
            if (in >= kM4DrawDelaySteps + kM4PressSteps)
            {
                run.m_drawStep = steps;
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_Watch);
            }
            break;
        case M4WalkSeen::EPhase_Watch:
            HoldScriptedMouseButton(0, m_left, false);
            WatchWalker(steps);
            if (run.m_break != EM4Break_None && run.m_walkStartStep >= 0)
                BreakTheCutScene(*player, steps);
            else if (run.m_watchFired)
            {
                Matrix44 seated;
                m_walkerCar->GetVehicle()->GetMatrix(seated);
                m_kerbPlace = seated.m_rows[3];
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_DriveOff);
            }
            else if (in > kM4WalkLimit + 240)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_Deactivate);
            break;
        case M4WalkSeen::EPhase_DriveOff:
            WatchDriveOff();
            WatchShooter(steps);
            if (run.m_drivenOff > kM4DriveOffDistance || in > kM4DriveOffLimit)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_Shooter);
            break;
        case M4WalkSeen::EPhase_Shooter:
            WatchShooter(steps);
            if ((run.m_shots >= kM4LeastShots && run.m_shootingWatched) ||
                (run.m_shootStartStep >= 0 && steps - run.m_shootStartStep > kM4ShooterWatch) ||
                in > kM4ShooterWatch + 240)
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_Deactivate);
            break;
        case M4WalkSeen::EPhase_Deactivate:
            Deactivate();
            Finish(steps);
            break;
        case M4WalkSeen::EPhase_Broken:
            run.m_controlBack = player->IsControlEnabled();
            run.m_cutSceneFlagAfter = GameFlowFlags::Get().m_cutSceneMode;
            if (run.m_controlBack)
            {
                character->GetPosition(m_walkFrom);
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_WalkBack);
            }
            break;
        case M4WalkSeen::EPhase_WalkBack:
        {
            // Away from On foot's start on the keys while the wreck's retry prompt counts down: On
            // foot ends failed and is offered again.
            Vector4 at;
            character->GetPosition(at);
            run.m_walkedAfter = std::fmax(run.m_walkedAfter, std::hypot(at.x - m_walkFrom.x, at.z - m_walkFrom.z));
            WalkTowardOnKeys(m_walkKeys, at, Vector4{kM4AwayX, at.y, kM4AwayZ, 1.0f},
                             std::hypot(at.x - kM4AwayX, at.z - kM4AwayZ) > 1.0f);
            run.m_statusAfterBreak = M4WalkStatus();
            if (run.m_walkedAfter > kM4WalkAway &&
                (run.m_break == EM4Break_Deactivate || run.m_statusAfterBreak == kM4StatusAvailable))
            {
                WalkTowardOnKeys(m_walkKeys, at, at, false);
                NextScriptPhase(run, steps, M4WalkSeen::EPhase_Escape);
            }
            break;
        }
        case M4WalkSeen::EPhase_Escape:
            // Counted in frames: the pause holds the world's steps.
            ++m_escapeFrames;
            HoldScriptedKey(kM4Escape, m_escape, m_escapeFrames <= kM4PressSteps);
            run.m_escapePaused = run.m_escapePaused || GameFlowFlags::Get().m_worldFrozen;
            if (m_escapeFrames > 4 * kM4PressSteps)
                Finish(steps);
            break;
        case M4WalkSeen::EPhase_Done:
            break;
        }
    }

private:
    bool FindMission()
    {
        auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(kM4OnFoot) : nullptr;
        if (mission == nullptr)
            return false;
        for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
        {
            EntityInstance* const actor = mission->Actors().GetInstance(int32_t(i));
            if (auto* const path = dynamic_cast<PathInstance*>(actor))
                m_path = path;
            else if (auto* const vehicle = dynamic_cast<VehicleInstance*>(actor))
                m_walkerCar = vehicle;
        }
        m_playerOut = nullptr;
        MissionNodeList* const nodes = mission->Nodes().GetNodeList();
        for (int32_t i = 0; nodes != nullptr && i < nodes->Count(); ++i)
        {
            MissionNode* const node = nodes->Get(i);
            if (auto* const watch = dynamic_cast<CharacterWatchInVehicleNode*>(node))
                (m_playerOut == nullptr ? m_playerOut : m_seated) = watch;
            else if (auto* const face = dynamic_cast<CharacterFaceNode*>(node))
                m_face = face;
            else if (auto* const walk = dynamic_cast<CharacterPathMoveNode*>(node))
                m_walk = walk;
            else if (auto* const getIn = dynamic_cast<CharacterGetIntoVehicleNode*>(node))
                m_getIn = getIn;
            else if (auto* const wander = dynamic_cast<AiWanderNode*>(node))
                m_wander = wander;
            else if (auto* const shoot = dynamic_cast<CharacterFaceDrawTargetShootNode*>(node))
                m_shoot = shoot;
            else if (auto* const shooting = dynamic_cast<CharacterWatchShootingNode*>(node))
                m_shooting = shooting;
        }
        m_shooter = m_shoot != nullptr ? m_shoot->GetCharacter() : nullptr;
        m_walker = m_face != nullptr ? m_face->GetCharacter() : nullptr;
        return m_path != nullptr && m_walkerCar != nullptr && m_walkerCar->GetVehicle() != nullptr &&
               m_playerOut != nullptr && m_seated != nullptr && m_face != nullptr && m_walk != nullptr &&
               m_getIn != nullptr && m_wander != nullptr && m_walker != nullptr && m_shooter != nullptr &&
               m_shooting != nullptr;
    }

    /// From the start of the aim-and-shoot node for the watch's time: the shots begun (the pistol's
    /// recoil starting) and whether the shooting watch turned true.
    void WatchShooter(int32_t steps)
    {
        M4WalkSeen& run = s_m4WalkSeen;
        if (run.m_shootStartStep < 0)
        {
            if (!m_shoot->IsRegistered())
                return;
            run.m_shootStartStep = steps;
        }
        if (steps - run.m_shootStartStep > kM4ShooterWatch)
            return;
        const bool firing = IsCharacterShooting(*m_shooter);
        run.m_shots += firing && !m_shooterWasFiring ? 1 : 0;
        m_shooterWasFiring = firing;
        run.m_shooterDrawn = run.m_shooterDrawn || IsCharacterWeaponDrawn(*m_shooter);
        if (run.m_shooterDrawn)
            run.m_shooterWeapon = m_shooter->GetHeldWeapon().GetWeaponType();
        run.m_shootingWatched = run.m_shootingWatched || m_shooting->GetLastValue();
    }

    void WatchWalker(int32_t steps)
    {
        M4WalkSeen& run = s_m4WalkSeen;
        const Vector4 at = m_walker->GetPosition();
        const float heading = m_walker->GetHeadingAt(steps);
        if (run.m_faceStoppedStep < 0 && !m_face->IsRegistered())
            run.m_faceStoppedStep = steps;
        if (m_walk->IsRegistered())
        {
            if (run.m_walkStartStep < 0)
            {
                run.m_walkStartStep = steps;
                m_walkFrom = at;
                m_headingFrom = heading;
            }
            if (run.m_firstStepStep < 0)
            {
                run.m_turnBeforeStep = std::fmax(run.m_turnBeforeStep, std::fabs(heading - m_headingFrom));
                if (std::hypot(at.x - m_walkFrom.x, at.z - m_walkFrom.z) > 0.1f)
                    run.m_firstStepStep = steps;
            }
            if (m_paceFromStep < 0 && at.z >= kM4PaceFromZ)
                m_paceFromStep = steps;
            if (m_paceFromStep >= 0 && run.m_paceSeconds <= 0.0f && at.z >= kM4PaceToZ)
            {
                run.m_paceSeconds = float(steps - m_paceFromStep) / 120.0f;
                run.m_walkSpeed = m_walker->GetSpeedOfType(2);
            }
            const float nearest = std::sqrt(m_path->FindNearestPoint(at).m_distanceSquared);
            run.m_farthestFromPath = std::fmax(run.m_farthestFromPath, nearest);
            ++run.m_walkSamples;
        }
        // What the walk and the entry make of the walker; once seated it drives off under the vehicle
        // AI.
        if (run.m_walkStartStep >= 0 && steps < run.m_walkStartStep + kM4HashSteps && run.m_seatedStep < 0)
        {
            run.m_hash.Add(at);
            run.m_hash.Add(heading);
        }
        if (run.m_doorStep < 0 && m_getIn->IsEntering())
            run.m_doorStep = steps;
        int32_t seat = -1;
        if (run.m_seatedStep < 0 && CharacterSeatVehicle(*m_walker, seat) == m_walkerCar->GetVehicle() && seat >= 0 &&
            !IsCharacterEnteringOrExiting(*m_walker))
        {
            run.m_seatedStep = steps;
            run.m_seat = seat;
        }
        if (!run.m_watchFired && m_seated->GetLastValue() && !m_seated->IsRegistered())
            run.m_watchFired = true;
    }

    void WatchDriveOff()
    {
        M4WalkSeen& run = s_m4WalkSeen;
        VehicleBody* const car = m_walkerCar->GetVehicle();
        Matrix44 matrix;
        car->GetMatrix(matrix);
        run.m_drivenOff = std::fmax(run.m_drivenOff,
                                    std::hypot(matrix.m_rows[3].x - m_kerbPlace.x, matrix.m_rows[3].z - m_kerbPlace.z));
        run.m_wanderHasPilot = run.m_wanderHasPilot || (m_wander->IsRegistered() && m_wander->GetPilot() != nullptr);
        int32_t seat = -1;
        run.m_stillDriving = CharacterSeatVehicle(*m_walker, seat) == car && seat == 0;
    }

    /// Breaks the cut scene while it holds the player: the walker's car wrecked, or On foot gone.
    void BreakTheCutScene(const PlayerObject& player, int32_t steps)
    {
        M4WalkSeen& run = s_m4WalkSeen;
        run.m_heldWhenBroken = GameFlowFlags::Get().m_cutSceneMode && !player.IsControlEnabled();
        run.m_statusAtBreak = M4WalkStatus();
        if (run.m_break == EM4Break_WreckTheCar)
            m_walkerCar->GetVehicle()->Wreck();
        else if (auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem))
            missions->DeactivateMission(kM4OnFoot, false);
        NextScriptPhase(run, steps, M4WalkSeen::EPhase_Broken);
    }

    void Deactivate()
    {
        M4WalkSeen& run = s_m4WalkSeen;
        if (auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem))
        {
            missions->DeactivateMission(kM4OnFoot, false);
            run.m_deactivated = missions->FindActiveMission(kM4OnFoot) == nullptr;
        }
        if (AiBehaviourManagerService* const behaviours = Behaviours())
            run.m_pilotsLeft = int32_t(behaviours->GetPilotCount());
    }

    void Drive(float x, float z, float cruise, float speed)
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < cruise);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > cruise + 4.0f);
        SteerOnKeysTowards(*m_car, x, z, m_leftKey, m_rightKey);
    }

    void Release()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_leftKey, false);
        HoldScriptedKey(DemoKeys::kRight, m_rightKey, false);
    }

    void Finish(int32_t steps)
    {
        Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedKey(kM4Escape, m_escape, false);
        HoldScriptedMouseButton(0, m_left, false);
        WalkTowardOnKeys(m_walkKeys, Vector4{}, Vector4{}, false);
        FinishScript(s_m4WalkSeen, steps, M4WalkSeen::EPhase_Done);
    }

    VehicleBody* m_car = nullptr;
    TutorialBoxKeys m_tutorial;
    WalkKeys m_walkKeys;
    PathInstance* m_path = nullptr;
    VehicleInstance* m_walkerCar = nullptr;
    CharacterWatchInVehicleNode* m_playerOut = nullptr;
    CharacterWatchInVehicleNode* m_seated = nullptr;
    CharacterFaceNode* m_face = nullptr;
    CharacterPathMoveNode* m_walk = nullptr;
    CharacterGetIntoVehicleNode* m_getIn = nullptr;
    AiWanderNode* m_wander = nullptr;
    CharacterInstance* m_walker = nullptr;
    CharacterFaceDrawTargetShootNode* m_shoot = nullptr;
    CharacterWatchShootingNode* m_shooting = nullptr;
    CharacterInstance* m_shooter = nullptr;
    bool m_shooterWasFiring = false;
    int32_t m_paceFromStep = -1;
    Vector4 m_walkFrom{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_kerbPlace{0.0f, 0.0f, 0.0f, 1.0f};
    float m_headingFrom = 0.0f;
    bool m_up = false;
    bool m_down = false;
    bool m_leftKey = false;
    bool m_rightKey = false;
    bool m_left = false;
    bool m_f = false;
    bool m_escape = false;
    int32_t m_escapeFrames = 0;
};
} // namespace
