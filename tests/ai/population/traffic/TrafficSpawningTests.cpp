// Where the spawner may place cars: clear of the cars the vehicle AI drives while the road fills as
// a disc, kerbside cars clear of the obstacles round the viewer, and the road following the viewer
// as soon as the tracker looks at it again.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/traffic/TrafficRouteFollower.h"
#include "core/app/flow/GameFlowFlags.h"
#include "tests/ai/population/traffic/TrafficFixture.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/support/world/DemoLayoutEntities.h"
#include "vehicles/VehicleDefinition.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>
#include <vector>

namespace
{
// The origin stands for the place being judged, so a distance given to EastOf is the exact ground
// distance between the two points.
const Vector4 kHere{0.0f, 0.0f, 0.0f, 1.0f};

Vector4 EastOf(float metres)
{
    return Vector4{metres, 0.0f, 0.0f, 1.0f};
}

/// A vehicle AI driving one car at a fixed place.
class OneCarAi final : public VehicleAiManager
{
public:
    explicit OneCarAi(const Vector4& at) : m_at(at) {}
    bool GetDrivenVehicle(uint32_t n, Vector4& position, Vector4& velocity) const override
    {
        // Index 0 is the one car. For any other index the answer is false and both outputs are
        // left as they were.
        if (n != 0)
            return false;
        position = m_at;
        velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }

private:
    Vector4 m_at;
};

/// Pedestrians that only note the radii of the bursts asked of them.
class BurstRecorder final : public PedestrianManager
{
public:
    bool BurstSpawn(float radius) override
    {
        m_radii.push_back(radius);
        // Bursts up to 100 m report that nobody was placed, so a fill that stopped at the inner
        // rings would get nothing but false from these pedestrians.
        return radius > 100.0f;
    }
    std::vector<float> m_radii;
};

/// A standing body that keeps its mode channels and whether its controls are suppressed.
class ModedBody final : public LeastVehicleBody
{
public:
    explicit ModedBody(const Vector4& place) : m_place(place) {}
    void GetPosition(Vector4& out) const override { out = m_place; }
    int32_t GetAiMode() const override { return m_mode; }
    void SetAiMode(int32_t mode) override { m_mode = mode; }
    void SetControlsSuppressed(bool suppressed) override { m_suppressed = suppressed; }
    bool AreControlsSuppressed() const override { return m_suppressed; }

    int32_t m_mode = 0;
    // It starts suppressed, so a test that finds it false knows that something lifted the
    // suppression and is not just reading a default.
    bool m_suppressed = true;

private:
    Vector4 m_place;
};

float GroundDistance(const Vector4& a, const Vector4& b)
{
    // Height is left out: cars are kept apart on the ground plane, so y would only stretch the
    // distance on uneven ground.
    return std::hypot(a.x - b.x, a.z - b.z);
}

class TrafficSpawningTest : public TrafficPopulationTest
{
protected:
    void TearDown() override
    {
        // These slots may still point at locals of the test body, which are already destroyed when
        // TearDown runs. They are emptied before the base teardown, so nothing it does can reach a
        // dead object through the table.
        ServiceTable[EWorldService_PedestrianManager] = nullptr;
        ServiceTable[EWorldService_TrafficPopulation] = nullptr;
        ServiceTable[EWorldService_VehicleAiManager] = nullptr;
        ServiceTable[EWorldService_ActiveEntitySet] = nullptr;
        TrafficPopulationTest::TearDown();
    }
};
} // namespace

TEST(TrafficSpawnRule, AiCarsKeepRoadCarsFifteenMetresOffInDiscModeAndObstaclesTheirReachPlusFour)
{
    struct AiCase
    {
        bool m_ringMode;
        float m_distance;
        bool m_clear;
    };
    // The pairs straddle the 15 m limit: in disc mode 14 m is refused and 16 m accepted, while in
    // ring mode both are accepted because the rule is not applied there.
    for (const AiCase c : {AiCase{false, 14.0f, false}, AiCase{false, 16.0f, true}, AiCase{true, 14.0f, true},
                           AiCase{true, 16.0f, true}})
    {
        const Vector4 ai = EastOf(c.m_distance);
        EXPECT_EQ(TrafficIsClearOfAiVehicles(c.m_ringMode, kHere, &ai, 1), c.m_clear)
            << (c.m_ringMode ? "ring" : "disc") << " mode, AI car at " << c.m_distance << " m";
    }
    // With no AI cars the list may be null as long as the count is zero, and the place counts as
    // clear.
    EXPECT_TRUE(TrafficIsClearOfAiVehicles(false, kHere, nullptr, 0));

    constexpr float kRadius = 2.9f;
    struct ObstacleCase
    {
        float m_beyondRadius;
        bool m_clear;
    };
    // With a radius of 2.9 m and 4 m of clearance the limit is 6.9 m: the obstacle at 2.9 + 3.9 =
    // 6.8 m blocks the place, the one at 2.9 + 4.1 = 7.0 m does not. Staying 0.1 m to either side
    // keeps float rounding out of the result.
    for (const ObstacleCase c : {ObstacleCase{3.9f, false}, ObstacleCase{4.1f, true}})
    {
        // The first obstacle is far out of reach, so the refusal has to come from the second one:
        // a check that stopped after the first entry would fail here.
        const Vector4 obstacles[] = {EastOf(100.0f), EastOf(kRadius + c.m_beyondRadius)};
        EXPECT_EQ(TrafficIsClearOfObstacles(kHere, kRadius, obstacles, 2), c.m_clear)
            << "obstacle at the radius + " << c.m_beyondRadius << " m";
    }
}

TEST_F(TrafficSpawningTest, WhileTheRoadFillsAsADiscNoRoadCarAppearsBesideACarTheAiDrives)
{
    VehicleDefinition saloon;
    VehicleDefinition van;
    const TrafficModelList moving = TrafficTypeTable({{&saloon, 0.5f}, {&van, 0.5f}});
    // One point serves as the viewer's place, the AI car's place and the centre from which the
    // road cars' distances are measured.
    const Vector4 onRing = m_network.GetSection(1).GetLane(1, 0).GetPositionAt(0.5f);
    PlaceViewer(onRing.x, onRing.z);
    // On the viewer's own lane: where the disc's cars are thickest.
    OneCarAi ai(onRing);
    ServiceTable[EWorldService_VehicleAiManager] = &ai;
    uint32_t cars = 0;
    uint32_t near = 0;
    // Placement depends on the seed, so the rule is tried over six populations and the counts add
    // up across them.
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        TrafficPopulation& population = MakePopulation(seed);
        for (int run = 0; run < 2; ++run)
        {
            // Disc mode is set before both runs, so the second does not depend on the mode the
            // first one left behind. The refresh follows the mode change because the spawner works
            // from the sections it gathers.
            population.GetNearbySections()->SetRingMode(false);
            population.GetNearbySections()->Refresh();
            population.SpawnAgents(moving, TrafficModelList{});
        }
        for (uint32_t n = 0; n < population.GetCategoryCount(0); ++n)
        {
            const float apart = GroundDistance(population.GetAgentInCategory(0, n)->GetPosition(), onRing);
            ++cars;
            // Cars within 40 m are counted apart, to show that the clearance cuts a small hole in
            // the traffic and does not empty the whole neighbourhood.
            near += apart < 40.0f ? 1u : 0u;
            EXPECT_GE(apart, kAiVehicleClearance) << "seed " << seed << ", road car " << n;
        }
    }
    // Without these two lower bounds the distance check would also pass if no car, or none near
    // the AI's, had been placed at all.
    EXPECT_GT(cars, 100u);
    EXPECT_GT(near, 0u) << "the road beyond 15 m still fills";
}

TEST_F(TrafficSpawningTest, KerbsideCarsKeepTheirRadiusAndFourMetresFromTheBollards)
{
    DemoLayoutEntities entities;
    std::string error;
    ASSERT_TRUE(entities.Build(error)) << error;
    ServiceTable[EWorldService_ActiveEntitySet] = &entities.m_set;
    // The demo's bollards stand by the east side's parking strips.
    const Vector4 bollards[] = {{430.5f, 0.0f, -60.0f, 1.0f},
                                {430.5f, 0.0f, 0.0f, 1.0f},
                                {430.5f, 0.0f, 60.0f, 1.0f},
                                {417.5f, 0.0f, -30.0f, 1.0f},
                                {417.5f, 0.0f, 30.0f, 1.0f}};
    VehicleDefinition saloon;
    VehicleDefinition van;
    const TrafficModelList parked = TrafficTypeTable({{&saloon, 0.5f}, {&van, 0.5f}});
    PlaceViewer(424.0f, 0.0f);
    uint32_t kerbside = 0;
    uint32_t besideBollards = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        TrafficPopulation& population = MakePopulation(seed);
        population.GetNearbySections()->SetRingMode(false);
        population.GetNearbySections()->Refresh();
        // The second list is the one for parked cars; the same table is given for both, and only
        // category 1, the kerbside cars, is looked at below.
        population.SpawnAgents(parked, parked);
        for (uint32_t n = 0; n < population.GetCategoryCount(1); ++n)
        {
            const TrafficAgent& car = *population.GetAgentInCategory(1, n);
            // The reach comes from the car's own definition, as in the spawn rule: a bounding
            // radius of 2.9 m would give 6.9 m.
            const float reach = car.GetDefinition()->GetBoundingRadius() + kObstacleClearance;
            ++kerbside;
            for (const Vector4& bollard : bollards)
            {
                const Vector4 apart = car.GetPosition().Subtract(bollard);
                const float distance = std::hypot(apart.x, apart.z);
                // This counts pairs of car and bollard, so a car near two bollards adds two. With
                // a reach of 6.9 m a pair counts below 12.9 m.
                besideBollards += distance < reach + 6.0f ? 1u : 0u;
                EXPECT_GE(distance, reach) << "seed " << seed << ", kerbside car " << n;
            }
        }
    }
    EXPECT_GT(kerbside, 40u);
    EXPECT_GT(besideBollards, 0u) << "cars park just beyond the bollards' reach";
}

TEST_F(TrafficSpawningTest, TheNearbyRoadFollowsTheViewerAsSoonAsTheTrackerLooksAtItAgain)
{
    const Vector4 onRing = m_network.GetSection(1).GetLane(1, 0).GetPositionAt(0.5f);
    PlaceViewer(onRing.x, onRing.z);
    TrafficPopulation& population = MakePopulation();
    NearbyRoadSections& sections = *population.GetNearbySections();
    sections.SetRingMode(true);
    // Moves the viewer and updates the streamer, but leaves the refresh of the sections to the
    // caller, so that the tracker's look and the refresh by hand can be compared.
    auto standAt = [this, &onRing](float x) {
        m_viewer->SetPosition(x, onRing.z);
        m_streamer->Update(0.0084f, true);
    };
    // Two refreshes at the same place give the length for a viewer who stands still, the base from
    // which the moved length has to differ.
    sections.Refresh();
    sections.Refresh();
    const float standing = sections.GetTotalLength(0);
    // Sixty metres along the ring: the tracker sees the viewer move and tells its listeners at once,
    // long before the population's own refresh every 120 ticks.
    standAt(onRing.x + 60.0f);
    m_streamer->UpdateViewerTracker();
    const float afterTheLook = sections.GetTotalLength(0);
    // The same move with the sections refreshed by hand: the road newly within reach ahead.
    standAt(onRing.x);
    // The viewer goes back and the sections are refreshed there first, so the refresh by hand sees
    // the same 60 m step as the tracker's look did.
    sections.Refresh();
    standAt(onRing.x + 60.0f);
    sections.Refresh();
    const float ahead = sections.GetTotalLength(0);
    // If the move did not change the length, the equality below would hold even when the tracker
    // had refreshed nothing.
    EXPECT_NE(ahead, standing);
    EXPECT_FLOAT_EQ(afterTheLook, ahead) << "the tracker's look refreshed the road round the viewer's new place";
}

TEST_F(TrafficSpawningTest, FillingRoundTheViewerBurstsRingByRingOutTo200MetresAndLeavesTheRoadADisc)
{
    const Vector4 onRing = m_network.GetSection(1).GetLane(1, 0).GetPositionAt(0.5f);
    PlaceViewer(onRing.x, onRing.z);
    TrafficPopulation& population = MakePopulation();
    BurstRecorder pedestrians;
    ServiceTable[EWorldService_PedestrianManager] = &pedestrians;
    // Ring mode is switched on beforehand, so finding it off afterwards shows that the fill itself
    // changed it.
    population.GetNearbySections()->SetRingMode(true);
    EXPECT_TRUE(population.FillAroundViewer()) << "the rings beyond 100 m placed someone";
    EXPECT_FALSE(population.GetNearbySections()->IsRingMode()) << "the spawner's next run fills the whole disc";
    std::vector<float> expected;
    // The inner rings grow by half: 5, 7.5, 11.25 and 16.875 m. The next would be about 25.3 m, so
    // the loop ends after four.
    for (float radius = 5.0f; radius < 20.0f; radius *= 1.5f)
        expected.push_back(radius);
    // The outer rings start afresh at 20 m and do not carry on from the last inner radius. Growing
    // by a ninth, they give 22 radii, the last about 182.8 m, as the next would be about 203 m.
    for (float radius = 20.0f; radius < 200.0f; radius *= 1.1111112f)
        expected.push_back(radius);
    ASSERT_EQ(pedestrians.m_radii.size(), expected.size());
    EXPECT_EQ(expected.size(), 4u + 22u);
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_FLOAT_EQ(pedestrians.m_radii[n], expected[n]) << "ring " << n;
    EXPECT_GT(population.GetNearbySections()->GetTotalLength(0), 300.0f) << "the whole 200 m disc of road";
}

TEST_F(TrafficSpawningTest, WhileItWaitsForTheStreetsToFillThePedestrianManagerAsksTheTrafficToFillRoundTheViewer)
{
    const Vector4 onRing = m_network.GetSection(1).GetLane(1, 0).GetPositionAt(0.5f);
    PlaceViewer(onRing.x, onRing.z);
    TrafficPopulation& population = MakePopulation();
    PedestrianManagerService::SetSeedSource([] { return 5u; });
    // The seed source is static and shared by all managers, so it is set before this one is made
    // and taken away again at the end.
    PedestrianManagerService manager;
    manager.Initialise();
    ServiceTable[EWorldService_PedestrianManager] = &manager;
    // The cast names the service base explicitly, because under multiple inheritance its address
    // can differ from that of the whole object.
    ServiceTable[EWorldService_TrafficPopulation] = static_cast<TrafficPopulationService*>(&population);
    population.GetNearbySections()->SetRingMode(true);
    ASSERT_TRUE(manager.IsWaitingForTraffic());
    manager.Update();
    EXPECT_FALSE(population.GetNearbySections()->IsRingMode()) << "the traffic filled round the viewer";
    EXPECT_GT(manager.GetLastRingOuter(), 190.0f) << "its last burst searched the ring out at 200 m, not 30 m";
    EXPECT_TRUE(manager.IsWaitingForTraffic()) << "with no characters to place nobody came, so it waits on";
    PedestrianManagerService::SetSeedSource(nullptr);
}

TEST_F(TrafficSpawningTest, WhileTheWorldIsFrozenThePedestriansOnlyTryTheirPacedSpawn)
{
    PedestrianManagerService::SetSeedSource([] { return 5u; });
    PedestrianManagerService manager;
    manager.Initialise();
    // With the wait switched off, the updates below take the ordinary route and do not ask the
    // traffic to fill.
    manager.SetWaitingForTraffic(false);
    manager.ReportIncident(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    const int32_t calm = manager.GetCalm();
    GameFlowFlags::Get().m_worldFrozen = true;
    for (int update = 0; update < 8; ++update)
        manager.Update();
    // The flags are one shared instance, so the freeze is lifted straight after the loop;
    // otherwise the updates below and later tests would run frozen.
    GameFlowFlags::Get().m_worldFrozen = false;
    EXPECT_EQ(manager.GetCalm(), calm + 8) << "the paced spawn step ran every update";
    EXPECT_EQ(manager.GetIncidentCount(), 1u) << "the eighth update that clears the incidents never came";
    // Any eight updates in a row contain one eighth update, wherever the count stood after the
    // freeze, so the incident must be gone by the end.
    for (int update = 0; update < 8; ++update)
        manager.Update();
    EXPECT_EQ(manager.GetIncidentCount(), 0u);
    PedestrianManagerService::SetSeedSource(nullptr);
}

TEST_F(TrafficSpawningTest, AnAdoptedCarReadsModeNineAndOnceItsDriverIsDisabledEight)
{
    const RoadLane& lane = m_network.GetSection(1).GetLane(0, 0);
    const Vector4 place = lane.GetPositionAt(0.5f);
    PlaceViewer(place.x, place.z);
    TrafficPopulation& population = MakePopulation();
    ModedBody body(place);
    TrafficRouteFollower* const follower = population.CreateAdoptedAgentOnLane(&body, lane, true, 3, true, false);
    ASSERT_NE(follower, nullptr);
    const TrafficModelList none{};
    Step(none, none);
    EXPECT_EQ(body.m_mode, 9) << "an adopted car is set whatever its mode read";
    // The car stays adopted and only its driver changes, so the next step has to work the mode out
    // again: 9 becomes 8.
    follower->GetAgent()->SetOccupantDisabled();
    Step(none, none);
    EXPECT_EQ(body.m_mode, 8);
    // The population belongs to the fixture and outlives the body on this test's stack, so it must
    // let go of the body first.
    population.DetachVehicle(&body);
}

TEST_F(TrafficSpawningTest, ACarACharacterTakesHasItsControlsFreed)
{
    PlaceViewer(0.0f, 0.0f);
    TrafficPopulation& population = MakePopulation();
    const Vector4 place{10.0f, 0.0f, 0.0f, 1.0f};
    ModedBody body(place);
    TrafficAgent* const agent = population.CreateVirtualParkedAgent(
        1, nullptr, place, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 1, 1);
    ASSERT_NE(agent, nullptr);
    // The agent was created virtual, without a body. It is given one here, with its controls still
    // suppressed, which is the state the taking must undo.
    agent->Initialise(&body, nullptr, place, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
                      {0.0f, 0.0f, 1.0f, 0.0f}, {}, 1, false, false, false);
    ASSERT_TRUE(body.AreControlsSuppressed());
    population.TakeVehicle(&body);
    EXPECT_TRUE(agent->IsTaken());
    EXPECT_FALSE(body.AreControlsSuppressed()) << "the new driver drives it";
    // The agent outlives the local body, so its pointer is cleared before the body goes out of
    // scope.
    agent->AttachVehicle(nullptr);
}
