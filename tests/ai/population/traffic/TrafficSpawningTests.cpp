// Where the spawner may place cars: clear of the cars the vehicle AI drives while the road fills as
// a disc, kerbside cars clear of the obstacles round the viewer, and the road following the viewer
// as soon as the tracker looks at it again.
#include "ai/population/roads/NearbyRoadSections.h"
#include "tests/ai/population/traffic/TrafficFixture.h"
#include "tests/support/world/DemoLayoutEntities.h"
#include "vehicles/VehicleDefinition.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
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
        if (n != 0)
            return false;
        position = m_at;
        velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }

private:
    Vector4 m_at;
};

float GroundDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class TrafficSpawningTest : public TrafficPopulationTest
{
protected:
    void TearDown() override
    {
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
    for (const AiCase c : {AiCase{false, 14.0f, false}, AiCase{false, 16.0f, true}, AiCase{true, 14.0f, true},
                           AiCase{true, 16.0f, true}})
    {
        const Vector4 ai = EastOf(c.m_distance);
        EXPECT_EQ(TrafficIsClearOfAiVehicles(c.m_ringMode, kHere, &ai, 1), c.m_clear)
            << (c.m_ringMode ? "ring" : "disc") << " mode, AI car at " << c.m_distance << " m";
    }
    EXPECT_TRUE(TrafficIsClearOfAiVehicles(false, kHere, nullptr, 0));

    constexpr float kRadius = 2.9f;
    struct ObstacleCase
    {
        float m_beyondRadius;
        bool m_clear;
    };
    for (const ObstacleCase c : {ObstacleCase{3.9f, false}, ObstacleCase{4.1f, true}})
    {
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
    const Vector4 onRing = m_network.GetSection(1).GetLane(1, 0).GetPositionAt(0.5f);
    PlaceViewer(onRing.x, onRing.z);
    // On the viewer's own lane: where the disc's cars are thickest.
    OneCarAi ai(onRing);
    ServiceTable[EWorldService_VehicleAiManager] = &ai;
    uint32_t cars = 0;
    uint32_t near = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        TrafficPopulation& population = MakePopulation(seed);
        for (int run = 0; run < 2; ++run)
        {
            population.GetNearbySections()->SetRingMode(false);
            population.GetNearbySections()->Refresh();
            population.SpawnAgents(moving, TrafficModelList{});
        }
        for (uint32_t n = 0; n < population.GetCategoryCount(0); ++n)
        {
            const float apart = GroundDistance(population.GetAgentInCategory(0, n)->GetPosition(), onRing);
            ++cars;
            near += apart < 40.0f ? 1u : 0u;
            EXPECT_GE(apart, kAiVehicleClearance) << "seed " << seed << ", road car " << n;
        }
    }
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
        population.SpawnAgents(parked, parked);
        for (uint32_t n = 0; n < population.GetCategoryCount(1); ++n)
        {
            const TrafficAgent& car = *population.GetAgentInCategory(1, n);
            const float reach = car.GetDefinition()->GetBoundingRadius() + kObstacleClearance;
            ++kerbside;
            for (const Vector4& bollard : bollards)
            {
                const Vector4 apart = car.GetPosition().Subtract(bollard);
                const float distance = std::hypot(apart.x, apart.z);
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
    auto standAt = [this, &onRing](float x) {
        m_viewer->SetPosition(x, onRing.z);
        m_streamer->Update(0.0084f, true);
    };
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
    sections.Refresh();
    standAt(onRing.x + 60.0f);
    sections.Refresh();
    const float ahead = sections.GetTotalLength(0);
    EXPECT_NE(ahead, standing);
    EXPECT_FLOAT_EQ(afterTheLook, ahead) << "the tracker's look refreshed the road round the viewer's new place";
}
