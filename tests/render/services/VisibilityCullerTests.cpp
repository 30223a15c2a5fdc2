// The culler's volumes around an eye at the origin looking down −z: planes and outside bits of one
// volume, the frustum, occluders dropped, merged and freed, and the clip volumes' zone bits.
#include "render/services/CullVolume.h"
#include "render/services/VisibilityCuller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Box = Vector4[VisibilityCuller::kBoxCorners];

constexpr Vector4 kEye{0.0f, 0.0f, 0.0f, 1.0f};
/// Near rectangle of a square 90° view: as wide and high as it is deep.
constexpr float kNear = 0.51f;

/// An axis-aligned quad at depth z (negative, ahead), wound as the view winds its near rectangle:
/// bottom left, bottom right, top right, top left.
struct FrustumQuad
{
    Vector4 m_a[4];
};

FrustumQuad QuadAt(float z, float left, float right, float bottom, float top)
{
    return {{{left, bottom, z, 1.0f}, {right, bottom, z, 1.0f}, {right, top, z, 1.0f}, {left, top, z, 1.0f}}};
}

FrustumQuad CentredQuad(float z, float half)
{
    return QuadAt(z, -half, half, -half, half);
}

void MakeBox(Box& box, const Vector4& low, const Vector4& high)
{
    for (int i = 0; i < 8; ++i)
        box[i] = {(i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y, (i & 4) != 0 ? high.z : low.z, 1.0f};
}

void MakeCube(Box& box, float x, float y, float z, float half)
{
    MakeBox(box, {x - half, y - half, z - half, 1.0f}, {x + half, y + half, z + half, 1.0f});
}

void ExpectPoint(const Vector4& actual, const Vector4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    EXPECT_NEAR(actual.w, expected.w, 1e-4f);
}

/// A culler reset at the eye with nothing added.
class VisibilityCullerEmptyTests : public testing::Test
{
protected:
    void SetUp() override { m_culler.Reset(kEye); }

    void Add(const FrustumQuad& q) { m_culler.AddOccluder(q.m_a[0], q.m_a[1], q.m_a[2], q.m_a[3]); }
    void AddClip(const FrustumQuad& q, uint32_t mask) { m_culler.AddClipVolume(q.m_a[0], q.m_a[1], q.m_a[2], q.m_a[3], mask); }
    bool Occluded(float x, float y, float z, float half)
    {
        Box box;
        MakeCube(box, x, y, z, half);
        return m_culler.IsBoxOccluded(box);
    }

    VisibilityCuller m_culler;
};

/// The culler as a view leaves it: its near rectangle as record 0, the frustum on.
class VisibilityCullerFrustumTests : public VisibilityCullerEmptyTests
{
protected:
    void SetUp() override
    {
        VisibilityCullerEmptyTests::SetUp();
        Add(CentredQuad(-kNear, kNear));
        m_culler.EnableFrustum(true);
    }
    bool InFrustum(float x, float y, float z, float half)
    {
        Box box;
        MakeCube(box, x, y, z, half);
        return m_culler.IsBoxInFrustum(box);
    }
};
} // namespace

TEST(CullVolumeTests, PlaneFromPointsNormalisesOnlyLargeOutlines)
{
    struct Case
    {
        const char* m_name;
        Vector4 m_p[3];
        Vector4 m_plane;
    };
    const Case cases[] = {
        {"large, scaled to unit length", {{0, 0, 5, 1}, {3, 0, 5, 1}, {0, 2, 5, 1}}, {0, 0, 1, -5}},
        {"large, tilted", {{1, 0, 0, 1}, {1, 4, 0, 1}, {1, 0, 4, 1}}, {1, 0, 0, -1}},
        {"small, kept as it is", {{0, 0, 2, 1}, {0.1f, 0, 2, 1}, {0, 0.1f, 2, 1}}, {0, 0, 0.01f, -0.02f}},
        {"no area", {{1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        ExpectPoint(PlaneFromPoints(c.m_p[0], c.m_p[1], c.m_p[2]), c.m_plane);
    }
}

TEST(CullVolumeTests, AVolumeFacesAwayFromTheEyeWhicheverWayItsOutlineIsWound)
{
    const FrustumQuad q = CentredQuad(-10.0f, 2.0f);
    CullVolume facing;
    facing.Build(kEye, q.m_a[0], q.m_a[1], q.m_a[2], q.m_a[3]);
    CullVolume away;
    away.Build(kEye, q.m_a[3], q.m_a[2], q.m_a[1], q.m_a[0]);
    // The outline facing the eye is reversed, so both store the same corners and planes.
    for (int i = 0; i < 4; ++i)
    {
        ExpectPoint(facing.m_corners[i], q.m_a[3 - i]);
        ExpectPoint(away.m_corners[i], q.m_a[3 - i]);
        ExpectPoint(facing.GetSidePlane(i), away.GetSidePlane(i));
    }
    ExpectPoint(facing.m_frontPlane, {0.0f, 0.0f, -1.0f, -10.0f});

    struct Case
    {
        const char* m_name;
        Vector4 m_point;
        uint32_t m_bits;
    };
    const Case cases[] = {
        {"behind the outline", {0, 0, -30, 1}, 0u},
        {"on the outline", {2, 2, -10, 1}, 0u},
        {"between eye and outline", {0, 0, -5, 1}, CullVolume::kOutsideFront},
        {"beyond the left edge", {-20, 0, -30, 1}, 0x01u},
        {"beyond the right edge", {20, 0, -30, 1}, 0x02u},
        {"beyond the top edge", {0, 20, -30, 1}, 0x04u},
        {"beyond the bottom edge", {0, -20, -30, 1}, 0x08u},
        {"behind the eye", {0, 0, 10, 1}, 0x1Fu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(facing.OutsideBits(c.m_point), c.m_bits) << c.m_name;
}

TEST(CullVolumeTests, ExtendingMovesTheEdgeInsideAcrossTheVolume)
{
    CullVolume volume;
    const FrustumQuad q = CentredQuad(-10.0f, 1.0f);
    volume.Build(kEye, q.m_a[0], q.m_a[1], q.m_a[2], q.m_a[3]);
    // At depth 20 the volume spans x from −2 to 2: the edge at x = 0 moves left to its far side.
    Vector4 p{0.0f, -1.0f, -20.0f, 1.0f};
    Vector4 q2{0.0f, 1.0f, -20.0f, 1.0f};
    ExtendThroughVolume(p, q2, {-4.0f, 0.0f, 0.0f, 0.0f}, volume);
    ExpectPoint(p, {-2.0f, -1.0f, -20.0f, 1.0f});
    ExpectPoint(q2, {-2.0f, 1.0f, -20.0f, 1.0f});
    // Towards the eye the front plane is the nearest crossing ahead of both.
    Vector4 r{0.0f, 0.0f, -20.0f, 1.0f};
    Vector4 s{0.5f, 0.0f, -20.0f, 1.0f};
    ExtendThroughVolume(r, s, {0.0f, 0.0f, 1.0f, 0.0f}, volume);
    ExpectPoint(r, {0.0f, 0.0f, -10.0f, 1.0f});
    ExpectPoint(s, {0.5f, 0.0f, -10.0f, 1.0f});
}

TEST_F(VisibilityCullerEmptyTests, ResetLeavesNoVolumesAndEveryZoneMasked)
{
    EXPECT_EQ(m_culler.GetVolumeCount(), 0);
    EXPECT_EQ(m_culler.GetClipCount(), 0);
    EXPECT_FALSE(m_culler.HasFrustum());
    EXPECT_EQ(m_culler.GetMask(), 0xFFFFFFFFu);
    // With no record 0 there is nothing to take as the frustum, and no box is in it.
    m_culler.EnableFrustum(true);
    EXPECT_FALSE(m_culler.HasFrustum());
    Box box;
    MakeCube(box, 0.0f, 0.0f, -20.0f, 1.0f);
    EXPECT_FALSE(m_culler.IsBoxInFrustum(box));
    EXPECT_FALSE(m_culler.IsBoxOccluded(box));
}

TEST_F(VisibilityCullerFrustumTests, TheNearRectangleIsTheFrustumAndSetsTheSizeThreshold)
{
    EXPECT_EQ(m_culler.GetVolumeCount(), 1);
    EXPECT_TRUE(m_culler.HasFrustum());
    // Corner to corner the square 90° view spans cosines of 1/3 along both edges.
    EXPECT_NEAR(m_culler.GetSizeThreshold(), (2.0f / 3.0f) * (2.0f / 3.0f) * 0.05f, 1e-6f);

    struct Case
    {
        const char* m_name;
        float m_x, m_y, m_z, m_half;
        bool m_inside;
    };
    const Case cases[] = {
        {"ahead", 0, 0, -20, 2, true},
        {"far ahead", 0, 0, -5000, 2, true},
        {"straddling the left side", -20, 0, -20, 2, true},
        {"straddling the top side", 0, 20, -20, 2, true},
        {"straddling the eye", 0, 0, 0, 1, true},
        {"beyond the left side", -25, 0, -20, 2, false},
        {"beyond the bottom side", 0, -25, -20, 2, false},
        {"behind the eye", 0, 0, 20, 2, false},
        {"between eye and near rectangle", 0, 0, -0.25f, 0.1f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InFrustum(c.m_x, c.m_y, c.m_z, c.m_half), c.m_inside) << c.m_name;
    // The frustum never hides a box: it is not an occluder while the frustum is on.
    EXPECT_FALSE(Occluded(0.0f, 0.0f, -20.0f, 2.0f));

    m_culler.EnableFrustum(false);
    EXPECT_FALSE(InFrustum(0.0f, 0.0f, -20.0f, 2.0f));
}

TEST_F(VisibilityCullerFrustumTests, AnOccluderHidesTheBoxesBehindIt)
{
    Add(CentredQuad(-10.0f, 5.0f));
    ASSERT_EQ(m_culler.GetVolumeCount(), 2);
    EXPECT_EQ(m_culler.GetVolume(1).m_active, 1);
    EXPECT_TRUE(Occluded(0.0f, 0.0f, -30.0f, 2.0f));
    EXPECT_TRUE(Occluded(-10.0f, 10.0f, -40.0f, 2.0f));
    EXPECT_FALSE(Occluded(20.0f, 0.0f, -30.0f, 2.0f));     // beside it
    EXPECT_FALSE(Occluded(0.0f, 0.0f, -5.0f, 1.0f));       // in front of it
    EXPECT_FALSE(Occluded(14.0f, 0.0f, -30.0f, 2.0f));     // half in its shadow
}

TEST_F(VisibilityCullerFrustumTests, OccludersOutsideTheFrustumTooSmallOrAlreadyHiddenAreDropped)
{
    // Spanning the same angles as the near rectangle: twenty times the threshold.
    const FrustumQuad same = CentredQuad(-40.0f, 40.0f);
    EXPECT_NEAR(OutlineSizeMeasure(kEye, same.m_a[0], same.m_a[1], same.m_a[3]) / m_culler.GetSizeThreshold(), 20.0f,
                1e-3f);

    Add(QuadAt(-10.0f, -40.0f, -12.0f, -5.0f, 5.0f));   // wholly beyond the left side
    Add(CentredQuad(-0.25f, 0.1f));                      // nearer than the near rectangle
    Add(CentredQuad(1.0f, 5.0f));                        // behind the eye
    Add(CentredQuad(-100.0f, 5.0f));                     // small from here
    EXPECT_EQ(m_culler.GetVolumeCount(), 1);

    Add(CentredQuad(-10.0f, 5.0f));
    ASSERT_EQ(m_culler.GetVolumeCount(), 2);
    Add(CentredQuad(-15.0f, 7.0f));                      // wholly in the shadow of the first
    EXPECT_EQ(m_culler.GetVolumeCount(), 2);
}

TEST_F(VisibilityCullerFrustumTests, ASwallowedVolumeIsFreedAndItsRecordReused)
{
    Add(CentredQuad(-15.0f, 5.0f));
    Add(CentredQuad(-10.0f, 4.0f));   // its shadow holds the first whole
    ASSERT_EQ(m_culler.GetVolumeCount(), 3);
    EXPECT_EQ(m_culler.GetVolume(1).m_active, 0);
    EXPECT_EQ(m_culler.GetVolume(2).m_active, 1);
    EXPECT_TRUE(Occluded(0.0f, 0.0f, -30.0f, 2.0f));

    // Clear of the second one's shadow: it takes record 1 back and the count stays.
    const FrustumQuad beside = QuadAt(-10.0f, 5.0f, 9.9f, -9.0f, 9.0f);
    Add(beside);
    EXPECT_EQ(m_culler.GetVolumeCount(), 3);
    ASSERT_EQ(m_culler.GetVolume(1).m_active, 1);
    ExpectPoint(m_culler.GetVolume(1).m_corners[0], beside.m_a[3]);
    EXPECT_EQ(m_culler.GetVolume(2).m_active, 1);
    EXPECT_TRUE(Occluded(20.0f, 0.0f, -30.0f, 2.0f));
}

TEST_F(VisibilityCullerEmptyTests, OverlappingOccludersReachAcrossEachOther)
{
    // The first spans x 0 to 4 at depth 20; the second's shadow covers its left edge there.
    Add(QuadAt(-20.0f, 0.0f, 4.0f, -1.0f, 1.0f));
    Add(CentredQuad(-10.0f, 1.0f));
    ASSERT_EQ(m_culler.GetVolumeCount(), 2);
    const CullVolume& first = m_culler.GetVolume(0);
    ASSERT_EQ(first.m_active, 1);
    ExpectPoint(first.m_corners[0], {-2.0f, 1.0f, -20.0f, 1.0f});
    ExpectPoint(first.m_corners[1], {4.0f, 1.0f, -20.0f, 1.0f});
    ExpectPoint(first.m_corners[3], {-2.0f, -1.0f, -20.0f, 1.0f});
    // Only the widened first volume holds this box: it is too wide for the second's shadow and
    // reaches left of the first's old edge.
    Box box;
    MakeBox(box, {-3.0f, -1.5f, -41.0f, 1.0f}, {7.0f, 1.5f, -39.0f, 1.0f});
    EXPECT_TRUE(m_culler.IsBoxOccluded(box));

    // The same pair added the other way round: the newcomer's left edge is moved instead.
    m_culler.Reset(kEye);
    Add(CentredQuad(-10.0f, 1.0f));
    Add(QuadAt(-20.0f, 0.0f, 4.0f, -1.0f, 1.0f));
    ASSERT_EQ(m_culler.GetVolumeCount(), 2);
    ExpectPoint(m_culler.GetVolume(1).m_corners[0], {-2.0f, 1.0f, -20.0f, 1.0f});
    EXPECT_TRUE(m_culler.IsBoxOccluded(box));
}

TEST_F(VisibilityCullerEmptyTests, NoMoreThanTwentyRecordsAreTakenEvenWhenSomeWereFreed)
{
    constexpr float kDepth = -20.0f;
    constexpr float kHalf = 0.4f;
    // Nineteen small occluders side by side with gaps between their shadows.
    for (int i = 0; i < 19; ++i)
    {
        const float x = -36.0f + 4.0f * float(i);
        Add(QuadAt(kDepth, x - kHalf, x + kHalf, -kHalf, kHalf));
    }
    ASSERT_EQ(m_culler.GetVolumeCount(), 19);
    // The twentieth, nearer the eye, swallows the one straight ahead (record 9).
    Add(CentredQuad(kDepth / 2.0f, 0.5f));
    ASSERT_EQ(m_culler.GetVolumeCount(), 20);
    EXPECT_EQ(m_culler.GetVolume(9).m_active, 0);

    Add(QuadAt(kDepth, 1.6f, 2.4f, -kHalf, kHalf));
    EXPECT_EQ(m_culler.GetVolumeCount(), 20);
    EXPECT_EQ(m_culler.GetVolume(9).m_active, 0);
    EXPECT_FALSE(Occluded(2.0f * 3.0f, 0.0f, kDepth * 3.0f, 0.2f));
    EXPECT_TRUE(Occluded(-36.0f * 3.0f, 0.0f, kDepth * 3.0f, 0.2f));
}

TEST_F(VisibilityCullerFrustumTests, UnusableOutlinesAreRefused)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const FrustumQuad good = CentredQuad(-10.0f, 5.0f);
    struct Case
    {
        const char* m_name;
        FrustumQuad m_quad;
    };
    Case cases[] = {
        {"a corner not a number", good},
        {"an infinite corner", good},
        {"a point", QuadAt(-10.0f, 1.0f, 1.0f, 1.0f, 1.0f)},
        {"a line", QuadAt(-10.0f, -5.0f, 5.0f, 1.0f, 1.0f)},
        {"edge-on through the eye", {{{-5, 0, -5, 1}, {5, 0, -5, 1}, {5, 0, -20, 1}, {-5, 0, -20, 1}}}},
    };
    cases[0].m_quad.m_a[2].y = kNaN;
    cases[1].m_quad.m_a[1].x = -kInfinity;
    // With the frustum on, and on a bare culler where no frustum or size test stands in the way.
    for (bool frustum : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            if (frustum)
                SetUp();
            else
                m_culler.Reset(kEye);
            Add(c.m_quad);
            EXPECT_EQ(m_culler.GetVolumeCount(), frustum ? 1 : 0) << frustum;
            EXPECT_FALSE(Occluded(0.0f, 0.0f, -30.0f, 2.0f)) << frustum;
        }
    }
    // Nor is a volume built from an eye that is not a number.
    m_culler.Reset({kNaN, 0.0f, 0.0f, 1.0f});
    Add(good);
    EXPECT_EQ(m_culler.GetVolumeCount(), 0);
    // A refused outline costs nothing: a good one still goes in after it.
    SetUp();
    Add(cases[0].m_quad);
    Add(good);
    EXPECT_EQ(m_culler.GetVolumeCount(), 2);
    EXPECT_TRUE(Occluded(0.0f, 0.0f, -30.0f, 2.0f));
}

TEST_F(VisibilityCullerEmptyTests, ASmallOutlineStillHidesWhatLiesBehindIt)
{
    // 0.05 across: its normal's squared length is far below the normalising limit.
    Add(CentredQuad(-1.0f, 0.025f));
    ASSERT_EQ(m_culler.GetVolumeCount(), 1);
    EXPECT_NEAR(m_culler.GetVolume(0).m_frontPlane.z, -0.0025f, 1e-6f);
    EXPECT_TRUE(Occluded(0.0f, 0.0f, -100.0f, 1.0f));
    EXPECT_FALSE(Occluded(0.0f, 0.0f, -100.0f, 3.0f));
    EXPECT_FALSE(Occluded(0.0f, 0.0f, -0.5f, 0.001f));
}

TEST_F(VisibilityCullerEmptyTests, ClipVolumesGatherOutsideBitsAcrossTheirZones)
{
    Box box;
    MakeCube(box, 0.0f, 0.0f, -20.0f, 1.0f);
    // After a reset every zone is masked: no mask that has a bit is tested.
    for (uint32_t mask : {1u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_FALSE(m_culler.IsBoxOutsideClipVolumes(box, mask)) << mask;
    // Nothing masked and no clip volume: every box is outside.
    m_culler.SetMask(0);
    for (float z : {-20.0f, 20.0f})
    {
        MakeCube(box, 0.0f, 0.0f, z, 1.0f);
        EXPECT_TRUE(m_culler.IsBoxOutsideClipVolumes(box, 1)) << z;
        EXPECT_TRUE(m_culler.IsBoxOutsideClipVolumes(box, 0)) << z;
    }

    AddClip(CentredQuad(-10.0f, 1.0f), 1);             // the box lies beyond its left side
    AddClip(QuadAt(-10.0f, -9.0f, 9.0f, -9.0f, -5.0f), 2);   // and beyond this one's top
    ASSERT_EQ(m_culler.GetClipCount(), 2);
    EXPECT_EQ(m_culler.GetClipVolume(1).m_mask, 2u);
    MakeBox(box, {-20.0f, -1.0f, -31.0f, 1.0f}, {-18.0f, 1.0f, -29.0f, 1.0f});
    struct Case
    {
        uint32_t m_mask;
        bool m_outside;
    };
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {0x80000002u, true}};
    for (const Case& c : cases)
        EXPECT_EQ(m_culler.IsBoxOutsideClipVolumes(box, c.m_mask), c.m_outside) << c.m_mask;
    m_culler.SetMask(2);
    EXPECT_FALSE(m_culler.IsBoxOutsideClipVolumes(box, 3));
    EXPECT_FALSE(m_culler.IsBoxOutsideClipVolumes(box, 2));
    EXPECT_TRUE(m_culler.IsBoxOutsideClipVolumes(box, 1));
}

TEST_F(VisibilityCullerEmptyTests, ClipVolumesReachOneUnitInFrontOfTheirPortal)
{
    m_culler.SetMask(0);
    AddClip(CentredQuad(-10.0f, 1.0f), 1);
    Box box;
    MakeBox(box, {-0.2f, -0.2f, -9.8f, 1.0f}, {0.2f, 0.2f, -9.6f, 1.0f});
    EXPECT_FALSE(m_culler.IsBoxOutsideClipVolumes(box, 1));
    MakeBox(box, {-0.2f, -0.2f, -8.5f, 1.0f}, {0.2f, 0.2f, -8.3f, 1.0f});
    EXPECT_TRUE(m_culler.IsBoxOutsideClipVolumes(box, 1));
    // The clip volume is no occluder.
    EXPECT_FALSE(Occluded(0.0f, 0.0f, -30.0f, 0.5f));
}

TEST_F(VisibilityCullerEmptyTests, AThirtyFirstClipVolumeIsDropped)
{
    m_culler.SetMask(0);
    for (int i = 0; i < VisibilityCuller::kMaxClipVolumes; ++i)
        AddClip(CentredQuad(-10.0f - float(i), 1.0f), 1);
    ASSERT_EQ(m_culler.GetClipCount(), 30);
    // Were it kept, this one would hold the box for zone 2.
    AddClip(CentredQuad(-10.0f, 9.0f), 2);
    EXPECT_EQ(m_culler.GetClipCount(), 30);
    Box box;
    MakeCube(box, 0.0f, 0.0f, -30.0f, 1.0f);
    EXPECT_TRUE(m_culler.IsBoxOutsideClipVolumes(box, 2));
    EXPECT_FALSE(m_culler.IsBoxOutsideClipVolumes(box, 1));
    // A reset empties them again.
    m_culler.Reset(kEye);
    EXPECT_EQ(m_culler.GetClipCount(), 0);
    m_culler.SetMask(0);
    AddClip(CentredQuad(-10.0f, 9.0f), 2);
    EXPECT_FALSE(m_culler.IsBoxOutsideClipVolumes(box, 2));
}
