// The race-track node on the real services of the demo game: a mission of the run's own, put in both
// eras' mission packages beside the demo's own and loaded by the spooler into a mission loader (and
// so a slot of the mission system) as any mission is, puts a saloon with its driver on the ring's
// south road ahead of the player, eastbound, and wires its start to MNTYPE_AI_RACETRACK. The node's
// pilot leaves the pursuit, so the vehicle AI drives the car freely along the ring, the car its
// streaming area's spawner and its driving mode the race track's (3), which the vehicle AI drives as
// its own free drive; ten seconds after the car came under the AI it has covered over 50 m, on the
// road all the way, and the node still runs.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelServices.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/vehicles/AiDrivingNodes.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/LapRaceKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tools/content/DemoData.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoMissionData.h"
#include "tools/content/DemoRing.h"
#include "tools/content/MissionSourceReader.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/StreamingArea.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace race_track_drive_run
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "12000";
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kSettleSteps = 120;
/// Every demo mission completed: free roam alone runs, and the run's own mission has room.
constexpr const char* kSaveName = "AllDone";
const std::vector<int32_t> kAllCompleted = {DemoMissionData::kDeliveryId, DemoMissionData::kLapRaceId,
                                            DemoMissionData::kChaseId, DemoMissionData::kOnFootId};
/// The mission is loaded within the first figure of its request, and the car comes under the AI
/// within the second after it is activated.
constexpr int32_t kLoadLimit = 30 * kStepsPerSecond;
constexpr int32_t kTakeLimit = 30 * kStepsPerSecond;
constexpr uint16_t kRunMissionId = 90;
constexpr int32_t kDriveSteps = 10 * kStepsPerSecond;
/// On the road: the car's middle never more than a metre past the road's edge (its outer wheels on
/// the kerb at most), and never this far below the road (m).
constexpr float kRoadHalfWidth = DemoRing::kRoadHalfWidth + 1.0f;
constexpr float kRoadHeight = 0.0f;
constexpr float kMostBelowRoad = 1.0f;

/// Where the run's car stands: on the south road's eastbound lane, 30 m east of the player's start.
constexpr float kCarX = 30.0f;
constexpr float kCarZ = -425.5f;
/// The run's own mission: the car and its driver on the south road's eastbound lane a little east of
/// the player's start, and the race track on the driver from the start.
constexpr const char* kSource = R"(MISSION 90 "Race track drive"
ACTOR car VehicleInstance
  "Vehicle Type" model vehicle:Saloon
  "Matrix" matrix 30 0.5 -425.5 yaw=90
  "Flags" flags 1
ACTOR driver CharacterInstance
  "Character Skin Type" model character:Kerb
  "Matrix" matrix 30 0.5 -425.5 yaw=90
  "Initial Vehicle" actor car
  "Initial Vehicle Seat" enum 1
  "Flags" flags 1
NODE start MNTYPE_LOGIC_START
  WIRE 1 track
NODE track MNTYPE_AI_RACETRACK
  "Character" actor driver
  "Speed" scalar 15
  "Acceleration" scalar 1
  "Traction" scalar 1
  "Hand of Brel" scalar 0
)";

enum EPhase
{
    EPhase_Settle,
    EPhase_Load,
    EPhase_Take,
    EPhase_Drive,
    EPhase_Done,
};

struct RaceTrackSeen
{
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_requested = false;
    bool m_loaded = false;
    bool m_activated = false;
    bool m_pilot = false;
    bool m_spawner = false;
    int32_t m_modeAtStart = -1;
    int32_t m_modeAtEnd = -1;
    float m_travelled = 0.0f;
    float m_straight = 0.0f;
    float m_mostOffRoad = 0.0f;
    float m_mostBelowRoad = -1000.0f;
    bool m_stillRunning = false;
};
RaceTrackSeen s_drive;

MissionInstance* OwnMission(MissionInstance*& mission)
{
    return mission != nullptr && mission->IsActive() ? mission : nullptr;
}

/// The distance of (x, z) from the ring's centre line.
float OffTheRing(const Vector4& at)
{
    using namespace LapRaceRing;
    const Vector4 point = LoopPoint(LoopDistance(at.x, at.z));
    return std::hypot(at.x - point.x, at.z - point.z);
}

/// Both eras' mission packages with the run's mission beside the demo's own.
void AddTheRunsMission(MemoryHostFileSystem& files)
{
    for (const DemoFile& file : DemoDataFiles())
    {
        const bool now = file.m_gamePath == DemoLevelData::kMissionPackageNowPath;
        if (!now && file.m_gamePath != DemoLevelData::kMissionPackageThenPath)
            continue;
        std::string error;
        std::vector<MissionSource> missions;
        MissionSource own;
        std::vector<uint8_t> package;
        ASSERT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, !now, missions, error)) << error;
        ASSERT_TRUE(
            MissionSourceReader::Read(kSource, "RaceTrackDrive.txt", DemoMissionData::ModelResolver(!now), own, error))
            << error;
        missions.push_back(std::move(own));
        ASSERT_TRUE(DemoMissionData::BuildMissionPackage(missions, package, error)) << error;
        ASSERT_TRUE(files.AddFile(kDemoProgramFolder + file.m_treePath, std::move(package)));
    }
}

class RaceTrackScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        RaceTrackSeen& run = s_drive;
        SessionController* const session = PlaySession();
        if (session == nullptr || run.m_phase == EPhase_Done || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        switch (run.m_phase)
        {
        case EPhase_Settle:
            if (steps >= kSettleSteps)
            {
                // The mission asked for as the progress tree asks for one near its marker.
                SpoolableResourceManager* const spooler = GetSpooler();
                const SpoolPosition at{kCarX, kCarZ};
                run.m_requested = spooler != nullptr && spooler->IsInPackage(EResourceKind_Mission, kRunMissionId);
                if (!run.m_requested)
                    return FinishScript(run, steps, EPhase_Done);
                spooler->RequestEntity(EResourceKind_Mission, kRunMissionId, &at, ERequestMode_Pinned);
                NextScriptPhase(run, steps, EPhase_Load);
            }
            break;
        case EPhase_Load:
        {
            const SpoolableResourceManager* const spooler = GetSpooler();
            auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
            if (in > kLoadLimit || spooler == nullptr || missions == nullptr)
            {
                run.m_failedPhase = run.m_phase;
                return FinishScript(run, steps, EPhase_Done);
            }
            if (!spooler->IsLoaded(EResourceKind_Mission, kRunMissionId))
                break;
            run.m_loaded = true;
            run.m_activated = missions->ActivateMission(kRunMissionId);
            m_mission = missions->FindActiveMission(kRunMissionId);
            if (!run.m_activated || m_mission == nullptr)
                return FinishScript(run, steps, EPhase_Done);
            NextScriptPhase(run, steps, EPhase_Take);
            break;
        }
        case EPhase_Take:
        {
            if (in > kTakeLimit)
            {
                run.m_failedPhase = run.m_phase;
                return FinishScript(run, steps, EPhase_Done);
            }
            VehicleBody* const car = Car();
            const AiRaceTrackNode* const node = Node();
            if (car == nullptr || node == nullptr || node->GetPilot() == nullptr)
                break;
            run.m_pilot = true;
            run.m_spawner = IsItsAreasSpawner();
            run.m_modeAtStart = car->GetAiMode();
            m_from = car->GetPositionValue();
            m_last = m_from;
            NextScriptPhase(run, steps, EPhase_Drive);
            break;
        }
        case EPhase_Drive:
        {
            VehicleBody* const car = Car();
            if (car == nullptr)
            {
                run.m_failedPhase = run.m_phase;
                return FinishScript(run, steps, EPhase_Done);
            }
            const Vector4 at = car->GetPositionValue();
            run.m_travelled += std::hypot(at.x - m_last.x, at.z - m_last.z);
            run.m_mostOffRoad = std::max(run.m_mostOffRoad, OffTheRing(at));
            run.m_mostBelowRoad = std::max(run.m_mostBelowRoad, kRoadHeight - at.y);
            m_last = at;
            if (in >= kDriveSteps)
            {
                run.m_straight = std::hypot(at.x - m_from.x, at.z - m_from.z);
                run.m_modeAtEnd = car->GetAiMode();
                const AiRaceTrackNode* const node = Node();
                run.m_stillRunning = node != nullptr && node->IsRegistered();
                FinishScript(run, steps, EPhase_Done);
            }
            break;
        }
        case EPhase_Done:
            break;
        }
    }

private:
    bool IsItsAreasSpawner() const
    {
        MissionInstance* mission = m_mission;
        mission = OwnMission(mission);
        auto* const car =
            mission != nullptr ? static_cast<VehicleInstance*>(mission->Actors().GetInstance(0)) : nullptr;
        const StreamingAreaObject* const area = car != nullptr && car->GetWorldObject() != nullptr
                                                    ? car->GetWorldObject()->GetStreamingAreaLink().GetArea()
                                                    : nullptr;
        return area != nullptr && area->GetSpawner() == car->GetWorldObject();
    }

    CharacterInstance* Driver() const
    {
        MissionInstance* mission = m_mission;
        mission = OwnMission(mission);
        EntityInstance* const instance = mission != nullptr ? mission->Actors().GetInstance(1) : nullptr;
        return instance != nullptr && instance->GetTypeId() == EEntityTypeId_Character
                   ? static_cast<CharacterInstance*>(instance)
                   : nullptr;
    }
    VehicleBody* Car() const
    {
        CharacterInstance* const driver = Driver();
        return driver != nullptr ? driver->GetVehicle() : nullptr;
    }
    const AiRaceTrackNode* Node() const
    {
        MissionInstance* mission = m_mission;
        mission = OwnMission(mission);
        const MissionNodeList* const nodes = mission != nullptr ? mission->Nodes().GetNodeList() : nullptr;
        for (int32_t i = 0; nodes != nullptr && i < nodes->Count(); ++i)
            if (const auto* const node = dynamic_cast<const AiRaceTrackNode*>(nodes->Get(i)))
                return node;
        return nullptr;
    }

    int32_t m_lastStep = -1;
    MissionInstance* m_mission = nullptr;
    Vector4 m_from{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_last{0.0f, 0.0f, 0.0f, 1.0f};
};
} // namespace race_track_drive_run

TEST(RaceTrackDriveRun, ACarUnderTheRaceTrackNodeDrivesOver50MetresIn10SecondsOnTheRing)
{
    using namespace race_track_drive_run;
    s_drive = RaceTrackSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kSecondsPerFrame);
    StartWithSave(parts, kSaveName);
    RunGameOverDemoTree(
        std::move(parts), kFrameLimit,
        [] { RegisterService(&CreateOnHeap<RaceTrackScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, kSaveName, kAllCompleted);
            AddTheRunsMission(files);
        });
    LevelData::Get().Reset();

    const RaceTrackSeen& run = s_drive;
    ASSERT_TRUE(run.m_requested) << "the run's mission is in the package";
    EXPECT_TRUE(run.m_loaded) << "the spooler loaded it";
    ASSERT_TRUE(run.m_activated) << "the mission system activated it";
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_EQ(run.m_phase, EPhase_Done);
    EXPECT_TRUE(run.m_pilot);
    EXPECT_TRUE(run.m_spawner) << "the car is its streaming area's spawner";
    EXPECT_EQ(run.m_modeAtStart, AiRaceTrackNode::kRaceTrackMode);
    EXPECT_EQ(run.m_modeAtEnd, AiRaceTrackNode::kRaceTrackMode);
    EXPECT_GT(run.m_travelled, 50.0f) << "as the crow flies " << run.m_straight;
    EXPECT_LT(run.m_mostOffRoad, kRoadHalfWidth);
    EXPECT_LT(run.m_mostBelowRoad, kMostBelowRoad);
    EXPECT_TRUE(run.m_stillRunning);
}
