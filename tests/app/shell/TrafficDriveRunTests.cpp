// The demo game run with the player's car driven by a script at the player's keys among the ambient
// traffic: eighty seconds west from the start, through the crossing and round the south-west corner into
// the west side, keeping its distance to the cars ahead in its lane. Cars near the player and the
// camera turn into real vehicles with a driver at the wheel, and back into virtual cars without a
// jump once nothing holds them. A second drive aims the car with the keys at the traffic car ahead
// until it rams it: the car it hit stays live.
#include "ai/population/traffic/TrafficHazards.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/GameClock.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/vehicles/RingRoadPath.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoRoadData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace
{
constexpr double kTrafficDriveSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kTrafficDriveFrameLimit = "7000";
/// Eighty seconds of world steps: the street is full from the first second, the cars waiting at the
/// crossing's signal hold the player up, and so do the cars ahead in its lane: those far from the
/// player are updated seldom and aim at that share of their limit, so a slow queue forms ahead of
/// it on the west straight (with one start's traffic seventy seconds took the car only into the
/// corner).
constexpr int kTrafficDriveSteps = 9600;
/// The speed band the up arrow keeps on the straight, and round the corner, metres a second.
constexpr float kTrafficDriveSlowest = 14.0f;
constexpr float kTrafficDriveFastest = 16.0f;
constexpr float kTrafficDriveCornerSpeed = 6.0f;
/// How far before the corner's arc the car is down to the corner's speed, metres.
constexpr float kTrafficDriveCornerBraking = 40.0f;
/// How far right of the centre line the car drives: the one lane each way west of the crossing.
constexpr float kTrafficDriveLaneOffset = 2.0f;
/// A traffic car counts as in the lane when its middle lies this near the lane's line, metres.
constexpr float kTrafficDriveLaneHalfWidth = 1.6f;
/// The gap the driver keeps to the middle of the car ahead: metres, and seconds at its speed.
constexpr float kTrafficDriveStandingGap = 8.0f;
constexpr float kTrafficDriveGapTime = 1.2f;
/// Once stopped for a car, the driver waits until it is this much farther off, metres.
constexpr float kTrafficDriveGapSlack = 3.0f;
/// World steps between the driver's decisions: one frame of the run.
constexpr int kTrafficDriveStepsPerDecision = 8;
/// The point the steering aims at lies this far ahead on the lane's line, and the dead band.
constexpr float kTrafficDriveAimAhead = 10.0f;
constexpr float kTrafficDriveDeadBand = 0.3f;
/// Below this speed the car counts as standing.
constexpr float kTrafficDriveStanding = 0.5f;
/// Round the corner: a car's length along the west side beyond the corner's arc, metres.
constexpr float kTrafficDriveBeyondCorner = 5.0f;
/// The traffic's seed for the drive: the same cars on the way every time.
constexpr uint32_t kTrafficDriveSeed = 1;

struct TrafficDriveSeen
{
    uint32_t m_passes = 0;
    uint32_t m_aheadChecked = 0;
    uint32_t m_aheadVirtual = 0;
    std::string m_firstAheadVirtual;
    uint32_t m_liveSeen = 0;
    uint32_t m_liveUnheldKept = 0;
    uint32_t m_demoted = 0;
    float m_largestJump = 0.0f;
    uint32_t m_liveMovingChecked = 0;
    uint32_t m_liveMovingWithoutDriver = 0;
    uint32_t m_overLimit = 0;
    uint32_t m_hitSeen = 0;
    uint32_t m_hitMadeVirtual = 0;
    uint32_t m_parkedOnWest = 0;
    /// Cars parked at the spawn points east of the start.
    uint32_t m_atSpawnPoints = 0;
    float m_westernmost = 0.0f;
    /// The farthest the car came along the path from the start, metres.
    float m_farthest = 0.0f;
};

struct AgentTrace
{
    Vector4 m_position;
    Vector4 m_velocity;
    /// Where the next activation pass judges the agent: a virtual car stands at its pose of that
    /// step (the step's count is raised before the traffic's update), a live car where its vehicle is.
    Vector4 m_judgedPosition;
    bool m_live = false;
    bool m_hit = false;
};

/// A character of the car, at the wheel or in seat 1, linked to another vehicle ties the car.
bool IsTiedByCharacters(VehicleBody* vehicle)
{
    if (vehicle == nullptr)
        return false;
    const CharacterInterface* const driver = vehicle->GetOccupantAtWheel();
    const CharacterManager* const characters = CharacterManager::Get();
    const CharacterInterface* const passenger =
        characters != nullptr ? characters->GetVehicleOccupant(vehicle, 1) : nullptr;
    return (driver != nullptr && driver->GetLinkedVehicle() != nullptr) ||
           (passenger != nullptr && passenger->GetLinkedVehicle() != nullptr);
}

/// Whether the activation pass had to keep the live agent: a zone holds it or something ties it.
bool IsHeldOrTied(const TrafficPopulation& traffic, const TrafficAgent& agent, uint32_t nearZones)
{
    const TrafficZone* zones = &traffic.GetZone(0);
    const TrafficZoneVerdict verdict =
        JudgeZones(zones, traffic.GetZoneCount(), nearZones, agent.GetPosition(), agent.GetForward());
    VehicleBody* const vehicle = agent.GetLiveVehicle();
    return !verdict.m_mayDemote || agent.WasTaken() || agent.WasHit() || agent.IsOffRoute() ||
           agent.IsOccupantDisabled() || (vehicle != nullptr && vehicle->GetDamageLevel(false) > 0.0f) ||
           IsTiedByCharacters(vehicle);
}

/// The ring's centre-line half side and the corners' cut: the car takes the corners on the
/// traffic's arc.
struct RingSize
{
    float m_halfSide = 0.0f;
    float m_cornerCut = 0.0f;
};

bool ReadRingSize(RingSize& ring, std::string& error)
{
    DemoGroundData::Table ground;
    DemoRoadData::Table roads;
    if (!DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error) ||
        !DemoRoadData::ReadTable(TAMSOL_DATA_SRC_DIR, roads, error))
        return false;
    ring.m_halfSide = ground.m_ringHalfSide;
    ring.m_cornerCut = roads.m_cornerCut;
    return true;
}

/// The script's drive among the traffic of the runs' fixed seed.
ScriptedCarRun DriveAmongTheRunsTraffic(CarDrivingScript& script)
{
    const FixedTrafficSeed seed(kTrafficDriveSeed);
    const LowRateDrawing lowRate;
    return RunScriptedCarDrive(script, kTrafficDriveFrameLimit, kTrafficDriveSecondsPerFrame);
}

class TrafficDriveScript final : public CarDrivingScript
{
public:
    TrafficDriveScript(float halfSide, float cornerCut) : m_path(halfSide, cornerCut) {}

    bool DrivesAmongTraffic() const override { return true; }
    bool DrivesByKeys() const override { return true; }
    bool IsFinished() const override { return m_steps >= kTrafficDriveSteps; }

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        Watch();
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float here = m_path.Nearest(at.x, at.z);
        const float speed = car.GetDynamics()->GetForwardSpeed();
        m_seen.m_westernmost = std::min(m_seen.m_westernmost, at.x);
        m_seen.m_farthest = std::max(m_seen.m_farthest, here);
        // The keys are read once a frame: the driver decides no more often.
        if (step % kTrafficDriveStepsPerDecision != 0)
            return VehicleControlRecord{};
        Steer(matrix, here);
        // Like a driver: stops for a car standing or slower close ahead in its lane, stands on the
        // handbrake while it waits, slows for the corner, else keeps to the speed band.
        const float gap = kTrafficDriveStandingGap + kTrafficDriveGapTime * std::max(speed, 0.0f);
        const bool blocked = IsCarAhead(at, here, m_blocked ? gap + kTrafficDriveGapSlack : gap);
        m_blocked = blocked;
        const bool standing = std::fabs(speed) < kTrafficDriveStanding;
        const bool corner = here > m_path.CornerStart() - kTrafficDriveCornerBraking && here < m_path.CornerEnd();
        const float fastest = corner ? kTrafficDriveCornerSpeed : kTrafficDriveFastest;
        const float slowest = corner ? kTrafficDriveCornerSpeed - 1.0f : kTrafficDriveSlowest;
        HoldScriptedKey(DemoKeys::kHandbrake, m_handbrakeHeld, blocked && standing);
        HoldScriptedKey(DemoKeys::kDown, m_downHeld, !standing && (blocked || speed > fastest + 1.0f));
        HoldScriptedKey(DemoKeys::kUp, m_upHeld, !blocked && speed < (m_upHeld ? fastest : slowest));
        return VehicleControlRecord{};
    }

    /// The point along the path the car must pass to have rounded the corner.
    float BeyondTheCorner() const { return m_path.CornerEnd() + kTrafficDriveBeyondCorner; }

    TrafficDriveSeen m_seen;

private:
    /// The lane's line, right of the path's centre line, at `s` along the path.
    Vector4 LanePoint(float s) const
    {
        const Vector4 on = m_path.PointAt(s);
        const Vector4 next = m_path.PointAt(s + 1.0f);
        const float fx = next.x - on.x;
        const float fz = next.z - on.z;
        const float length = std::max(std::hypot(fx, fz), 0.001f);
        return {on.x + kTrafficDriveLaneOffset * fz / length, 0.0f, on.z - kTrafficDriveLaneOffset * fx / length, 1.0f};
    }

    /// Left or right towards a point ahead on the lane's line.
    void Steer(const Matrix44& matrix, float here)
    {
        const Vector4 aim = LanePoint(here + kTrafficDriveAimAhead);
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(matrix.m_rows[2]);
        const float side = aim.Subtract(matrix.m_rows[3]).Dot3(right);
        HoldScriptedKey(DemoKeys::kRight, m_rightHeld, side > kTrafficDriveDeadBand);
        HoldScriptedKey(DemoKeys::kLeft, m_leftHeld, side < -kTrafficDriveDeadBand);
    }

    /// A vehicle (traffic, police or any other) not coming the other way in the car's lane within
    /// `gap` ahead along the path: the car stops outside the 4 m within which a traffic car waits for
    /// the player.
    bool IsCarAhead(const Vector4& at, float here, float gap) const
    {
        TrafficHazardEntry entries[TrafficHazards::kCapacity];
        const uint32_t count = TrafficHazards::GatherNear(at, gap + 5.0f, entries, TrafficHazards::kCapacity);
        for (uint32_t n = 0; n < count; ++n)
        {
            if (entries[n].m_kind != EHazardKind_Vehicle)
                continue;
            const PositionedObject& vehicle = *entries[n].m_object;
            const Vector4 place = vehicle.GetPositionValue();
            const float there = m_path.Nearest(place.x, place.z);
            if (!(there > here && there - here < gap))
                continue;
            const Vector4 lane = LanePoint(there);
            const Vector4 onward = LanePoint(there + 1.0f).Subtract(lane);
            Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
            vehicle.GetVelocity(velocity);
            const bool oncoming = velocity.Dot3(onward) < -1.0f;
            if (std::hypot(place.x - lane.x, place.z - lane.z) < kTrafficDriveLaneHalfWidth && !oncoming)
                return true;
        }
        return false;
    }

    void Watch()
    {
        const TrafficPopulation* const traffic = TrafficPopulation::Get();
        if (traffic == nullptr)
            return;
        auto& population = const_cast<TrafficPopulation&>(*traffic);
        for (uint32_t c = 0; c < TrafficPopulation::kCategoryCount; ++c)
            m_seen.m_overLimit += population.GetCategoryCount(c) > population.GetCategoryLimit(c) ? 1u : 0u;
        m_seen.m_overLimit += population.GetOccupantCount() > TrafficPopulation::kOccupantCapacity ? 1u : 0u;
        const bool passed = population.GetActivationRuns() != m_lastPass;
        m_lastPass = population.GetActivationRuns();
        const GameClock* const clock = GameClock::Get();
        std::map<const TrafficAgent*, AgentTrace> traces;
        for (uint32_t n = 0; n < population.GetAgentCount(); ++n)
        {
            const TrafficAgent& agent = *population.GetAgent(n);
            const bool live = agent.GetLiveVehicle() != nullptr;
            const Vector4 judged = live || clock == nullptr
                                       ? agent.GetPosition()
                                       : agent.GetBlendedPose(clock->m_worldTickCount + 1, 0.0f).m_rows[3];
            const AgentTrace now{agent.GetPosition(), agent.GetVelocity(), judged, live, agent.WasHit()};
            traces[&agent] = now;
            const auto before = m_traces.find(&agent);
            if (before != m_traces.end() && before->second.m_live && !now.m_live)
            {
                // Where the vehicle was, one step on: the virtual car carries on from there.
                ++m_seen.m_demoted;
                const Vector4 expected =
                    before->second.m_position.Add3(before->second.m_velocity.Scale3(1.0f / 120.0f));
                m_seen.m_largestJump = std::max(m_seen.m_largestJump, now.m_position.Subtract(expected).Length3());
                m_seen.m_hitMadeVirtual += before->second.m_hit ? 1u : 0u;
            }
            if (now.m_live && now.m_hit)
                m_hitAgents.insert(&agent);
        }
        for (uint32_t n = 0; n < population.GetCategoryCount(1); ++n)
        {
            const Vector4 place = population.GetAgentInCategory(1, n)->GetPosition();
            if (place.x < -400.0f && m_parked.insert(population.GetAgentInCategory(1, n)).second)
                ++m_seen.m_parkedOnWest;
        }
        for (uint32_t n = 0; n < population.GetCategoryCount(2); ++n)
        {
            const Vector4 place = population.GetAgentInCategory(2, n)->GetPosition();
            if (place.x > 35.0f && place.x < 65.0f && std::fabs(place.z + 411.0f) < 3.0f &&
                m_parked.insert(population.GetAgentInCategory(2, n)).second)
                ++m_seen.m_atSpawnPoints;
        }
        m_seen.m_hitSeen = uint32_t(m_hitAgents.size());
        // The pass ran in the last world step, before the cars moved on: where it judged them then.
        const std::map<const TrafficAgent*, AgentTrace> atPass = std::move(m_traces);
        m_traces = std::move(traces);
        if (!passed || population.GetZoneCount() == 0)
            return;
        ++m_seen.m_passes;
        // The zones of the pass: the player's character in the car, then the camera.
        const uint32_t nearZones = std::min(population.GetZoneCount(), 2u);
        const TrafficZone& player = population.GetZone(0);
        for (uint32_t n = 0; n < population.GetAgentCount(); ++n)
        {
            const TrafficAgent& agent = *population.GetAgent(n);
            const auto seen = atPass.find(&agent);
            const Vector4 place = seen != atPass.end() ? seen->second.m_judgedPosition : agent.GetPosition();
            const Vector4 offset = place.Subtract(player.m_position);
            if (offset.Dot3(offset) < 400.0f && player.m_velocity.Dot3(offset) > 0.0f)
            {
                ++m_seen.m_aheadChecked;
                if (agent.GetLiveVehicle() == nullptr && m_seen.m_aheadVirtual++ == 0)
                    m_seen.m_firstAheadVirtual = "pass " + std::to_string(m_seen.m_passes);
            }
            if (agent.GetLiveVehicle() == nullptr)
                continue;
            ++m_seen.m_liveSeen;
            if (!IsHeldOrTied(population, agent, nearZones))
                ++m_seen.m_liveUnheldKept;
            if (agent.GetSpeed() > 1.0f && population.GetScheduler()->FindFollowerOfAgent(&agent) != nullptr)
            {
                ++m_seen.m_liveMovingChecked;
                m_seen.m_liveMovingWithoutDriver += agent.HasCharacterAtWheel() ? 0u : 1u;
            }
        }
    }

    RingRoadPath m_path;
    int m_steps = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    bool m_handbrakeHeld = false;
    bool m_blocked = false;
    uint32_t m_lastPass = 0;
    std::map<const TrafficAgent*, AgentTrace> m_traces;
    std::set<const TrafficAgent*> m_hitAgents;
    std::set<const TrafficAgent*> m_parked;
};
} // namespace

TEST(TrafficDriveRun, EightySecondsWestThroughTheCrossingAmongLiveAndVirtualTraffic)
{
    RingSize ring;
    std::string error;
    ASSERT_TRUE(ReadRingSize(ring, error)) << error;
    TrafficDriveScript script(ring.m_halfSide, ring.m_cornerCut);
    const ScriptedCarRun run = DriveAmongTheRunsTraffic(script);
    const TrafficDriveSeen& seen = script.m_seen;

    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    // The signalled crossing lies 90-110 m west of the start.
    EXPECT_LT(seen.m_westernmost, -130.0f) << "through the crossing";
    EXPECT_GT(seen.m_farthest, script.BeyondTheCorner()) << "round the south-west corner and on up the west side";
    RecordProperty("westernmost", std::to_string(seen.m_westernmost));
    RecordProperty("farthest", std::to_string(seen.m_farthest));
    EXPECT_GT(seen.m_passes, 200u);
    EXPECT_GT(seen.m_aheadChecked, 0u);
    EXPECT_EQ(seen.m_aheadVirtual, 0u) << "every car within 20 m ahead is live after a pass; first: "
                                       << seen.m_firstAheadVirtual;
    EXPECT_GT(seen.m_liveSeen, 0u);
    EXPECT_EQ(seen.m_liveUnheldKept, 0u) << "a live car nothing holds is virtual after the pass";
    EXPECT_GT(seen.m_demoted, 0u);
    EXPECT_LT(seen.m_largestJump, 0.5f) << "a car turned virtual carries on from where its vehicle was";
    EXPECT_GT(seen.m_liveMovingChecked, 0u);
    EXPECT_EQ(seen.m_liveMovingWithoutDriver, 0u) << "live road cars have a driver at the wheel";
    EXPECT_EQ(seen.m_overLimit, 0u);
    EXPECT_EQ(seen.m_hitMadeVirtual, 0u) << "a hit car stays live";
    EXPECT_GT(seen.m_parkedOnWest, 0u) << "parked cars along the west side's kerb";
    EXPECT_GT(seen.m_atSpawnPoints, 0u) << "cars parked at the places east of the start";
    RecordProperty("hitCars", int(seen.m_hitSeen));
}

namespace
{
/// The ramming drive: how long it may take, how far ahead it looks for a car to ram, and how long
/// it watches the car it hit.
constexpr int kRamSteps = 6000;
constexpr float kRamLookAhead = 120.0f;
constexpr int kRamWatchSteps = 480;
/// The hit counts as the player's when the player's car is this near the hit car, metres.
constexpr float kRamReach = 8.0f;
/// The squared contact impulse of a ram (1000 N s and more); a car resting on the road stays far
/// below it.
constexpr float kRamImpact = 1.0e6f;
/// The speed the car keeps until the car ahead is this near, metres a second and metres.
constexpr float kRamCruise = 18.0f;
constexpr float kRamClose = 25.0f;

struct RamSeen
{
    bool m_hit = false;
    float m_hitFromPlayer = -1.0f;
    int m_hitAtStep = -1;
    /// Steps after the hit that the hit car was live, and watched.
    int m_liveAfter = 0;
    int m_watchedAfter = 0;
    uint32_t m_passesAfter = 0;
};

/// Up held all the way; the steering aims at the nearest traffic car ahead along the ring.
class RamScript final : public CarDrivingScript
{
public:
    RamScript(float halfSide, float cornerCut) : m_path(halfSide, cornerCut) {}

    bool DrivesAmongTraffic() const override { return true; }
    bool DrivesByKeys() const override { return true; }
    bool IsFinished() const override
    {
        return m_steps >= kRamSteps || (m_seen.m_hit && m_seen.m_watchedAfter >= kRamWatchSteps);
    }

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        Watch(at, step);
        if (step % kTrafficDriveStepsPerDecision != 0)
            return VehicleControlRecord{};
        const float here = m_path.Nearest(at.x, at.z);
        const Vector4 aim = Target(here);
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(matrix.m_rows[2]);
        const float side = aim.Subtract(at).Dot3(right);
        HoldScriptedKey(DemoKeys::kRight, m_rightHeld, side > kTrafficDriveDeadBand);
        HoldScriptedKey(DemoKeys::kLeft, m_leftHeld, side < -kTrafficDriveDeadBand);
        // Up keeps the car at a speed it can steer at, and stays held once the car ahead is near.
        const float speed = car.GetDynamics()->GetForwardSpeed();
        HoldScriptedKey(DemoKeys::kUp, m_upHeld, !m_seen.m_hit && (speed < kRamCruise || m_targetAhead < kRamClose));
        HoldScriptedKey(DemoKeys::kDown, m_downHeld, m_seen.m_hit);
        return VehicleControlRecord{};
    }

    RamSeen m_seen;

private:
    /// The nearest traffic car ahead along the ring, else a point 10 m ahead on the centre line.
    Vector4 Target(float here)
    {
        TrafficPopulation* const traffic = TrafficPopulation::Get();
        Vector4 best = m_path.PointAt(here + kTrafficDriveAimAhead);
        float bestAhead = kRamLookAhead;
        m_targetAhead = kRamLookAhead;
        for (uint32_t n = 0; traffic != nullptr && n < traffic->GetCategoryCount(0); ++n)
        {
            const Vector4 place = traffic->GetAgentInCategory(0, n)->GetPosition();
            const float ahead = m_path.Nearest(place.x, place.z) - here;
            const Vector4 line = m_path.PointAt(here + ahead);
            if (ahead > 3.0f && ahead < bestAhead && std::hypot(place.x - line.x, place.z - line.z) < 8.0f)
            {
                bestAhead = ahead;
                best = place;
                m_targetAhead = ahead;
            }
        }
        return best;
    }

    void Watch(const Vector4& at, int step)
    {
        TrafficPopulation* const traffic = TrafficPopulation::Get();
        if (traffic == nullptr)
            return;
        if (m_hitAgent != nullptr)
        {
            // The hit car, while the population still holds it.
            bool held = false;
            for (uint32_t n = 0; n < traffic->GetAgentCount() && !held; ++n)
                held = traffic->GetAgent(n) == m_hitAgent;
            ++m_seen.m_watchedAfter;
            m_seen.m_liveAfter += held && m_hitAgent->GetLiveVehicle() != nullptr ? 1 : 0;
            m_seen.m_passesAfter = traffic->GetActivationRuns() - m_passesAtHit;
            return;
        }
        // A road car whose first contact came beside the player's car, and hard: a parked car
        // resting on a kerb or a brush against the road does not count.
        std::set<const TrafficAgent*> hitNow;
        for (uint32_t n = 0; n < traffic->GetCategoryCount(TrafficPopulation::kMovingCategory); ++n)
        {
            const TrafficAgent* const agent = traffic->GetAgentInCategory(TrafficPopulation::kMovingCategory, n);
            if (agent->GetLiveVehicle() == nullptr || !agent->WasHit())
                continue;
            hitNow.insert(agent);
            if (m_hitBefore.count(agent) != 0 || agent->GetImpact() < kRamImpact)
                continue;
            const Vector4 place = agent->GetPosition();
            const float apart = std::hypot(place.x - at.x, place.z - at.z);
            if (apart > kRamReach)
                continue;
            m_hitAgent = agent;
            m_seen.m_hit = true;
            m_seen.m_hitFromPlayer = apart;
            m_seen.m_hitAtStep = step;
            m_passesAtHit = traffic->GetActivationRuns();
            return;
        }
        m_hitBefore = std::move(hitNow);
    }

    RingRoadPath m_path;
    int m_steps = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    const TrafficAgent* m_hitAgent = nullptr;
    std::set<const TrafficAgent*> m_hitBefore;
    uint32_t m_passesAtHit = 0;
    float m_targetAhead = kRamLookAhead;
};
} // namespace

TEST(TrafficDriveRun, ACarRammedByThePlayersKeysStaysLive)
{
    RingSize ring;
    std::string error;
    ASSERT_TRUE(ReadRingSize(ring, error)) << error;
    RamScript script(ring.m_halfSide, ring.m_cornerCut);
    const ScriptedCarRun run = DriveAmongTheRunsTraffic(script);
    const RamSeen& seen = script.m_seen;
    ASSERT_TRUE(seen.m_hit) << "the player's car hit a traffic car within " << run.m_drivenSteps << " steps";
    EXPECT_LT(seen.m_hitFromPlayer, kRamReach);
    EXPECT_GE(seen.m_watchedAfter, kRamWatchSteps);
    EXPECT_GE(seen.m_passesAfter, 10u) << "the activation passes looked at it again and again";
    EXPECT_EQ(seen.m_liveAfter, seen.m_watchedAfter) << "the car it hit stayed live";
    RecordProperty("hitAtStep", seen.m_hitAtStep);
}
