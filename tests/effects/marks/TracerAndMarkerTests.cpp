/*
 * Checks bullet tracers and target markers, which both live in fixed sets of slots, advance by one
 * Update a tick and are drawn by writing vertices into a buffer of the caller. Each test
 * initialises its object, adds tracers or targets, runs ticks and reads back the slots or the
 * vertices. The helpers turn vertices into a streak length or a marker centre, so that the
 * geometry can be compared with distances in metres. A marker keeps the address of its target and
 * follows it until the target is reset or the marker fades.
 */
#include "effects/marks/BulletTracers.h"
#include "effects/marks/TargetMarkers.h"

#include "core/maths/Matrix44.h"
#include "render/services/DynamicVertex.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
float Distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

/// The length of the first tracer's streak as drawn (its first quad's near and far corner).
float StreakLength(const BulletTracers& tracers, uint32_t* count = nullptr)
{
    std::vector<DynamicVertex> vertices(BulletTracers::kVertexCount);
    const uint32_t written = tracers.WriteVertices(vertices.data());
    if (count != nullptr)
        *count = written;
    // With nothing written the buffer holds only its initial values, so the length is given as 0.
    // The optional count tells an empty result from a streak without length.
    return written == 0 ? 0.0f : Distance(vertices[0].m_position, vertices[1].m_position);
}

/// A target standing still, its smoothed values settled.
TargetRef StillTarget(float x, float y, float z, float size)
{
    TargetRef target;
    target.SetPoint({x, y, z, 1.0f});
    target.m_size = size;
    return target;
}

/// A camera at the origin looking along +z.
Matrix44 MarkerCamera()
{
    return Matrix44::Identity();
}

/// Where the markers' brackets centre, one entry a marker drawn (the mean of its 18 vertices).
std::vector<Vector4> MarkerCentres(TargetMarkers& markers, std::vector<DynamicVertex>* out = nullptr)
{
    std::vector<DynamicVertex> vertices(TargetMarkers::kVertexCount);
    const uint32_t count = markers.WriteVertices(MarkerCamera(), vertices.data());
    std::vector<Vector4> centres;
    // Vertices come in whole markers one after another, so each group of 18 gives one centre.
    // Markers not drawn leave no gap, and an index here need not be the marker's slot.
    for (uint32_t first = 0; first + TargetMarkers::kVerticesPerMarker <= count;
         first += TargetMarkers::kVerticesPerMarker)
    {
        Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
        for (uint32_t v = first; v < first + TargetMarkers::kVerticesPerMarker; ++v)
            sum = sum.Add3(Vector4{vertices[v].m_position.x, vertices[v].m_position.y, vertices[v].m_position.z, 0.0f});
        centres.push_back(sum.Scale3(1.0f / float(TargetMarkers::kVerticesPerMarker)));
    }
    // Cut to the vertices really written, so callers that walk the copy never meet unused entries.
    vertices.resize(count);
    if (out != nullptr)
        *out = vertices;
    return centres;
}
} // namespace

TEST(BulletTracersTest, AFiftyMetreTracerLivesSixtyTicksItsStreakTenMetresUntilTheHeadReachesTheEnd)
{
    BulletTracers tracers;
    tracers.Initialise();
    tracers.Add(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 50.0f, 1.0f}, false);
    ASSERT_EQ(tracers.GetActiveCount(), 1);
    for (int32_t tick = 0; tick < 60; ++tick)
    {
        ASSERT_TRUE(tracers.GetTracer(0).m_active) << tick;
        // 100 m/s at 120 ticks a second. The distance is that of the tail: at tick 48 it has gone
        // 40 m and the head, 10 m ahead, is at the end. From there the streak shrinks, to about
        // 0.83 m at tick 59, the last one drawn.
        const float travelled = 100.0f * float(tick) / 120.0f;
        EXPECT_NEAR(StreakLength(tracers), std::min(10.0f, 50.0f - travelled), 1e-3f) << tick;
        tracers.Update();
    }
    EXPECT_FALSE(tracers.GetTracer(0).m_active) << "0.5 s";
    // Starts at 1, so the 0 below must have been written by the call.
    uint32_t count = 1;
    StreakLength(tracers, &count);
    EXPECT_EQ(count, 0u);
}

TEST(BulletTracersTest, AShortTracerIsDrawnWholeAtOnceInEitherKind)
{
    BulletTracers tracers;
    tracers.Initialise();
    tracers.Add(Vector4{1.0f, 2.0f, 3.0f, 1.0f}, Vector4{7.0f, 2.0f, 3.0f, 1.0f}, false);
    tracers.Add(Vector4{1.0f, 2.0f, 3.0f, 1.0f}, Vector4{1.0f, 2.0f, 9.0f, 1.0f}, true);
    std::vector<DynamicVertex> vertices(BulletTracers::kVertexCount);
    // Two tracers of 8 vertices each; the second one starts at vertex 8. At 6 m both are shorter
    // than the 10 m streak, so their heads are at the end from the first draw.
    ASSERT_EQ(tracers.WriteVertices(vertices.data()), 16u);
    EXPECT_NEAR(Distance(vertices[0].m_position, vertices[1].m_position), 6.0f, 1e-4f) << "6 m at once";
    // The normal kind: a narrow strip of the picture, opaque; 2 cm to either side.
    EXPECT_FLOAT_EQ(vertices[0].m_u, 0.33f);
    EXPECT_FLOAT_EQ(vertices[3].m_u, 1.0f);
    EXPECT_FLOAT_EQ(vertices[3].m_v, 0.1f);
    EXPECT_EQ(vertices[0].m_colour.w, 1.0f);
    // Vertices 0 and 2 lie on opposite sides, so the distance is the full width, twice the 2 cm.
    EXPECT_NEAR(Distance(vertices[0].m_position, vertices[2].m_position), 0.04f, 1e-5f);
    // The wide kind: the whole picture at two thirds, 20 cm to either side.
    EXPECT_EQ(vertices[8].m_u, 0.0f);
    EXPECT_EQ(vertices[11].m_v, 1.0f);
    EXPECT_FLOAT_EQ(vertices[8].m_colour.w, 0.66f);
    EXPECT_NEAR(Distance(vertices[8].m_position, vertices[10].m_position), 0.4f, 1e-5f);
}

TEST(BulletTracersTest, AThirtyThirdTracerAndOneWithoutLengthAreDroppedAndAVerticalOneStaysFinite)
{
    BulletTracers tracers;
    tracers.Initialise();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Half a millimetre is too short to give a direction, and a NaN end gives none at all. Neither
    // takes up a slot, so all of them are free for the loop below.
    tracers.Add(Vector4{1.0f, 1.0f, 1.0f, 1.0f}, Vector4{1.0f, 1.0f, 1.0005f, 1.0f}, false);
    tracers.Add(Vector4{1.0f, 1.0f, 1.0f, 1.0f}, Vector4{kNaN, 1.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(tracers.GetActiveCount(), 0) << "no direction: dropped";
    for (int32_t i = 0; i < 33; ++i)
        tracers.Add(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 20.0f + float(i), 0.0f, 1.0f}, i % 2 == 0);
    EXPECT_EQ(tracers.GetActiveCount(), BulletTracers::kCount);
    // Lengths run from 20 m upwards, so the 32nd ends at 51 m. Had the 33rd replaced it, this
    // would read 52.
    EXPECT_FLOAT_EQ(tracers.GetTracer(31).m_end.y, 51.0f) << "the 33rd was dropped";
    std::vector<DynamicVertex> vertices(BulletTracers::kVertexCount);
    const uint32_t count = tracers.WriteVertices(vertices.data());
    EXPECT_EQ(count, BulletTracers::kVertexCount);
    // Straight up is the hard case: a side vector taken from a cross product with the up axis
    // would have no length, and normalising it would give NaN.
    for (uint32_t v = 0; v < count; ++v)
        ASSERT_TRUE(std::isfinite(vertices[v].m_position.x) && std::isfinite(vertices[v].m_normal.y)) << v;
}

TEST(TargetMarkersTest, ALockOnMarkerZoomsFromEightToOneInThirtyFourTicksAndFadesOutInTwenty)
{
    TargetMarkers markers;
    markers.Initialise();
    TargetRef target = StillTarget(0.0f, 0.0f, 20.0f, 1.0f);
    markers.AddMarker(&target);
    EXPECT_EQ(markers.GetMarker(0).m_scale, 8.0f);
    for (int32_t tick = 1; tick <= 33; ++tick)
    {
        markers.Update();
        // Each tick adds 0.03. At tick 10 the progress is 0.3, the scale 0.7 x 8 + 0.3 = 5.9 and
        // the alpha 0.3. Tick 33 reaches only 0.99, so the 34th ends the zoom.
        const float progress = 0.03f * float(tick);
        EXPECT_NEAR(markers.GetMarker(0).m_scale, (1.0f - progress) * 8.0f + progress, 1e-4f) << tick;
        EXPECT_NEAR(markers.GetMarker(0).m_alpha, progress, 1e-4f);
    }
    EXPECT_EQ(markers.GetMarker(0).m_state, TargetMarkers::EState_ZoomingIn);
    markers.Update();
    EXPECT_EQ(markers.GetMarker(0).m_state, TargetMarkers::EState_Held) << "34 ticks";
    EXPECT_EQ(markers.GetMarker(0).m_scale, 1.0f);
    // The spin grows by a sixtieth a tick, also while the marker zooms.
    EXPECT_NEAR(markers.GetMarker(0).m_spin, 34.0f / 60.0f, 1e-4f);

    // The target goes: the marker fades out from where it was.
    target.Reset();
    // The point is moved after the reset to show that the fading marker no longer reads it: its z
    // stays 20.
    target.m_point = {50.0f, 0.0f, 50.0f, 1.0f};
    // Nineteen updates; the twentieth comes after the checks and switches the marker off.
    for (int32_t tick = 1; tick < 20; ++tick)
        markers.Update();
    EXPECT_EQ(markers.GetMarker(0).m_state, TargetMarkers::EState_FadingOut);
    EXPECT_FLOAT_EQ(markers.GetMarker(0).m_position.z, 20.0f);
    markers.Update();
    EXPECT_EQ(markers.GetMarker(0).m_state, TargetMarkers::EState_Off) << "20 ticks";
    EXPECT_TRUE(MarkerCentres(markers).empty());
}

TEST(TargetMarkersTest, AFifthMarkerTakesTheOldestAndFadeOutAllFadesOnlyLockOnMarkers)
{
    TargetMarkers markers;
    markers.Initialise();
    TargetRef targets[5] = {StillTarget(0, 0, 10, 1), StillTarget(0, 0, 11, 1), StillTarget(0, 0, 12, 1),
                            StillTarget(0, 0, 13, 1), StillTarget(0, 0, 14, 1)};
    for (TargetRef& target : targets)
        markers.AddMarker(&target);
    // Four slots are used in turn, so the fifth target lands in slot 0 and the next would go to
    // slot 1. The others keep their targets.
    EXPECT_EQ(markers.GetMarker(0).m_target, &targets[4]);
    EXPECT_FLOAT_EQ(markers.GetMarker(0).m_position.z, 14.0f);
    EXPECT_EQ(markers.GetMarker(1).m_target, &targets[1]);
    EXPECT_EQ(markers.GetLastAdded(), 0);
    EXPECT_EQ(markers.GetNextLockOn(), 1);
    // The lock targets have slots of their own, 4 and 5, after the lock-on markers. A null leaves
    // its slot off, and FadeOutAll does not touch slot 4.
    markers.SetLockTargets(&targets[0], nullptr);
    markers.FadeOutAll();
    for (int32_t i = 0; i < TargetMarkers::kLockOnMarkers; ++i)
        EXPECT_EQ(markers.GetMarker(i).m_state, TargetMarkers::EState_FadingOut) << i;
    EXPECT_EQ(markers.GetMarker(4).m_state, TargetMarkers::EState_FirstLockTarget);
    EXPECT_EQ(markers.GetMarker(5).m_state, TargetMarkers::EState_Off);
}

TEST(TargetMarkersTest, LockTargetsSpinAQuarterAndThreeQuartersAndSetTheNextLockOnScaleToTwelve)
{
    TargetMarkers markers;
    markers.Initialise();
    TargetRef first = StillTarget(0, 0, 10, 1);
    TargetRef second = StillTarget(2, 0, 10, 1);
    markers.SetLockTargets(&first, &second);
    markers.Update();
    EXPECT_FLOAT_EQ(markers.GetMarker(4).m_spin, 1.571f);
    // Three times 1.571, so the two brackets stand half a turn apart.
    EXPECT_FLOAT_EQ(markers.GetMarker(5).m_spin, 4.713f);
    EXPECT_EQ(markers.GetMarker(4).m_alpha, 1.0f);
    // Slot 0 has only its scale set and is not switched on, which is why two markers and not three
    // are drawn below.
    EXPECT_EQ(markers.GetMarker(0).m_scale, 12.0f) << "the marker AddMarker would use";
    markers.SetPrimaryAlpha(0.25f);
    std::vector<DynamicVertex> vertices;
    ASSERT_EQ(MarkerCentres(markers, &vertices).size(), 2u);
    // The first piece in the lock colour, the other two grey.
    EXPECT_EQ(vertices[0].m_colour.x, 1.0f);
    EXPECT_EQ(vertices[0].m_colour.y, 0.75f);
    EXPECT_EQ(vertices[0].m_colour.z, 0.0f);
    // A marker is three pieces of six vertices, so vertex 6 begins the second piece.
    EXPECT_EQ(vertices[6].m_colour.x, 0.5f);
    EXPECT_EQ(vertices[6].m_colour.y, 0.5f);
    // Clearing the lock targets takes effect on the next draw, without an update or a fade.
    markers.SetLockTargets(nullptr, nullptr);
    EXPECT_TRUE(MarkerCentres(markers).empty());
}

TEST(TargetMarkersTest, AMarkerSitsBetweenTargetAndCameraNeverNearerThanFourAndAHalfMetres)
{
    struct Case
    {
        float m_distance;
        float m_size;
        float m_expected;
    };
    // The marker stands one target size nearer than the target: 20 - 1 = 19 and 5.5 - 1 = 4.5. At
    // 3 m that would give 2, and at 1 m with size 2 even -1, so both are held at 4.5 m, beyond the
    // target itself.
    const Case cases[] = {{20.0f, 1.0f, 19.0f}, {5.5f, 1.0f, 4.5f}, {3.0f, 1.0f, 4.5f}, {1.0f, 2.0f, 4.5f}};
    for (const Case& c : cases)
    {
        TargetMarkers markers;
        markers.Initialise();
        TargetRef target = StillTarget(0.0f, 0.0f, c.m_distance, c.m_size);
        markers.AddMarker(&target);
        markers.Update();
        const std::vector<Vector4> centres = MarkerCentres(markers);
        ASSERT_EQ(centres.size(), 1u);
        // The camera is at the origin, so the length of the centre is its distance from the
        // camera.
        EXPECT_NEAR(centres[0].Length3(), c.m_expected, 1e-3f) << c.m_distance << " " << c.m_size;
    }
}

TEST(TargetMarkersTest, ATargetAtTheCameraIsNotDrawnAndTheSecondaryAlphaDimsLockOnMarkers)
{
    TargetMarkers markers;
    markers.Initialise();
    // With the target at the camera there is no direction to place the marker along; normalising
    // it would divide by zero, so the marker is left out of the vertices.
    TargetRef atCamera = StillTarget(0.0f, 0.0f, 0.0f, 1.0f);
    TargetRef ahead = StillTarget(0.0f, 0.0f, 30.0f, 1.0f);
    markers.AddMarker(&atCamera);
    markers.AddMarker(&ahead);
    // Forty ticks are past the 34 of the zoom, so the marker's own alpha is 1 and the 0.5 read
    // below is the secondary alpha alone.
    for (int32_t tick = 0; tick < 40; ++tick)
        markers.Update();
    markers.SetSecondaryAlpha(0.5f);
    std::vector<DynamicVertex> vertices;
    ASSERT_EQ(MarkerCentres(markers, &vertices).size(), 1u) << "only the one ahead";
    for (const DynamicVertex& vertex : vertices)
        ASSERT_TRUE(std::isfinite(vertex.m_position.x) && std::isfinite(vertex.m_position.z));
    EXPECT_FLOAT_EQ(vertices[0].m_colour.w, 0.5f);
    EXPECT_EQ(vertices[0].m_normal.z, 1.0f) << "facing the camera";
}
