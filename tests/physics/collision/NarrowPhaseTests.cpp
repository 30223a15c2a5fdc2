/*
 * Checks the pair tests for boxes, spheres and cylinders, and the closest-point search between two
 * segments, against results worked out by hand. A typical test builds shapes centred on their own
 * origin, places them with world matrices, runs one pair function on a contact record and compares
 * the depth, normal and points it wrote. Dimensions are half extents for a box, a radius for a
 * sphere, and a radius and half height along local y for a cylinder. Expected normals point from
 * the second shape to the first, so the argument order decides their sign.
 */
#include "physics/collision/NarrowPhase.h"

#include "core/maths/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Wide enough for the rounding left by rotations and square roots, yet 500 times smaller than the
// least depth expected here, 0.05.
constexpr float kNarrowTolerance = 1e-4f;
// Half pi: used about z, it lays a cylinder's local y axis along world x.
constexpr float kQuarterTurn = 1.5707963f;
// A quarter of pi: it stands a box on one of its edges, so the box reaches half a face diagonal up
// and down.
constexpr float kEighthTurn = 0.78539816f;

// The local matrix is the identity, so the matrix handed to a pair test is the shape's whole
// placement. Dimensions a kind does not use stay zero, as for a sphere, which gives only its
// radius.
CollisionShape MakeShape(ECollisionShapeKind kind, float x, float y = 0.0f, float z = 0.0f)
{
    CollisionShape shape{};
    shape.m_kind = kind;
    shape.m_dimensions = {x, y, z, 0.0f};
    shape.m_localMatrix = Matrix44::Identity();
    return shape;
}

// With the default angle of zero there is no rotation, so a call that gives only a position leaves
// the shape aligned with the world axes.
Matrix44 Place(float x, float y, float z, const Vector4& axis = {0.0f, 1.0f, 0.0f, 0.0f}, float angle = 0.0f)
{
    return Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(axis, angle), {x, y, z, 0.0f});
}

// Compares each component on its own, so a failure shows which one is off. The w component is not
// compared.
void ExpectNarrowVector(const Vector4& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, kNarrowTolerance);
    EXPECT_NEAR(actual.y, y, kNarrowTolerance);
    EXPECT_NEAR(actual.z, z, kNarrowTolerance);
}

// The starting m_valid is neither 0 nor 1, so a check for either value fails if the pair test left
// the record untouched.
ContactRecord FreshRecord()
{
    ContactRecord record{};
    record.m_valid = -7; // every test must write it
    return record;
}
} // namespace

TEST(NarrowPhaseTests, BoxesFaceToFaceGiveFaceDepthAndNormalFromBToA)
{
    const CollisionShape box = MakeShape(ECollisionShapeKind_Box, 0.5f, 0.5f, 0.5f);
    ContactRecord record = FreshRecord();
    ASSERT_EQ(TestBoxBox(box, box, Place(0, 0, 0), Place(0.9f, 0.1f, 0.0f), record), kShapeTestContact);
    EXPECT_EQ(record.m_valid, 1);
    EXPECT_NEAR(record.m_depth, 0.1f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, -1.0f, 0.0f, 0.0f);
    // The point is a vertex of B on its face towards A.
    EXPECT_NEAR(record.m_pointA.x, 0.4f, kNarrowTolerance);
    // Either corner of B's face may be picked in y and z, so only the distance from B's centre is
    // fixed: 0.5 from 0.1 in y and 0.5 from 0 in z.
    EXPECT_NEAR(std::fabs(record.m_pointA.y - 0.1f), 0.5f, kNarrowTolerance);
    EXPECT_NEAR(std::fabs(record.m_pointA.z), 0.5f, kNarrowTolerance);
    // A face contact reports one point for both bodies, unlike the edge contact tested next.
    ExpectNarrowVector(record.m_pointB, record.m_pointA.x, record.m_pointA.y, record.m_pointA.z);
}

TEST(NarrowPhaseTests, BoxesCrossedEdgeToEdgeGiveAnEdgeContact)
{
    const CollisionShape box = MakeShape(ECollisionShapeKind_Box, 0.5f, 0.5f, 0.5f);
    // A's top edge runs along z, B's bottom edge along x, overlapping by 0.1 in y.
    const float edgeHeight = 0.5f * std::sqrt(2.0f);
    // Each box is turned 45 degrees, so A's top edge is at y = 0.7071. B's centre is at 1.3142 and
    // its bottom edge at 0.6071, which gives the depth of 0.1. Along A's nearest face normals the
    // overlap is about 0.42, so the cross product of the two edges, the y axis, wins.
    const Matrix44 a = Place(0, 0, 0, {0, 0, 1, 0}, kEighthTurn);
    const Matrix44 b = Place(0, 2.0f * edgeHeight - 0.1f, 0, {1, 0, 0, 0}, kEighthTurn);
    ContactRecord record = FreshRecord();
    ASSERT_EQ(TestBoxBox(box, box, a, b, record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.1f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, -1.0f, 0.0f);
    // An edge contact has two points, one on each body's edge. They lie at the same x and z and
    // differ only along the normal, so the distance between them must equal the depth.
    ExpectNarrowVector(record.m_pointA, 0.0f, edgeHeight, 0.0f);
    ExpectNarrowVector(record.m_pointB, 0.0f, edgeHeight - 0.1f, 0.0f);
    EXPECT_NEAR(record.m_pointA.Subtract(record.m_pointB).Length3(), record.m_depth, kNarrowTolerance);
}

TEST(NarrowPhaseTests, AlignedBoxesNeverUseAnEdgeAxis)
{
    // Same orientation: every edge cross product is zero or a face axis; the answer is a face contact.
    const CollisionShape box = MakeShape(ECollisionShapeKind_Box, 0.5f, 0.5f, 0.5f);
    ContactRecord record = FreshRecord();
    // The overlap is 0.05 in y, 0.1 in z and 1.0 in x, so the y faces decide. The two values are
    // close enough that picking the wrong axis would show in both depth and normal.
    ASSERT_EQ(TestBoxBox(box, box, Place(0, 0, 0), Place(0.0f, 0.95f, 0.9f), record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.05f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, -1.0f, 0.0f);
    ExpectNarrowVector(record.m_pointB, record.m_pointA.x, record.m_pointA.y, record.m_pointA.z);
}

TEST(NarrowPhaseTests, SeparatedBoxesGiveNoContact)
{
    const CollisionShape box = MakeShape(ECollisionShapeKind_Box, 0.5f, 0.5f, 0.5f);
    ContactRecord record = FreshRecord();
    // The boxes reach 1.0 between centres and stand 1.01 apart, a gap of 0.01 in x.
    EXPECT_EQ(TestBoxBox(box, box, Place(0, 0, 0), Place(1.01f, 0, 0), record), kShapeTestNoContact);
    EXPECT_EQ(record.m_valid, 0);
    // Apart only along an edge axis: corners of two turned boxes that miss each other.
    record = FreshRecord();
    // The record is poisoned again above, because the 0 left by the first call would otherwise
    // satisfy the last check. Here the gap of 0.05 shows only along y, the cross product of the
    // two edges. Along A's nearest face normals the boxes still overlap by about 0.32, so testing
    // face axes alone would report a contact.
    const float edgeHeight = 0.5f * std::sqrt(2.0f);
    EXPECT_EQ(TestBoxBox(box, box, Place(0, 0, 0, {0, 0, 1, 0}, kEighthTurn),
                         Place(0, 2.0f * edgeHeight + 0.05f, 0, {1, 0, 0, 0}, kEighthTurn), record),
              kShapeTestNoContact);
    EXPECT_EQ(record.m_valid, 0);
}

// One position of a sphere against a fixed box, with the contact it must give.
struct BoxSphereCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // characters GoogleTest accepts in names.
    const char* m_name;
    Vector4 m_centre;
    // Zero stands for no contact, in which case the normal is left empty and not compared.
    float m_depth;
    Vector4 m_normal;
};

class NarrowPhaseBoxSphereTests : public ::testing::TestWithParam<BoxSphereCase>
{
};

// The box stays at the origin with half extents 1, 2 and 3, so each axis has its own face distance
// and a mix-up of axes changes the depth.
TEST_P(NarrowPhaseBoxSphereTests, RegionGivesDepthNormalAndPoint)
{
    const BoxSphereCase& param = GetParam();
    const CollisionShape box = MakeShape(ECollisionShapeKind_Box, 1.0f, 2.0f, 3.0f);
    const CollisionShape sphere = MakeShape(ECollisionShapeKind_Sphere, 0.5f);
    ContactRecord record = FreshRecord();
    const Matrix44 sphereMatrix = Place(param.m_centre.x, param.m_centre.y, param.m_centre.z);
    const int32_t answer = TestBoxSphere(box, sphere, Place(0, 0, 0), sphereMatrix, record);
    // Without a contact only the answer and m_valid are checked; the other fields of the record
    // carry no promise here.
    if (param.m_depth <= 0.0f)
    {
        EXPECT_EQ(answer, kShapeTestNoContact);
        EXPECT_EQ(record.m_valid, 0);
        return;
    }
    ASSERT_EQ(answer, kShapeTestContact);
    EXPECT_NEAR(record.m_depth, param.m_depth, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, param.m_normal.x, param.m_normal.y, param.m_normal.z);
    // The normal runs from the sphere to the box, so one radius along it from the centre is the
    // point of the sphere deepest in the box. Both bodies report this same point.
    const Vector4 point = param.m_centre.Add3(param.m_normal.Scale3(0.5f));
    ExpectNarrowVector(record.m_pointA, point.x, point.y, point.z);
    ExpectNarrowVector(record.m_pointB, point.x, point.y, point.z);
}

// The x and y parts of a unit vector halfway between the two axes. Moving a centre by 0.3 times
// this value in both puts it exactly 0.3 from the edge or rim.
const float kDiagonal = 1.0f / std::sqrt(2.0f);

// Outside a face the depth is half extent plus radius minus distance: 1 + 0.5 - 1.3 = 0.2 for the
// first case. Inside, the same sum gives 1 + 0.5 - 0.2 = 1.3. At an edge or vertex it is the
// radius minus the distance to that feature: offsets of 0.2 on three axes are 0.346 away, leaving
// 0.154, while offsets of 0.4 are 0.693 away and out of reach.
INSTANTIATE_TEST_SUITE_P(
    Regions, NarrowPhaseBoxSphereTests,
    ::testing::Values(
        BoxSphereCase{"OutsideXFace", {1.3f, 0.0f, 0.0f, 0.0f}, 0.2f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        BoxSphereCase{"OutsideNegativeYFace", {0.0f, -2.4f, 0.0f, 0.0f}, 0.1f, {0.0f, 1.0f, 0.0f, 0.0f}},
        // Inside, the y face (0.2 away) is nearer than the x face (0.8 away), but x is used.
        BoxSphereCase{"InsideUsesXFace", {0.2f, 1.8f, 0.0f, 0.0f}, 1.3f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        BoxSphereCase{"ExactlyTouching", {1.5f, 0.0f, 0.0f, 0.0f}, 0.0f, {}},
        BoxSphereCase{"Edge", {1.0f + 0.3f * kDiagonal, 2.0f + 0.3f * kDiagonal, 0.0f, 0.0f}, 0.2f,
                      {-kDiagonal, -kDiagonal, 0.0f, 0.0f}},
        BoxSphereCase{"Vertex", {1.2f, 2.2f, 3.2f, 0.0f}, 0.5f - std::sqrt(0.12f),
                      {-0.57735f, -0.57735f, -0.57735f, 0.0f}},
        BoxSphereCase{"VertexOutOfReach", {1.4f, 2.4f, 3.4f, 0.0f}, 0.0f, {}}),
    [](const ::testing::TestParamInfo<BoxSphereCase>& entry) { return std::string(entry.param.m_name); });

TEST(NarrowPhaseTests, SpheresTouchingExactlyAreApartAndOverlappingOnesPointFromBToA)
{
    const CollisionShape sphere = MakeShape(ECollisionShapeKind_Sphere, 1.0f);
    ContactRecord record = FreshRecord();
    // The distance equals the sum of the radii, so the depth would be exactly zero, which counts
    // as apart.
    EXPECT_EQ(TestSphereSphere(sphere, sphere, Place(0, 0, 0), Place(2.0f, 0, 0), record), kShapeTestNoContact);
    EXPECT_EQ(record.m_valid, 0);
    ASSERT_EQ(TestSphereSphere(sphere, sphere, Place(0, 1.5f, 0), Place(0, 0, 0), record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.5f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, 1.0f, 0.0f);
    // Each point lies on its own sphere's surface, facing the other centre: A's at 1.5 - 1 = 0.5
    // and B's at 0 + 1 = 1. They are the depth of 0.5 apart, whereas the box against sphere test
    // expects one shared point.
    ExpectNarrowVector(record.m_pointA, 0.0f, 0.5f, 0.0f);
    ExpectNarrowVector(record.m_pointB, 0.0f, 1.0f, 0.0f);
}

// With no distance between the centres there is no direction to normalise, and dividing by that
// length would give NaN. The expected result is a fixed normal of +y and a depth of both radii, 2.
TEST(NarrowPhaseTests, CoincidentSphereCentresGiveAFiniteUpwardNormal)
{
    const CollisionShape sphere = MakeShape(ECollisionShapeKind_Sphere, 1.0f);
    ContactRecord record = FreshRecord();
    ASSERT_EQ(TestSphereSphere(sphere, sphere, Place(3, 3, 3), Place(3, 3, 3), record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 2.0f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(record.m_pointA.x) && std::isfinite(record.m_pointB.y));
}

// One position of a sphere against an upright cylinder; as in the box cases, a depth of zero means
// no contact is expected.
struct CylinderSphereCase
{
    const char* m_name;
    Vector4 m_centre;
    float m_depth;
    Vector4 m_normal;
};

class NarrowPhaseCylinderSphereTests : public ::testing::TestWithParam<CylinderSphereCase>
{
};

// The cylinder has radius 1 and half height 2, so its caps are at y = 2 and y = -2. Which region
// the sphere's centre falls in, over a cap, beside the wall or past the rim, decides the normal.
TEST_P(NarrowPhaseCylinderSphereTests, RegionGivesDepthAndNormal)
{
    const CylinderSphereCase& param = GetParam();
    const CollisionShape cylinder = MakeShape(ECollisionShapeKind_Cylinder, 1.0f, 2.0f);
    const CollisionShape sphere = MakeShape(ECollisionShapeKind_Sphere, 0.5f);
    ContactRecord record = FreshRecord();
    const int32_t answer = TestCylinderSphere(cylinder, sphere, Place(0, 0, 0),
                                              Place(param.m_centre.x, param.m_centre.y, param.m_centre.z), record);
    if (param.m_depth <= 0.0f)
    {
        EXPECT_EQ(answer, kShapeTestNoContact);
        EXPECT_EQ(record.m_valid, 0);
        return;
    }
    ASSERT_EQ(answer, kShapeTestContact);
    EXPECT_NEAR(record.m_depth, param.m_depth, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, param.m_normal.x, param.m_normal.y, param.m_normal.z);
    const Vector4 point = param.m_centre.Add3(param.m_normal.Scale3(0.5f));
    ExpectNarrowVector(record.m_pointA, point.x, point.y, point.z);
}

// Over a cap the depth is 2 + 0.5 - 2.4 = 0.1, and beside the wall 1 + 0.5 - 1.4 = 0.1. Past the
// rim the distance to the rim counts: 0.3 away leaves 0.2, while 0.4 out and 0.4 up is 0.566 away,
// more than the radius. The cases on the axis have no radial direction, so they must be settled by
// the cap.
INSTANTIATE_TEST_SUITE_P(
    Regions, NarrowPhaseCylinderSphereTests,
    ::testing::Values(
        CylinderSphereCase{"RestingOnCapInsideRadius", {0.5f, 2.4f, 0.0f, 0.0f}, 0.1f, {0.0f, -1.0f, 0.0f, 0.0f}},
        CylinderSphereCase{"OnTheAxisBelow", {0.0f, -2.3f, 0.0f, 0.0f}, 0.2f, {0.0f, 1.0f, 0.0f, 0.0f}},
        CylinderSphereCase{"OnTheAxisFarAbove", {0.0f, 5.0f, 0.0f, 0.0f}, 0.0f, {}},
        CylinderSphereCase{"AgainstTheSide", {0.0f, 0.0f, 1.4f, 0.0f}, 0.1f, {0.0f, 0.0f, -1.0f, 0.0f}},
        CylinderSphereCase{"JustBeyondTheRim", {1.0f + 0.3f * kDiagonal, 2.0f + 0.3f * kDiagonal, 0.0f, 0.0f},
                           0.2f, {-kDiagonal, -kDiagonal, 0.0f, 0.0f}},
        CylinderSphereCase{"BeyondTheRimOutOfReach", {1.4f, 2.4f, 0.0f, 0.0f}, 0.0f, {}}),
    [](const ::testing::TestParamInfo<CylinderSphereCase>& entry) { return std::string(entry.param.m_name); });

TEST(NarrowPhaseTests, BoxOnUprightCylinderCapGivesCapContact)
{
    const CollisionShape box = MakeShape(ECollisionShapeKind_Box, 0.5f, 0.5f, 0.5f);
    const CollisionShape cylinder = MakeShape(ECollisionShapeKind_Cylinder, 1.0f, 1.0f);
    ContactRecord record = FreshRecord();
    // The box's underside is at 1.4 - 0.5 = 0.9 and the cap at 1.0, so they overlap by 0.1. The
    // box's y face axis and the cylinder's cap axis give the same depth.
    ASSERT_EQ(TestBoxCylinder(box, cylinder, Place(0.2f, 1.4f, 0.0f), Place(0, 0, 0), record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.1f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, 1.0f, 0.0f);
    // The face axis of the box comes first and the cap axis does not beat it: the cylinder's top.
    ExpectNarrowVector(record.m_pointA, 0.0f, 1.0f, 0.0f);
    // Raised to 1.6, the underside is at 1.1 and clears the cap by 0.1. The record still holds the
    // earlier contact, so m_valid must be reset to 0.
    EXPECT_EQ(TestBoxCylinder(box, cylinder, Place(0.2f, 1.6f, 0.0f), Place(0, 0, 0), record), kShapeTestNoContact);
    EXPECT_EQ(record.m_valid, 0);
}

TEST(NarrowPhaseTests, BoxAgainstCylinderSideGivesDepthInTheCylinderFrame)
{
    // A cylinder lying along world x, a box beside it in z: the answer must come back in world axes.
    const CollisionShape box = MakeShape(ECollisionShapeKind_Box, 0.5f, 0.5f, 0.5f);
    const CollisionShape cylinder = MakeShape(ECollisionShapeKind_Cylinder, 1.0f, 2.0f);
    // The quarter turn puts the cylinder's axis along world x, so its curved side reaches z = 1.
    // The box starts at 1.4 - 0.5 = 0.9, which gives the depth of 0.1. A normal left in the
    // cylinder's own frame would agree here, since the turn is about z.
    const Matrix44 lying = Place(0, 0, 0, {0, 0, 1, 0}, kQuarterTurn);
    ContactRecord record = FreshRecord();
    ASSERT_EQ(TestBoxCylinder(box, cylinder, Place(0.0f, 0.0f, 1.4f), lying, record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.1f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(TestBoxCylinder(box, cylinder, Place(0.0f, 0.0f, 1.6f), lying, record), kShapeTestNoContact);
}

TEST(NarrowPhaseTests, CylindersGiveDepthPointingFromBToA)
{
    const CollisionShape cylinder = MakeShape(ECollisionShapeKind_Cylinder, 1.0f, 1.0f);
    ContactRecord record = FreshRecord();
    // Stacked upright cylinders overlapping by 0.1: a cap contact.
    ASSERT_EQ(TestCylinderCylinder(cylinder, cylinder, Place(0.3f, 1.9f, 0.0f), Place(0, 0, 0), record),
              kShapeTestContact);
    // Two half heights of 1 at 1.9 apart leave 0.1 along y, against an overlap of 1.7 across the
    // radii, so the caps decide.
    EXPECT_NEAR(record.m_depth, 0.1f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, 1.0f, 0.0f);
    // Side by side, parallel, overlapping by 0.1.
    ASSERT_EQ(TestCylinderCylinder(cylinder, cylinder, Place(1.9f, 0.0f, 0.0f), Place(0, 0, 0), record),
              kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.1f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 1.0f, 0.0f, 0.0f);
    // Crossed: A lies along x above an upright B... apart, then an overlap of 0.1 in y.
    const CollisionShape lyingShape = MakeShape(ECollisionShapeKind_Cylinder, 0.5f, 2.0f);
    const Matrix44 lying = Place(0, 1.4f, 0, {0, 0, 1, 0}, kQuarterTurn);
    // The lying cylinder has radius 0.5 and its centre at 1.4, so its lowest line is at 0.9, under
    // B's cap at 1.0.
    ASSERT_EQ(TestCylinderCylinder(lyingShape, cylinder, lying, Place(0, 0, 0), record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.1f, kNarrowTolerance);
    ExpectNarrowVector(record.m_normal, 0.0f, 1.0f, 0.0f);
    // Two radii of 1 with the axes 2.1 apart leave a gap of 0.1, and the record must lose the
    // contact of the call before.
    EXPECT_EQ(TestCylinderCylinder(cylinder, cylinder, Place(2.1f, 0.0f, 0.0f), Place(0, 0, 0), record),
              kShapeTestNoContact);
    EXPECT_EQ(record.m_valid, 0);
}

// The two segments cross at right angles one unit apart, and the distance comes back in
// m_leastPenetration. A return of 0 means there is no single closest pair inside both segments.
TEST(NarrowPhaseTests, ClosestPointsOfSegmentsRefusesParallelAndOutOfRangeSegments)
{
    SeparationRecord record;
    record.Reset();
    record.m_edgeA0 = {-1, 0, 0, 0};
    record.m_edgeA1 = {1, 0, 0, 0};
    record.m_edgeB0 = {0, 1, -1, 0};
    record.m_edgeB1 = {0, 1, 1, 0};
    ASSERT_EQ(ClosestPointsOfSegments(record), 1);
    ExpectNarrowVector(record.m_pointA, 0, 0, 0);
    ExpectNarrowVector(record.m_pointB, 0, 1, 0);
    EXPECT_NEAR(record.m_leastPenetration, 1.0f, kNarrowTolerance);

    // Copies keep A's edge and the earlier results, so only B's edge changes. Parallel segments
    // have a zero cross product and no unique closest pair.
    SeparationRecord parallel = record;
    parallel.m_edgeB0 = {-1, 1, 0, 0};
    parallel.m_edgeB1 = {1, 1, 0, 0};
    EXPECT_EQ(ClosestPointsOfSegments(parallel), 0);
    SeparationRecord beyond = record;
    // The closest point on A's line would be at x = 3, beyond A's end at x = 1.
    beyond.m_edgeB0 = {3, 1, -1, 0};
    beyond.m_edgeB1 = {3, 1, 1, 0};
    EXPECT_EQ(ClosestPointsOfSegments(beyond), 0);
    // The copied distance of 1 still reads the same after the refusal.
    EXPECT_FLOAT_EQ(beyond.m_leastPenetration, 1.0f);
}
