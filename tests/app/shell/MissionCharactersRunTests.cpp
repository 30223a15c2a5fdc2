// The demo game run with On foot loaded from the spooler as the props run loads it: the player turns
// the car round on the keys, drives east along the south side and north up the east side into the
// mission's start, gets out (F) and draws the pistol (left button). The character on the kerb stops
// facing the player, turns on the spot, walks along the kerb to its car, round the car's front to the
// driver's door and gets in; the mission's watch reports it seated. Then the mission goes and leaves
// nothing of its nodes in the player's controller lists.
#include "core/app/CharacterInterface.h"
#include "core/app/CountdownTimer.h"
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
#include "tests/support/BitHash.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TutorialBoxKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ios>

namespace
{
constexpr double kWalkerSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kWalkerFrames = "9000";
constexpr int32_t kWalkerSettleSteps = 60;
constexpr int32_t kWalkerPhaseLimit = 6000;
constexpr int32_t kWalkerOnFoot = DemoMissionData::kOnFootId;
/// The walk to the car and the entry at the character's walking pace.
constexpr int32_t kWalkerWalkLimit = 60 * 120;
/// The drive: round on the south side, east on its inner lane, north up the east side to the start.
/// The car turns round to the left, over the outer pavement: the inner pavement east of the start
/// holds the demo's parked vehicles (the truck's trailer stands across it 12 m east).
constexpr float kWalkerTurnAimX = 60.0f;
constexpr float kWalkerTurnAimZ = -427.0f;
constexpr float kWalkerLaneZ = -421.0f;
constexpr float kWalkerLaneCarrot = 30.0f;
constexpr float kWalkerCornerX = 380.0f;
constexpr float kWalkerNorthLaneX = 427.0f;
constexpr float kWalkerStopZ = 8.0f;
constexpr float kWalkerTurnSpeed = 6.0f;
constexpr float kWalkerRunSpeed = 20.0f;
constexpr int32_t kWalkerPressSteps = 12;
constexpr int32_t kWalkerDrawDelaySteps = 90;
constexpr int32_t kWalkerHashSteps = 2400;

struct WalkerSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Load,
        EPhase_TurnRound,
        EPhase_RunEast,
        EPhase_RunNorth,
        EPhase_Stop,
        EPhase_GetOut,
        EPhase_Draw,
        EPhase_Watch,
        EPhase_Deactivate,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_found = false;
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
    int32_t m_playerControllers = -1;
    bool m_deactivated = false;
    /// The walker's place and heading from the walk's start until it sits in its car, within
    /// kWalkerHashSteps steps.
    BitHash m_hash;
    int32_t m_hashedUpTo = -1;
};
WalkerSeen s_walkerSeen;

class WalkerScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        // On foot opens with a tutorial box that holds the world until it is read.
        m_tutorial.OnFrame();
        WalkerSeen& run = s_walkerSeen;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
        if (session == nullptr || character == nullptr || run.m_phase == WalkerSeen::EPhase_Done)
            return;
        if (m_car == nullptr)
            m_car = character->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kWalkerPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        const float speed = std::fabs(m_car->GetSpeed());
        switch (run.m_phase)
        {
        case WalkerSeen::EPhase_Settle:
            if (steps < kWalkerSettleSteps)
                break;
            EmptyTheStreets();
            if (SpoolableResourceManager* const spooler = GetSpooler())
            {
                const SpoolPosition position{matrix.m_rows[3].x, matrix.m_rows[3].z};
                spooler->RequestEntity(EResourceKind_Mission, kWalkerOnFoot, &position, ERequestMode_Pinned);
            }
            NextScriptPhase(run, steps, WalkerSeen::EPhase_Load);
            break;
        case WalkerSeen::EPhase_Load:
            if (FindMission())
            {
                run.m_found = true;
                NextScriptPhase(run, steps, WalkerSeen::EPhase_TurnRound);
            }
            break;
        case WalkerSeen::EPhase_TurnRound:
            Drive(kWalkerTurnAimX, kWalkerTurnAimZ, kWalkerTurnSpeed, speed);
            if (matrix.m_rows[2].x > 0.9f)
                NextScriptPhase(run, steps, WalkerSeen::EPhase_RunEast);
            break;
        case WalkerSeen::EPhase_RunEast:
            // Onto the inner lane within 30 m: the outer pavement further east passes free roam's
            // garage doors, whose check opens the vehicle editor.
            Drive(std::fmin(matrix.m_rows[3].x + kWalkerLaneCarrot, kWalkerCornerX + 40.0f), kWalkerLaneZ,
                  kWalkerRunSpeed, speed);
            if (matrix.m_rows[3].x > kWalkerCornerX)
                NextScriptPhase(run, steps, WalkerSeen::EPhase_RunNorth);
            break;
        case WalkerSeen::EPhase_RunNorth:
            Drive(kWalkerNorthLaneX,
                  matrix.m_rows[3].z + 40.0f > kWalkerStopZ ? kWalkerStopZ + 20.0f : matrix.m_rows[3].z + 40.0f,
                  matrix.m_rows[3].z > kWalkerStopZ - 60.0f ? 8.0f : kWalkerRunSpeed, speed);
            if (matrix.m_rows[3].z > kWalkerStopZ - 20.0f)
                NextScriptPhase(run, steps, WalkerSeen::EPhase_Stop);
            break;
        case WalkerSeen::EPhase_Stop:
            Release();
            HoldScriptedKey(DemoKeys::kDown, m_down, speed > 0.3f);
            // At the mission's start point its start node starts the watch of the player in the car.
            if (speed < 0.3f && m_playerOut->IsRegistered())
                NextScriptPhase(run, steps, WalkerSeen::EPhase_GetOut);
            break;
        case WalkerSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
            HoldScriptedKey(DemoKeys::kF, m_f, in < kWalkerPressSteps);
            if (in > kWalkerPressSteps && character->GetState() == ECharacterState_OnFoot &&
                character->GetCurrentVehicle() == nullptr)
                NextScriptPhase(run, steps, WalkerSeen::EPhase_Draw);
            break;
        case WalkerSeen::EPhase_Draw:
            HoldScriptedKey(DemoKeys::kF, m_f, false);
            if (in == kWalkerDrawDelaySteps - 1)
                run.m_facedBeforeDraw = m_face->IsRegistered();
            HoldScriptedMouseButton(0, m_left,
                                    in >= kWalkerDrawDelaySteps && in < kWalkerDrawDelaySteps + kWalkerPressSteps);
            if (in >= kWalkerDrawDelaySteps + kWalkerPressSteps)
            {
                run.m_drawStep = steps;
                NextScriptPhase(run, steps, WalkerSeen::EPhase_Watch);
            }
            break;
        case WalkerSeen::EPhase_Watch:
            HoldScriptedMouseButton(0, m_left, false);
            WatchWalker(steps);
            if ((run.m_watchFired && run.m_hashedUpTo >= run.m_walkStartStep + kWalkerHashSteps) ||
                in > kWalkerWalkLimit + 240)
                NextScriptPhase(run, steps, WalkerSeen::EPhase_Deactivate);
            break;
        case WalkerSeen::EPhase_Deactivate:
            if (auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem))
            {
                missions->DeactivateMission(kWalkerOnFoot, false);
                run.m_deactivated = missions->FindActiveMission(kWalkerOnFoot) == nullptr;
            }
            if (CharacterInstance* const instance = PlayerInstance())
            {
                run.m_playerControllers = 0;
                for (int32_t aspect = 0; aspect < ECharacterAspect_Count; ++aspect)
                    run.m_playerControllers += int32_t(instance->GetControllers().Count(aspect));
            }
            Finish(steps);
            break;
        case WalkerSeen::EPhase_Done:
            break;
        }
    }

private:
    static CharacterInstance* PlayerInstance()
    {
        GameWorld* const world = GameWorld::Get();
        return world != nullptr ? dynamic_cast<CharacterInstance*>(world->GetPlayerInstance()) : nullptr;
    }

    bool FindMission()
    {
        auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(kWalkerOnFoot) : nullptr;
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
        }
        m_walker = m_face != nullptr ? m_face->GetCharacter() : nullptr;
        return m_path != nullptr && m_walkerCar != nullptr && m_playerOut != nullptr && m_seated != nullptr &&
               m_face != nullptr && m_walk != nullptr && m_getIn != nullptr && m_walker != nullptr;
    }

    void WatchWalker(int32_t steps)
    {
        WalkerSeen& run = s_walkerSeen;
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
            const float nearest = std::sqrt(m_path->FindNearestPoint(at).m_distanceSquared);
            run.m_farthestFromPath = std::fmax(run.m_farthestFromPath, nearest);
            ++run.m_walkSamples;
        }
        if (run.m_walkStartStep >= 0 && steps < run.m_walkStartStep + kWalkerHashSteps)
        {
            // What the walk and the entry make of the walker: once seated it drives off under the
            // vehicle AI, whose state carries over from the runs before in the same process.
            if (run.m_seatedStep < 0)
            {
                run.m_hash.Add(at);
                run.m_hash.Add(heading);
            }
            run.m_hashedUpTo = steps;
        }
        else if (run.m_walkStartStep >= 0)
            run.m_hashedUpTo = std::max(run.m_hashedUpTo, run.m_walkStartStep + kWalkerHashSteps);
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

    void Drive(float x, float z, float cruise, float speed)
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < cruise);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > cruise + 4.0f);
        SteerOnKeysTowards(*m_car, x, z, m_left, m_right);
    }

    void Release()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
    }

    void Finish(int32_t steps)
    {
        Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedMouseButton(0, m_left, false);
        FinishScript(s_walkerSeen, steps, WalkerSeen::EPhase_Done);
    }

    VehicleBody* m_car = nullptr;
    TutorialBoxKeys m_tutorial;
    PathInstance* m_path = nullptr;
    VehicleInstance* m_walkerCar = nullptr;
    CharacterWatchInVehicleNode* m_playerOut = nullptr;
    CharacterWatchInVehicleNode* m_seated = nullptr;
    CharacterFaceNode* m_face = nullptr;
    CharacterPathMoveNode* m_walk = nullptr;
    CharacterGetIntoVehicleNode* m_getIn = nullptr;
    CharacterInstance* m_walker = nullptr;
    Vector4 m_walkFrom{0.0f, 0.0f, 0.0f, 1.0f};
    float m_headingFrom = 0.0f;
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
    bool m_f = false;
};
} // namespace

TEST(MissionCharactersRun, OnFootsWalkerWalksToItsCarOnceThePlayerDrawsAndGetsIn)
{
    s_walkerSeen = WalkerSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kWalkerSecondsPerFrame), kWalkerFrames,
                        [] { RegisterService(&CreateOnHeap<WalkerScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    const WalkerSeen& seen = s_walkerSeen;
    EXPECT_EQ(seen.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(seen.m_found) << "On foot loaded with its walker, path, car and nodes";
    EXPECT_TRUE(seen.m_facedBeforeDraw) << "the walker faced the player once the player was out";
    ASSERT_GT(seen.m_drawStep, 0);
    EXPECT_GT(seen.m_faceStoppedStep, 0) << "the drawn weapon stopped the facing node";
    ASSERT_GT(seen.m_walkStartStep, 0) << "and started the walk";
    EXPECT_GT(seen.m_turnBeforeStep, 0.5f) << "it turned on the spot before its first step";
    EXPECT_GT(seen.m_firstStepStep, seen.m_walkStartStep);
    EXPECT_LT(seen.m_farthestFromPath, 0.5f) << seen.m_walkSamples << " samples";
    EXPECT_GT(seen.m_doorStep, 0) << "it reached the door approach";
    ASSERT_GT(seen.m_seatedStep, 0) << "it sat in the car";
    EXPECT_LE(seen.m_seatedStep - seen.m_drawStep, kWalkerWalkLimit);
    EXPECT_EQ(seen.m_seat, 0);
    EXPECT_TRUE(seen.m_watchFired) << "the in-vehicle watch reported it seated";
    EXPECT_TRUE(seen.m_deactivated);
    EXPECT_EQ(seen.m_playerControllers, 0) << "nothing of the mission left in the player's lists";
    // The walk and the entry from the fixed seeds: every build reproduces them. Taken with Delivery
    // in the world from play's first step (free roam opens it as the world starts and it streams in
    // during the play start, where it used to stream in over play's first steps); with the missions'
    // opening pass left out, the value taken before it comes back. Re-taken when the hash came to
    // end at the walker's seating (the walker now drives off), once On foot waits for the player at
    // its start area, when the demo's AI driver made way for Chase's fleeing car, when free roam
    // placed the kerb people, and when the walker came to walk at its own pace.
    EXPECT_EQ(seen.m_hash.Get(), 0x30a23a338b888f33ull) << std::hex << seen.m_hash.Get();
}
