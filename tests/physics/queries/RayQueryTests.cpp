#include "physics/queries/RayQuery.h"

#include "tests/physics/queries/RayQueryTestScene.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint8_t kRayQueryPassThrough = 17;
constexpr uint8_t kWallSurface = 5;
constexpr uint32_t kAllBodies = 0x7FFF; // every body bit, without the ground refinement bit

RayDescriptor AlongX(float length, uint32_t mask = kAllBodies)
{
    return RayDescriptor{nullptr, {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, length, mask};
}

/// A world with a wall whose near face is at x 5 and a see-through panel whose near face is at
/// a chosen x.
class RayCastScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), 2);
        m_world->SetPassThroughSurface(kRayQueryPassThrough);
        m_wallShapes.MakeBox({0.5f, 2.0f, 2.0f, 0.0f}, kWallSurface);
        m_panelShapes.MakeBox({0.5f, 2.0f, 2.0f, 0.0f}, kRayQueryPassThrough);
        m_wall = AddRayTestBody(*m_world.Get(), m_wallShapes.m_set, {5.5f, 0.0f, 0.0f, 0.0f});
        ASSERT_NE(m_wall, nullptr);
    }

    PhysicsBody* AddPanel(float nearFace)
    {
        return AddRayTestBody(*m_world.Get(), m_panelShapes.m_set, {nearFace + 0.5f, 0.0f, 0.0f, 0.0f});
    }

    ScopedPhysicsWorld m_world;
    RayTestShapes m_wallShapes;
    RayTestShapes m_panelShapes;
    PhysicsBody* m_wall = nullptr;
};
} // namespace

TEST_F(RayCastScene, PassThroughInFrontIsReportedApart)
{
    ASSERT_NE(AddPanel(3.0f), nullptr);
    RayCastResult result{};
    m_world->RayCast(AlongX(20.0f), result, 0, 0.0f, nullptr, nullptr, 0);
    EXPECT_EQ(result.m_status, EQuadtreeRayStatus_Hit);
    EXPECT_FLOAT_EQ(result.m_distance, 5.0f);
    EXPECT_FLOAT_EQ(result.m_passThroughDistance, 3.0f);
    EXPECT_EQ(result.m_body, m_wall);
    EXPECT_EQ(result.m_surface, kWallSurface);
    EXPECT_EQ(result.m_shapeSet, &m_wallShapes.m_set);
    EXPECT_FLOAT_EQ(result.m_normal.x, -1.0f);
}

TEST_F(RayCastScene, PassThroughBehindTheHitIsForgotten)
{
    ASSERT_NE(AddPanel(6.0f), nullptr);
    RayCastResult result{};
    m_world->RayCast(AlongX(20.0f), result, 0, 0.0f, nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(result.m_distance, 5.0f);
    EXPECT_FLOAT_EQ(result.m_passThroughDistance, -1.0f);
}

TEST_F(RayCastScene, IgnoredBodyMaskAndLengthLeaveNoHit)
{
    RayCastResult result{};
    RayDescriptor ray = AlongX(20.0f);
    ray.m_ignoreBody = m_wall;
    m_world->RayCast(ray, result, 0, 0.0f, nullptr, nullptr, 0);
    EXPECT_EQ(result.m_status, EQuadtreeRayStatus_NoHit);
    EXPECT_FLOAT_EQ(result.m_distance, 20.0f);
    EXPECT_EQ(result.m_surface, -1);
    EXPECT_EQ(result.m_body, nullptr);

    m_world->RayCast(AlongX(20.0f, 0x10000), result, 0, 0.0f, nullptr, nullptr, 0);
    EXPECT_EQ(result.m_status, EQuadtreeRayStatus_NoHit);

    m_world->RayCast(AlongX(4.0f), result, 0, 0.0f, nullptr, nullptr, 0);
    EXPECT_EQ(result.m_status, EQuadtreeRayStatus_NoHit);
    EXPECT_FLOAT_EQ(result.m_distance, 4.0f);
}

TEST_F(RayCastScene, ManyRaysShareOnePass)
{
    RayDescriptor rays[2] = {AlongX(20.0f), AlongX(20.0f)};
    rays[1].m_origin.y = 5.0f; // above the wall
    RayCastResult results[2]{};
    m_world->RayCastMany(rays, results, 2, 0, nullptr, 0.0f, 0);
    EXPECT_FLOAT_EQ(results[0].m_distance, 5.0f);
    EXPECT_EQ(results[0].m_body, m_wall);
    EXPECT_EQ(results[1].m_status, EQuadtreeRayStatus_NoHit);
    EXPECT_FLOAT_EQ(results[1].m_distance, 20.0f);
}

struct GroundRayCase
{
    const char* m_name;
    float m_slope;
    Vector4 m_origin;
    Vector4 m_direction;
    float m_length;
    int32_t m_steps;
    float m_radius;
    uint32_t m_mask;
    int32_t m_status;
    float m_distance;
    /// The march and the refinement find the crossing within a fraction of a step.
    float m_tolerance = 1e-4f;
};

class GroundRay : public testing::TestWithParam<GroundRayCase>
{
};

TEST_P(GroundRay, EndsWhereTheGroundIs)
{
    const GroundRayCase& c = GetParam();
    ScopedPhysicsWorld world;
    RayTestGround::Install(*world.Get(), c.m_slope);
    RayCastResult result{};
    const RayDescriptor ray{nullptr, c.m_origin, c.m_direction, c.m_length, c.m_mask};
    const int32_t answer = world->RayCast(ray, result, c.m_steps, c.m_radius, nullptr, nullptr, 8);
    EXPECT_EQ(result.m_status, c.m_status);
    EXPECT_EQ(answer, c.m_status == EQuadtreeRayStatus_Hit ? EGroundRayAnswer_Hit : EGroundRayAnswer_NoHit);
    EXPECT_NEAR(result.m_distance, c.m_distance, c.m_tolerance);
    EXPECT_EQ(result.m_surface, c.m_status == EQuadtreeRayStatus_Hit ? RayTestGround::kSurface : -1);
    EXPECT_EQ(result.m_body, nullptr);
}

const float kDiagonal = 0.70710678f;

INSTANTIATE_TEST_SUITE_P(
    Cases, GroundRay,
    testing::Values(GroundRayCase{"StartBelowGround",
                                  0.0f,
                                  {0.0f, -1.0f, 0.0f, 0.0f},
                                  {1.0f, 0.0f, 0.0f, 0.0f},
                                  10.0f,
                                  4,
                                  0.0f,
                                  1,
                                  EQuadtreeRayStatus_Hit,
                                  0.0f},
                    GroundRayCase{"VerticalTwoMetresWithRadius",
                                  0.0f,
                                  {0.0f, 2.0f, 0.0f, 0.0f},
                                  {0.0f, -1.0f, 0.0f, 0.0f},
                                  10.0f,
                                  0,
                                  0.25f,
                                  1,
                                  EQuadtreeRayStatus_Hit,
                                  1.75f},
                    GroundRayCase{"VerticalTooShort",
                                  0.0f,
                                  {0.0f, 2.0f, 0.0f, 0.0f},
                                  {0.0f, -1.0f, 0.0f, 0.0f},
                                  1.5f,
                                  0,
                                  0.0f,
                                  1,
                                  EQuadtreeRayStatus_NoHit,
                                  1.5f},
                    GroundRayCase{"VerticalUpwards",
                                  0.0f,
                                  {0.0f, 2.0f, 0.0f, 0.0f},
                                  {0.0f, 1.0f, 0.0f, 0.0f},
                                  10.0f,
                                  0,
                                  0.0f,
                                  1,
                                  EQuadtreeRayStatus_NoHit,
                                  10.0f},
                    GroundRayCase{"NoStepsOverASlope",
                                  0.5f,
                                  {0.0f, 2.0f, 0.0f, 0.0f},
                                  {kDiagonal, -kDiagonal, 0.0f, 0.0f},
                                  10.0f,
                                  0,
                                  0.0f,
                                  1,
                                  EQuadtreeRayStatus_NoHit,
                                  10.0f},
                    // Flat ground 2 below a 45-degree ray: the march interpolates the crossing exactly.
                    GroundRayCase{"MarchedCrossing",
                                  0.0f,
                                  {0.0f, 2.0f, 0.0f, 0.0f},
                                  {kDiagonal, -kDiagonal, 0.0f, 0.0f},
                                  10.0f,
                                  4,
                                  0.0f,
                                  1,
                                  EQuadtreeRayStatus_Hit,
                                  2.0f / kDiagonal},
                    GroundRayCase{"MarchedCrossingRefined",
                                  0.0f,
                                  {0.0f, 2.0f, 0.0f, 0.0f},
                                  {kDiagonal, -kDiagonal, 0.0f, 0.0f},
                                  10.0f,
                                  4,
                                  0.0f,
                                  1 | kRayRefineGround,
                                  EQuadtreeRayStatus_Hit,
                                  2.0f / kDiagonal,
                                  2.5f / 256.0f},
                    // A level ray into a 45-degree slope: the ground normal never turns perpendicular to the ray,
                    // so the refinements run out and the narrowed point below is the hit (never the origin).
                    GroundRayCase{"RefinedGrazingSlope",
                                  1.0f,
                                  {0.0f, 2.0f, 0.0f, 0.0f},
                                  {1.0f, 0.0f, 0.0f, 0.0f},
                                  10.0f,
                                  4,
                                  0.0f,
                                  1 | kRayRefineGround,
                                  EQuadtreeRayStatus_Hit,
                                  2.0f,
                                  2.5f / 256.0f},
                    GroundRayCase{"MarchNeverBelow",
                                  0.0f,
                                  {0.0f, 20.0f, 0.0f, 0.0f},
                                  {kDiagonal, -kDiagonal, 0.0f, 0.0f},
                                  10.0f,
                                  4,
                                  0.0f,
                                  1,
                                  EQuadtreeRayStatus_NoHit,
                                  10.0f}),
    [](const testing::TestParamInfo<GroundRayCase>& entry) { return entry.param.m_name; });

// A wheel's probe on a car climbing a slope: the ray falls along the car's tilted down axis, one
// march step, refined. The crossing is where the ray meets the slope, with the slope's own normal
// (a level normal there would push the car along the slope instead of holding it up).
TEST(GroundRayRefined, AProbeTiltedWithTheSlopeHitsTheSlopeWithItsNormal)
{
    struct Case
    {
        float m_slope;
        int32_t m_refinements;
    };
    for (const Case c : {Case{1.0f / 12.0f, 4}, Case{1.0f / 6.0f, 4}, Case{-1.0f / 6.0f, 0}, Case{1.0f / 12.0f, 8}})
    {
        ScopedPhysicsWorld world;
        RayTestGround::Install(*world.Get(), c.m_slope);
        const float length = std::sqrt(1.0f + c.m_slope * c.m_slope);
        const Vector4 normal(-c.m_slope / length, 1.0f / length, 0.0f, 0.0f);
        const Vector4 origin(3.0f, 3.0f * c.m_slope + 0.8f, 0.0f, 0.0f);
        const RayDescriptor ray{nullptr, origin, normal.Negate3(), 1.0f, 1 | kRayRefineGround};
        RayCastResult result{};
        ResetRayCastResult(result, ray.m_length);
        EXPECT_EQ(world->RayCast(ray, result, 1, 0.0f, nullptr, nullptr, c.m_refinements), EGroundRayAnswer_Hit)
            << c.m_slope;
        EXPECT_NEAR(result.m_distance, 0.8f / length, 1e-4f) << c.m_slope;
        EXPECT_NEAR(result.m_normal.Dot3(normal), 1.0f, 1e-5f) << c.m_slope;
    }
}

/// A kerb's edge along x = 0: the road 0.15 below the kerb's top on the -x side, both level.
struct KerbStepGround
{
    static constexpr float kRoad = -0.15f;
    static constexpr int32_t kRoadSurface = 1;
    static constexpr int32_t kKerbSurface = 2;

    static void Sample(const Vector4& point, GroundSample& out)
    {
        const bool kerb = point.x >= 0.0f;
        out.m_height = kerb ? 0.0f : kRoad;
        out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        out.m_surface = kerb ? kKerbSurface : kRoadSurface;
    }
};

// A wheel's probe beside a kerb's edge, tilted 5.7 degrees across it: one march step, refined. The
// level plane under the probe's lower end is the ground only where it lies: the kerb's top carried
// out over the road, or the road carried in under the kerb, would lift or drop the wheel by the
// kerb's height. Where the probe meets the kerb's face, it finds that face, not the top beside it.
TEST(GroundRayRefined, AProbeAcrossAKerbsEdgeHitsTheGroundUnderTheCrossing)
{
    struct Case
    {
        const char* m_name;
        float m_originX;
        float m_directionX;
        int32_t m_surface;
        /// The height the probe meets (on the face: where it reaches x = 0).
        float m_hitY;
        bool m_face;
    };
    const Case cases[] = {
        {"from the kerb's top out over the road", 0.08f, -1.0f, KerbStepGround::kKerbSurface, 0.0f, false},
        {"from the road in under the kerb", -0.08f, 1.0f, KerbStepGround::kRoadSurface, KerbStepGround::kRoad, false},
        {"into the kerb's face", -0.06f, 1.0f, KerbStepGround::kKerbSurface, -0.1f, true},
    };
    for (const Case& c : cases)
    {
        ScopedPhysicsWorld world;
        world->SetGroundCallback(&KerbStepGround::Sample);
        Vector4 direction(0.1f * c.m_directionX, -1.0f, 0.0f, 0.0f);
        direction.SetNormalised3();
        const Vector4 origin(c.m_originX, 0.5f, 0.0f, 0.0f);
        const RayDescriptor ray{nullptr, origin, direction, 0.875f, 1 | kRayRefineGround};
        RayCastResult result{};
        ResetRayCastResult(result, ray.m_length);
        EXPECT_EQ(world->RayCast(ray, result, 1, 0.0f, nullptr, nullptr, 4), EGroundRayAnswer_Hit) << c.m_name;
        const float expected = (0.5f - c.m_hitY) / -direction.y;
        if (c.m_face)
        {
            // Four halvings narrow the crossing to a sixteenth of the probe past the face.
            EXPECT_GE(result.m_distance, expected - 1e-4f) << c.m_name;
            EXPECT_LE(result.m_distance, expected + ray.m_length / 16.0f) << c.m_name;
            continue;
        }
        EXPECT_NEAR(result.m_distance, expected, 1e-4f) << c.m_name;
        EXPECT_EQ(result.m_surface, c.m_surface) << c.m_name;
        EXPECT_NEAR(result.m_normal.y, 1.0f, 1e-6f) << c.m_name;
    }
}

TEST_F(RayCastScene, GroundBehindABodyDoesNotReplaceIt)
{
    RayTestGround::Install(*m_world.Get(), 0.0f);
    RayCastResult result{};
    // Down at 30 degrees from 4 m: the wall face at x 5 comes before the ground (at about x 6.9),
    // marched plainly or refined.
    const RayDescriptor ray{nullptr, {0.0f, 4.0f, 0.0f, 0.0f}, {0.8660254f, -0.5f, 0.0f, 0.0f}, 20.0f, kAllBodies};
    EXPECT_EQ(m_world->RayCast(ray, result, 8, 0.0f, nullptr, nullptr, 0), EGroundRayAnswer_NoHit);
    EXPECT_EQ(result.m_body, m_wall);
    EXPECT_NEAR(result.m_distance, 5.0f / 0.8660254f, 1e-4f);
    const RayDescriptor refined{nullptr, ray.m_origin, ray.m_direction, 20.0f, 1 | kRayRefineGround};
    EXPECT_EQ(m_world->RayCast(refined, result, 8, 0.0f, nullptr, nullptr, 8), EGroundRayAnswer_NoHit);
    EXPECT_EQ(result.m_body, m_wall);
}
