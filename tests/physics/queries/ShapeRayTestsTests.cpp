/*
 * Casts rays and swept spheres at small sets of collision shapes and checks the distance, surface
 * code, shape index and normal that come back. A table puts one box, sphere or cylinder at x 10
 * and compares a single cast with numbers worked by hand. The other tests cover casts that hit
 * nothing, a disabled shape, and a set whose first shape encloses finer ones. Each cast is given
 * the best distance so far and answers that same number when it finds nothing nearer.
 */
#include "physics/queries/ShapeRayTests.h"

#include "tests/physics/queries/RayQueryTestScene.h"

#include <gtest/gtest.h>

namespace
{
const Vector4 kZero(0.0f, 0.0f, 0.0f, 0.0f);
constexpr float kFar = 100.0f;

// Row 3 holds the translation, so its w is forced to 1 whatever the caller passes; the callers
// here pass 0.
Matrix44 PlacedAt(const Vector4& position)
{
    Matrix44 m = Matrix44::Identity();
    m.m_rows[3] = Vector4(position.x, position.y, position.z, 1.0f);
    return m;
}
} // namespace

// One cast and its expected answer, in world space and so including the offset of 10 along x.
// Dimensions are half extents for a box, the radius for a sphere, and radius then half height for
// a cylinder.
struct SingleShapeCase
{
    const char* m_name;
    ECollisionShapeKind m_kind;
    Vector4 m_dimensions;
    Vector4 m_origin;
    Vector4 m_direction;
    float m_radius;
    float m_distance;
    Vector4 m_normal;
};

class SingleShapeRay : public testing::TestWithParam<SingleShapeCase>
{
};

TEST_P(SingleShapeRay, HitsAtTheSweptSurfaceWithItsNormal)
{
    const SingleShapeCase& c = GetParam();
    RayTestShapes shapes;
    shapes.m_shapes[0] = RayTestShapes::MakeShape(c.m_kind, c.m_dimensions, kZero, 9);
    shapes.Build(1, 3.0f);
    // Neither -1 is an expected answer, so the checks for 9 and 0 prove that a hit writes both
    // outputs.
    int32_t surface = -1;
    int32_t index = -1;
    Vector4 normal = kZero;
    const float distance = CastRayAgainstShapeSet(shapes.m_set, PlacedAt(Vector4(10.0f, 0.0f, 0.0f, 0.0f)), c.m_origin,
                                                  c.m_direction, kFar, surface, normal, index, c.m_radius);
    EXPECT_NEAR(distance, c.m_distance, 1e-5f);
    EXPECT_EQ(surface, 9);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(normal.x, c.m_normal.x, 1e-5f);
    EXPECT_NEAR(normal.y, c.m_normal.y, 1e-5f);
    EXPECT_NEAR(normal.z, c.m_normal.z, 1e-5f);
}

// BoxFace meets the face at 10 - 1 = 9, and a sweep radius of 0.25 stops it at 8.75. CylinderCap
// falls from y 6 to the cap at 2 and stops 0.5 early: 6 - 2 - 0.5 = 3.5. A start inside answers 0
// with the normal of the nearest surface, whatever the direction: BoxInsideNearestFace is 0.2 from
// the +x face and reports +x while pointing along y.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SingleShapeRay,
    testing::Values(
        SingleShapeCase{"BoxFace", ECollisionShapeKind_Box, {1.0f, 2.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f},
                        {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 9.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SingleShapeCase{"BoxSwept", ECollisionShapeKind_Box, {1.0f, 2.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f},
                        {1.0f, 0.0f, 0.0f, 0.0f}, 0.25f, 8.75f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SingleShapeCase{"BoxTop", ECollisionShapeKind_Box, {1.0f, 2.0f, 1.0f, 0.0f}, {10.0f, 5.0f, 0.0f, 0.0f},
                        {0.0f, -1.0f, 0.0f, 0.0f}, 0.0f, 3.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        SingleShapeCase{"BoxInsideNearestFace", ECollisionShapeKind_Box, {1.0f, 2.0f, 1.0f, 0.0f},
                        {10.8f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
        SingleShapeCase{"SphereFront", ECollisionShapeKind_Sphere, {2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
                        {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 8.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SingleShapeCase{"SphereInside", ECollisionShapeKind_Sphere, {2.0f, 0.0f, 0.0f, 0.0f},
                        {10.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        SingleShapeCase{"CylinderSide", ECollisionShapeKind_Cylinder, {1.0f, 2.0f, 0.0f, 0.0f},
                        {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 9.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        SingleShapeCase{"CylinderCap", ECollisionShapeKind_Cylinder, {1.0f, 2.0f, 0.0f, 0.0f},
                        {10.5f, 6.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 0.5f, 3.5f, {0.0f, 1.0f, 0.0f, 0.0f}},
        SingleShapeCase{"CylinderInsideNearSide", ECollisionShapeKind_Cylinder, {1.0f, 2.0f, 0.0f, 0.0f},
                        {10.0f, 0.0f, 0.9f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f, 0.0f}}),
    [](const testing::TestParamInfo<SingleShapeCase>& entry) { return entry.param.m_name; });

TEST(CastRayAgainstShapeSet, AnswersTheBestWhenNothingNearerIsHit)
{
    RayTestShapes shapes;
    shapes.MakeBox(Vector4(1.0f, 1.0f, 1.0f, 0.0f), 4);
    int32_t surface = -1;
    int32_t index = -1;
    Vector4 normal = kZero;
    const Matrix44 at = PlacedAt(Vector4(10.0f, 0.0f, 0.0f, 0.0f));
    const Vector4 alongX(1.0f, 0.0f, 0.0f, 0.0f);
    // Beyond the best, missing sideways, and lying behind the origin.
    EXPECT_EQ(CastRayAgainstShapeSet(shapes.m_set, at, kZero, alongX, 5.0f, surface, normal, index, 0.0f), 5.0f);
    EXPECT_EQ(CastRayAgainstShapeSet(shapes.m_set, at, Vector4(0.0f, 3.0f, 0.0f, 0.0f), alongX, kFar, surface, normal,
                                     index, 0.0f),
              kFar);
    EXPECT_EQ(CastRayAgainstShapeSet(shapes.m_set, at, Vector4(20.0f, 0.0f, 0.0f, 0.0f), alongX, kFar, surface, normal,
                                     index, 0.0f),
              kFar);
    // Still -1 after three casts: a cast that finds nothing nearer leaves these outputs as they
    // were.
    EXPECT_EQ(surface, -1);
    EXPECT_EQ(index, -1);
    // A disabled shape is not seen.
    shapes.m_shapes[0].SetEnabled(false);
    // The first cast's ray with a best of 100 instead of 5, so only the disabled flag can keep it
    // from reporting the box.
    EXPECT_EQ(CastRayAgainstShapeSet(shapes.m_set, at, kZero, alongX, kFar, surface, normal, index, 0.0f), kFar);
}

TEST(CastRayAgainstShapeSet, DetailShapesDecideBehindTheEnclosingShape)
{
    // An enclosing box of half size 3 holding two detail boxes at x -2 and +2.
    RayTestShapes shapes;
    shapes.m_shapes[0] = RayTestShapes::MakeShape(ECollisionShapeKind_Box, {3.0f, 1.0f, 1.0f, 0.0f}, kZero, 1);
    shapes.m_shapes[1] = RayTestShapes::MakeShape(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f},
                                                  {2.0f, 0.0f, 0.0f, 0.0f}, 2);
    // Spans world x 7.5 to 8.5, the other detail box 11.5 to 12.5. The nearer one is stored last,
    // so index 2 in the first cast shows that distance decides and not storage order.
    shapes.m_shapes[2] = RayTestShapes::MakeShape(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f},
                                                  {-2.0f, 0.0f, 0.0f, 0.0f}, 3);
    shapes.Build(3, 4.0f);
    const Matrix44 at = PlacedAt(Vector4(10.0f, 0.0f, 0.0f, 0.0f));
    int32_t surface = -1;
    int32_t index = -1;
    Vector4 normal = kZero;

    // From the left: the enclosing box is entered at 7, the nearer detail box (index 2) at 7.5.
    EXPECT_FLOAT_EQ(CastRayAgainstShapeSet(shapes.m_set, at, kZero, {1.0f, 0.0f, 0.0f, 0.0f}, kFar, surface, normal,
                                           index, 0.0f),
                    7.5f);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(surface, 3);

    // Through the gap between the detail boxes (straight down at x 10): the enclosing box alone is no hit.
    EXPECT_EQ(CastRayAgainstShapeSet(shapes.m_set, at, {10.0f, 5.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, kFar,
                                     surface, normal, index, 0.0f),
              kFar);

    // Starting inside the right detail box: at once, distance 0, the inside normal of its nearest face.
    EXPECT_EQ(CastRayAgainstShapeSet(shapes.m_set, at, {12.4f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, kFar,
                                     surface, normal, index, 0.0f),
              0.0f);
    // The start at 12.4 is 0.1 from the face at 12.5 and 0.9 from the one at 11.5, so the normal
    // is +x although the ray points along -x.
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(normal.x, 1.0f, 1e-6f);
}
