// The traffic population over the demo ring: its periodic passes, giving back a taken vehicle,
// swerving from a threat, the junction rules its scheduler applies, and one fixed run whose outcome
// is stored as a hash.
#include "tests/ai/population/traffic/TrafficFixture.h"
#include "tests/support/vehicles/LeastVehicleBody.h"

#include <cstring>

namespace
{
/// A body standing at a fixed place.
class StandingTrafficBody final : public LeastVehicleBody
{
public:
    explicit StandingTrafficBody(const Vector4& position) : m_place(position) {}
    void GetPosition(Vector4& out) const override { out = m_place; }

private:
    Vector4 m_place;
};

const TrafficModelList kNoModels{};

/// The first follower whose route's first piece is the lane.
TrafficRouteFollower* FollowerOfAgentAt(TrafficPopulation& population, uint32_t n)
{
    return population.GetScheduler()->FindFollowerOfAgent(population.GetAgentInCategory(0, n));
}

/// The route distance from the follower's agent to the start of its first turn (negative once on it).
float DistanceToFirstTurn(const TrafficRouteFollower& follower)
{
    const RoadRoute& route = follower.GetRoute();
    float before = 0.0f;
    for (uint32_t i = 0; i < route.GetPieceCount(); ++i)
    {
        if (route.GetPieceKind(i) == RoadRoute::EPieceKind_Connection)
            return before - follower.GetParameter() * route.GetLength();
        before += route.GetPiece(i).GetLength();
    }
    return 1.0e9f;
}
} // namespace

TEST_F(TrafficPopulationTest, TheNearestVirtualRoadCarsComeNearestFirstAndAFullListKeepsTheNearest)
{
    TrafficPopulation& population = MakePopulation();
    const RoadLane& lane = m_network.GetSection(1).GetLane(1, 0);
    // Road cars 40, 10, 70, 20 and 200 m east of the origin, and a parked one 5 m away.
    for (const float x : {40.0f, 10.0f, 70.0f, 20.0f, 200.0f})
        ASSERT_TRUE(population.CreateVirtualRoadAgent(nullptr, {x, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f},
                                                      {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {}, 1,
                                                      1, lane, false));
    population.CreateVirtualParkedAgent(1, nullptr, {5.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f},
                                        {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 2, 2);
    TrafficAgent* nearest[3] = {};
    const uint32_t count = population.CollectNearestVirtualAgents({0.0f, 0.0f, 0.0f, 1.0f}, nearest, 3, 100.0f);
    ASSERT_EQ(count, 3u);
    EXPECT_FLOAT_EQ(nearest[0]->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(nearest[1]->GetPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(nearest[2]->GetPosition().x, 40.0f);
    TrafficAgent* all[8] = {};
    EXPECT_EQ(population.CollectNearestVirtualAgents({0.0f, 0.0f, 0.0f, 1.0f}, all, 8, 100.0f), 4u)
        << "within 100 m: not the one at 200 m, nor the parked car";
    EXPECT_EQ(population.CollectNearestVirtualAgents({0.0f, 0.0f, 0.0f, 1.0f}, all, 8, 0.0f), 5u)
        << "radius 0: any distance";
}

TEST_F(TrafficPopulationTest, TheSpawnerRunsOnTheFirstUpdateAndEveryThirtiethTheRemovalPassEveryHundredAndTwentyFirst)
{
    TrafficPopulation& population = MakePopulation();
    struct PassCase
    {
        int32_t m_updates;
        uint32_t m_spawnerRuns;
        uint32_t m_removalRuns;
    };
    int32_t done = 0;
    for (const PassCase& pass : {PassCase{1, 1, 1}, PassCase{30, 1, 1}, PassCase{31, 2, 1}, PassCase{121, 5, 1},
                                 PassCase{122, 5, 2}, PassCase{243, 9, 3}})
    {
        for (; done < pass.m_updates; ++done)
            Step(kNoModels, kNoModels);
        EXPECT_EQ(population.GetSpawnerRuns(), pass.m_spawnerRuns) << pass.m_updates;
        EXPECT_EQ(population.GetRemovalRuns(), pass.m_removalRuns) << pass.m_updates;
    }
}

TEST_F(TrafficPopulationTest, ATakenVehicleGivenBackNearAViewerStaysAndFarOffGoes)
{
    PlaceViewer(0.0f, 0.0f);
    TrafficPopulation& population = MakePopulation();
    const Vector4 near{10.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 far{1000.0f, 0.0f, 0.0f, 1.0f};
    StandingTrafficBody nearBody(near);
    StandingTrafficBody farBody(far);
    for (auto [place, body] : {std::pair{near, &nearBody}, std::pair{far, &farBody}})
    {
        TrafficAgent* const agent = population.CreateVirtualParkedAgent(
            1, nullptr, place, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 1, 1);
        ASSERT_NE(agent, nullptr);
        // Not owned: the test keeps its bodies.
        agent->Initialise(body, nullptr, place, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 1.0f, 0.0f}, {}, 1, false, false, false);
        population.TakeVehicle(body);
        ASSERT_TRUE(agent->IsTaken());
    }
    EXPECT_EQ(population.GetCount(), 0u) << "taken vehicles are not offered";
    VehicleBody* nearReference = &nearBody;
    VehicleBody* farReference = &farBody;
    population.ReleaseVehicle(nearReference);
    population.ReleaseVehicle(farReference);
    EXPECT_EQ(nearReference, &nearBody);
    EXPECT_EQ(farReference, nullptr) << "the caller's reference is cleared";
    ASSERT_EQ(population.GetCategoryCount(1), 1u);
    TrafficAgent* const kept = population.FindAgentOfVehicle(&nearBody);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsTaken());
    EXPECT_TRUE(kept->WasTaken());
    EXPECT_EQ(population.GetCount(), 1u) << "an ordinary agent again";
    kept->AttachVehicle(nullptr);
}

TEST_F(TrafficPopulationTest, OnlyRoadCarsWithinEightyMetresAndTheConeSwerveToTheSideAwayFromTheShot)
{
    TrafficPopulation& population = MakePopulation();
    const RoadLane& lane = m_network.GetSection(1).GetLane(1, 0);
    struct ThreatCase
    {
        Vector4 m_place;
        Vector4 m_forward;
        bool m_swerves;
        uint8_t m_side;
    };
    const ThreatCase cases[] = {
        {{50.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, true, 0},   // heading north: the shot comes from its left
        {{50.0f, 0.0f, 5.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, true, 1},  // heading south
        {{85.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, false, 0},  // beyond 80 m
        {{10.0f, 0.0f, 20.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, false, 0}, // outside the 45° cone
    };
    for (const ThreatCase& threat : cases)
    {
        const Vector4 side{threat.m_forward.z, 0.0f, -threat.m_forward.x, 0.0f};
        ASSERT_TRUE(population.CreateVirtualRoadAgent(nullptr, threat.m_place, side, {0.0f, 1.0f, 0.0f, 0.0f},
                                                      threat.m_forward, {}, 3, 3, lane, false));
    }
    TrafficAgent* const parked =
        population.CreateVirtualParkedAgent(1, nullptr, {40.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f},
                                            {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 4, 4);
    population.ReactToThreat({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    // New agents go to the front of the list: the cases in reverse.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const TrafficAgent& agent = *population.GetAgentInCategory(0, uint32_t(std::size(cases) - 1 - i));
        EXPECT_EQ(agent.IsSwerving(), cases[i].m_swerves) << i;
        if (cases[i].m_swerves)
        {
            EXPECT_EQ(agent.GetSwerveSide(), cases[i].m_side) << i;
        }
    }
    EXPECT_FALSE(parked->IsSwerving()) << "parked cars do not swerve";
}

TEST_F(TrafficPopulationTest, RedStopsAtTheCrossingsTurnAmberOnlyBeyondTheReachGreenLetsGo)
{
    // Westbound on the south side east of the crossing, 26 m before the lane's end: the route runs
    // on through the signalled crossing.
    struct SignalCase
    {
        uint32_t m_state;
        float m_startSpeed;
        bool m_entersTurn;
    };
    const float sectionLength = m_network.GetSection(1).m_length;
    for (const SignalCase& signal :
         {SignalCase{ESignalState_Red, 0.0f, false}, SignalCase{ESignalState_Green, 0.0f, true},
          SignalCase{ESignalState_Amber, 0.0f, false}})
    {
        TrafficPopulation& population = MakePopulation();
        ASSERT_TRUE(AddRoadAgent(1, 1, 0, 26.0f / sectionLength, signal.m_startSpeed, 5));
        m_network.GetSignalStates()[0] = signal.m_state;
        TrafficRouteFollower* const follower = FollowerOfAgentAt(population, 0);
        ASSERT_NE(follower, nullptr);
        float closest = 1.0e9f;
        for (int32_t step = 0; step < 1200; ++step)
        {
            StepScheduler(0.0f);
            closest = std::min(closest, DistanceToFirstTurn(*follower));
        }
        EXPECT_EQ(closest < 0.0f, signal.m_entersTurn) << signal.m_state << ": " << closest;
        if (!signal.m_entersTurn)
        {
            EXPECT_LT(closest, 5.0f) << "it drives up to the turn's start";
        }
    }
    // Amber 6 m before the turn at 16 m/s, within its reach of 8 m: the car goes on.
    TrafficPopulation& population = MakePopulation();
    ASSERT_TRUE(AddRoadAgent(1, 1, 0, 6.0f / sectionLength, 16.0f, 5));
    m_network.GetSignalStates()[0] = ESignalState_Amber;
    TrafficRouteFollower* const follower = FollowerOfAgentAt(population, 0);
    float closest = 1.0e9f;
    for (int32_t step = 0; step < 240; ++step)
    {
        StepScheduler(0.0f);
        closest = std::min(closest, DistanceToFirstTurn(*follower));
    }
    EXPECT_LT(closest, 0.0f) << "within clamp(0.5 v, 2, 18) of the turn amber lets it go on";
}

TEST_F(TrafficPopulationTest, WhereTwoLanesMergeTheFirstInLineGoesFirstAndTheOtherWaits)
{
    // Eastbound on the south side east of the crossing, before the corner where both lanes merge
    // into the east side's one lane: related turns of priority classes 1 and 0. The car of the
    // lane first in line is 25 m from the corner, the other only 12 m: it still waits.
    TrafficPopulation& population = MakePopulation();
    const RoadSection& section = m_network.GetSection(1);
    ASSERT_EQ(section.m_laneCount[0], 2);
    uint32_t firstInLine = 2;
    for (uint32_t n = 0; n < 2; ++n)
    {
        const RoadLane& lane = section.GetLane(0, n);
        ASSERT_EQ(lane.GetConnectionCount(), 1u);
        ASSERT_EQ(lane.GetConnection(0).GetRelatedCount(), 1u);
        if (lane.GetConnection(0).GetPriority() == 1)
            firstInLine = n;
    }
    ASSERT_LT(firstInLine, 2u);
    for (uint32_t n = 0; n < 2; ++n)
    {
        const float before = n == firstInLine ? 25.0f : 12.0f;
        ASSERT_TRUE(AddRoadAgent(1, 0, n, 1.0f - before / section.m_length, 10.0f, 7 + n));
    }
    // New agents go to the front of the list: lane 1's car is agent 0.
    TrafficRouteFollower* const first = FollowerOfAgentAt(population, 1 - firstInLine);
    TrafficRouteFollower* const second = FollowerOfAgentAt(population, firstInLine);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    int32_t firstEntered = -1;
    int32_t secondEntered = -1;
    for (int32_t step = 0; step < 1200 && secondEntered < 0; ++step)
    {
        StepScheduler(0.0f);
        if (firstEntered < 0 && DistanceToFirstTurn(*first) < 0.0f)
            firstEntered = step;
        if (secondEntered < 0 && DistanceToFirstTurn(*second) < 0.0f)
            secondEntered = step;
    }
    ASSERT_GE(firstEntered, 0) << "the inner lane's car, first in line, drives into the merge";
    EXPECT_TRUE(secondEntered < 0 || secondEntered > firstEntered) << firstEntered << " " << secondEntered;
}

TEST_F(TrafficPopulationTest, BetweenEqualClassesTheTurnApproachedLongerGoesFirst)
{
    // The same merge with both turns of class 0. One car stands 20 m from the corner, timing its
    // approach from the start; the other comes from 45 m at 15 m/s and would be there first.
    const RoadSection& section = m_network.GetSection(1);
    for (uint32_t n = 0; n < 2; ++n)
    {
        auto& turn = const_cast<LaneConnection&>(section.GetLane(0, n).GetConnection(0));
        turn.m_flags &= ~(3u << 26);
    }
    TrafficPopulation& population = MakePopulation();
    ASSERT_TRUE(AddRoadAgent(1, 0, 0, 1.0f - 20.0f / section.m_length, 0.0f, 11));
    ASSERT_TRUE(AddRoadAgent(1, 0, 1, 1.0f - 45.0f / section.m_length, 15.0f, 12));
    TrafficRouteFollower* const waiting = FollowerOfAgentAt(population, 1);
    TrafficRouteFollower* const coming = FollowerOfAgentAt(population, 0);
    int32_t waitingEntered = -1;
    int32_t comingEntered = -1;
    for (int32_t step = 0; step < 1800 && (waitingEntered < 0 || comingEntered < 0); ++step)
    {
        StepScheduler(0.0f);
        if (waitingEntered < 0 && DistanceToFirstTurn(*waiting) < 0.0f)
            waitingEntered = step;
        if (comingEntered < 0 && DistanceToFirstTurn(*coming) < 0.0f)
            comingEntered = step;
    }
    ASSERT_GE(waitingEntered, 0);
    EXPECT_TRUE(comingEntered < 0 || comingEntered > waitingEntered) << waitingEntered << " " << comingEntered;
}

TEST_F(TrafficPopulationTest, EightCarsOnTheRingDriveTheSameWayEveryTime)
{
    TrafficPopulation& population = MakePopulation(12345);
    // Both directions, both lanes, on the south side and the east side.
    struct Place
    {
        uint32_t m_section;
        uint32_t m_direction;
        uint32_t m_lane;
        float m_t;
    };
    const Place places[] = {{0, 0, 0, 0.2f}, {0, 0, 1, 0.5f}, {0, 1, 0, 0.3f}, {0, 1, 1, 0.7f},
                            {1, 0, 0, 0.4f}, {1, 1, 1, 0.6f}, {2, 0, 0, 0.5f}, {2, 1, 0, 0.5f}};
    uint32_t seed = 1;
    for (const Place& place : places)
        ASSERT_TRUE(AddRoadAgent(place.m_section, place.m_direction, place.m_lane, place.m_t, 10.0f, seed++));
    // 50 m from the viewer's zone, as cars round the player are.
    for (int32_t step = 0; step < 2400; ++step)
        StepScheduler(2500.0f);
    ASSERT_EQ(population.GetCategoryCount(0), 8u);
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    float travelled = 0.0f;
    for (uint32_t n = 0; n < 8; ++n)
    {
        const EntitySnapshot& snapshot = population.GetAgentInCategory(0, n)->GetSnapshot();
        for (const Vector4& row : snapshot.m_next.m_rows)
        {
            mix(row.x);
            mix(row.y);
            mix(row.z);
        }
        mix(snapshot.GetSpeed());
        travelled += snapshot.m_next.m_rows[3].Subtract(snapshot.m_initialPosition).Length3();
    }
    EXPECT_GT(travelled, 8.0f * 50.0f) << "the cars drove";
    EXPECT_EQ(hash, 0x3b8434a4e751697ull) << std::hex << hash;
}
