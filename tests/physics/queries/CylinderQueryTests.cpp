#include "physics/collision/Broadphase.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/queries/CylinderQuery.h"
#include "physics/world/PhysicsWorld.h"

#include "tests/physics/queries/RayQueryTestScene.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint8_t kPassThrough = 17;
constexpr float kHeight = 2.0f;
constexpr float kRadius = 0.5f;

/// Two unit boxes beside a probe at (0, 2, 0): the left one overlapping it by 0.3, the right one by
/// 0.1; the broadphase offers the right one first.
class CylinderScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), 2);
        m_world->SetPassThroughSurface(kPassThrough);
        m_boxShapes.MakeBox({0.5f, 0.5f, 0.5f, 0.0f}, 3);
        m_left = AddRayTestBody(*m_world.Get(), m_boxShapes.m_set, {-0.7f, 2.0f, 0.0f, 0.0f});
        m_right = AddRayTestBody(*m_world.Get(), m_boxShapes.m_set, {0.9f, 2.0f, 0.0f, 0.0f});
        ASSERT_NE(m_left, nullptr);
        ASSERT_NE(m_right, nullptr);
        // New bodies join the sweep lists once their endpoints are merged.
        RefreshBroadphaseEndpoints(*m_world.Get());
    }

    ScopedPhysicsWorld m_world;
    RayTestShapes m_boxShapes;
    PhysicsBody* m_left = nullptr;
    PhysicsBody* m_right = nullptr;
    const Vector4 m_probe{0.0f, 2.0f, 0.0f, 0.0f};
};
} // namespace

TEST_F(CylinderScene, KeepSearchingFindsTheDeepestTouch)
{
    QueryContact contact{};
    EXPECT_EQ(m_world->TestCylinder(m_probe, kHeight, kRadius, contact, true, EBroadphaseQueryFlag_All,
                           nullptr, nullptr),
              1);
    EXPECT_EQ(contact.m_body, m_left);
    EXPECT_EQ(contact.m_staticItem, nullptr);
    EXPECT_GT(contact.m_normal.x, 0.9f); // from the box towards the cylinder
}

TEST_F(CylinderScene, WithoutKeepSearchingTheFirstTouchAnswers)
{
    QueryContact first{};
    EXPECT_EQ(m_world->TestCylinder(m_probe, kHeight, kRadius, first, false, EBroadphaseQueryFlag_All, nullptr,
                           nullptr),
              1);
    EXPECT_EQ(first.m_body, m_right) << "the shallow touch offered first, not the deepest";
}

TEST_F(CylinderScene, PassThroughBodiesAndMissesGiveTheGroundOrNothing)
{
    QueryContact contact{};
    // Above the boxes and the ground: nothing.
    EXPECT_EQ(m_world->TestCylinder({0.0f, 6.0f, 0.0f, 0.0f}, kHeight, kRadius, contact, true,
                           EBroadphaseQueryFlag_All, nullptr, nullptr),
              0);
    // Reaching 0.1 below the ground: the ground answers, with no body.
    RayTestGround::Install(*m_world.Get(), 0.0f);
    EXPECT_EQ(m_world->TestCylinder({3.0f, 0.9f, 0.0f, 0.0f}, kHeight, kRadius, contact, true,
                           EBroadphaseQueryFlag_All, nullptr, nullptr),
              1);
    EXPECT_EQ(contact.m_body, nullptr);
    EXPECT_NEAR(contact.m_normal.y, 1.0f, 1e-6f);
    // A pass-through box is never touched.
    m_boxShapes.m_shapes[0].SetSurface(kPassThrough);
    EXPECT_EQ(m_world->TestCylinder(m_probe, kHeight, kRadius, contact, true, EBroadphaseQueryFlag_All, nullptr,
                           nullptr),
              0);
}

TEST_F(CylinderScene, CachedFormListsEveryTouchThenTheGround)
{
    RayTestGround::Install(*m_world.Get(), 0.0f);
    QueryContact contacts[8]{};
    CylinderQueryResult result{};
    // Tall enough to reach the ground as well: both boxes and the ground.
    m_world->TestCylinderCached(CylinderQuery{{0.0f, 1.9f, 0.0f, 0.0f}, 4.0f, kRadius, contacts, 8}, result,
                       nullptr, nullptr);
    EXPECT_EQ(result.m_status, ECylinderQueryStatus_Contact);
    ASSERT_EQ(result.m_count, 3);
    EXPECT_EQ(contacts[2].m_body, nullptr);
    EXPECT_TRUE((contacts[0].m_body == m_left && contacts[1].m_body == m_right) ||
                (contacts[0].m_body == m_right && contacts[1].m_body == m_left));

    // The maximum ends the query.
    m_world->TestCylinderCached(CylinderQuery{{0.0f, 1.9f, 0.0f, 0.0f}, 4.0f, kRadius, contacts, 1}, result,
                       nullptr, nullptr);
    EXPECT_EQ(result.m_count, 1);
    EXPECT_NE(contacts[0].m_body, nullptr);
}

TEST_F(CylinderScene, ProbeAnswersTheCylinderAndTheRayTogether)
{
    RayTestGround::Install(*m_world.Get(), 0.0f);
    QueryContact contacts[4]{};
    CylinderRayProbe probe{m_probe, kHeight, kRadius, m_left, contacts, 4,
                           RayDescriptor{nullptr, {0.7f, 5.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 10.0f, 0x7FFF}};
    CylinderRayProbeResult result{};
    m_world->ProbeCylinderAndRay(probe, result, nullptr, nullptr);
    EXPECT_EQ(result.m_cylinderStatus, 1);
    ASSERT_EQ(result.m_count, 1); // the left box is ignored; the ground is out of reach
    EXPECT_EQ(contacts[0].m_body, m_right);
    // The ray falls onto the right box's top at y 2.5.
    EXPECT_EQ(result.m_ray.m_body, m_right);
    EXPECT_NEAR(result.m_ray.m_distance, 2.5f, 1e-5f);
}

TEST_F(CylinderScene, ShapeOverlapHonoursTheMaximumAndTheExclusions)
{
    RayTestGround::Install(*m_world.Get(), 0.0f);
    Matrix44 placement = Matrix44::Identity();
    placement.m_rows[3] = Vector4(0.0f, 1.0f, 0.0f, 1.0f);
    const Vector4 half(0.5f, 1.1f, 0.5f, 0.0f); // reaches 0.1 below the ground and into both boxes
    QueryContact contacts[4]{};

    EXPECT_EQ(m_world->TestBoxOverlap(placement, nullptr, 0, half, contacts, 1), 1);
    EXPECT_NE(contacts[0].m_body, nullptr) << "one body contact and no ground contact";

    EXPECT_EQ(m_world->TestBoxOverlap(placement, nullptr, 0, half, contacts, 4), 3);
    EXPECT_EQ(contacts[2].m_body, nullptr);
    EXPECT_NEAR(contacts[2].m_point.y, -0.1f, 1e-5f);

    PhysicsBody* const excluded[2] = {m_left, m_right};
    EXPECT_EQ(m_world->TestBoxOverlap(placement, excluded, 2, half, contacts, 4), 1);
    EXPECT_EQ(contacts[0].m_body, nullptr);
}
