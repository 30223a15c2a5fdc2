// What a road car brakes for: a standing thing beside its route counts by how far it lies from
// the line the car actually drives (the route moved by the car's own sideways offset).
#include "ai/common/HazardRoster.h"
#include "ai/population/traffic/TrafficScheduler.h"
#include "tests/ai/population/traffic/TrafficFixture.h"

#include <gtest/gtest.h>

namespace
{
/// A motorbike standing still, facing the way of the road.
class StandingBike final : public PositionedObject
{
public:
    StandingBike(const Vector4& position, float heading) : m_position(position), m_heading(heading) {}
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetHeading() const override { return m_heading; }
    float GetRadius() const override { return 1.2f; }
    float GetWidth() const override { return 0.4f; }
    float GetLength() const override { return 1.1f; }
    float GetHeight() const override { return 0.7f; }

private:
    Vector4 m_position;
    float m_heading;
};

class TrafficObstacleTest : public TrafficPopulationTest
{
protected:
    void SetUp() override
    {
        TrafficPopulationTest::SetUp();
        ServiceTable[EWorldService_HazardRegistry] = &m_hazards;
    }
    void TearDown() override
    {
        TrafficPopulationTest::TearDown();
        ServiceTable[EWorldService_HazardRegistry] = nullptr;
    }

    HazardRoster m_hazards;
};
} // namespace

TEST_F(TrafficObstacleTest, ABikeBesideTheRouteStopsTheCarOnlyWhenItStandsInTheCarsOwnLine)
{
    // The bike 1.6 m to one side of the lane's centre, 25 m ahead of a car setting off.
    struct Case
    {
        const char* m_name;
        float m_bikeSide;
        float m_carOffset;
        bool m_stops;
    };
    const Case cases[] = {
        {"the car drives 0.75 m towards the bike", 1.6f, 0.75f, true},
        {"the car drives 0.75 m away from the bike", 1.6f, -0.75f, false},
        {"the bike 0.9 m off, the car on the centre", 0.9f, 0.0f, true},
        {"the bike 3 m off, the car on the centre", 3.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        TrafficPopulation& population = MakePopulation();
        ASSERT_TRUE(AddRoadAgent(1, 1, 0, 0.5f, 0.0f, 5)) << c.m_name;
        TrafficAgent& agent = *population.GetAgentInCategory(0, 0);
        TrafficRouteFollower* const follower = population.GetScheduler()->FindFollowerOfAgent(&agent);
        ASSERT_NE(follower, nullptr);
        follower->m_lateralOffset = c.m_carOffset;
        const Vector4 start = agent.GetPosition();
        const Vector4 forward = agent.GetForward();
        const float t = follower->GetParameter() + 25.0f * follower->GetRoute().GetInverseLength();
        const Vector4 side = follower->GetRoute().GetFrameAt(t).m_side;
        const Vector4 at = follower->GetRoute().GetPositionAt(t).Add3(side.Scale3(c.m_bikeSide));
        StandingBike bike(at, agent.GetHeading());
        m_hazards.Register(HazardEntry{EHazardKind_Vehicle, &bike});

        for (int step = 0; step < 3600; ++step)
            StepScheduler(1.0e6f);
        const float travelled = agent.GetPosition().Subtract(start).Dot3(forward);
        if (c.m_stops)
            EXPECT_LT(travelled, 25.0f - 1.2f) << c.m_name << ": stopped short of the bike";
        else
            EXPECT_GT(travelled, 35.0f) << c.m_name << ": drove on past it";
        m_hazards.Unregister(HazardEntry{EHazardKind_Vehicle, &bike});
        m_population.reset();
    }
}
