#include "physics/queries/RayCastFunctions.h"

#include "tests/physics/queries/RayQueryTestScene.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint8_t kRayCastPassThrough = 17;
constexpr uint16_t kMask = 0xFFFF;
const Vector4 kAlongX(1.0f, 0.0f, 0.0f, 0.0f);

class RayCastFunctionsScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), 2);
        m_world->SetPassThroughSurface(kRayCastPassThrough);
        RayTestGround::Install(*m_world.Get(), 0.0f);
        m_wallShapes.MakeBox({0.5f, 2.0f, 2.0f, 0.0f}, 5);
        m_panelShapes.MakeBox({0.5f, 2.0f, 2.0f, 0.0f}, kRayCastPassThrough);
        m_wall = AddRayTestBody(*m_world.Get(), m_wallShapes.m_set, {5.5f, 1.0f, 0.0f, 0.0f});
        m_panel = AddRayTestBody(*m_world.Get(), m_panelShapes.m_set, {2.5f, 1.0f, 0.0f, 0.0f});
        ASSERT_NE(m_wall, nullptr);
        ASSERT_NE(m_panel, nullptr);
    }

    ScopedPhysicsWorld m_world;
    RayTestShapes m_wallShapes;
    RayTestShapes m_panelShapes;
    PhysicsBody* m_wall = nullptr;
    PhysicsBody* m_panel = nullptr;
};
} // namespace

TEST_F(RayCastFunctionsScene, ZeroLengthAsksNothing)
{
    EXPECT_EQ(RayCastDistance({0.0f, 1.0f, 0.0f, 0.0f}, kAlongX, 0.0f, nullptr, kMask, 4, 0.0f, 0), 0.0f);
    EXPECT_EQ(RayTestGround::s_samples, 0);
    // Any other length does query (the ground is sampled at the origin).
    EXPECT_FLOAT_EQ(RayCastDistance({0.0f, 1.0f, 0.0f, 0.0f}, kAlongX, 1.0f, nullptr, kMask, 4, 0.0f, 0), 1.0f);
    EXPECT_GT(RayTestGround::s_samples, 0);
}

TEST_F(RayCastFunctionsScene, StopsAtPassThroughOnlyWhenAsked)
{
    const Vector4 origin(0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(RayCastDistance(origin, kAlongX, 20.0f, nullptr, kMask, 0, 0.0f, 1), 2.0f);
    EXPECT_FLOAT_EQ(RayCastDistance(origin, kAlongX, 20.0f, nullptr, kMask, 0, 0.0f, 0), 5.0f);
    // Nothing in the way: the length.
    EXPECT_FLOAT_EQ(RayCastDistance({0.0f, 9.0f, 0.0f, 0.0f}, kAlongX, 20.0f, nullptr, kMask, 0, 0.0f, 1), 20.0f);
    // The wall ignored: only the panel is left, which the ray passes.
    EXPECT_FLOAT_EQ(RayCastDistance(origin, kAlongX, 20.0f, m_wall, kMask, 0, 0.0f, 0), 20.0f);
}

TEST_F(RayCastFunctionsScene, ProbeFindsTheBodyAroundAPoint)
{
    EXPECT_EQ(ProbeUpwardRay({5.7f, 1.0f, 0.0f, 0.0f}, nullptr, kMask, 1, 0.0f), m_wall);
    // On the surface counts as inside.
    EXPECT_EQ(ProbeUpwardRay({5.0f, 1.0f, 0.0f, 0.0f}, nullptr, kMask, 1, 0.0f), m_wall);
    EXPECT_EQ(ProbeUpwardRay({5.7f, 1.0f, 0.0f, 0.0f}, m_wall, kMask, 1, 0.0f), nullptr);
    // Below the ground under the wall: the wall is hit at 0.5, but the ground answers 0 first.
    EXPECT_EQ(ProbeUpwardRay({5.7f, -1.5f, 0.0f, 0.0f}, nullptr, kMask, 1, 0.0f), nullptr);
    // Below the ground, away from bodies: the ground answers 0 with no body.
    EXPECT_EQ(ProbeUpwardRay({20.0f, -1.0f, 0.0f, 0.0f}, nullptr, kMask, 1, 0.0f), nullptr);
}
