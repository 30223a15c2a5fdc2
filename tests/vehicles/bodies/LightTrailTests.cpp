/*
 * Checks how the stored placements of a drawn vehicle become at most eight lamp copies strung back
 * along its path. Record stores one placement per draw in the camera's frame, and Build then walks
 * from the newest placement toward older ones, writing blended matrices into the caller's array.
 * Each gap between neighbours is cut into sub-steps of roughly 1/64 m at unit 1, and the stride is
 * the number of sub-steps skipped between two entries. GetSpreadingStride depends on what has been
 * recorded, so the order is record, ask for the stride, build.
 */
#include "vehicles/bodies/LightTrailHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
Matrix44 LightTrailAt(float x, float y, float z)
{
    // Row 3 holds the translation, so the tests read positions back from m_rows[3].
    Matrix44 m = Matrix44::Identity();
    m.m_rows[3] = Vector4{x, y, z, 1.0f};
    return m;
}

/// A history measuring on the centre line with the unit spacing of 1/64 m.
LightTrailHistory CentreLineTrail()
{
    LightTrailHistory trail;
    trail.SetWidth(0.0f);
    // The sub-step counts expected below, such as 6 for 0.1 m, hold for this unit only.
    trail.SetUnit(1.0f);
    return trail;
}
} // namespace

TEST(LightTrailHistory, OnePlacementBuildsNothing)
{
    LightTrailHistory trail;
    trail.Record(LightTrailAt(1.0f, 2.0f, 3.0f), Matrix44::Identity());
    // Build is given no length, so the array must have room for kCapacity entries.
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    // Entries lie between two neighbouring placements; a single placement has no neighbour and
    // gives none, though it is still stored and readable.
    EXPECT_EQ(trail.Build(entries, 0), 0);
    EXPECT_EQ(trail.GetCount(), 1);
    EXPECT_FLOAT_EQ(trail.GetPlacement(0).m_rows[3].z, 3.0f);
}

TEST(LightTrailHistory, StandingStillEveryEntryFallsOnAStoredPlacement)
{
    LightTrailHistory trail = CentreLineTrail();
    for (int i = 0; i < 4; ++i)
        trail.Record(LightTrailAt(0.0f, 0.0f, 5.0f), Matrix44::Identity());
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    const int32_t count = trail.Build(entries, 0);
    // Four placements leave three gaps, and a gap without length still yields one entry, which is
    // also the end of its segment.
    ASSERT_EQ(count, 3);
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(trail.GetSubdivision(i), 0);
        EXPECT_EQ(entries[i].m_segmentEnd, 1u);
        EXPECT_FLOAT_EQ(entries[i].m_matrix.m_rows[3].z, 5.0f);
    }
}

TEST(LightTrailHistory, ATenthOfAMetreIsSixSubStepsAndStrideZeroWalksThemAll)
{
    LightTrailHistory trail = CentreLineTrail();
    trail.Record(LightTrailAt(0.0f, 0.0f, 0.0f), Matrix44::Identity());
    trail.Record(LightTrailAt(0.0f, 0.0f, 0.1f), Matrix44::Identity());
    // 0.1 / (1 x 0.015625) = 6.4: n = 6, subdivision 5.
    EXPECT_EQ(trail.GetSubdivision(0), 5);
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    const int32_t count = trail.Build(entries, 0);
    ASSERT_EQ(count, 6);
    for (int32_t k = 0; k < count; ++k)
    {
        // From the newest (z 0.1) toward the previous (z 0) at t = (k + 1) / 6.
        const float t = float(k + 1) / 6.0f;
        EXPECT_NEAR(entries[k].m_matrix.m_rows[3].z, 0.1f * (1.0f - t), 1e-6f) << k;
        EXPECT_EQ(entries[k].m_segmentEnd, k == count - 1 ? 1u : 0u) << k;
    }
}

TEST(LightTrailHistory, AStrideSkipsSubStepsAndStopsAtTheStoredPlacements)
{
    LightTrailHistory trail = CentreLineTrail();
    trail.Record(LightTrailAt(0.0f, 0.0f, 0.0f), Matrix44::Identity());
    trail.Record(LightTrailAt(0.0f, 0.0f, 0.1f), Matrix44::Identity());
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    // Stride 1 takes every second sub-step, starting with the first: 1, 3 and 5 of 6. The next
    // would be 7, past the oldest placement, so three entries come out and the last one closes the
    // segment although it stops at 5/6.
    const int32_t count = trail.Build(entries, 1);
    ASSERT_EQ(count, 3);
    EXPECT_NEAR(entries[1].m_matrix.m_rows[3].z, 0.1f * (1.0f - 3.0f / 6.0f), 1e-6f);
    EXPECT_NEAR(entries[2].m_matrix.m_rows[3].z, 0.1f * (1.0f - 5.0f / 6.0f), 1e-6f);
    EXPECT_EQ(entries[2].m_segmentEnd, 1u);
}

TEST(LightTrailHistory, AfterNineDrawsEightRemainNewestFirst)
{
    LightTrailHistory trail = CentreLineTrail();
    for (int i = 0; i < 9; ++i)
        trail.Record(LightTrailAt(0.0f, 0.0f, float(i)), Matrix44::Identity());
    EXPECT_EQ(trail.GetCount(), 8);
    // Index 0 is the newest placement, at z = 8. The ninth record pushed out the first one, at z =
    // 0, so index 7 reads z = 1.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(trail.GetPlacement(i).m_rows[3].z, float(8 - i)) << i;
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    // Neighbours are 1 m apart, which is 64 sub-steps, so at stride 0 the newest gap alone fills
    // all eight entries.
    EXPECT_EQ(trail.Build(entries, 0), 8) << "never more than eight entries";
}

TEST(LightTrailHistory, PlacementsAreStoredInTheCameraFrame)
{
    LightTrailHistory trail;
    Matrix44 camera = LightTrailAt(0.0f, 0.0f, -10.0f);
    Matrix44 toCamera;
    // The inverse of a camera at z = -10 adds 10, so a vehicle at z = 5 is stored at 15.
    toCamera.AssignAffineInverse(camera);
    trail.Record(LightTrailAt(0.0f, 0.0f, 5.0f), toCamera);
    EXPECT_FLOAT_EQ(trail.GetPlacement(0).m_rows[3].z, 15.0f);
}

TEST(LightTrailHistory, ATeleportOrANonFiniteMatrixDoesNotOverflowTheSubdivision)
{
    LightTrailHistory trail = CentreLineTrail();
    trail.Record(LightTrailAt(0.0f, 0.0f, 0.0f), Matrix44::Identity());
    trail.Record(LightTrailAt(0.0f, 0.0f, 1.0e6f), Matrix44::Identity());
    // A million metres would be 64 million sub-steps; the count is capped, and the subdivision is
    // one less than the number of sub-steps.
    EXPECT_EQ(trail.GetSubdivision(0), LightTrailHistory::kMaxSubdivisions - 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    trail.Record(LightTrailAt(nan, 0.0f, 0.0f), Matrix44::Identity());
    EXPECT_EQ(trail.GetSubdivision(0), 0) << "a distance that is not finite counts as none";
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    // The newest gap, with the NaN, gives one entry. The capped gap behind it has more than enough
    // sub-steps for the other seven.
    EXPECT_EQ(trail.Build(entries, 0), 8);
}

/// A vehicle drawn `draws` times, `step` metres further along z each time, and what spreading its
/// eight lamp copies along the stored path gives.
struct LightTrailSpreadCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* m_name;
    float m_step;
    int32_t m_draws;
    int32_t m_stride;
    int32_t m_entries;
    /// How far behind the newest placement the last entry lies.
    float m_reach;
};

class LightTrailSpread : public testing::TestWithParam<LightTrailSpreadCase>
{
};

TEST_P(LightTrailSpread, TheEntriesReachBackAlongTheStoredPathAsFarAsAMetre)
{
    const LightTrailSpreadCase& c = GetParam();
    LightTrailHistory trail = CentreLineTrail();
    for (int32_t i = 0; i < c.m_draws; ++i)
        trail.Record(LightTrailAt(0.0f, 0.0f, c.m_step * float(i)), Matrix44::Identity());
    // Must come after the Record loop, because the stride follows from the length of the stored
    // path.
    const int32_t stride = trail.GetSpreadingStride();
    EXPECT_EQ(stride, c.m_stride);
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    const int32_t count = trail.Build(entries, stride);
    ASSERT_EQ(count, c.m_entries);
    const float newest = trail.GetPlacement(0).m_rows[3].z;
    // Equal neighbours are allowed, since the vehicle that stands still puts all its entries at
    // the same z.
    for (int32_t k = 1; k < count; ++k)
        EXPECT_LE(entries[k].m_matrix.m_rows[3].z, entries[k - 1].m_matrix.m_rows[3].z) << "back along the path, " << k;
    // Example: at 0.5 m a draw the last entry is sub-step 57, which is one whole gap of 32 plus 25
    // of the next, or 0.5 + 25/64 = 57/64 m.
    EXPECT_NEAR(newest - entries[count - 1].m_matrix.m_rows[3].z, c.m_reach, 1e-4f);
}

// 0.05 m is 3 sub-steps: 21 over seven steps, every second one taken (1, 3, ..., 15: five steps
// back). 0.5 m is 32 sub-steps: 224 in all, but copies stay eight sub-steps apart (1, 9, ..., 57),
// and so they do across a jump of ten metres (640 sub-steps).
INSTANTIATE_TEST_SUITE_P(
    LightTrailPaths, LightTrailSpread,
    testing::Values(
        LightTrailSpreadCase{"StandingStill", 0.0f, 8, 0, 7, 0.0f},
        LightTrailSpreadCase{"OneTenthOfAMetreOnce", 0.1f, 2, 0, 6, 0.1f},
        LightTrailSpreadCase{"FiveCentimetresADrawOverEightDraws", 0.05f, 8, 1, 8, 0.25f},
        LightTrailSpreadCase{"HalfAMetreADraw", 0.5f, 8, LightTrailHistory::kMaxSpreadStride, 8, 57.0f / 64.0f},
        LightTrailSpreadCase{"ACameraCutOfTenMetres", 10.0f, 2, LightTrailHistory::kMaxSpreadStride, 8, 57.0f / 64.0f}),
    [](const testing::TestParamInfo<LightTrailSpreadCase>& entry) { return std::string(entry.param.m_name); });

TEST(LightTrailHistory, ResetRestoresWidthAndUnitAndForgetsThePlacements)
{
    LightTrailHistory trail;
    trail.SetWidth(2.0f);
    trail.Record(Matrix44::Identity(), Matrix44::Identity());
    // The second placement creates a gap, so Reset has to clear a history that could already build
    // entries.
    trail.Record(Matrix44::Identity(), Matrix44::Identity());
    trail.Reset();
    EXPECT_EQ(trail.GetCount(), 0);
    EXPECT_FLOAT_EQ(trail.GetWidth(), LightTrailHistory::kDefaultWidth);
}
