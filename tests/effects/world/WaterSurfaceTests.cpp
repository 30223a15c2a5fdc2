/*
 * Checks when the wave water surface reports water near the camera, and that its wave grid agrees
 * with waves worked out point by point. The camera tests set up a water basin at a chosen height,
 * pass a camera matrix to UpdateWithCamera and read the result and the probe state. A surface
 * keeps its last result until the camera has moved far enough, so loops over several cases use a
 * new surface for each one. The grid test needs no basin, only an initialised surface.
 */
#include "core/registry/ServiceTable.h"
#include "effects/world/WaveWaterSurface.h"
#include "tests/support/world/WaterBasin.h"
#include "tools/content/GroundDataWriter.h"
#include "world/WorldServiceIds.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// A camera at the position, its forward axis +z.
Matrix44 CameraAt(float x, float y, float z)
{
    Matrix44 camera = Matrix44::Identity();
    camera.m_rows[3] = Vector4{x, y, z, 1.0f};
    return camera;
}

class WaterSurfaceTest : public testing::Test
{
protected:
    WaterSurfaceTest() { m_water.Initialise(); }
    WaveWaterSurface m_water;
};

TEST_F(WaterSurfaceTest, WaterCountsOnlyWithinATenthOfTheSeaLevel)
{
    struct Case
    {
        float m_water;
        bool m_counts;
    };
    // The sea level is -2. Heights of -2.05 and -1.95 are 0.05 away and count; -2.2 and -1.8 are
    // 0.2 away and do not, so the limit works in both directions.
    for (const Case c : {Case{-2.05f, true}, Case{-2.2f, false}, Case{-1.95f, true}, Case{-1.8f, false}})
    {
        WaterBasin basin(c.m_water);
        float height = 0.0f;
        EXPECT_TRUE(WaterSurface::GetWaterSurfaceHeightAt(1.0f, 1.0f, height));
        // The height may be off by 0.03, less than the 0.05 between the accepted heights and the
        // limit, so this error cannot change the outcome.
        EXPECT_NEAR(height, c.m_water, 0.03f);
        // The camera stands at the same place in each case. A surface kept from the previous case
        // would not have moved and would repeat its old answer.
        WaveWaterSurface water;
        water.Initialise();
        water.UpdateWithCamera(CameraAt(0.0f, 3.0f, 0.0f));
        EXPECT_EQ(water.IsWaterNear(), c.m_counts) << c.m_water;
    }
    // Outside the basin there is no ground at all.
    float height = 0.0f;
    EXPECT_FALSE(WaterSurface::GetWaterSurfaceHeightAt(500.0f, 0.0f, height));
}

TEST_F(WaterSurfaceTest, CamerasBelowTheSeaAboveEighteenMetresOrInARegionSeeNone)
{
    WaterBasin basin(-2.0f);
    // The first camera is below the sea at -2 and the second above the 18 metre limit. The other
    // two are at permitted heights, -1 and 5, so it is their x and z that rule them out.
    for (const Vector4& at : {Vector4{0.0f, -3.0f, 0.0f, 1.0f}, Vector4{0.0f, 19.0f, 0.0f, 1.0f},
                              Vector4{-300.0f, -1.0f, 144.0f, 1.0f}, Vector4{300.0f, 5.0f, -1000.0f, 1.0f}})
    {
        WaveWaterSurface water;
        water.Initialise();
        water.UpdateWithCamera(CameraAt(at.x, at.y, at.z));
        EXPECT_FALSE(water.IsWaterNear()) << at.x << ", " << at.y << ", " << at.z;
    }
    // Confirms that the last camera above really stands in region 1.
    EXPECT_TRUE(WaveWaterSurface::InRegion({300.0f, 5.0f, -1000.0f, 1.0f}, 1));
}

TEST_F(WaterSurfaceTest, SmallMovesKeepTheLastResultUntilHalfAMetreIsReached)
{
    WaterBasin basin(-2.0f);
    m_water.UpdateWithCamera(CameraAt(0.0f, 3.0f, 0.0f));
    ASSERT_EQ(m_water.GetNextProbe(), 1);
    ASSERT_TRUE(m_water.IsWaterNear());
    m_water.UpdateWithCamera(CameraAt(0.4f, 3.0f, 0.0f));
    EXPECT_EQ(m_water.GetNextProbe(), 1) << "0.4 m from the last pass: no probe";
    // Only 0.4 m from the previous camera, but 0.8 m from the last pass at x = 0. The distance has
    // to be taken from the last pass, or a slowly moving camera would never trigger a probe.
    m_water.UpdateWithCamera(CameraAt(0.8f, 3.0f, 0.0f));
    EXPECT_EQ(m_water.GetNextProbe(), 2) << "0.8 m from the last pass: the next probe";
    EXPECT_NEAR(m_water.GetProbe(0).z, 3.0f, 1e-5f);
    EXPECT_NEAR(m_water.GetProbe(0).y, 1.0f, 1e-5f);
    // The probes move with the camera: this one is 15 m to the side of x = 0.8.
    EXPECT_NEAR(m_water.GetProbe(3).x, 0.8f + 15.0f, 1e-5f);
}

TEST_F(WaterSurfaceTest, SteppedGridHeightsMatchDirectSineSums)
{
    WaveWaterSurface::WavePoint grid[WaveWaterSurface::kGridSize][WaveWaterSurface::kGridSize];
    for (const float t : {0.0f, 1.5f, 37.25f})
    {
        // The first index of the grid runs along z and the second along x, so grid[j][i] is the
        // point (-487 + i, 12 + j). The stepped values must stay within 1e-4 of the direct ones up
        // to the far corner, which leaves no room for an error that grows with each step.
        m_water.BuildGrid(-487, 12, t, grid);
        for (int32_t j = 0; j < WaveWaterSurface::kGridSize; ++j)
            for (int32_t i = 0; i < WaveWaterSurface::kGridSize; ++i)
            {
                const WaveWaterSurface::WavePoint direct = m_water.WavesAt(float(-487 + i), float(12 + j), t);
                ASSERT_NEAR(grid[j][i].m_height, direct.m_height, 1e-4f) << i << ", " << j << " at " << t;
                ASSERT_NEAR(grid[j][i].m_slopeX, direct.m_slopeX, 1e-4f);
                ASSERT_NEAR(grid[j][i].m_slopeZ, direct.m_slopeZ, 1e-4f);
            }
    }
    // The waves move: a point rises or falls over half a second.
    EXPECT_NE(m_water.WavesAt(3.0f, 4.0f, 10.0f).m_height, m_water.WavesAt(3.0f, 4.0f, 10.5f).m_height);
    // Works out as 0.25 * 0.8598 - 2, about -1.785, a little above the sea level of -2.
    EXPECT_NEAR(m_water.GetBaseHeight(), 0.25f * (6.0f * 0.0933f + 0.3f) - 2.0f, 1e-6f);
}
} // namespace
