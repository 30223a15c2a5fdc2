// The traffic's drawing of its virtual cars into a main view on the null device, and a road that
// has no length.
#include "render/core/RenderView.h"
#include "tests/ai/population/traffic/TrafficFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

TEST_F(TrafficPopulationTest, AFullDrawListKeepsTheNearestCarsNotTheFirstMet)
{
    VehicleDataTestScope data;
    data.SetRows({DemoVehicleData::kVehicles[0]});
    const VehicleDefinition& definition = data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
    VehicleDrawServices::Set({nullptr, nullptr, nullptr, nullptr});
    ASSERT_NE(CreateCamera(), nullptr);
    const Matrix44 camera = GetCurrentCamera()->GetMatrix();
    const Vector4 ahead = camera.m_rows[2].Negate3();
    TrafficPopulation& population = MakePopulation();
    // 130 parked cars in the eight categories, in a line in front of the camera, the farthest
    // made first: a list that kept the first 128 met would leave out two of the nearest.
    constexpr uint32_t kCars = 130;
    std::vector<const TrafficAgent*> byDistance(kCars, nullptr);
    for (uint32_t i = kCars; i-- > 0;)
    {
        Vector4 at = camera.m_rows[3].Add3(ahead.Scale3(12.0f + 0.3f * float(i)));
        at.w = 1.0f;
        byDistance[i] = population.CreateVirtualParkedAgent(1 + i % 8, &definition, at, {1.0f, 0.0f, 0.0f, 0.0f},
                                                            {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, i + 1,
                                                            0);
        ASSERT_NE(byDistance[i], nullptr) << i;
    }
    RenderView view{RenderView::kTypeMain};
    GetCurrentCamera()->ApplyToView(view);
    population.DrawVirtualAgents(view);
    for (uint32_t i = 0; i < kCars; ++i)
        EXPECT_EQ(byDistance[i]->GetSnapshot().m_drawMode != 0, i < TrafficPopulation::kMaxDrawn) << i;
    DestroyCamera();
    VehicleDrawServices::Reset();
}

TEST_F(TrafficPopulationTest, ACarOnARoadWithoutLengthStopsAndKeepsItsSlot)
{
    // A section whose segments are gone: its lanes are 0 m long; the lane ends routes, so the
    // route on it is the lane alone, 0 m long.
    auto& section = const_cast<RoadSection&>(m_network.GetSection(1));
    section.m_length = 0.0f;
    const_cast<RoadLane&>(section.GetLane(1, 0)).m_refBits |= kLaneTerminalBit;
    TrafficPopulation& population = MakePopulation();
    ASSERT_TRUE(AddRoadAgent(1, 1, 0, 0.5f, 10.0f, 3));
    TrafficRouteFollower* const follower = population.GetScheduler()->FindFollowerOfAgent(population.GetAgentInCategory(0, 0));
    ASSERT_NE(follower, nullptr);
    for (int32_t step = 0; step < 240; ++step)
        StepScheduler(0.0f);
    EXPECT_GE(population.GetScheduler()->FindSlotOf(follower), 0);
    const EntitySnapshot& snapshot = population.GetAgentInCategory(0, 0)->GetSnapshot();
    EXPECT_FLOAT_EQ(snapshot.GetSpeed(), 0.0f);
    for (const Vector4& row : snapshot.m_next.m_rows)
        EXPECT_TRUE(std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z));
    EXPECT_TRUE(std::isfinite(follower->GetParameter()));
}
