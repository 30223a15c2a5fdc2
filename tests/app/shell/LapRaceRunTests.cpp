// The demo game run through the lap race on the keys alone, from a save with Delivery completed, in
// the world as free roam fills it: traffic on the roads, people on the pavements, the police about.
// The race is open from the first step, its rivals standing behind the line on the west side. The
// arrows drive the red car among the traffic west along the south side, round the corner and up the
// west side between the rivals onto the start: the race starts (5), and the race itself takes the
// ring to itself (its traffic switched off and cleared away). Up is held through 3-2-1 and the car
// stays where it stood; on "go" it moves off. Steered on the arrows toward points ahead on the ring,
// the player passes the checkpoints on the north, east and south sides and then the line ahead of
// both rivals, who race round their lap paths all the while, never sinking below them (left far
// behind, where the city's ground streams out under them, they stand held until it is loaded again).
// The position and lap read-outs read as the race tracker says, 1 of 3 and lap 1 of 1, and the race
// is completed (3), after which the traffic comes back.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/FilmNames.h"
#include "core/app/views/RenderManager.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/PathInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/race/HudLapCounterNodes.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/LapRaceKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "tools/content/DemoMissionData.h"
#include "missions/progress/MissionProgressTreeService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lap_race_run
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "30000";
constexpr int32_t kStepsPerSecond = 120;
constexpr float kDrawnFramesPerSecond = 10.0f;
constexpr int32_t kDelivery = DemoMissionData::kDeliveryId;
constexpr int32_t kLapRace = DemoMissionData::kLapRaceId;
constexpr int32_t kStatusAvailable = 1;
constexpr int32_t kStatusCompleted = 3;
constexpr int32_t kStatusRunning = MissionProgressTreeService::EStatus_InProgress;
using LapRaceRing::kLineX;
using LapRaceRing::kLineZ;
/// The read-outs of the race position and of the lap.
constexpr int32_t kPositionItem = 74;
constexpr int32_t kLapItem = 70;
/// The count's layouts: "3", "2", "1" and "go".
constexpr int32_t kLayoutThree = 3;
constexpr int32_t kLayoutGo = 0;
constexpr int32_t kSettleSteps = 120;
constexpr int32_t kPhaseLimit = 120 * kStepsPerSecond;
constexpr int32_t kRaceLimit = 240 * kStepsPerSecond;
/// A car that moves less than this in a step stands.
constexpr float kStandingSpeed = 0.3f;
/// The rivals keep within this of their lap paths.
constexpr float kPathReach = 3.0f;
/// The rivals' cars never come further than this below their paths (m).
constexpr float kMostBelowPath = 1.0f;
constexpr int32_t kTraceEvery = 5 * kStepsPerSecond;

enum EPhase
{
    EPhase_Settle,
    EPhase_ToStart,
    EPhase_Stop,
    EPhase_Count,
    EPhase_Race,
    EPhase_Done,
};

struct LapRaceSeen
{
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    // From the save.
    int32_t m_deliveryStatus = -1;
    int32_t m_raceStatusAtFirst = -1;
    bool m_raceRequested = false;
    bool m_raceLoaded = false;
    int32_t m_raceStatusAtStart = -1;
    // The count.
    std::vector<int32_t> m_layouts;
    int32_t m_stoodInLayout = -9;
    float m_mostSpeedInCount = -1.0f;
    float m_mostDriftInCount = -1.0f;
    int32_t m_countSteps = 0;
    float m_movedAfterGo = 0.0f;
    // The race.
    std::vector<int32_t> m_playerCheckpoints;
    float m_mostOffPath[2] = {-1.0f, -1.0f};
    /// How far each rival's car came below its path's nearest point at the most (m).
    float m_mostBelowPath[2] = {-1000.0f, -1000.0f};
    float m_rivalTravel[2] = {0.0f, 0.0f};
    int32_t m_rivalHeldSteps = 0;
    int32_t m_readOutSteps = 0;
    int32_t m_readOutMismatches = 0;
    std::array<int32_t, 4> m_lastPosition{};
    std::array<int32_t, 4> m_lastLap{};
    int32_t m_trackerPosition = -1;
    int32_t m_trackerOpponents = -1;
    int32_t m_trackerLap = -1;
    int32_t m_trackerLaps = -1;
    bool m_finished = false;
    int32_t m_raceSteps = -1;
    int32_t m_finalStatus = -1;
    // The traffic: the most traffic agents on the way to the start and while the race ran, and the
    // traffic densities a second after the race.
    int32_t m_trafficOnTheWay = -1;
    int32_t m_trafficInRace = -1;
    float m_activeDensityAfter = -1.0f;
    float m_parkedDensityAfter = -1.0f;
    // The films launched from play as the run ends: the last one asked for and the last finished.
    std::string m_pendingFilm;
    std::string m_finishedFilm;
    /// Every few seconds: the step, the phase, the player's car and the rivals, for the message when
    /// the run goes wrong.
    std::string m_trace;
};
LapRaceSeen s_race;

CharacterInterface* Player()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

int32_t Status(int32_t missionId)
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetMissionStatus(missionId) : -1;
}

bool RaceRequested()
{
    const SpoolableResourceManager* const spooler = GetSpooler();
    return spooler != nullptr && spooler->HasActiveRequest(EResourceKind_Mission, uint16_t(kLapRace));
}

MissionInstance* LapRace()
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    return missions != nullptr ? missions->FindActiveMission(kLapRace) : nullptr;
}

/// The race's rivals' cars and their lap paths, in the source's order.
struct Rivals
{
    VehicleBody* m_cars[2] = {};
    const PathInstance* m_paths[2] = {};
    bool IsComplete() const { return m_cars[0] != nullptr && m_cars[1] != nullptr && m_paths[1] != nullptr; }
};

Rivals FindRivals()
{
    Rivals rivals;
    MissionInstance* const mission = LapRace();
    int32_t cars = 0;
    int32_t paths = 0;
    for (uint32_t i = 0; mission != nullptr && i < mission->Actors().InstanceCount(); ++i)
    {
        EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
        if (instance == nullptr)
            continue;
        if (instance->GetTypeId() == EEntityTypeId_Character && cars < 2)
            rivals.m_cars[cars++] = static_cast<CharacterInstance*>(instance)->GetVehicle();
        else if (instance->GetTypeId() == EEntityTypeId_Path && paths < 2)
            rivals.m_paths[paths++] = static_cast<const PathInstance*>(instance);
    }
    return rivals;
}

/// The race's lap counter node while it runs.
const HudLapCounterControlNode* LapCounter()
{
    MissionInstance* const mission = LapRace();
    const MissionNodeList* const nodes = mission != nullptr ? mission->Nodes().GetNodeList() : nullptr;
    for (int32_t i = 0; nodes != nullptr && i < nodes->Count(); ++i)
        if (const auto* const counter = dynamic_cast<const HudLapCounterControlNode*>(nodes->Get(i)))
            return counter;
    return nullptr;
}

HudItemSet* Hud()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

float FlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class LapRaceScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        LapRaceSeen& run = s_race;
        SessionController* const session = PlaySession();
        CharacterInterface* const player = Player();
        if (session == nullptr || player == nullptr || run.m_phase == EPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        if (run.m_phase != EPhase_Settle && in > (run.m_phase == EPhase_Race ? kRaceLimit : kPhaseLimit))
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        VehicleBody* const car = player->GetCurrentVehicle();
        CountTraffic();
        if (steps % kTraceEvery == 0)
            Trace(car, steps);
        switch (run.m_phase)
        {
        case EPhase_Settle:
            Settle(car, steps);
            break;
        case EPhase_ToStart:
            if (car != nullptr)
                ToStart(*car, steps);
            break;
        case EPhase_Stop:
            if (car != nullptr)
                Stop(steps);
            break;
        case EPhase_Count:
            if (car != nullptr)
                Count(*car, steps);
            break;
        case EPhase_Race:
            Race(car, steps);
            break;
        case EPhase_Done:
            break;
        }
    }

private:
    static void Settle(const VehicleBody* car, int32_t steps)
    {
        LapRaceSeen& run = s_race;
        if (run.m_raceStatusAtFirst < 0)
        {
            // The run reads no frame: a few drawn frames a second are enough.
            if (RenderManager* const drawing = GetService<RenderManager>(EService_RenderManager))
                drawing->SetMaximumRate(kDrawnFramesPerSecond);
            run.m_deliveryStatus = Status(kDelivery);
            run.m_raceStatusAtFirst = Status(kLapRace);
        }
        // The race is open, its data asked for: it comes in as the player drives near.
        if (steps >= kSettleSteps && car != nullptr)
        {
            run.m_raceRequested = RaceRequested();
            NextScriptPhase(run, steps, EPhase_ToStart);
        }
    }

    void ToStart(VehicleBody& car, int32_t steps)
    {
        LapRaceSeen& run = s_race;
        m_keys.DriveToStart(car);
        // Its rivals stand behind the line before the player gets there.
        if (!run.m_raceLoaded && FindRivals().IsComplete())
            run.m_raceLoaded = FlatDistance(car.GetPositionValue(), Vector4{kLineX, 0.5f, kLineZ, 1.0f}) > 30.0f;
        if (Status(kLapRace) == kStatusRunning)
        {
            run.m_raceStatusAtStart = Status(kLapRace);
            NextScriptPhase(run, steps, EPhase_Stop);
        }
    }

    /// Brakes on until the car stands, then up is held: the count holds the car.
    void Stop(int32_t steps)
    {
        LapRaceSeen& run = s_race;
        m_keys.Stand(false);
        if (const HudItemSet* const hud = Hud(); hud != nullptr && hud->GetLayout() == kLayoutThree)
        {
            m_keys.Stand(true);
            run.m_layouts.push_back(kLayoutThree);
            run.m_mostSpeedInCount = 0.0f;
            run.m_mostDriftInCount = 0.0f;
            NextScriptPhase(run, steps, EPhase_Count);
        }
    }

    void Count(VehicleBody& car, int32_t steps)
    {
        LapRaceSeen& run = s_race;
        const int32_t layout = Hud() != nullptr ? Hud()->GetLayout() : -2;
        if (layout != run.m_layouts.back())
            run.m_layouts.push_back(layout);
        if (m_goFrom < 0 && layout != kLayoutGo)
        {
            // The car, come to stand on the handbrake it held as the count took the controls, stays
            // where it stands with up held.
            ++run.m_countSteps;
            if (!m_stood && std::fabs(car.GetSpeed()) < kStandingSpeed)
            {
                m_stood = true;
                m_countFrom = car.GetPositionValue();
                run.m_stoodInLayout = layout;
            }
            if (m_stood)
            {
                run.m_mostSpeedInCount = std::max(run.m_mostSpeedInCount, std::fabs(car.GetSpeed()));
                run.m_mostDriftInCount =
                    std::max(run.m_mostDriftInCount, FlatDistance(car.GetPositionValue(), m_countFrom));
            }
            return;
        }
        m_keys.ReleaseHandbrake();
        if (m_goFrom < 0)
        {
            m_goFrom = steps;
            m_goAt = car.GetPositionValue();
        }
        // Two seconds after "go".
        if (steps - m_goFrom >= 2 * kStepsPerSecond)
        {
            run.m_movedAfterGo = FlatDistance(car.GetPositionValue(), m_goAt);
            m_raceFrom = m_goFrom;
            NextScriptPhase(run, steps, EPhase_Race);
        }
        else
            m_keys.Drive(car);
    }

    void Race(VehicleBody* car, int32_t steps)
    {
        LapRaceSeen& run = s_race;
        if (car != nullptr && !run.m_finished)
            m_keys.Drive(*car);
        WatchRace();
        // Over the line: the lap counter ends the race in the step it finishes, and the watch
        // completes the mission.
        if (Status(kLapRace) == kStatusCompleted && m_completedAt < 0)
        {
            m_completedAt = steps;
            run.m_finished = true;
            run.m_raceSteps = steps - m_raceFrom;
            m_keys.ReleaseAll();
        }
        // The mission ends on its next update: look a second later.
        if (m_completedAt >= 0 && steps - m_completedAt >= kStepsPerSecond)
        {
            run.m_finalStatus = Status(kLapRace);
            if (const GameWorld* const world = GameWorld::Get())
            {
                run.m_activeDensityAfter = world->GetPopulationDensity(0);
                run.m_parkedDensityAfter = world->GetPopulationDensity(1);
            }
            Finish(steps);
        }
    }
    /// The rivals' distance from their paths and the read-outs against the tracker, step by step.
    void WatchRace()
    {
        LapRaceSeen& run = s_race;
        const Rivals rivals = FindRivals();
        for (int r = 0; r < 2 && rivals.IsComplete() && !run.m_finished; ++r)
        {
            const Vector4 at = rivals.m_cars[r]->GetPositionValue();
            const PathNearest nearest = rivals.m_paths[r]->FindNearestPoint(at);
            run.m_mostOffPath[r] = std::max(run.m_mostOffPath[r], std::sqrt(nearest.m_distanceSquared));
            run.m_mostBelowPath[r] = std::max(run.m_mostBelowPath[r], nearest.m_point.y - at.y);
            if (m_rivalLast[r].w != 0.0f)
                run.m_rivalTravel[r] += FlatDistance(at, m_rivalLast[r]);
            m_rivalLast[r] = at;
            if (const VehicleDynamics* const dynamics = rivals.m_cars[r]->GetDynamics();
                dynamics != nullptr && dynamics->GetPhysicsState() == VehicleDynamics::EPhysicsState_Frozen)
                ++run.m_rivalHeldSteps;
        }
        const HudLapCounterControlNode* const counter = LapCounter();
        HudItemSet* const hud = Hud();
        if (counter == nullptr || hud == nullptr || !counter->GetTracker().IsRunning())
            return;
        const RaceTracker& tracker = counter->GetTracker();
        const int32_t next = tracker.GetNextCheckpoint();
        if (run.m_playerCheckpoints.empty() || run.m_playerCheckpoints.back() != next)
            run.m_playerCheckpoints.push_back(next);
        int32_t position[4] = {};
        int32_t lap[4] = {};
        hud->GetItemValues(kPositionItem, position);
        hud->GetItemValues(kLapItem, lap);
        ++run.m_readOutSteps;
        if (position[0] != tracker.GetPosition() || position[1] != counter->GetOpponentCount() + 1 ||
            lap[0] != tracker.GetLap() || lap[1] != tracker.GetLapCount())
            ++run.m_readOutMismatches;
        std::copy(std::begin(position), std::end(position), run.m_lastPosition.begin());
        std::copy(std::begin(lap), std::end(lap), run.m_lastLap.begin());
        run.m_trackerPosition = tracker.GetPosition();
        run.m_trackerOpponents = counter->GetOpponentCount();
        run.m_trackerLap = tracker.GetLap();
        run.m_trackerLaps = tracker.GetLapCount();
    }

    /// The traffic agents on the way to the start, and from the count to the finish.
    static void CountTraffic()
    {
        LapRaceSeen& run = s_race;
        const TrafficPopulation* const traffic = TrafficPopulation::Get();
        const auto agents = traffic != nullptr ? int32_t(traffic->GetAgentCount()) : -1;
        if (run.m_phase == EPhase_ToStart)
            run.m_trafficOnTheWay = std::max(run.m_trafficOnTheWay, agents);
        else if ((run.m_phase == EPhase_Count || run.m_phase == EPhase_Race) && !run.m_finished)
            run.m_trafficInRace = std::max(run.m_trafficInRace, agents);
    }

    void Trace(const VehicleBody* car, int32_t steps)
    {
        char line[200];
        const Vector4 at = car != nullptr ? car->GetPositionValue() : Vector4{};
        int n = std::snprintf(line, sizeof line, "%d phase %d: own (%.0f %.0f) %.1f", steps, int(s_race.m_phase),
                              double(at.x), double(at.z), double(car != nullptr ? car->GetSpeed() : 0.0f));
        const Rivals rivals = FindRivals();
        for (int r = 0; r < 2 && rivals.IsComplete() && n > 0 && n < int(sizeof line); ++r)
        {
            const Vector4 there = rivals.m_cars[r]->GetPositionValue();
            n += std::snprintf(line + n, sizeof line - size_t(n), ", rival (%.0f %.1f %.0f) %.1f", double(there.x),
                               double(there.y), double(there.z), double(rivals.m_cars[r]->GetSpeed()));
        }
        s_race.m_trace += std::string(line) + "\n";
    }

    void Finish(int32_t steps)
    {
        m_keys.ReleaseAll();
        s_race.m_pendingFilm = FilmNames::GetPending();
        s_race.m_finishedFilm = FilmNames::GetLastFinished();
        FinishScript(s_race, steps, EPhase_Done);
    }

    int32_t m_lastStep = -1;
    int32_t m_goFrom = -1;
    int32_t m_raceFrom = 0;
    int32_t m_completedAt = -1;
    Vector4 m_countFrom{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_goAt{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_rivalLast[2] = {Vector4{0.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, 0.0f, 0.0f}};
    LapRaceKeys m_keys;
    bool m_stood = false;
};
} // namespace lap_race_run

TEST(LapRaceRun, TheKeysDriveOntoTheStartHoldStillThroughTheCountAndWinTheLapAheadOfBothRivals)
{
    using namespace lap_race_run;
    s_race = LapRaceSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kSecondsPerFrame);
    StartWithSave(parts, "Delivered");
    RunGameOverDemoTree(
        std::move(parts), kFrameLimit,
        [] { RegisterService(&CreateOnHeap<LapRaceScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) { AddProgressSave(files, "Delivered", {kDelivery}, 0, {kLapRace}); });
    LevelData::Get().Reset();

    const LapRaceSeen& run = s_race;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time\n" << run.m_trace;
    ASSERT_EQ(run.m_phase, EPhase_Done);
    // The save opens the race.
    EXPECT_EQ(run.m_deliveryStatus, kStatusCompleted);
    EXPECT_EQ(run.m_raceStatusAtFirst, kStatusAvailable);
    EXPECT_TRUE(run.m_raceRequested) << "the race's data is asked for";
    EXPECT_TRUE(run.m_raceLoaded) << "its rivals stand behind the line as the player comes near";
    EXPECT_EQ(run.m_raceStatusAtStart, kStatusRunning);
    // The race's start played its marker's preview film through the film launcher, and it ended.
    EXPECT_EQ(run.m_pendingFilm, "FMV\\RACE_PREVIEW.XMV");
    EXPECT_EQ(run.m_finishedFilm, "FMV\\RACE_PREVIEW.XMV");
    // 3, 2, 1 with up held and the car standing; it moves off after "go".
    EXPECT_EQ(run.m_layouts, (std::vector<int32_t>{3, 2, 1, 0, -1}));
    EXPECT_GE(run.m_countSteps, 3 * 120 - 2);
    EXPECT_GE(run.m_stoodInLayout, 2) << "the car stood by the count's 2";
    EXPECT_LT(run.m_mostSpeedInCount, kStandingSpeed);
    EXPECT_LT(run.m_mostDriftInCount, 0.2f);
    EXPECT_GT(run.m_movedAfterGo, 5.0f);
    // The player passes the north, east and south checkpoints and the line, ahead of both rivals.
    EXPECT_EQ(run.m_playerCheckpoints, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(run.m_finished);
    EXPECT_EQ(run.m_trackerPosition, 1) << "first over the line";
    for (int r = 0; r < 2; ++r)
    {
        EXPECT_GE(run.m_mostOffPath[r], 0.0f) << "rival " << r;
        EXPECT_LT(run.m_mostOffPath[r], kPathReach) << "rival " << r;
        EXPECT_LT(run.m_mostBelowPath[r], kMostBelowPath) << "rival " << r << " kept above the road";
        EXPECT_GT(run.m_rivalTravel[r], 1000.0f) << "rival " << r << " raced";
    }
    EXPECT_GT(run.m_rivalHeldSteps, 0) << "a rival far behind stood held where its ground was streamed out";
    // The read-outs follow the tracker: 1 of 3, lap 1 of 1.
    EXPECT_GT(run.m_readOutSteps, 0);
    EXPECT_EQ(run.m_readOutMismatches, 0) << "of " << run.m_readOutSteps;
    EXPECT_EQ(run.m_lastPosition[0], 1);
    EXPECT_EQ(run.m_lastPosition[1], 3);
    EXPECT_EQ(run.m_lastLap[0], 1);
    EXPECT_EQ(run.m_lastLap[1], 1);
    EXPECT_EQ(run.m_trackerLap, 1);
    EXPECT_EQ(run.m_trackerLaps, 1);
    EXPECT_EQ(run.m_trackerOpponents, 2);
    EXPECT_EQ(run.m_finalStatus, kStatusCompleted) << "won in " << run.m_raceSteps << " steps";
    // Traffic on the roads on the way to the start; none while the race ran; back after it.
    EXPECT_GT(run.m_trafficOnTheWay, 0) << "traffic cars about as the player drove to the start";
    EXPECT_EQ(run.m_trafficInRace, 0) << "traffic cars while the race ran";
    EXPECT_FLOAT_EQ(run.m_activeDensityAfter, 1.0f);
    EXPECT_FLOAT_EQ(run.m_parkedDensityAfter, 1.0f);
}
