// Making traffic live and virtual and taking it out: the activation zones, hit and failed live
// cars, the removal pass behind the camera, the farthest agent, and what the spawner aims for.
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/traffic/TrafficOccupant.h"
#include "tests/ai/population/traffic/TrafficFixture.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>
#include <cstring>
#include <list>
#include <vector>

namespace
{
// These are the axes of an unturned pose facing +z, shared by the agents placed below.
const Vector4 kSide{1.0f, 0.0f, 0.0f, 0.0f};
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vector4 kAlongZ{0.0f, 0.0f, 1.0f, 0.0f};

/// A body standing at a fixed place, owned by the test.
class StandingBody final : public LeastVehicleBody
{
public:
    explicit StandingBody(const Vector4& position) : m_place(position) {}
    void GetPosition(Vector4& out) const override { out = m_place; }
    // Keeps the latest controls and counts the calls, so a test can tell both that the body was
    // driven and with what.
    void ApplyControls(const VehicleControlRecord& record) override
    {
        m_record = record;
        ++m_records;
    }

    VehicleControlRecord m_record;
    int m_records = 0;

private:
    Vector4 m_place;
};

/// A parked agent in the category at the place; with a body it is live (the body stays the test's).
TrafficAgent* ParkAt(TrafficPopulation& population, uint32_t category, const Vector4& place, VehicleBody* body,
                     const VehicleDefinition* definition = nullptr)
{
    // Agents are made virtual first and given the body in a second step. The result is null when
    // the population takes no more, so callers that depend on the agent check it.
    TrafficAgent* const agent =
        population.CreateVirtualParkedAgent(category, definition, place, kSide, kUp, kAlongZ, 1, 1);
    if (agent != nullptr && body != nullptr)
        agent->Initialise(body, definition, place, kSide, kUp, kAlongZ, {}, 1, false, false, false);
    return agent;
}

class TrafficActivationTest : public TrafficPopulationTest
{
protected:
    /// The viewer on the ring, the population made and its nearby road filled round the viewer.
    TrafficPopulation& MakeFilledPopulation()
    {
        // The middle of a lane on the south side, so there is road on both sides of the viewer.
        const Vector4 onRing = m_network.GetSection(1).GetLane(1, 0).GetPositionAt(0.5f);
        PlaceViewer(onRing.x, onRing.z);
        TrafficPopulation& population = MakePopulation();
        // Ring mode would list only road that has newly come into range. Switching it off before
        // the refresh lists all road within range.
        population.GetNearbySections()->SetRingMode(false);
        population.GetNearbySections()->Refresh();
        return population;
    }

    /// A standing body the fixture keeps until after the population has let go of it.
    StandingBody* Body(const Vector4& place) { return &m_bodies.emplace_back(place); }

    void TearDown() override
    {
        // Live test agents let go of their bodies before the population goes.
        if (m_population != nullptr)
        {
            // Only agents that do not own their vehicle are detached: their bodies belong to the
            // test.
            for (uint32_t n = 0; n < m_population->GetAgentCount(); ++n)
                if (!m_population->GetAgent(n)->OwnsVehicle())
                    m_population->GetAgent(n)->AttachVehicle(nullptr);
        }
        DestroyCamera();
        TrafficPopulationTest::TearDown();
    }

    // A list does not move its elements when it grows, so the pointers given out by Body stay
    // valid. A vector could leave them dangling.
    std::list<StandingBody> m_bodies;
};
} // namespace

TEST(TrafficZones, TheCameraZoneStandsFiveMetresBehindTheCameraAndATrainsActsAllRound)
{
    // The camera at the origin looking along +z: its zone 5 m behind, moving along the view.
    const TrafficZone camera{{0.0f, 0.0f, -5.0f, 1.0f}, {0.0f, 0.0f, 50.0f, 0.0f}, 625.0f, 400.0f, false, false};
    // The train's distances are about 70.7 m to keep and 56.6 m to make live. The last flag is
    // what makes it act all round and not just ahead.
    const TrafficZone train{{500.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 0.0f}, 5000.0f, 3200.0f, false, true};
    const TrafficZone zones[] = {camera, train};
    struct Case
    {
        const char* m_name;
        Vector4 m_position;
        // When neither this nor m_mayDemote is set, the agent is to stay as it is. The gap between
        // the two distances keeps a car near the edge from switching back and forth.
        bool m_shouldLive;
        bool m_mayDemote;
    };
    // The first two cases differ by 3 m along z: z = -3 is ahead of the zone's place at z = -5,
    // and z = -6 is behind it. The third is 24 m from the zone, between 20 m and 25 m. For the
    // train, 56 m is inside 56.6 m, 60 m lies between, and 71 m is beyond 70.7 m.
    const Case cases[] = {
        {"3 m behind the camera, 10 m off", {9.5f, 0.0f, -3.0f, 1.0f}, true, false},
        {"6 m behind the camera", {9.5f, 0.0f, -6.0f, 1.0f}, false, true},
        {"24 m ahead: held, not made live", {0.0f, 0.0f, 19.0f, 1.0f}, false, false},
        {"behind the train 56 m", {500.0f, 0.0f, -56.0f, 1.0f}, true, false},
        {"beside the train 60 m", {560.0f, 0.0f, 0.0f, 1.0f}, false, false},
        {"71 m from the train", {571.0f, 0.0f, 0.0f, 1.0f}, false, true},
    };
    for (const Case& c : cases)
    {
        // The train only counts once a near zone lies within 150 m: give it one.
        const TrafficZone nearby{c.m_position, {0.0f, 0.0f, 0.0f, 0.0f}, 625.0f, 400.0f, false, false};
        // The near zone stands on the agent itself but has no velocity, so nothing counts as ahead
        // of it. It brings the train into play without holding the agent, as the 71 m case shows.
        const TrafficZone withNear[] = {c.m_position.x > 100.0f ? nearby : camera, train};
        const TrafficZoneVerdict verdict = JudgeZones(withNear, 2, 1, c.m_position, kAlongZ);
        EXPECT_EQ(verdict.m_shouldLive, c.m_shouldLive) << c.m_name;
        EXPECT_EQ(verdict.m_mayDemote, c.m_mayDemote) << c.m_name;
    }
    // Far from every near zone the train is not looked at.
    const TrafficZoneVerdict far = JudgeZones(zones, 2, 1, {500.0f, 0.0f, -56.0f, 1.0f}, kAlongZ);
    EXPECT_FALSE(far.m_shouldLive);
    // Judging stopped at index 1, the train's place in the list, before the train was weighed.
    EXPECT_EQ(far.m_stoppedAt, 1u);
}

TEST(TrafficZones, AnAiVehicleComingWithinThreeSecondsMakesTheAgentYieldByItsFacing)
{
    // The player's zone stands still at the origin, so the AI car's approach alone decides the
    // yielding.
    const TrafficZone player{{0.0f, 0.0f, 0.0f, 1.0f}, {}, 625.0f, 400.0f, false, false};
    // An AI car at z = 0 driving along +z at 10 m/s.
    const TrafficZone ai{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 0.0f}, 0.0f, 0.0f, true, false};
    const TrafficZone zones[] = {player, ai};
    struct Case
    {
        const char* m_name;
        Vector4 m_position;
        Vector4 m_forward;
        bool m_oncoming;
        bool m_behind;
    };
    // At 10 m/s, 25 m is 2.5 s away and 35 m is 3.5 s, past the limit of 3 s. In the last case the
    // agent is only 1 m ahead but 25 m to the side, out of the car's path.
    const Case cases[] = {
        {"facing it 25 m ahead", {0.0f, 0.0f, 25.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, true, false},
        {"driving away 25 m ahead", {0.0f, 0.0f, 25.0f, 1.0f}, kAlongZ, false, true},
        {"35 m ahead: beyond 3 s", {0.0f, 0.0f, 35.0f, 1.0f}, kAlongZ, false, false},
        {"to its side", {25.0f, 0.0f, 1.0f, 1.0f}, kAlongZ, false, false},
    };
    for (const Case& c : cases)
    {
        const TrafficZoneVerdict verdict = JudgeZones(zones, 2, 1, c.m_position, c.m_forward);
        EXPECT_EQ(verdict.m_yieldOncoming, c.m_oncoming) << c.m_name;
        EXPECT_EQ(verdict.m_yieldBehind, c.m_behind) << c.m_name;
    }
}

TEST_F(TrafficActivationTest, ALiveAgentThatWasHitStaysLiveAndAnUntouchedOneNobodyHoldsGoesVirtual)
{
    // No viewer is placed, so no zone holds either car and the contact is all that tells them
    // apart.
    TrafficPopulation& population = MakePopulation();
    const Vector4 place{300.0f, 0.0f, 300.0f, 1.0f};
    StandingBody* const hitBody = Body(place);
    // The two cars share one place but not one category, so distance cannot explain a different
    // outcome.
    TrafficAgent* const hit = ParkAt(population, 1, place, hitBody);
    TrafficAgent* const quiet = ParkAt(population, 2, place, Body(place));
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(quiet, nullptr);
    // The contact has to come before the pass, which would otherwise make this car virtual as
    // well.
    hit->OnContact({100.0f, 0.0f, 0.0f, 0.0f});
    population.UpdateLiveZones();
    EXPECT_EQ(hit->GetLiveVehicle(), hitBody);
    EXPECT_EQ(quiet->GetLiveVehicle(), nullptr);
    // Letting go of the body must not lose the place: the virtual agent carries on from there.
    EXPECT_FLOAT_EQ(quiet->GetPosition().x, place.x) << "virtual where the vehicle stood";
}

TEST_F(TrafficActivationTest, AFailedLiveSpawnFreesTheFarthestLiveAgentAndTriesOnce)
{
    PlaceViewer(0.0f, 0.0f);
    TrafficPopulation& population = MakePopulation();
    VehicleDefinition definition;
    // From the viewer at the origin the live cars are 20 m and 90 m away, so the one at 90 m has
    // to give way. The waiting car is nearer than both, at 10 m.
    const Vector4 nearPlace{20.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 farPlace{90.0f, 0.0f, 0.0f, 1.0f};
    StandingBody* const nearBody = Body(nearPlace);
    StandingBody* const farBody = Body(farPlace);
    TrafficAgent* const nearAgent = ParkAt(population, 1, nearPlace, nearBody);
    ParkAt(population, 1, farPlace, farBody);
    TrafficAgent* const waiting = ParkAt(population, 1, {10.0f, 0.0f, 0.0f, 1.0f}, nullptr, &definition);
    ASSERT_NE(waiting, nullptr);
    // No vehicle system: no vehicle can be had, before or after the room is made.
    EXPECT_FALSE(population.MakeAgentLive(*waiting));
    EXPECT_EQ(waiting->GetLiveVehicle(), nullptr);
    EXPECT_EQ(population.FindAgentOfVehicle(farBody), nullptr) << "the farthest live agent went";
    EXPECT_EQ(population.FindAgentOfVehicle(nearBody), nearAgent) << "only one went";
    // Three cars were parked in the category. The near one and the waiting one are left.
    EXPECT_EQ(population.GetCategoryCount(1), 2u);
}

TEST_F(TrafficActivationTest, WithoutAViewerTheFarthestAgentIsSoughtInTheEvenCategoriesOnly)
{
    TrafficPopulation& population = MakePopulation();
    // One agent in each odd category. None of them may be chosen, although all count towards the
    // total.
    for (const uint32_t category : {1u, 3u, 5u, 7u})
        ASSERT_NE(ParkAt(population, category, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr), nullptr);
    // With no candidate the call must report failure, since a caller that removes until there is
    // room would otherwise never finish.
    EXPECT_FALSE(population.RemoveFarthestAgent(false)) << "nothing removable: the answer is false, at once";
    EXPECT_EQ(population.GetAgentCount(), 4u);
    // Each round adds one agent in an even category, and the removal must take exactly that one,
    // leaving the four odd ones.
    for (const uint32_t category : {8u, 2u})
    {
        ParkAt(population, category, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr);
        EXPECT_TRUE(population.RemoveFarthestAgent(false));
        EXPECT_EQ(population.GetCategoryCount(category), 0u) << category;
        EXPECT_EQ(population.GetAgentCount(), 4u);
    }
}

TEST_F(TrafficActivationTest, ADisturbedRoadCarWithoutADriverGoesOnlyOnceThirtyMetresBehindTheCamera)
{
    TrafficPopulation& population = MakePopulation();
    const Camera* const camera = CreateCamera();
    const Matrix44 matrix = camera->GetMatrix();
    // Row 2 of the camera's matrix points backwards, so it is negated to get the view direction.
    // Row 3 is the camera's position.
    const Vector4 view = matrix.m_rows[2].Negate3();
    const RoadLane& lane = m_network.GetSection(1).GetLane(1, 0);
    // The two distances lie 1 m either side of the 30 m limit.
    for (const float behind : {29.0f, 31.0f})
    {
        Vector4 place = matrix.m_rows[3].Subtract(view.Scale3(behind));
        // The vector arithmetic need not leave w at 1, which a position has to have.
        place.w = 1.0f;
        ASSERT_TRUE(population.CreateVirtualRoadAgent(nullptr, place, kSide, kUp, kAlongZ, {}, 3, 3, lane, true));
        // Index 0 is taken to be the car just made, on the second round as on the first.
        TrafficAgent& agent = *population.GetAgentInCategory(0, 0);
        // Placed off its route on purpose: the scheduler is not stepped here.
        agent.SetDisturbed();
        agent.SetOccupantDisabled();
        agent.SetOffRoute();
        // Nobody may be at the wheel either: together with the disabled occupant this makes it a
        // car without a driver.
        agent.GetSnapshot().m_characterAtWheel = 0;
    }
    ASSERT_EQ(population.GetCategoryCount(0), 2u);
    ASSERT_EQ(population.GetOccupantCount(), 2u);
    population.RunRemovalPass();
    ASSERT_EQ(population.GetCategoryCount(0), 1u);
    // The offset from the camera shows which car stayed. One of 29 m means that the car at 31 m
    // was removed.
    const Vector4 kept = population.GetAgentInCategory(0, 0)->GetPosition().Subtract(matrix.m_rows[3]);
    EXPECT_NEAR(kept.Length3(), 29.0f, 0.01f);
    EXPECT_EQ(population.GetOccupantCount(), 1u) << "the removed car's occupant went with it";
}

TEST_F(TrafficActivationTest, TheTargetsAreTheLimitsTimesTheTrafficAmountAndRoadCarsStopAtThem)
{
    VehicleDefinition saloon;
    VehicleDefinition van;
    // Two entries of equal weight, because a table with a single entry spawns no road traffic.
    const TrafficModelList moving = TrafficTypeTable({{&saloon, 0.5f}, {&van, 0.5f}});
    struct Case
    {
        float m_amount;
        uint32_t m_target;
    };
    // At an amount of 1 the target is 32, and at 0.5 it is half of that, 16. Each round makes its
    // own population.
    for (const Case c : {Case{1.0f, 32}, Case{0.5f, 16}})
    {
        TrafficPopulation& population = MakeFilledPopulation();
        population.SetTrafficAmount(c.m_amount);
        EXPECT_EQ(population.GetCategoryTarget(0), c.m_target);
        EXPECT_EQ(population.GetCategoryTarget(1), c.m_target);
        population.PrePopulate(moving, TrafficModelList{});
        // Spawning switches ring mode on, after which a viewer standing still would be offered
        // little road. Each run therefore goes back to the full disc, so only the target can stop
        // the spawning.
        for (int run = 0; run < 4; ++run)
        {
            population.GetNearbySections()->SetRingMode(false);
            population.GetNearbySections()->Refresh();
            population.SpawnAgents(moving, TrafficModelList{});
        }
        // Reached exactly: the further runs must neither leave the category short nor go over the
        // target.
        EXPECT_EQ(population.GetCategoryCount(0), c.m_target) << c.m_amount;
        EXPECT_EQ(population.GetOccupantCount(), c.m_target) << "every road car has its occupant";
    }
}

TEST_F(TrafficActivationTest, AOneEntryMovingTableSpawnsNoRoadTrafficAndKeepsTheDiscMode)
{
    VehicleDefinition saloon;
    TrafficModelList moving = TrafficTypeTable({{&saloon, 1.0f}});
    TrafficPopulation& population = MakeFilledPopulation();
    population.SpawnAgents(moving, TrafficModelList{});
    EXPECT_EQ(population.GetCategoryCount(0), 0u);
    // Ring mode assumes that the road already in range has been filled. As nothing was spawned,
    // the disc must stay for the next try.
    EXPECT_FALSE(population.GetNearbySections()->IsRingMode());
    // The same model twice is enough. It is the number of entries that counts, not the number of
    // different models.
    moving = TrafficTypeTable({{&saloon, 0.5f}, {&saloon, 0.5f}});
    population.SpawnAgents(moving, TrafficModelList{});
    EXPECT_GT(population.GetCategoryCount(0), 0u);
    EXPECT_TRUE(population.GetNearbySections()->IsRingMode());
}

TEST_F(TrafficActivationTest, AForcedTypeDrivesOneCarAtATimeAndComesBackWhenItsCarGoes)
{
    VehicleDefinition saloon;
    VehicleDefinition forced;
    // The weight of 0 means that the forced type cannot come from the weighted draw, so a car of
    // this type is there because it was forced.
    const TrafficModelList moving = TrafficTypeTable({{&saloon, 1.0f}, {&forced, 0.0f}});
    TrafficPopulation& population = MakeFilledPopulation();
    // Counts the road cars whose definition is the forced one, looking it up afresh on each call.
    auto forcedCars = [&population, &forced] {
        uint32_t count = 0;
        for (uint32_t n = 0; n < population.GetCategoryCount(0); ++n)
            count += population.GetAgentInCategory(0, n)->GetDefinition() == &forced ? 1 : 0;
        return count;
    };
    // Goes back to the full disc before spawning, since the spawn before has switched to ring
    // mode.
    auto spawn = [&population, &moving] {
        population.GetNearbySections()->SetRingMode(false);
        population.GetNearbySections()->Refresh();
        population.SpawnAgents(moving, TrafficModelList{});
    };
    for (int run = 0; run < 3; ++run)
        spawn();
    // Many cars must have been spawned, otherwise a count of one forced car would prove little.
    ASSERT_GT(population.GetCategoryCount(0), 10u);
    EXPECT_EQ(forcedCars(), 1u);
    for (uint32_t n = 0; n < population.GetCategoryCount(0); ++n)
    {
        if (population.GetAgentInCategory(0, n)->GetDefinition() == &forced)
        {
            population.RemoveAgent(population.GetAgentInCategory(0, n));
            // Removing an agent changes the list being walked, so the loop ends at once.
            break;
        }
    }
    EXPECT_EQ(forcedCars(), 0u);
    // With its car gone the forced type is free again, and the next spawn brings exactly one back.
    spawn();
    EXPECT_EQ(forcedCars(), 1u);
}

TEST(TrafficStart, ADiscModeCarStartsAtTheSpeedItsLaneLeavesAndARingModeCarAtRest)
{
    struct Case
    {
        bool m_ring;
        // Tells which way the lane is driven, and so which end the remaining distance is measured
        // to: 1 - t when forward, t when not.
        bool m_forward;
        float m_t;
        uint32_t m_roadClass;
        float m_speed;
    };
    // On a lane of 100 m, forward at 0.8 and backward at 0.2 both leave 20 m, and 20 / 6 is about
    // 3.33 m/s. With 80 m left the road class gives the speed: 18.9 for classes 0 and 3, 14 for 1
    // and 2, and 0 for 4. In ring mode the speed is 0 in both places.
    const Case cases[] = {
        {false, true, 0.8f, 0, 20.0f / 6.0f}, // 20 m left of 100 m ahead
        {false, false, 0.2f, 0, 20.0f / 6.0f}, {false, true, 0.2f, 0, 18.9f}, {false, true, 0.2f, 3, 18.9f},
        {false, true, 0.2f, 1, 14.0f},         {false, true, 0.2f, 2, 14.0f}, {false, true, 0.2f, 4, 0.0f},
        {true, true, 0.8f, 0, 0.0f},           {true, true, 0.2f, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TrafficStartSpeed(c.m_ring, c.m_forward, c.m_t, 100.0f, c.m_roadClass), c.m_speed, 1e-4f)
            << c.m_ring << " " << c.m_forward << " " << c.m_t << " " << c.m_roadClass;
}

TEST_F(TrafficActivationTest, ARoadCarStartedAtRestIsDrivenOnByTheScheduler)
{
    TrafficPopulation& population = MakePopulation();
    // The fifth argument is the starting speed, 0 here, as for a car spawned in ring mode.
    ASSERT_TRUE(AddRoadAgent(1, 1, 0, 0.3f, 0.0f, 5));
    TrafficAgent& agent = *population.GetAgentInCategory(0, 0);
    ASSERT_EQ(agent.GetSpeed(), 0.0f);
    // The scheduler spreads its work over steps, so the car is given plenty of them before its
    // speed is checked.
    for (int step = 0; step < 240; ++step)
        StepScheduler(0.0f);
    EXPECT_GT(agent.GetSpeed(), 1.0f);
}

TEST(TrafficDrivers, TheDriversGroupFollowsTheModelRecordsDriverKind)
{
    ServiceRegistryScope registry;
    struct Case
    {
        uint8_t m_kind;
        uint32_t m_group;
    };
    // Kinds 0 and 1 share a group, and so do 2, 5 and 7. An outlying kind such as 200 ends up in
    // the same group as kind 3.
    const Case cases[] = {{0, 2128}, {1, 2128}, {2, 2096}, {5, 2096}, {7, 2096}, {6, 2192}, {3, 2064}, {200, 2064}};
    constexpr size_t kCount = sizeof(cases) / sizeof(cases[0]);
    // The table is laid out by hand as a header followed by one record for each case, all zero
    // except the fields set below.
    std::vector<uint8_t> bytes(VehicleModelTable::kHeaderBytes + kCount * sizeof(VehicleModelRecord), 0);
    const uint16_t count = uint16_t(kCount);
    // The number of records is a 16-bit value at byte 6 of the header. Copying its bytes avoids
    // writing through a pointer of the wrong type or alignment.
    std::memcpy(bytes.data() + 6, &count, sizeof count);
    for (size_t i = 0; i < kCount; ++i)
        bytes[VehicleModelTable::kHeaderBytes + i * sizeof(VehicleModelRecord) + 1] = cases[i].m_kind;
    VehicleModelTable table;
    table.SetTable(bytes.data(), bytes.size());
    // Asked before the table is registered: the default group must come back without a record
    // being read.
    EXPECT_EQ(DriverGroupOfModel(0), 2048u) << "no table: no record";
    ServiceTable[EVehicleService_ModelTable] = &table;
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(DriverGroupOfModel(uint32_t(i)), cases[i].m_group) << "driver kind " << int(cases[i].m_kind);
    // The records run from 0 to kCount - 1, so kCount is the first index past the end and gets the
    // same default.
    EXPECT_EQ(DriverGroupOfModel(uint32_t(kCount)), 2048u) << "a model past the table";
    // The table is a local of this test, so the service entry must not keep pointing at it.
    ServiceTable[EVehicleService_ModelTable] = nullptr;
}

TEST_F(TrafficActivationTest, ALiveRoadCarWithNobodyAtTheWheelIsHeldStillByTheScheduler)
{
    TrafficPopulation& population = MakePopulation();
    ASSERT_TRUE(AddRoadAgent(1, 1, 0, 0.3f, 0.0f, 5));
    TrafficAgent& agent = *population.GetAgentInCategory(0, 0);
    StandingBody* const body = Body(agent.GetPosition());
    // Live without a driver: the body answers nobody at the wheel.
    agent.AttachVehicle(body);
    // Runs until the body has been given controls twice, but for no more than 120 steps, so a
    // scheduler that never drives it fails the check below and does not hang the test.
    for (int step = 0; step < 120 && body->m_records < 2; ++step)
        StepScheduler(0.0f);
    ASSERT_GE(body->m_records, 2);
    // Zero or below is accepted, so the car may either coast or brake, as long as it is not driven
    // on.
    EXPECT_LE(body->m_record.m_drive, 0.0f) << "no throttle";
    EXPECT_EQ(body->m_record.m_horn, 0.0f);
}

TEST_F(TrafficActivationTest, PrePopulateKeepsTheTakenCarAndFillsTheRoadWithinTheSpawnRadius)
{
    VehicleDefinition saloon;
    VehicleDefinition van;
    const TrafficModelList moving = TrafficTypeTable({{&saloon, 0.5f}, {&van, 0.5f}});
    TrafficPopulation& population = MakeFilledPopulation();
    const Vector4 viewer = m_streamer->GetMainViewerPosition();
    // The taken car stands where the viewer is, right in the middle of the area that is about to
    // be filled.
    StandingBody* const taken = Body(viewer);
    ParkAt(population, 1, viewer, taken);
    // The car must be taken before the filling, which clears away other traffic but has to leave
    // this one.
    population.TakeVehicle(taken);
    population.PrePopulate(moving, moving);
    EXPECT_NE(population.FindAgentOfVehicle(taken), nullptr) << "the taken car stays";
    EXPECT_GT(population.GetCategoryCount(0), 8u);
    for (uint32_t n = 0; n < population.GetCategoryCount(0); ++n)
    {
        const TrafficAgent& agent = *population.GetAgentInCategory(0, n);
        const Vector4 offset = agent.GetPosition().Subtract(viewer);
        // Measured on the ground plane: x and z only, so a difference in height does not count.
        EXPECT_LT(std::hypot(offset.x, offset.z), 200.0f) << "road car " << n;
    }
    // The parked car that was taken is not among the road cars and adds no occupant.
    EXPECT_EQ(population.GetOccupantCount(), population.GetCategoryCount(0));
}

namespace
{
/// The player's character walking along +z from a place.
class WalkingCharacter final : public IdleCharacter
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    // The velocity shows which way the player is heading, so ahead means towards +z in the test
    // below.
    void GetVelocity(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 2.0f, 0.0f}; }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
};

class WalkingPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    WalkingCharacter m_character;
};
} // namespace

TEST_F(TrafficActivationTest, AReservedModelWithoutAStandInGoesUnlessItIsNearAndAheadOfThePlayer)
{
    // A vehicle system that has no model loaded: every model is kept back and none can stand in.
    VehicleSystem vehicles;
    // The services are found through the global table, so both have to be registered before the
    // population is updated.
    ServiceTable[EService_VehicleSystem] = &vehicles;
    GameWorld world;
    WalkingPlayer player;
    world.SetPlayer(&player);
    ServiceTable[EWorldService_GameWorld] = &world;

    TrafficPopulation& population = MakePopulation();
    VehicleDefinition saloon;
    // The cars at +60 m and -60 m are equally far from the player, so only the side they are on
    // can separate them. The third is in a category of its own, so its removal shows in a separate
    // count.
    TrafficAgent* const ahead = ParkAt(population, 2, {0.0f, 0.0f, 60.0f, 1.0f}, nullptr, &saloon);
    TrafficAgent* const behind = ParkAt(population, 2, {0.0f, 0.0f, -60.0f, 1.0f}, nullptr, &saloon);
    TrafficAgent* const farAhead = ParkAt(population, 4, {0.0f, 0.0f, 120.0f, 1.0f}, nullptr, &saloon);
    ASSERT_TRUE(ahead != nullptr && behind != nullptr && farAhead != nullptr);
    // A precondition of the test: if the model were not kept back, the cars would have no reason
    // to go.
    ASSERT_TRUE(vehicles.IsModelReserved(saloon.GetModelId()));

    population.UpdateLiveZones();
    EXPECT_EQ(population.GetCategoryCount(2), 1u) << "the car behind the player went";
    // The count is asked again because a failed EXPECT does not end the test, and index 0 must not
    // be read from an empty category.
    EXPECT_EQ(population.GetCategoryCount(2) == 1 ? population.GetAgentInCategory(2, 0) : nullptr, ahead)
        << "the car 60 m ahead of the walking player stays as it is";
    EXPECT_EQ(population.GetCategoryCount(4), 0u) << "120 m ahead is beyond the reach kept";

    // The world and the vehicle system are locals, while the population lives on until TearDown.
    // The entries are cleared so that it does not reach objects that are gone.
    ServiceTable[EWorldService_GameWorld] = nullptr;
    ServiceTable[EService_VehicleSystem] = nullptr;
}

TEST_F(TrafficActivationTest, TheLiveZonePassJudgesVirtualCarsAtTheirStepPoseWhateverPhaseAFrameDrewThemAt)
{
    // Cars part-way between two step poses, stepped once (the live-zone pass runs on the first
    // step): once as the last step left them, once after a frame drew them (their current pose
    // blended at a phase between two steps). The pass judges the same distances to the camera's
    // zone both times.
    ASSERT_NE(CreateCamera(), nullptr);
    // Builds the same situation from scratch, steps it once and returns the distance to the
    // nearest zone judged for each car. The argument tells whether a frame drew the cars before
    // the step.
    const auto run = [this](bool drawn) {
        // The population from the run before goes first and the clock returns to 0, so the pass
        // falls on the first step in both runs.
        m_population.reset();
        m_clock.m_worldTickCount = 0;
        TrafficPopulation& population = MakePopulation();
        // The seeds start from 1 again in each run, so both runs create the same three cars.
        uint32_t seed = 1;
        for (const float t : {0.2f, 0.5f, 0.8f})
            EXPECT_TRUE(AddRoadAgent(0, 0, 0, t, 12.0f, seed++));
        for (uint32_t n = 0; n < population.GetCategoryCount(0); ++n)
        {
            // On its way to a pose 10 m ahead, due some steps on.
            EntitySnapshot& snapshot = population.GetAgentInCategory(0, n)->GetSnapshot();
            // Row 2 is the car's forward and row 3 its place, so the next pose lies 10 m ahead of
            // the previous one. Without this gap a blended pose would equal the step pose and the
            // test would show nothing.
            snapshot.m_next.m_rows[3] = snapshot.m_previous.m_rows[3].Add3(snapshot.m_previous.m_rows[2].Scale3(10.0f));
            if (drawn)
                snapshot.m_current = population.GetAgentInCategory(0, n)->GetBlendedPose(0, 0.75f);
        }
        // Both model lists are empty, so the step cannot spawn further cars that would upset the
        // comparison.
        Step(TrafficModelList{}, TrafficModelList{});
        // If the pass had not run, the distances would be left over from creation and would agree
        // for the wrong reason.
        EXPECT_EQ(population.GetActivationRuns(), 1u);
        std::vector<float> zones;
        for (uint32_t n = 0; n < population.GetCategoryCount(0); ++n)
            zones.push_back(population.GetAgentInCategory(0, n)->GetNearestZone());
        return zones;
    };
    const std::vector<float> stepped = run(false);
    ASSERT_EQ(stepped.size(), 3u);
    // Guards against an empty success: three equal values could mean that nothing had been
    // measured.
    EXPECT_NE(stepped[0], stepped[1]) << "each car judged at its own distance";
    // Compared exactly, without a tolerance. The judged poses have to be the same ones, so the
    // results must agree to the last bit.
    EXPECT_EQ(run(true), stepped);
}
