// The standing spot search over flat ground: the first free cell of the first ring (never the point
// itself), lowered by the ground ray; no spot at all without ground.
#include "physics/world/PhysicsWorldHooks.h"
#include "tests/vehicle_use/SeatVehicleFixture.h"
#include "vehicle_use/StandingSpots.h"

#include <gtest/gtest.h>

namespace
{
void FlatGroundAtZero(const Vector4& /*point*/, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = 0;
}
} // namespace

using StandingSpots = SeatVehicleFixture;

TEST_F(StandingSpots, AFreePointStillMovesToTheFirstCellOfTheFirstRingLoweredByTheGroundRay)
{
    const Vector4 start{2.0f, 0.5f, 3.0f, 1.0f};
    Vector4 point = start;
    EXPECT_FALSE(FindFreeStandingSpot(point)) << "no ground under any cell";
    EXPECT_EQ(point.x, start.x);
    EXPECT_EQ(point.y, start.y);
    EXPECT_EQ(point.z, start.z);

    m_world->SetGroundCallback(&FlatGroundAtZero);
    Vector4 centre = start;
    ASSERT_TRUE(IsStandingSpotFree(start, centre)) << "the point itself would do";
    ASSERT_TRUE(FindFreeStandingSpot(point));
    // The ring's first cell is (-1, -1); the ray from 0.3 above it meets the ground 0.8 down.
    EXPECT_NEAR(point.x, start.x - 0.75f, 1e-5f);
    EXPECT_NEAR(point.z, start.z - 0.75f, 1e-5f);
    EXPECT_NEAR(point.y, -0.3f, 1e-4f);
}
