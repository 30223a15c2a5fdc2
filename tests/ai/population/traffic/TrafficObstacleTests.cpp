// Which standing vehicles hold a traffic lane: the demo ring's south side east of the crossing,
// westbound, a car driving one lane towards a vehicle standing in it or beside it on the kerb.
#include "ai/common/HazardRoster.h"
#include "tests/ai/population/traffic/TrafficFixture.h"

#include <cmath>
#include <numbers>

namespace
{
/// The road's centre line on the south side.
constexpr float kSouthCentreZ = -424.0f;
/// Where free roam's tank stands, and where the car sets out from, east of it.
constexpr float kStandingX = 24.0f;
constexpr float kSetOutX = kStandingX + 40.0f;

/// A vehicle standing still: its centre, heading and box (width, height, length), radius.
class StandingObstacle final : public PositionedObject
{
public:
    StandingObstacle(const Vector4& position, float heading, const Vector4& box, float radius)
        : m_position(position), m_heading(heading), m_box(box), m_radius(radius)
    {
    }
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetHeading() const override { return m_heading; }
    float GetRadius() const override { return m_radius; }
    float GetWidth() const override { return m_box.x; }
    float GetHeight() const override { return m_box.y; }
    float GetLength() const override { return m_box.z; }

private:
    Vector4 m_position;
    float m_heading;
    Vector4 m_box;
    float m_radius;
};

/// The demo tank's hull box and an ambient car's.
constexpr Vector4 kTankBox{3.0f, 1.0f, 6.0f, 0.0f};
constexpr float kTankRadius = 3.4f;
constexpr Vector4 kCarBox{1.8f, 1.4f, 5.5f, 0.0f};
constexpr float kCarRadius = 2.9f;
/// Headings: facing north, across the road; facing east, along it.
constexpr float kAcross = 0.0f;
constexpr float kAlong = 0.5f * std::numbers::pi_v<float>;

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

    /// The westbound lane of section 1 whose centre lies `offset` metres north of the centre line.
    uint32_t WestboundLaneAt(float offset) const
    {
        const RoadSection& section = m_network.GetSection(1);
        uint32_t best = 0;
        float bestError = 1.0e9f;
        for (uint32_t n = 0; n < section.m_laneCount[1]; ++n)
        {
            const float error = std::fabs(section.GetLane(1, n).GetPositionAt(0.5f).z - kSouthCentreZ - offset);
            if (error < bestError)
            {
                best = n;
                bestError = error;
            }
        }
        EXPECT_LT(bestError, 0.1f) << "no westbound lane " << offset << " m north of the centre line";
        return best;
    }

    /// The lane's parameter at x (the south side runs straight along x).
    static float ParameterAtX(const RoadLane& lane, float x)
    {
        const float x0 = lane.GetPositionAt(0.0f).x;
        const float x1 = lane.GetPositionAt(1.0f).x;
        return (x - x0) / (x1 - x0);
    }

    HazardRoster m_hazards;
};

struct ObstacleCase
{
    const char* m_what;
    float m_laneOffset;
    float m_z;
    float m_heading;
    Vector4 m_box;
    float m_radius;
    bool m_passes;
};
} // namespace

TEST_F(TrafficObstacleTest, AVehicleBesideTheLaneOnTheKerbLetsTheCarPassAndOneInTheLaneHoldsIt)
{
    // The kerb runs from 6 to 8 m north of the centre line; the westbound lanes' centres lie 1.5 and
    // 4.5 m north of it, each lane 3 m wide.
    const ObstacleCase cases[] = {
        {"the tank across the kerb, the lane by the centre line 3.5 m from its nose", 1.5f, -416.0f, kAcross, kTankBox,
         kTankRadius, true},
        {"a car across the kerb, its nose on the kerb", 4.5f, -414.5f, kAcross, kCarBox, kCarRadius, true},
        {"a car along the kerb", 4.5f, -416.5f, kAlong, kCarBox, kCarRadius, true},
        {"the tank across the kerb, its nose a metre into the kerb-side lane", 4.5f, -416.0f, kAcross, kTankBox,
         kTankRadius, false},
        {"a car standing along the lane", 1.5f, -422.5f, kAlong, kCarBox, kCarRadius, false},
        {"a car standing across the lane", 1.5f, -422.5f, kAcross, kCarBox, kCarRadius, false},
    };
    for (const ObstacleCase& c : cases)
    {
        SCOPED_TRACE(c.m_what);
        StandingObstacle standing({kStandingX, 0.5f, c.m_z, 1.0f}, c.m_heading, c.m_box, c.m_radius);
        m_hazards.Register(HazardEntry{EHazardKind_Vehicle, &standing});
        TrafficPopulation& population = MakePopulation();
        const uint32_t n = WestboundLaneAt(c.m_laneOffset);
        const RoadLane& lane = m_network.GetSection(1).GetLane(1, n);
        ASSERT_TRUE(AddRoadAgent(1, 1, n, ParameterAtX(lane, kSetOutX), 0.0f, 5));
        TrafficAgent& agent = *population.GetAgentInCategory(0, 0);
        TrafficRouteFollower* const follower = population.GetScheduler()->FindFollowerOfAgent(&agent);
        ASSERT_NE(follower, nullptr);
        // The car keeps its lane: what it does about the vehicle is the question.
        follower->m_laneChangesAllowed = 0;

        // Past the standing vehicle by a car's length, or 30 s.
        const float pastX = kStandingX - 0.5f * c.m_box.x - 6.0f;
        int32_t step = 0;
        for (; step < 3600 && agent.GetPosition().x > pastX; ++step)
            StepScheduler(0.0f);
        const float x = agent.GetPosition().x;
        if (c.m_passes)
        {
            EXPECT_LE(x, pastX) << "the car stood at x " << x << " after " << step << " steps";
        }
        else
        {
            EXPECT_GT(x, kStandingX + 0.5f * c.m_box.x) << "the car drove into the vehicle";
            EXPECT_LT(x, kSetOutX - 10.0f) << "the car drove up behind it";
            EXPECT_LT(std::fabs(agent.GetSpeed()), 0.5f) << "and stands";
        }
        m_hazards.Unregister(HazardEntry{EHazardKind_Vehicle, &standing});
    }
}
