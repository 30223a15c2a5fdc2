// The demo game run with the player's car driven by a script among the ambient traffic: a minute
// west from the start, through the crossing, keeping its distance to the cars ahead. Cars near the
// player and the camera turn into real vehicles with a driver at the wheel, and back into virtual
// cars without a jump once nothing holds them.
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "core/app/GameClock.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/vehicles/RingRoadPath.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tools/content/DemoGroundData.h"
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
constexpr const char* kTrafficDriveFrameLimit = "5000";
/// A minute of world steps.
constexpr int kTrafficDriveSteps = 7200;
constexpr float kTrafficDriveSpeed = 14.0f;
/// How far right of the centre line the car drives, metres.
constexpr float kTrafficDriveLaneOffset = 1.75f;
/// The gap the driver keeps to the car ahead, metres.
constexpr float kTrafficDriveGap = 25.0f;
constexpr float kTrafficDriveLookAhead = 9.0f;
constexpr float kTrafficDriveWheelBase = 2.8f;
constexpr float kTrafficDriveMaxSteer = 0.54105f;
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
};

struct AgentTrace
{
    Vector4 m_position;
    Vector4 m_velocity;
    bool m_live = false;
    bool m_hit = false;
};

/// Whether the activation pass had to keep the live agent: a zone holds it or something ties it.
bool IsHeldOrTied(const TrafficPopulation& traffic, const TrafficAgent& agent, uint32_t nearZones)
{
    const TrafficZone* zones = &traffic.GetZone(0);
    const TrafficZoneVerdict verdict =
        JudgeZones(zones, traffic.GetZoneCount(), nearZones, agent.GetPosition(), agent.GetForward());
    VehicleBody* const vehicle = agent.GetLiveVehicle();
    return !verdict.m_mayDemote || agent.WasTaken() || agent.WasHit() || agent.IsOffRoute() ||
           agent.IsOccupantDisabled() || (vehicle != nullptr && vehicle->GetDamageLevel(false) > 0.0f);
}

class TrafficDriveScript final : public CarDrivingScript
{
public:
    explicit TrafficDriveScript(float halfSide) : m_path(halfSide) {}

    bool DrivesAmongTraffic() const override { return true; }
    bool IsFinished() const override { return m_steps >= kTrafficDriveSteps; }

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        Watch();
        VehicleControlRecord record;
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float s = m_path.Nearest(at.x, at.z);
        // In the lane to the right of the road's centre line, as the traffic the car drives with.
        const Vector4 along = m_path.PointAt(s + kTrafficDriveLookAhead);
        const Vector4 beyond = m_path.PointAt(s + kTrafficDriveLookAhead + 1.0f);
        const float fx = beyond.x - along.x;
        const float fz = beyond.z - along.z;
        const float length = std::max(std::hypot(fx, fz), 0.001f);
        const Vector4 target{along.x + kTrafficDriveLaneOffset * fz / length, 0.0f,
                             along.z - kTrafficDriveLaneOffset * fx / length, 1.0f};
        const float error = std::remainder(std::atan2(target.x - at.x, target.z - at.z) - car.GetHeading(), 6.2831855f);
        const float angle = std::atan2(2.0f * kTrafficDriveWheelBase * std::sin(error), kTrafficDriveLookAhead);
        record.m_steer = std::clamp(angle / kTrafficDriveMaxSteer, -1.0f, 1.0f);
        // Like a driver: brakes for a car standing or slower close ahead in its path, else holds
        // its speed.
        record.m_drive = IsCarClose(at, car.GetHeading()) ? -1.0f
                                                          : std::clamp((kTrafficDriveSpeed - car.GetSpeed()) * 0.3f,
                                                                       -1.0f, 1.0f);
        m_seen.m_westernmost = std::min(m_seen.m_westernmost, at.x);
        return record;
    }

    TrafficDriveSeen m_seen;

private:
    /// A traffic car not coming the other way within 25 m ahead and 1.5 m either side: the car stops
    /// well outside the 4 m within which a traffic car waits for the player.
    static bool IsCarClose(const Vector4& at, float heading)
    {
        TrafficPopulation* const traffic = TrafficPopulation::Get();
        if (traffic == nullptr)
            return false;
        const Vector4 forward{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
        for (uint32_t n = 0; n < traffic->GetAgentCount(); ++n)
        {
            const TrafficAgent& agent = *traffic->GetAgent(n);
            const Vector4 offset = agent.GetPosition().Subtract(at);
            const float ahead = offset.x * forward.x + offset.z * forward.z;
            const float aside = offset.x * forward.z - offset.z * forward.x;
            const Vector4 velocity = agent.GetVelocity();
            const bool oncoming = velocity.x * forward.x + velocity.z * forward.z < -1.0f;
            if (ahead > 0.0f && ahead < kTrafficDriveGap && std::fabs(aside) < 1.5f && !oncoming)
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
        std::map<const TrafficAgent*, AgentTrace> traces;
        for (uint32_t n = 0; n < population.GetAgentCount(); ++n)
        {
            const TrafficAgent& agent = *population.GetAgent(n);
            const AgentTrace now{agent.GetPosition(), agent.GetVelocity(), agent.GetLiveVehicle() != nullptr,
                                 agent.WasHit()};
            traces[&agent] = now;
            const auto before = m_traces.find(&agent);
            if (before != m_traces.end() && before->second.m_live && !now.m_live)
            {
                // Where the vehicle was, one step on: the virtual car carries on from there.
                ++m_seen.m_demoted;
                const Vector4 expected = before->second.m_position.Add3(before->second.m_velocity.Scale3(1.0f / 120.0f));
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
        // The pass ran in the last world step, before the cars moved on: where they were then.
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
            const Vector4 place = seen != atPass.end() ? seen->second.m_position : agent.GetPosition();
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
            if (agent.GetSpeed() > 1.0f &&
                population.GetScheduler()->FindFollowerOfAgent(&agent) != nullptr)
            {
                ++m_seen.m_liveMovingChecked;
                m_seen.m_liveMovingWithoutDriver += agent.HasCharacterAtWheel() ? 0u : 1u;
            }
        }
    }

    RingRoadPath m_path;
    int m_steps = 0;
    uint32_t m_lastPass = 0;
    std::map<const TrafficAgent*, AgentTrace> m_traces;
    std::set<const TrafficAgent*> m_hitAgents;
    std::set<const TrafficAgent*> m_parked;
};
} // namespace

TEST(TrafficDriveRun, AMinuteWestThroughTheCrossingAmongLiveAndVirtualTraffic)
{
    DemoGroundData::Table ground;
    std::string error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    TrafficDriveScript script(ground.m_ringHalfSide);
    ScriptedCarRun run;
    {
        const FixedTrafficSeed seed(kTrafficDriveSeed);
        run = RunScriptedCarDrive(script, kTrafficDriveFrameLimit, kTrafficDriveSecondsPerFrame);
    }
    const TrafficDriveSeen& seen = script.m_seen;

    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    // The signalled crossing lies 90-110 m west of the start.
    EXPECT_LT(seen.m_westernmost, -130.0f) << "through the crossing";
    RecordProperty("westernmost", std::to_string(seen.m_westernmost));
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
