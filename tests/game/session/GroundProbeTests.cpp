// The ground probe: a ray 400 long straight down with the mask 0x1ff; from inside geometry the
// start climbs 0.3 a call; a hit puts the target on the ground; nothing within 400 keeps the height.
#include "game/session/GroundProbe.h"
#include "tests/game/session/RelocationFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ProbeCase
{
    const char* m_name;
    std::vector<float> m_answers;   ///< hit distances of the calls, in order
    int m_calls;                     ///< calls until the probe settles
    float m_height;                  ///< the target's height then (it starts at 10)
};

class GroundProbeTest : public testing::TestWithParam<ProbeCase>
{
};
} // namespace

TEST_P(GroundProbeTest, SettlesTheTarget)
{
    ScriptedGround ground;
    ground.m_answers.assign(GetParam().m_answers.begin(), GetParam().m_answers.end());
    Vector4 target{3.0f, 10.0f, -2.0f, 1.0f};
    GroundProbe probe;
    probe.Start(target);
    int calls = 1;
    while (!probe.Step(ground, target))
    {
        ++calls;
        ASSERT_LT(calls, 100);
    }
    EXPECT_EQ(calls, GetParam().m_calls);
    EXPECT_NEAR(target.y, GetParam().m_height, 1e-4f);
    EXPECT_EQ(target.x, 3.0f);
    EXPECT_EQ(target.z, -2.0f);
    for (size_t c = 0; c < ground.m_origins.size(); ++c)
    {
        EXPECT_NEAR(ground.m_origins[c].y, 10.0f + 0.3f * float(c), 1e-4f) << "climbs 0.3 a call";
        EXPECT_EQ(ground.m_masks[c], 0x1ff);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, GroundProbeTest,
    testing::Values(ProbeCase{"HitLowersTheTargetByTheDistance", {4.0f}, 1, 6.0f},
                    ProbeCase{"NothingWithin400KeepsTheHeight", {400.0f}, 1, 10.0f},
                    ProbeCase{"JustWithin400", {399.5f}, 1, -389.5f},
                    ProbeCase{"InsideGeometryClimbsUntilItFindsTheGround", {0.0f, -1.0f, 0.0f, 1.0f}, 4, 9.9f},
                    ProbeCase{"ClimbedStartMeasuresFromWhereItIs", {0.0f, 0.3f}, 2, 10.0f}),
    [](const testing::TestParamInfo<ProbeCase>& probe) { return std::string(probe.param.m_name); });

TEST(PhysicsGroundRayQueryTest, WithoutAPhysicsWorldNothingIsHit)
{
    PhysicsGroundRayQuery query;
    EXPECT_EQ(query.CastDown({0.0f, 5.0f, 0.0f, 1.0f}, GroundProbe::kRayLength, GroundProbe::kCollisionMask),
              GroundProbe::kRayLength)
        << "a probe without a world must not climb for ever";
}
