// The demo game run with a frame-stepped clock: one second into play the street round the player is
// already full, traffic standing in every 50 m band out to 200 m and people on the pavements round
// it. Then M opens the pause map and its game carries the player to the ring's east side (the
// demo's start point there), where nothing was; one second after the teleport ends the street there
// is full in the same way, and the kerbside cars along the east side's parking strips keep their
// reach plus 4 m from the bollards beside them. Then the police put a car on the road ahead of the
// player with the vehicle AI at its wheel (as a police car keeps it after leaving a chase: it
// chases nobody, so the map may still teleport), and the pause map's game brings the player back
// to the same point: while the road round the player refills as a disc, no road car appears within
// 15 m of the car the vehicle AI drives. (The demo's map shows no teleport marker yet, so the run
// starts the teleport through the map's game rather than with its keys.)
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "characters/Character.h"
#include "core/app/CountdownTimer.h"
#include "core/app/GameClock.h"
#include "core/app/GameFlowFlags.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/SessionController.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GroundDistance.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "ui/hud/MissionStartLocations.h"
#include "ui/hud/PauseMapOverlay.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// A namespace of its own: the test programs build their files together.
namespace TrafficFillRun
{
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kFrameLimit = "2400";
/// One second of play.
constexpr int32_t kOneSecond = 120;
constexpr int32_t kStepLimit = 9000;
constexpr float kBandWidth = 50.0f;
constexpr uint32_t kBands = 4;
constexpr float kPeopleReach = 60.0f;
/// Scan code of M.
constexpr uint8_t kM = 50;
constexpr int32_t kPressFrames = 2;
/// The demo's point on the ring's east side among the places the pause map teleports to.
constexpr uint32_t kEastSideEntry = 6;
/// The obstacles' entity class.
constexpr uint32_t kObstacleClass = 2;
/// The police car stands this far ahead of the player's car; the vehicle AI counts it as driven
/// once its officer's countdown ran out, well within these frames.
constexpr float kPoliceAhead = 10.0f;
constexpr int32_t kPoliceWaitFrames = 480;
/// A refill's first ring (20 m) is the one the road fills as a disc; the next rings add only the
/// road beyond 0.9 of the ring before, so road cars nearer the player than this came with the disc.
constexpr float kDiscOnlyReach = 18.0f;

/// What one look at the street round the player found.
struct StreetSeen
{
    bool m_looked = false;
    Vector4 m_player{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<uint32_t, kBands> m_agentsInBand{};
    uint32_t m_peopleNear = 0;
    uint32_t m_kerbsideCars = 0;
    uint32_t m_obstacles = 0;
    /// Kerbside cars within their reach plus 4 m of an obstacle, and within 20 m of one.
    uint32_t m_kerbsideTooClose = 0;
    uint32_t m_kerbsideBeside = 0;
    /// Live road cars with a driver, and those whose driver does not keep the car's paint.
    uint32_t m_drivers = 0;
    uint32_t m_driversOtherPaint = 0;
};

struct RunSeen
{
    int32_t m_phase = 0;
    int32_t m_frames = 0;
    int32_t m_teleportEndedAt = -1;
    bool m_mapOpened = false;
    bool m_teleportStarted = false;
    float m_playerFromTarget = -1.0f;
    StreetSeen m_atStart;
    StreetSeen m_afterTeleport;
    /// The police car placed beside the player and the second teleport's end.
    bool m_policePlaced = false;
    int32_t m_secondTeleportEndedAt = -1;
    /// During the refill beside the police car: the cars the vehicle AI drove, the road cars that
    /// came with the disc, and the nearest of those to an AI-driven car.
    uint32_t m_aiCarsSeen = 0;
    uint32_t m_discCars = 0;
    float m_nearestNewRoadCarToAi = 1.0e9f;
    bool m_quit = false;
};
RunSeen s_run;
std::vector<const TrafficAgent*> s_roadCarsKnown;

Vector4 EastSide()
{
    return MissionStartLocations::PositionOf(*MissionStartLocations::Get(kEastSideEntry));
}

class ObstacleCollector final : public EntityRecordVisitor
{
public:
    void Visit(const uint8_t* record, float) override
    {
        m_positions.push_back(reinterpret_cast<const PackedEntityRecord*>(record)->GetPosition());
    }
    std::vector<Vector4> m_positions;
};

void LookAtTheStreet(StreetSeen& seen)
{
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    const GameWorld* const world = GameWorld::Get();
    if (traffic == nullptr || world == nullptr || !world->GetPlayerPosition(seen.m_player))
        return;
    seen.m_looked = true;
    for (uint32_t n = 0; n < traffic->GetCategoryCount(TrafficPopulation::kMovingCategory); ++n)
    {
        TrafficAgent& car = *traffic->GetAgentInCategory(TrafficPopulation::kMovingCategory, n);
        const VehicleBody* const vehicle = car.GetLiveVehicle();
        const auto* const driver =
            vehicle != nullptr ? dynamic_cast<const Character*>(vehicle->GetOccupantAtWheel()) : nullptr;
        if (driver == nullptr)
            continue;
        ++seen.m_drivers;
        seen.m_driversOtherPaint += driver->GetVehicleColour() != car.GetSnapshot().m_colour ? 1u : 0u;
    }
    for (uint32_t n = 0; n < traffic->GetAgentCount(); ++n)
    {
        const uint32_t band = uint32_t(GroundDistance(traffic->GetAgent(n)->GetPosition(), seen.m_player) / kBandWidth);
        if (band < kBands)
            ++seen.m_agentsInBand[band];
    }
    if (const PedestrianManagerService* people = PedestrianManagerService::Current())
    {
        for (uint32_t n = 0; n < people->GetCount(); ++n)
        {
            const Pedestrian* const person = people->GetPedestrian(n);
            if (person == nullptr || person->GetCharacter() == nullptr)
                continue;
            seen.m_peopleNear +=
                GroundDistance(person->GetCharacter()->GetPositionValue(), seen.m_player) < kPeopleReach ? 1u : 0u;
        }
    }
    // The obstacles the game's entity set holds round the player, and the kerbside cars near them.
    ActiveEntityQuery query;
    query.m_circle = EntityCircleQuery{seen.m_player.x, seen.m_player.z, 200.0f, kObstacleClass};
    query.m_includeStatic = true;
    query.m_includeActive = true;
    ObstacleCollector obstacles;
    VisitEntitiesInCircle(query, obstacles);
    seen.m_obstacles = uint32_t(obstacles.m_positions.size());
    seen.m_kerbsideCars = traffic->GetCategoryCount(TrafficPopulation::kParkedCategory);
    for (uint32_t n = 0; n < seen.m_kerbsideCars; ++n)
    {
        const TrafficAgent& car = *traffic->GetAgentInCategory(TrafficPopulation::kParkedCategory, n);
        const float reach = car.GetDefinition()->GetBoundingRadius() + kObstacleClearance;
        float nearest = 1.0e9f;
        for (const Vector4& obstacle : obstacles.m_positions)
            nearest = std::min(nearest, GroundDistance(car.GetPosition(), obstacle));
        seen.m_kerbsideTooClose += nearest < reach ? 1u : 0u;
        seen.m_kerbsideBeside += nearest < 20.0f ? 1u : 0u;
    }
}

/// Where the cars the vehicle AI drives are.
std::vector<Vector4> AiDrivenCars()
{
    std::vector<Vector4> cars;
    const auto* const ai = GetService<VehicleAiManager>(EWorldService_VehicleAiManager);
    Vector4 position;
    Vector4 velocity;
    for (uint32_t n = 0; ai != nullptr && ai->GetDrivenVehicle(n, position, velocity); ++n)
        cars.push_back(position);
    return cars;
}

/// Every road car new since the last step; while `measure` holds, those that came with the disc
/// (near the player) are measured against the cars the vehicle AI drives.
void WatchNewRoadCars(bool measure)
{
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    if (traffic == nullptr || world == nullptr || !world->GetPlayerPosition(player))
        return;
    const std::vector<Vector4> aiCars = AiDrivenCars();
    if (measure)
        s_run.m_aiCarsSeen = std::max(s_run.m_aiCarsSeen, uint32_t(aiCars.size()));
    std::vector<const TrafficAgent*> now;
    for (uint32_t n = 0; n < traffic->GetCategoryCount(TrafficPopulation::kMovingCategory); ++n)
    {
        const TrafficAgent* const car = traffic->GetAgentInCategory(TrafficPopulation::kMovingCategory, n);
        now.push_back(car);
        if (!measure || aiCars.empty() ||
            std::find(s_roadCarsKnown.begin(), s_roadCarsKnown.end(), car) != s_roadCarsKnown.end() ||
            GroundDistance(car->GetPosition(), player) >= kDiscOnlyReach)
            continue;
        ++s_run.m_discCars;
        for (const Vector4& aiCar : aiCars)
            s_run.m_nearestNewRoadCarToAi =
                std::min(s_run.m_nearestNewRoadCarToAi, GroundDistance(car->GetPosition(), aiCar));
    }
    s_roadCarsKnown = now;
}

/// A police car on the road ahead of the player's car, facing it, and the vehicle AI at its wheel
/// (as a police car keeps it after leaving a chase).
bool PlacePoliceAhead()
{
    PoliceResponseService* const police = RunningPolice();
    const VehicleBody* const car = PlayersCar();
    if (police == nullptr || car == nullptr)
        return false;
    const Vector4 at = car->GetPositionValue();
    const Vector4 forward = car->GetForward();
    const Vector4 ahead{at.x + forward.x * kPoliceAhead, at.y, at.z + forward.z * kPoliceAhead, 1.0f};
    PoliceDataRecordB* const record = police->GetGroup(0).AddPoliceVehicle(ahead, std::atan2(-forward.x, -forward.z),
                                                                           Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false);
    auto* const ai =
        dynamic_cast<VehicleAiManagerService*>(GetService<VehicleAiManager>(EWorldService_VehicleAiManager));
    if (record == nullptr || record->m_wheelman == nullptr || record->m_wheelman->m_control == nullptr || ai == nullptr)
        return false;
    AiControlRecord* const control = record->m_wheelman->m_control;
    return ai->AssignAi(control, control->m_channel);
}

class FillScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        RunSeen& run = s_run;
        SessionController* const session = PlaySession();
        if (run.m_quit || session == nullptr)
            return;
        ++run.m_frames;
        const GameClock* const clock = GameClock::Get();
        if (clock == nullptr)
            return;
        // World steps of play, from the tick play started at.
        if (m_startTick < 0)
            m_startTick = clock->m_worldTickCount - session->GetWorldSteps();
        const int32_t steps = clock->m_worldTickCount - m_startTick;
        if (steps != m_lastSteps)
        {
            m_lastSteps = steps;
            WatchNewRoadCars(run.m_phase >= 9);
        }
        switch (run.m_phase)
        {
        case 0: // one second of play at the start
            if (steps >= kOneSecond)
            {
                LookAtTheStreet(run.m_atStart);
                Next();
            }
            break;
        case 1: // M opens the pause map
            if (m_phaseFrames == 1)
                QueueScriptedKey(kM, true);
            if (m_phaseFrames == 1 + kPressFrames)
            {
                QueueScriptedKey(kM, false);
                Next();
            }
            break;
        case 2: // the map's game carries the player to the east side
            if (m_phaseFrames < 4)
                break;
            run.m_mapOpened = GameFlowFlags::Get().m_worldFrozen;
            if (PauseMapGame* game = GetPauseMapGame(); game != nullptr && game->MayTeleport())
            {
                GameFlowFlags::Get().m_teleportFinished = false;
                game->StartTeleport(EastSide(), true);
                run.m_teleportStarted = true;
            }
            Next();
            break;
        case 3: // the teleport ends
            if (GameFlowFlags::Get().m_teleportFinished && !GameFlowFlags::Get().m_teleportRunning)
            {
                run.m_teleportEndedAt = steps;
                Next();
            }
            break;
        case 4: // one second of play after it
            if (steps >= run.m_teleportEndedAt + kOneSecond)
            {
                LookAtTheStreet(run.m_afterTeleport);
                run.m_playerFromTarget = GroundDistance(run.m_afterTeleport.m_player, EastSide());
                run.m_policePlaced = PlacePoliceAhead();
                Next(run.m_policePlaced ? 5 : 10);
            }
            break;
        case 5: // the vehicle AI takes the police car
            if (!AiDrivenCars().empty())
                Next();
            else if (m_phaseFrames > kPoliceWaitFrames)
                Next(10);
            break;
        case 6: // M opens the pause map again
            if (m_phaseFrames == 1)
                QueueScriptedKey(kM, true);
            if (m_phaseFrames == 1 + kPressFrames)
            {
                QueueScriptedKey(kM, false);
                Next();
            }
            break;
        case 7: // its game brings the player back to the same point
            if (m_phaseFrames < 4)
                break;
            if (PauseMapGame* game = GetPauseMapGame(); game != nullptr && game->MayTeleport())
            {
                GameFlowFlags::Get().m_teleportFinished = false;
                game->StartTeleport(EastSide(), true);
                Next();
            }
            else
                Next(10);
            break;
        case 8: // the teleport ends
            if (GameFlowFlags::Get().m_teleportFinished && !GameFlowFlags::Get().m_teleportRunning)
            {
                // The refill left no road car of before: every one there is new.
                s_roadCarsKnown.clear();
                WatchNewRoadCars(true);
                run.m_secondTeleportEndedAt = steps;
                Next();
            }
            break;
        case 9: // one second of play after it
            if (steps >= run.m_secondTeleportEndedAt + kOneSecond)
                Next();
            break;
        default:
            PostQuitOnce(run.m_quit);
            break;
        }
        ++m_phaseFrames;
        if (steps > kStepLimit)
            PostQuitOnce(run.m_quit);
    }

private:
    /// On to the next phase, or to the given one.
    void Next(int32_t phase = -1)
    {
        s_run.m_phase = phase < 0 ? s_run.m_phase + 1 : phase;
        m_phaseFrames = 0;
    }

    int32_t m_lastSteps = -1;
    int32_t m_startTick = -1;
    int32_t m_phaseFrames = 0;
};

void ExpectFilled(const StreetSeen& seen, const char* where)
{
    ASSERT_TRUE(seen.m_looked) << where;
    for (uint32_t band = 0; band < kBands; ++band)
        EXPECT_GT(seen.m_agentsInBand[band], 0u)
            << where << ": traffic " << band * kBandWidth << "-" << (band + 1) * kBandWidth << " m away";
    EXPECT_GE(seen.m_peopleNear, 4u) << where << ": people on the pavements within " << kPeopleReach << " m";
    EXPECT_EQ(seen.m_driversOtherPaint, 0u) << where << ": every live driver keeps its car's paint";
}

void RunAndCheck()
{
    auto RecordProperty = [](const std::string& key, int value) { testing::Test::RecordProperty(key, value); };
    s_run = RunSeen{};
    s_roadCarsKnown.clear();
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kSecondsPerFrame), kFrameLimit,
                        [] { RegisterService(&CreateOnHeap<FillScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    s_roadCarsKnown.clear();

    ExpectFilled(s_run.m_atStart, "at the start");
    EXPECT_TRUE(s_run.m_mapOpened) << "M paused play on the map page";
    ASSERT_TRUE(s_run.m_teleportStarted) << "the map's game may teleport";
    ASSERT_GE(s_run.m_teleportEndedAt, 0) << "the teleport ended";
    EXPECT_LT(s_run.m_playerFromTarget, 5.0f) << "the player stands on the east side";
    ExpectFilled(s_run.m_afterTeleport, "after the teleport");
    const StreetSeen& east = s_run.m_afterTeleport;
    EXPECT_EQ(east.m_obstacles, 5u) << "the east side's bollards";
    EXPECT_GT(east.m_kerbsideCars, 8u) << "cars park along the east side's strips";
    EXPECT_GT(east.m_kerbsideBeside, 0u) << "some within 20 m of a bollard";
    EXPECT_EQ(east.m_kerbsideTooClose, 0u) << "none within its reach plus 4 m of one";
    ASSERT_TRUE(s_run.m_policePlaced) << "the police placed a car ahead of the player";
    ASSERT_GE(s_run.m_secondTeleportEndedAt, 0) << "the second teleport ended";
    EXPECT_GT(s_run.m_aiCarsSeen, 0u) << "the vehicle AI drove the police car while the road refilled";
    EXPECT_GT(s_run.m_discCars, 0u) << "road cars came with the disc round the player";
    EXPECT_GE(s_run.m_nearestNewRoadCarToAi, kAiVehicleClearance) << "no road car beside the police car";
    EXPECT_GT(s_run.m_atStart.m_drivers + east.m_drivers, 0u) << "live road cars with drivers round the player";
    RecordProperty("aiCarsSeen", int(s_run.m_aiCarsSeen));
    RecordProperty("discCars", int(s_run.m_discCars));
    RecordProperty("nearestDiscCarToAi", int(s_run.m_nearestNewRoadCarToAi));
    for (uint32_t band = 0; band < kBands; ++band)
    {
        RecordProperty(("startBand" + std::to_string(band)).c_str(), int(s_run.m_atStart.m_agentsInBand[band]));
        RecordProperty(("eastBand" + std::to_string(band)).c_str(), int(s_run.m_afterTeleport.m_agentsInBand[band]));
    }
    RecordProperty("peopleAtStart", int(s_run.m_atStart.m_peopleNear));
    RecordProperty("peopleEast", int(s_run.m_afterTeleport.m_peopleNear));
    RecordProperty("kerbsideEast", int(east.m_kerbsideCars));
}
} // namespace TrafficFillRun

TEST(TrafficFillRun, OneSecondIntoPlayAndAfterATeleportThroughThePauseMapTheStreetIsFull)
{
    TrafficFillRun::RunAndCheck();
}
