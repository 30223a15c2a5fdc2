/*
 * Checks where a body touches level ground at height 2 and what is then handed to the contact
 * resolver. The search tests place a body by hand, without a world, and compare depth and points
 * with values worked out from the shape's lowest point. ProcessGroundContact runs against a
 * resolver that records its arguments in globals, since it is a free function without access to
 * the fixture. The last test lets a world step a body and looks only at where it comes to rest.
 */
#include "physics/collision/ContactGeneration.h"

#include "physics/world/PhysicsWorld.h"
#include "tests/support/physics/CollisionTestBodies.h"
#include "tests/physics/world/PhysicsWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kGroundTolerance = 1e-4f;
constexpr float kGroundHeight = 2.0f;
constexpr int32_t kGroundSurface = 9;
// Differs from the ground's surface, so a mix-up of the two sides would show in the record and in
// the combined materials.
constexpr uint8_t kShapeSurface = 4;

/// Level ground at kGroundHeight.
void LevelGround(const Vector4&, GroundSample& out)
{
    out.m_normal = {0.0f, 1.0f, 0.0f, 0.0f};
    out.m_height = kGroundHeight;
    out.m_surface = kGroundSurface;
}

/// Friction = surface / 10, restitution 0.5, tangential factor = surface.
void TestMaterials(int32_t surface, float* out)
{
    out[0] = static_cast<float>(surface) / 10.0f;
    out[1] = 0.5f;
    out[2] = static_cast<float>(surface);
}

int g_groundResolveCalls = 0;
ContactPair g_lastPair{};
ContactResponseInput g_lastInput{};

// Takes the place of the real response: it keeps copies of the pair and the input and reports a
// contact, without moving the body.
int32_t RecordingResolve(ContactPair& pair, const ContactResponseInput& input)
{
    ++g_groundResolveCalls;
    g_lastPair = pair;
    g_lastInput = input;
    return kContactStepContact;
}

class GroundContactTests : public ::testing::Test
{
protected:
    // The call counter is global and would otherwise carry over from an earlier test.
    void SetUp() override
    {
        g_groundResolveCalls = 0;
        SetContactResolveFunction(RecordingResolve);
    }
    // The resolver is a global setting, so it is reset here to keep the recorder out of tests that
    // use a world's normal response.
    void TearDown() override { SetContactResolveFunction(nullptr); }

    TestShapeSet m_set;
    PhysicsBody m_body;
    ContactRecord m_record{};
};
} // namespace

// The centre is at 2.9 and the half height is 1, so the bottom lies at 1.9, a depth of 0.1. Point
// A is relative to the body's centre and point B is in world space, hence the 3 between their x
// values. Any point of the rim is accepted, so only its distance from the axis is checked.
TEST_F(GroundContactTests, UprightCylinderSunkByATenthTouchesAtABottomRimPoint)
{
    m_set.Add(ECollisionShapeKind_Cylinder, {1.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, kShapeSurface);
    PlaceTestBody(m_body, &m_set.m_set, {3.0f, kGroundHeight - 0.1f + 1.0f, 0.0f, 0.0f});
    ASSERT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepContact);
    EXPECT_NEAR(m_record.m_depth, 0.1f, kGroundTolerance);
    EXPECT_NEAR(m_record.m_pointA.y, -1.0f, kGroundTolerance);
    EXPECT_NEAR(std::hypot(m_record.m_pointA.x, m_record.m_pointA.z), 1.0f, kGroundTolerance);
    EXPECT_NEAR(m_record.m_pointB.y, kGroundHeight, kGroundTolerance);
    EXPECT_NEAR(m_record.m_pointB.x, 3.0f + m_record.m_pointA.x, kGroundTolerance);
    EXPECT_FLOAT_EQ(m_record.m_normal.y, 1.0f);
    EXPECT_EQ(m_record.m_valid, 1);
    EXPECT_EQ(m_record.m_surfaceA, kShapeSurface);
    EXPECT_EQ(m_record.m_surfaceB, kGroundSurface);
    EXPECT_EQ(m_record.m_shapeIndexA, 0);
    EXPECT_EQ(m_record.m_shapeIndexB, ContactRecord::kGroundShapeIndex);
}

// At first the box's bottom is at 2.01, just above the ground, and the record must stay invalid.
// Lowered to a centre of 2.3 its bottom is at 1.8, which gives 0.2.
TEST_F(GroundContactTests, BodyWhoseBoxIsAboveTheGroundHasNoContact)
{
    m_set.Add(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, kShapeSurface);
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 0.51f, 0.0f, 0.0f});
    EXPECT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepNoContact);
    EXPECT_EQ(m_record.m_valid, 0);
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 0.3f, 0.0f, 0.0f});
    ASSERT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepContact);
    EXPECT_NEAR(m_record.m_depth, 0.2f, kGroundTolerance);
}

TEST_F(GroundContactTests, SphereSunkByATenthTouchesBelowItsCentre)
{
    m_set.Add(ECollisionShapeKind_Sphere, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, kShapeSurface);
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 0.9f, 0.0f, 0.0f});
    ASSERT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepContact);
    EXPECT_NEAR(m_record.m_depth, 0.1f, kGroundTolerance);
    EXPECT_NEAR(m_record.m_pointA.y, -1.0f, kGroundTolerance);
    EXPECT_NEAR(m_record.m_pointA.x, 0.0f, kGroundTolerance);
}

// Shape 0 encloses the others and shape 1 is the one that touches. With the centre at 3.4 the box
// reaches down to 3.4 - 1 - 0.5 = 1.9, a depth of 0.1, while the sphere reaches 1.4 and would give
// 0.6. The depth and the shape index therefore show which of them was used.
TEST_F(GroundContactTests, SphereBoundedMultiShapeBodyReachesItsDetailShapes)
{
    // The enclosing sphere used to refuse every ground contact, so such bodies sank through the ground.
    m_set.Add(ECollisionShapeKind_Sphere, {2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 1);
    m_set.Add(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, kShapeSurface);
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 1.4f, 0.0f, 0.0f});
    ASSERT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepContact);
    EXPECT_NEAR(m_record.m_depth, 0.1f, kGroundTolerance);
    EXPECT_EQ(m_record.m_shapeIndexA, 1);
    EXPECT_EQ(m_record.m_surfaceA, kShapeSurface);
    // Well above the ground the sphere still keeps the detail shapes from being sampled.
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 2.1f, 0.0f, 0.0f});
    // The sphere's lowest point is now 4.1 - 2 = 2.1, above the ground.
    EXPECT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepNoContact);
}

// Follows one contact through to the resolver, then shows two reasons for not getting there: a
// sleeping body and a group pair set to never.
TEST_F(GroundContactTests, ProcessGroundContactRespondsWithMaterialsOnlyForSimulatedBodies)
{
    ScopedPhysicsWorld world;
    ASSERT_NE(world.Get(), nullptr);
    m_set.Add(ECollisionShapeKind_Sphere, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, kShapeSurface);
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 0.9f, 0.0f, 0.0f});
    m_body.m_collisionGroup = 3;
    world->SetGroupPair(3, 0, PhysicsWorld::kGroupPairRespond);
    PhysicsBody* const ground = &world->m_staticBody;

    EXPECT_EQ(ProcessGroundContact(*world.Get(), &m_body, ground, LevelGround, TestMaterials), kContactHandled);
    ASSERT_EQ(g_groundResolveCalls, 1);
    EXPECT_EQ(g_lastPair.m_bodyA, &m_body);
    EXPECT_EQ(g_lastPair.m_bodyB, ground);
    EXPECT_EQ(g_lastPair.m_shapeIndexB, ContactRecord::kGroundShapeIndex);
    // Frictions are multiplied, 0.4 * 0.9 = 0.36, and so are restitutions, 0.5 * 0.5 = 0.25, while
    // the tangential factors are averaged to 6.5.
    EXPECT_NEAR(g_lastInput.m_friction, 0.4f * 0.9f, kGroundTolerance);
    EXPECT_NEAR(g_lastInput.m_restitution, 0.25f, kGroundTolerance);
    EXPECT_NEAR(g_lastInput.m_tangentialFactor, (4.0f + 9.0f) * 0.5f, kGroundTolerance);
    EXPECT_NEAR(g_lastInput.m_restingSpeed, 1.78885f, kGroundTolerance);
    EXPECT_NEAR(g_lastInput.m_depth, 0.1f, kGroundTolerance);

    m_body.m_motion.m_state = EMotionState_Asleep;
    EXPECT_EQ(ProcessGroundContact(*world.Get(), &m_body, ground, LevelGround, TestMaterials), kContactStepNoContact);
    // Awake again, so that the group pair alone is the reason for the next refusal.
    m_body.m_motion.m_state = EMotionState_Awake;
    world->SetGroupPair(3, 0, PhysicsWorld::kGroupPairNever);
    EXPECT_EQ(ProcessGroundContact(*world.Get(), &m_body, ground, LevelGround, TestMaterials), kContactStepNoContact);
    // Neither refused call may have reached the resolver.
    EXPECT_EQ(g_groundResolveCalls, 1);
}

TEST_F(GroundContactTests, CylinderLyingAlongXTouchesAlongItsLowestLine)
{
    m_set.Add(ECollisionShapeKind_Cylinder, {0.5f, 2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, kShapeSurface);
    // A quarter turn about z lays the cylinder's axis, which is y in its own space, along x.
    const Quaternion lying = Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f, 0.0f}, 1.5707963f);
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 0.4f, 0.0f, 0.0f}, true, lying);
    ASSERT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepContact);
    EXPECT_NEAR(m_record.m_depth, 0.1f, kGroundTolerance);
    EXPECT_NEAR(m_record.m_pointA.y, -0.5f, kGroundTolerance);
    // Either end of the lowest line may be reported, hence the absolute value. With y at -0.5 and
    // x at 2 the point is an offset along the world's axes, not the cylinder's own.
    EXPECT_NEAR(std::fabs(m_record.m_pointA.x), 2.0f, kGroundTolerance);
    PlaceTestBody(m_body, &m_set.m_set, {0.0f, kGroundHeight + 0.6f, 0.0f, 0.0f}, true, lying);
    EXPECT_EQ(FindGroundContact(m_body, LevelGround, m_record), kContactStepNoContact);
}

// Runs without the fixture, so no recorder is installed and the world's own response has to hold
// the body up.
TEST(GroundContactWorldTests, SphereBoundedMultiShapeBodyRestsOnTheGround)
{
    ScopedPhysicsWorld world;
    ASSERT_NE(world.Get(), nullptr);
    world->SetGroundCallback(LevelGround);
    world->SetSurfaceMaterialCallback(SurfaceMaterialCallback);
    TestShapeSet set;
    set.Add(ECollisionShapeKind_Sphere, {1.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 1);
    // The box's bottom starts at 3 - 0.5 = 2.5 and has half a unit to fall, while the enclosing
    // sphere already reaches down to 1.5, below the ground.
    set.Add(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, kShapeSurface);
    PhysicsBody* body = nullptr;
    ASSERT_EQ(world->AddBody(&set.m_set, {0.0f, kGroundHeight + 1.0f, 0.0f, 0.0f}, Quaternion::Identity(), body), 2);
    body->SetMass(1.0f);
    body->SetInertia({1.0f, 1.0f, 1.0f, 0.0f});
    constexpr int kSeconds = 3;
    for (int second = 0; second < kSeconds; ++second)
        world->Step(1.0f);
    // The detail box (half height 0.5) stays on the ground instead of sinking through it.
    EXPECT_GT(body->GetPosition().y, kGroundHeight + 0.4f);
    // Resting on the box puts the centre near 2.5. The upper limit also rules out that the sphere
    // carries the body, which would hold it near 3.5.
    EXPECT_LT(body->GetPosition().y, kGroundHeight + 0.6f);
}
