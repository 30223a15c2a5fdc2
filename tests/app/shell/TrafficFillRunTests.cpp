// The demo game run with a frame-stepped clock, from a save made after the lap race and the chase
// (Delivery open, as free roam opens it, and On foot open): one second into play the street round
// the player is already full, traffic standing in every 50 m band out to 200 m and people on the
// pavements round it. Then the police put a car on the road ahead of the player with the vehicle
// AI at its wheel (as a police car keeps it after leaving a chase: it chases nobody, so the map may
// still teleport); the player reverses clear of the start point and goes back through the pause
// menu with its keys: Escape pauses, M opens the map, N cycles the markers until Delivery's is
// selected, T teleports to the start point beside it. While the road round the player refills as
// a disc, no road car appears within 15 m of the car the vehicle AI drives. Then the same keys,
// with N on to On foot's marker, carry the player to the ring's east side (On foot starts there;
// its tutorial box is read with Backspace). One second after that teleport ends the street there
// is full in the same way, and the kerbside cars along the east side's strips keep their reach
// plus 4 m from the five bollards beside them, some of them within 20 m of one.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "characters/Character.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/session/SessionController.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GroundDistance.h"
#include "tests/support/app/PauseMapKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/TutorialBoxKeys.h"
#include "ui/hud/MissionStartLocations.h"
#include "ui/hud/PauseMapOverlay.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the test programs build their files together.
namespace TrafficFillRun
{
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kFrameLimit = "6000";
/// One second of play.
constexpr int32_t kOneSecond = 120;
constexpr int32_t kStepLimit = 20000;
constexpr float kBandWidth = 50.0f;
constexpr uint32_t kBands = 4;
constexpr float kPeopleReach = 60.0f;
/// The save the run starts from: the lap race and the chase completed, On foot open (free roam
/// opens Delivery).
constexpr const char* kSaveName = "street_fill";
constexpr int32_t kLapRace = DemoMissionData::kLapRaceId;
constexpr int32_t kChase = DemoMissionData::kChaseId;
constexpr int32_t kOnFoot = DemoMissionData::kOnFootId;
/// Delivery's marker at the start and On foot's on the ring's east side, and the start points
/// beside them among the places the pause map teleports to.
constexpr Vector4 kDeliveryMarker{4.0f, 0.5f, -420.0f, 1.0f};
constexpr Vector4 kOnFootMarker{427.0f, 0.5f, 0.0f, 1.0f};
constexpr uint32_t kEastSideEntry = 6;
/// The bollards along the east side's parking strips.
constexpr uint32_t kEastBollards = 5;
/// Before the way back the player reverses clear of the teleport's shortest reach (15 m).
constexpr float kReverseAway = 22.0f;
constexpr int32_t kReverseFrames = 300;
/// Farther than the player's car covers in the frames of the keys.
constexpr float kNoDriveThatFar = 10.0f;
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
    /// The police car placed ahead of the player, and how far the player reversed from the start.
    bool m_policePlaced = false;
    float m_reversedAway = 0.0f;
    /// The way back to the start through the pause menu (paused by Escape, the map open by M,
    /// Delivery's marker selected by N with the teleport offered), the teleport under way after T
    /// and its end.
    PauseMapKeys::MarkerWay m_wayBack;
    bool m_backStarted = false;
    int32_t m_backEndedAt = -1;
    /// The way east by On foot's marker, how far the player stood from the east side's start point
    /// before, the teleport under way and its end, and how far from that point the player stood.
    PauseMapKeys::MarkerWay m_wayEast;
    float m_eastAwayBefore = 0.0f;
    bool m_eastStarted = false;
    int32_t m_eastEndedAt = -1;
    float m_playerFromEastSide = -1.0f;
    StreetSeen m_atStart;
    StreetSeen m_atEast;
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

float PlayerFrom(const Vector4& point)
{
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    return world != nullptr && world->GetPlayerPosition(player) ? GroundDistance(player, point) : -1.0f;
}

/// Whether a teleport is under way, or has already carried the player from `away` to `target`
/// (one that finds the ground in place ends within a frame), farther than the keys' frames could
/// drive.
bool TeleportSeen(float away, const Vector4& target)
{
    const float now = PlayerFrom(target);
    return GameFlowFlags::Get().m_teleportRunning || (now >= 0.0f && now < away - kNoDriveThatFar);
}

bool TeleportEnded()
{
    return GameFlowFlags::Get().m_teleportFinished && !GameFlowFlags::Get().m_teleportRunning;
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
            WatchNewRoadCars(run.m_phase == 5);
        }
        switch (run.m_phase)
        {
        case 0: // one second of play at the start; the police car ahead
            if (steps >= kOneSecond)
            {
                LookAtTheStreet(run.m_atStart);
                run.m_policePlaced = PlacePoliceAhead();
                Next(run.m_policePlaced ? 1 : 10);
            }
            break;
        case 1: // the vehicle AI takes the police car
            if (!AiDrivenCars().empty())
                Next();
            else if (m_phaseFrames > kPoliceWaitFrames)
                Next(10);
            break;
        case 2: // the player reverses clear of the start point
            if (ReverseAway())
            {
                run.m_wayBack.m_marker = kDeliveryMarker;
                Next();
            }
            break;
        case 3: // and the pause map brings it back
            run.m_backStarted = run.m_backStarted || TeleportSeen(run.m_reversedAway, PauseMapKeys::StartPoint());
            if (PauseMapKeys::TeleportToMarker(m_phaseFrames, run.m_wayBack))
                Next(run.m_backStarted ? 4 : 10);
            break;
        case 4: // the teleport ends
            if (TeleportEnded())
            {
                // The refill left no road car of before: every one there is new.
                s_roadCarsKnown.clear();
                WatchNewRoadCars(true);
                run.m_backEndedAt = steps;
                Next();
            }
            break;
        case 5: // one second of play after it; then east by On foot's marker
            if (steps >= run.m_backEndedAt + kOneSecond)
            {
                run.m_eastAwayBefore = PlayerFrom(EastSide());
                run.m_wayEast.m_marker = kOnFootMarker;
                Next();
            }
            break;
        case 6:
            run.m_eastStarted = run.m_eastStarted || TeleportSeen(run.m_eastAwayBefore, EastSide());
            if (PauseMapKeys::TeleportToMarker(m_phaseFrames, run.m_wayEast))
                Next(run.m_eastStarted ? 7 : 10);
            break;
        case 7: // the teleport ends
            if (TeleportEnded())
            {
                run.m_eastEndedAt = steps;
                Next();
            }
            break;
        case 8: // one second of play after it, On foot's tutorial box read as it shows
            m_tutorial.OnFrame();
            if (steps >= run.m_eastEndedAt + kOneSecond)
            {
                LookAtTheStreet(run.m_atEast);
                run.m_playerFromEastSide = GroundDistance(run.m_atEast.m_player, EastSide());
                Next(10);
            }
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
    /// Holds the reverse key from the phase's first frame until the player stands clear of the
    /// start point or the frames run out, then lets it go: true once it is up.
    bool ReverseAway()
    {
        if (m_phaseFrames == 1)
            QueueScriptedKey(DemoKeys::kDown, true);
        s_run.m_reversedAway = PlayerFrom(PauseMapKeys::StartPoint());
        if (m_phaseFrames < 1 || (s_run.m_reversedAway < kReverseAway && m_phaseFrames < kReverseFrames))
            return false;
        QueueScriptedKey(DemoKeys::kDown, false);
        return true;
    }

    /// On to the next phase, or to the given one.
    void Next(int32_t phase = -1)
    {
        s_run.m_phase = phase < 0 ? s_run.m_phase + 1 : phase;
        m_phaseFrames = 0;
    }

    int32_t m_lastSteps = -1;
    int32_t m_startTick = -1;
    int32_t m_phaseFrames = 0;
    TutorialBoxKeys m_tutorial;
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

/// The kerbside cars round the player keep their reach plus 4 m from the obstacles there.
void ExpectKerbsideClear(const StreetSeen& seen, const char* where)
{
    EXPECT_GT(seen.m_obstacles, 0u) << where << ": obstacles within 200 m";
    EXPECT_GT(seen.m_kerbsideCars, 0u) << where << ": cars park along the strips";
    EXPECT_EQ(seen.m_kerbsideTooClose, 0u) << where << ": none within its reach plus 4 m of an obstacle";
}

void RunAndCheck()
{
    auto RecordProperty = [](const std::string& key, int value) { testing::Test::RecordProperty(key, value); };
    s_run = RunSeen{};
    s_roadCarsKnown.clear();
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kSecondsPerFrame);
    StartWithSave(parts, kSaveName);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(
        std::move(parts), kFrameLimit,
        [] { RegisterService(&CreateOnHeap<FillScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, kSaveName, {kLapRace, kChase}, 0, {kOnFoot});
        });
    LevelData::Get().Reset();
    s_roadCarsKnown.clear();

    ExpectFilled(s_run.m_atStart, "at the start");
    ExpectKerbsideClear(s_run.m_atStart, "at the start");
    ASSERT_TRUE(s_run.m_policePlaced) << "the police placed a car ahead of the player";
    EXPECT_GT(s_run.m_reversedAway, PauseMapOverlay::kTeleportMinimumDistance) << "the player reversed clear";
    EXPECT_TRUE(s_run.m_wayBack.m_seen.m_paused) << "Escape paused play";
    for (const auto& [where, way] : {std::pair{"back", &s_run.m_wayBack}, std::pair{"east", &s_run.m_wayEast}})
    {
        EXPECT_TRUE(way->m_seen.m_mapOpened) << where << ": M opened the pause menu's map";
        EXPECT_FALSE(way->m_gaveUp) << where << ": the marker shows on the map, N reached it within "
                                    << way->m_nextTaps;
        EXPECT_TRUE(way->m_seen.m_markerSelected)
            << where << ": N selected the marker and the map offered the teleport";
    }
    ASSERT_TRUE(s_run.m_backStarted) << "T started the teleport back";
    ASSERT_GE(s_run.m_backEndedAt, 0) << "the teleport back ended";
    EXPECT_GT(s_run.m_aiCarsSeen, 0u) << "the vehicle AI drove the police car while the road refilled";
    EXPECT_GT(s_run.m_discCars, 0u) << "road cars came with the disc round the player";
    EXPECT_GE(s_run.m_nearestNewRoadCarToAi, kAiVehicleClearance) << "no road car beside the police car";
    ASSERT_TRUE(s_run.m_eastStarted) << "T started the teleport east";
    ASSERT_GE(s_run.m_eastEndedAt, 0) << "the teleport east ended";
    EXPECT_LT(s_run.m_playerFromEastSide, 5.0f) << "the player stands at the east side's start point";
    const StreetSeen& east = s_run.m_atEast;
    ExpectFilled(east, "on the east side");
    ExpectKerbsideClear(east, "on the east side");
    EXPECT_EQ(east.m_obstacles, kEastBollards) << "the east side's bollards";
    EXPECT_GT(east.m_kerbsideBeside, 0u) << "kerbside cars within 20 m of a bollard";
    EXPECT_GT(s_run.m_atStart.m_drivers + east.m_drivers, 0u) << "live road cars with drivers round the player";
    RecordProperty("aiCarsSeen", int(s_run.m_aiCarsSeen));
    RecordProperty("discCars", int(s_run.m_discCars));
    RecordProperty("nearestDiscCarToAi", int(s_run.m_nearestNewRoadCarToAi));
    for (uint32_t band = 0; band < kBands; ++band)
    {
        RecordProperty(("startBand" + std::to_string(band)).c_str(), int(s_run.m_atStart.m_agentsInBand[band]));
        RecordProperty(("eastBand" + std::to_string(band)).c_str(), int(east.m_agentsInBand[band]));
    }
    RecordProperty("peopleAtStart", int(s_run.m_atStart.m_peopleNear));
    RecordProperty("peopleEast", int(east.m_peopleNear));
    RecordProperty("nextTapsBack", s_run.m_wayBack.m_nextTaps);
    RecordProperty("nextTapsEast", s_run.m_wayEast.m_nextTaps);
    for (const auto& [name, seen] : {std::pair{"Start", &s_run.m_atStart}, std::pair{"East", &s_run.m_atEast}})
    {
        RecordProperty(std::string("obstacles") + name, int(seen->m_obstacles));
        RecordProperty(std::string("kerbside") + name, int(seen->m_kerbsideCars));
        RecordProperty(std::string("kerbsideBeside") + name, int(seen->m_kerbsideBeside));
    }
}
} // namespace TrafficFillRun

TEST(TrafficFillRun, OneSecondIntoPlayAndAfterATeleportEastThroughThePauseMapTheStreetIsFull)
{
    TrafficFillRun::RunAndCheck();
}
