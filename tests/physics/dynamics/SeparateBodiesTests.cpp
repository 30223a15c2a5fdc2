/*
 * Checks how SeparateBodies pushes two bodies apart along a given direction and what a lift costs
 * the first body in speed and spin. The first body moves along the direction and the second
 * against it. AddAt places bodies in a world that each test creates for itself; the test sets
 * groups or fixes the bodies, calls SeparateBodies and reads the result back. Pushes within one
 * test add up, so their order matters.
 */
#include "physics/dynamics/ContactResponse.h"

#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

namespace
{
// Both bodies get mass 1, so an uneven split in PushSplit comes from the groups and not from the
// masses.
PhysicsBody* AddAt(PhysicsWorld& world, float x, float y)
{
    PhysicsBody* body = nullptr;
    EXPECT_EQ(world.AddBody(nullptr, {x, y, 0.0f, 0.0f}, Quaternion::Identity(), body), 2);
    body->SetMass(1.0f);
    return body;
}

const Vector4 kAlongX(1.0f, 0.0f, 0.0f, 0.0f);
} // namespace

struct SplitCase
{
    int32_t m_groupA;
    int32_t m_groupB;
    float m_moveA;
    float m_moveB;
};

class PushSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(PushSplit, ClampedPushIsSharedByTheMovableBodies)
{
    const SplitCase& c = GetParam();
    ScopedPhysicsWorld world;
    PhysicsBody* const a = AddAt(*world.Get(), 1.0f, 0.0f);
    PhysicsBody* const b = AddAt(*world.Get(), 0.0f, 0.0f);
    a->SetCollisionGroup(c.m_groupA);
    b->SetCollisionGroup(c.m_groupB);
    // The depth of 0.1 is cut to a push of 0.01 in total. Two group 0 bodies take 0.005 each; a
    // group 1 body leaves it all to a group 0 partner, and between two group 1 bodies B takes it
    // all.
    SeparateBodies(kAlongX, *a, 0.1f, b);
    EXPECT_NEAR(a->GetPosition().x, 1.0f + c.m_moveA, 1e-6f);
    EXPECT_NEAR(b->GetPosition().x, -c.m_moveB, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Groups, PushSplit,
                         testing::Values(SplitCase{0, 0, 0.005f, 0.005f}, SplitCase{1, 0, 0.0f, 0.01f},
                                         SplitCase{0, 1, 0.01f, 0.0f}, SplitCase{1, 1, 0.0f, 0.01f}),
                         [](const testing::TestParamInfo<SplitCase>& entry) {
                             return TestNames::Join("GroupA", entry.param.m_groupA, "GroupB", entry.param.m_groupB,
                                                    "MoveA", entry.param.m_moveA, "MoveB", entry.param.m_moveB);
                         });

TEST(SeparateBodies, NothingMovesBetweenTwoUnmovableBodies)
{
    ScopedPhysicsWorld world;
    PhysicsBody* const a = AddAt(*world.Get(), 1.0f, 0.0f);
    PhysicsBody* const b = AddAt(*world.Get(), 0.0f, 0.0f);
    a->Freeze();
    b->MakeImmovable();
    SeparateBodies(kAlongX, *a, 0.1f, b);
    EXPECT_FLOAT_EQ(a->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(b->GetPosition().x, 0.0f);
}

TEST(SeparateBodies, AGroupOneBodyIsPushedFurtherOffAStaticItem)
{
    ScopedPhysicsWorld world;
    PhysicsBody* const a = AddAt(*world.Get(), 0.0f, 1.0f);
    a->SetCollisionGroup(1);
    PhysicsBody item{};
    item.InitialiseStatic(world->m_gravity);
    SeparateBodies({0.0f, 1.0f, 0.0f, 0.0f}, *a, 0.1f, &item);
    // The cut is looser here, 0.03 instead of 0.01. The next push starts from this height, hence
    // 1.04 below.
    EXPECT_NEAR(a->GetPosition().y, 1.03f, 1e-6f);
    // Against the world's own static body the usual limit holds.
    SeparateBodies({0.0f, 1.0f, 0.0f, 0.0f}, *a, 0.1f, &world->m_staticBody);
    EXPECT_NEAR(a->GetPosition().y, 1.04f, 1e-6f);
}

TEST(SeparateBodies, ALiftCostsVerticalSpeedOrAllOfItAndSomeSpin)
{
    ScopedPhysicsWorld world;
    PhysicsBody* const a = AddAt(*world.Get(), 0.0f, 1.0f);
    a->SetInertia({1.0f, 1.0f, 1.0f, 0.0f});
    a->SetLinearVelocity({0.0f, 1.0f, 0.0f, 0.0f});
    a->SetAngularMomentum({0.0f, 2.0f, 0.0f, 0.0f});
    SeparateBodies({0.0f, 1.0f, 0.0f, 0.0f}, *a, 0.01f, &world->m_staticBody);
    // The lift takes 0.2 off the squared speed, leaving about 0.894, and the spin stays whole.
    EXPECT_NEAR(a->GetLinearVelocity().y, std::sqrt(1.0f - 0.2f), 1e-6f);
    EXPECT_FLOAT_EQ(a->GetAngularMomentum().y, 2.0f);

    // The squared speed is now 0.01, less than the 0.2 due, so the speed stops at zero and the
    // angular momentum pays too, from 2 to 1.98. With unit inertia the angular velocity must read
    // the same.
    a->SetLinearVelocity({0.0f, 0.1f, 0.0f, 0.0f});
    SeparateBodies({0.0f, 1.0f, 0.0f, 0.0f}, *a, 0.01f, &world->m_staticBody);
    EXPECT_FLOAT_EQ(a->GetLinearVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(a->GetAngularMomentum().y, 1.98f);
    EXPECT_NEAR(a->GetAngularVelocity().y, 1.98f, 1e-5f);

    // A downward push keeps the vertical speed.
    a->SetLinearVelocity({0.0f, -0.1f, 0.0f, 0.0f});
    SeparateBodies({0.0f, -1.0f, 0.0f, 0.0f}, *a, 0.01f, &world->m_staticBody);
    EXPECT_FLOAT_EQ(a->GetLinearVelocity().y, -0.1f);
}
