/*
 * Checks the way from shape pairs to contact records: one pair through CollideShapes, the deepest
 * pair of two bodies through FindDeepestContact, and a list of pairs through FindContacts. In a
 * set of several shapes, shape 0 bounds the body and the details start at index 1.
 * FindDeepestContact returns a reference to one record that later calls reuse, so a result must be
 * read before the next call, and fields a call does not write keep their old values.
 */
#include "physics/collision/CollisionDispatch.h"

#include "physics/collision/NarrowPhase.h"
#include "tests/support/physics/CollisionTestBodies.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kTolerance = 1e-4f;
// No test set has this many shapes, so finding 77 afterwards shows that the index was not written.
constexpr int32_t kUntouchedIndex = 77;

const Vector4 kUnitCube{0.5f, 0.5f, 0.5f, 0.0f};
const Vector4 kOrigin{0.0f, 0.0f, 0.0f, 0.0f};

void ExpectVector(const Vector4& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, kTolerance);
    EXPECT_NEAR(actual.y, y, kTolerance);
    EXPECT_NEAR(actual.z, z, kTolerance);
}
} // namespace

TEST(CollisionDispatchTests, LargerFirstKindRunsExchangedAndKeepsNormalFromBToA)
{
    CollisionShape sphere{};
    sphere.m_kind = ECollisionShapeKind_Sphere;
    sphere.m_dimensions = {0.5f, 0.0f, 0.0f, 0.0f};
    CollisionShape box{};
    box.m_kind = ECollisionShapeKind_Box;
    box.m_dimensions = kUnitCube;
    Matrix44 sphereMatrix = Matrix44::Identity();
    // The sphere's lowest point is at 0.9 - 0.5 = 0.4 and the box's top at 0.5, which gives the
    // depth of 0.1.
    sphereMatrix.m_rows[3] = {0.0f, 0.9f, 0.0f, 1.0f};
    ContactRecord record{};
    // The two values differ so that an exchange of the record's sides can be seen: 1 goes in on
    // side A, and 2 is expected there after the call.
    record.m_frictionA = 1.0f;
    record.m_frictionB = 2.0f;
    ASSERT_EQ(CollideShapes(sphere, box, sphereMatrix, Matrix44::Identity(), record), kShapeTestContact);
    EXPECT_NEAR(record.m_depth, 0.1f, kTolerance);
    ExpectVector(record.m_normal, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(record.m_frictionA, 2.0f); // the roles were exchanged back

    CollisionShape other = box;
    other.m_kind = 7;
    // Set beforehand, so the 0 below proves that an unknown kind clears the flag and does not just
    // leave it alone.
    record.m_valid = 1;
    EXPECT_EQ(CollideShapes(other, box, Matrix44::Identity(), Matrix44::Identity(), record), kShapeTestNoContact);
    EXPECT_EQ(record.m_valid, 0);
}

TEST(CollisionDispatchTests, SingleShapeBodiesGiveSurfacesAndRelativePointsWithoutIndices)
{
    TestShapeSet setA;
    setA.Add(ECollisionShapeKind_Box, kUnitCube, kOrigin, 11);
    TestShapeSet setB;
    setB.Add(ECollisionShapeKind_Box, kUnitCube, kOrigin, 22);
    PhysicsBody a;
    PhysicsBody b;
    // Both bodies stand at x 5, so a contact point left in world space would show as 4.5 or 5.5
    // instead of 0.5.
    PlaceTestBody(a, &setA.m_set, {5.0f, 0.9f, 0.0f, 0.0f});
    PlaceTestBody(b, &setB.m_set, {5.0f, 0.0f, 0.0f, 0.0f}, false);
    ContactRecord& shared = FindDeepestContact(b, b); // any earlier call
    shared.m_shapeIndexA = kUntouchedIndex;
    shared.m_shapeIndexB = kUntouchedIndex;

    ContactRecord& record = FindDeepestContact(a, b);
    ASSERT_EQ(record.m_valid, 1);
    EXPECT_NEAR(record.m_depth, 0.1f, kTolerance);
    ExpectVector(record.m_normal, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(record.m_surfaceA, 11);
    EXPECT_EQ(record.m_surfaceB, 22);
    EXPECT_EQ(record.m_shapeIndexA, kUntouchedIndex);
    EXPECT_EQ(record.m_shapeIndexB, kUntouchedIndex);
    // A's face axis wins the tie: B's top vertex at y 0.5, relative to A at 0.9 and B (static: row 3) at 0.
    EXPECT_NEAR(record.m_pointA.y, -0.4f, kTolerance);
    EXPECT_NEAR(record.m_pointB.y, 0.5f, kTolerance);
    // The corner may be on either side, so only its distance from the centre is checked.
    EXPECT_NEAR(std::fabs(record.m_pointA.x), 0.5f, kTolerance);
    EXPECT_FLOAT_EQ(record.m_pointA.w, 0.0f);

    // The body refers to the set, so a shape disabled after placement is already left out of the
    // next call.
    setA.m_shapes[0].SetEnabled(false);
    EXPECT_EQ(FindDeepestContact(a, b).m_valid, 0);
}

/// A body of a bounding box and two detail boxes against one of a bounding box and one detail box.
class CollisionDispatchMultiShapeTests : public ::testing::Test
{
protected:
    // Body A stands at y 1, so a detail box reaches down to 0.5 + its y offset, while B's top is
    // at 0.5. The overlap is therefore the offset with its sign turned: -0.2 gives 0.2. Every
    // shape has its own surface number, which tells the shapes apart in a record.
    void Build(float firstDetailY, float secondDetailY, float boundingHalfSize = 2.0f)
    {
        m_setA.Add(ECollisionShapeKind_Box, {boundingHalfSize, boundingHalfSize, boundingHalfSize, 0.0f}, kOrigin, 1);
        m_setA.Add(ECollisionShapeKind_Box, kUnitCube, {-1.0f, firstDetailY, 0.0f, 0.0f}, 2);
        m_setA.Add(ECollisionShapeKind_Box, kUnitCube, {1.0f, secondDetailY, 0.0f, 0.0f}, 3);
        m_setB.Add(ECollisionShapeKind_Box, {3.0f, 0.5f, 3.0f, 0.0f}, kOrigin, 4);
        m_setB.Add(ECollisionShapeKind_Box, {3.0f, 0.5f, 3.0f, 0.0f}, kOrigin, 5);
        PlaceTestBody(m_a, &m_setA.m_set, {0.0f, 1.0f, 0.0f, 0.0f});
        PlaceTestBody(m_b, &m_setB.m_set, {0.0f, 0.0f, 0.0f, 0.0f}, false);
    }

    TestShapeSet m_setA;
    TestShapeSet m_setB;
    PhysicsBody m_a;
    PhysicsBody m_b;
};

TEST_F(CollisionDispatchMultiShapeTests, DeeperDetailPairWinsWithItsSurfacesAndIndices)
{
    Build(-0.05f, -0.2f); // detail 1 overlaps B by 0.05, detail 2 by 0.2
    const ContactRecord& record = FindDeepestContact(m_a, m_b);
    ASSERT_EQ(record.m_valid, 1);
    EXPECT_NEAR(record.m_depth, 0.2f, kTolerance);
    EXPECT_EQ(record.m_shapeIndexA, 2);
    EXPECT_EQ(record.m_shapeIndexB, 1);
    EXPECT_EQ(record.m_surfaceA, 3);
    EXPECT_EQ(record.m_surfaceB, 5);
}

TEST_F(CollisionDispatchMultiShapeTests, TieKeepsTheEarlierPair)
{
    // Both details overlap by 0.1. A later pair has to be deeper, not just equal, to replace the
    // one found first.
    Build(-0.1f, -0.1f);
    const ContactRecord& record = FindDeepestContact(m_a, m_b);
    ASSERT_EQ(record.m_valid, 1);
    EXPECT_EQ(record.m_shapeIndexA, 1);
}

TEST_F(CollisionDispatchMultiShapeTests, DisabledDetailShapeIsSkipped)
{
    Build(-0.05f, -0.2f);
    // This is the deeper detail; without it the 0.05 overlap of shape 1 wins.
    m_setA.m_shapes[2].SetEnabled(false);
    const ContactRecord& record = FindDeepestContact(m_a, m_b);
    ASSERT_EQ(record.m_valid, 1);
    EXPECT_EQ(record.m_shapeIndexA, 1);
}

TEST_F(CollisionDispatchMultiShapeTests, ApartBoundingShapesHideOverlappingDetails)
{
    // A bounding box too small to reach B, while the detail shapes overlap it.
    Build(-0.05f, -0.2f, 0.4f);
    // A's bounding box ends at 1 - 0.4 = 0.6, above B's top at 0.5, so the detail pairs are not
    // reached.
    EXPECT_EQ(FindDeepestContact(m_a, m_b).m_valid, 0);
}

TEST_F(CollisionDispatchMultiShapeTests, FindContactsWritesEveryTouchingPairUpToTheMaximum)
{
    Build(-0.05f, -0.2f);
    ContactRecord records[3] = {};
    for (ContactRecord& record : records)
        record.m_shapeIndexA = kUntouchedIndex;
    // Starting at -1 shows that the call sets the count itself and does not add to what is there.
    int32_t count = -1;
    FindContacts(m_a, m_b, records, 3, count);
    ASSERT_EQ(count, 2);
    // Records come in shape order, not by depth: the shallower pair is first.
    EXPECT_NEAR(records[0].m_depth, 0.05f, kTolerance);
    EXPECT_EQ(records[0].m_shapeIndexA, 1);
    EXPECT_EQ(records[1].m_shapeIndexA, 2);
    EXPECT_EQ(records[1].m_surfaceA, 3);
    EXPECT_EQ(records[1].m_surfaceB, 5);
    EXPECT_EQ(records[2].m_shapeIndexA, kUntouchedIndex);

    // Two pairs touch but there is room for one, so the count tells the records written, not the
    // pairs touching.
    FindContacts(m_a, m_b, records, 1, count);
    EXPECT_EQ(count, 1);
}
