/*
 * Runs a table of lines against boxes, cylinders and spheres and compares where each line enters
 * and leaves the shape and the surface normal at the entry. Each row holds the inputs of one call
 * together with its expected results, and a single parameterised test body serves them all. The
 * shape has no position of its own in the call, so origins and directions are given in the shape's
 * frame, centred on zero. No length is passed either: entry and exit are signed distances along
 * the line.
 */
#include "physics/queries/SegmentCasts.h"

#include "physics/collision/CollisionShape.h"

#include <gtest/gtest.h>

namespace
{
// Wide enough for expected values rounded to four decimals, such as 6.6667 for 20/3.
constexpr float kTolerance = 1e-4f;
/// A kind byte that names no shape.
constexpr uint8_t kNoShapeKind = kCollisionShapeKindCount;

// Half extents: the box reaches from -1 to 1 in x and from -2 to 2 in y, so a line from x -5
// enters at 4 and leaves at 6.
const Vector4 kBoxHalf(1.0f, 2.0f, 1.0f, 0.0f);
/// Radius 1, half height 2.
const Vector4 kCylinder(1.0f, 2.0f, 0.0f, 0.0f);
// Only x is set, the radius.
const Vector4 kSphere(1.0f, 0.0f, 0.0f, 0.0f);
const Vector4 kSegmentAlongX(1.0f, 0.0f, 0.0f, 0.0f);
const Vector4 kDown(0.0f, -1.0f, 0.0f, 0.0f);
/// Unit direction (0.6, -0.8) in the x-y plane.
const Vector4 kSlant(0.6f, -0.8f, 0.0f, 0.0f);
// Fills the normal of rows that miss, where it is not compared, and also serves as the dimensions
// of the sphere with radius zero.
const Vector4 kNoNormal(0.0f, 0.0f, 0.0f, 0.0f);

struct SegmentCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* m_name;
    // A raw byte rather than the enum, so that a row can also pass a kind that names no shape.
    uint8_t m_kind;
    Vector4 m_dimensions;
    Vector4 m_origin;
    Vector4 m_direction;
    // Grows the shape on every side the rows test: 0.5 moves an entry from 4 to 3.5 and the exit
    // from 6 to 6.5.
    float m_inflation;
    int32_t m_answer;
    // Negative when the line starts inside: from the centre of the box along x, the entry is -1
    // and the exit 1.
    float m_entry;
    float m_exit;
    // Points out of the surface that is entered, even if that surface lies behind the origin.
    Vector4 m_normal;
};

class SegmentCasts : public testing::TestWithParam<SegmentCase>
{
};
} // namespace

TEST_P(SegmentCasts, EntryExitAndEntryNormal)
{
    const SegmentCase& c = GetParam();
    SegmentCast cast{};
    // Fatal on a wrong answer, because the distances and normal below mean nothing unless hit or
    // miss is already right.
    ASSERT_EQ(CastSegmentShape(c.m_kind, c.m_dimensions, c.m_origin, c.m_direction, c.m_inflation, cast), c.m_answer);
    // Rows that miss carry only placeholder zeros, so nothing further is compared.
    if (c.m_answer == kSegmentCastMiss)
        return;
    EXPECT_NEAR(cast.m_entry, c.m_entry, kTolerance);
    EXPECT_NEAR(cast.m_exit, c.m_exit, kTolerance);
    EXPECT_NEAR(cast.m_normal.x, c.m_normal.x, kTolerance);
    EXPECT_NEAR(cast.m_normal.y, c.m_normal.y, kTolerance);
    EXPECT_NEAR(cast.m_normal.z, c.m_normal.z, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SegmentCasts,
    testing::Values(
        SegmentCase{"BoxFace", ECollisionShapeKind_Box, kBoxHalf, {-5.0f, 0.5f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastHit, 4.0f, 6.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"BoxInflated", ECollisionShapeKind_Box, kBoxHalf, {-5.0f, 0.5f, 0.0f, 0.0f}, kSegmentAlongX, 0.5f,
                    kSegmentCastHit, 3.5f, 6.5f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"BoxTop", ECollisionShapeKind_Box, kBoxHalf, {0.0f, 5.0f, 0.0f, 0.0f}, kDown, 0.0f,
                    kSegmentCastHit, 3.0f, 7.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        // Along the top face but above its slab: no hit; just inside it: the x slab alone decides.
        SegmentCase{"BoxAlongFaceOutside", ECollisionShapeKind_Box, kBoxHalf, {-5.0f, 2.01f, 0.0f, 0.0f}, kSegmentAlongX,
                    0.0f, kSegmentCastMiss, 0.0f, 0.0f, kNoNormal},
        SegmentCase{"BoxAlongFaceInside", ECollisionShapeKind_Box, kBoxHalf, {-5.0f, 1.99f, 0.0f, 0.0f}, kSegmentAlongX,
                    0.0f, kSegmentCastHit, 4.0f, 6.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        // The y slab is entered (12.5) after the x slab is left (10).
        SegmentCase{"BoxSlabsApart", ECollisionShapeKind_Box, kBoxHalf, {-5.0f, 12.0f, 0.0f, 0.0f}, kSlant, 0.0f,
                    kSegmentCastMiss, 0.0f, 0.0f, kNoNormal},
        SegmentCase{"BoxLaterSlabEnters", ECollisionShapeKind_Box, kBoxHalf, {-5.0f, 8.0f, 0.0f, 0.0f}, kSlant, 0.0f,
                    kSegmentCastHit, 7.5f, 10.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        SegmentCase{"BoxFromInside", ECollisionShapeKind_Box, kBoxHalf, {0.0f, 0.0f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastHit, -1.0f, 1.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"CylinderSide", ECollisionShapeKind_Cylinder, kCylinder, {-5.0f, 1.0f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastHit, 4.0f, 6.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"CylinderSideInflated", ECollisionShapeKind_Cylinder, kCylinder, {-5.0f, 1.0f, 0.0f, 0.0f},
                    kSegmentAlongX, 0.5f, kSegmentCastHit, 3.5f, 6.5f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"CylinderCapStraight", ECollisionShapeKind_Cylinder, kCylinder, {0.5f, 5.0f, 0.0f, 0.0f}, kDown,
                    0.0f, kSegmentCastHit, 3.0f, 7.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        SegmentCase{"CylinderStraightDownBesideIt", ECollisionShapeKind_Cylinder, kCylinder, {1.5f, 5.0f, 0.0f, 0.0f},
                    kDown, 0.0f, kSegmentCastMiss, 0.0f, 0.0f, kNoNormal},
        SegmentCase{"CylinderCapSlanted", ECollisionShapeKind_Cylinder, kCylinder, {-3.0f, 6.0f, 0.0f, 0.0f}, kSlant,
                    0.0f, kSegmentCastHit, 5.0f, 6.6667f, {0.0f, 1.0f, 0.0f, 0.0f}},
        SegmentCase{"CylinderSideSlanted", ECollisionShapeKind_Cylinder, kCylinder, {-5.0f, 5.0f, 0.0f, 0.0f}, kSlant,
                    0.0f, kSegmentCastHit, 6.6667f, 8.75f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        // Between the cap planes only until 6.25, around the axis only from 6.67: the line passes the rim.
        SegmentCase{"CylinderPastTheRim", ECollisionShapeKind_Cylinder, kCylinder, {-5.0f, 3.0f, 0.0f, 0.0f}, kSlant,
                    0.0f, kSegmentCastMiss, 0.0f, 0.0f, kNoNormal},
        SegmentCase{"SphereCentred", ECollisionShapeKind_Sphere, kSphere, {-5.0f, 0.0f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastHit, 4.0f, 6.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"SphereInflated", ECollisionShapeKind_Sphere, kSphere, {-5.0f, 0.0f, 0.0f, 0.0f}, kSegmentAlongX, 0.5f,
                    kSegmentCastHit, 3.5f, 6.5f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"SphereOffCentre", ECollisionShapeKind_Sphere, kSphere, {-5.0f, 0.6f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastHit, 4.2f, 5.8f, {-0.8f, 0.6f, 0.0f, 0.0f}},
        SegmentCase{"SphereMissed", ECollisionShapeKind_Sphere, kSphere, {-5.0f, 1.01f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastMiss, 0.0f, 0.0f, kNoNormal},
        SegmentCase{"SphereFromInside", ECollisionShapeKind_Sphere, kSphere, {0.0f, 0.0f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastHit, -1.0f, 1.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SegmentCase{"ZeroSphereNeverHit", ECollisionShapeKind_Sphere, kNoNormal, {-5.0f, 0.0f, 0.0f, 0.0f}, kSegmentAlongX,
                    0.0f, kSegmentCastMiss, 0.0f, 0.0f, kNoNormal},
        SegmentCase{"OtherKindMisses", kNoShapeKind, kBoxHalf, {-5.0f, 0.5f, 0.0f, 0.0f}, kSegmentAlongX, 0.0f,
                    kSegmentCastMiss, 0.0f, 0.0f, kNoNormal}),
    [](const testing::TestParamInfo<SegmentCase>& entry) { return entry.param.m_name; });
