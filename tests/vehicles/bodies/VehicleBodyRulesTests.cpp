/*
 * Checks the rules that turn handling data into a top speed and spread a collision group or flags
 * from a main body to its part bodies. The group and flag tests each work on fresh RulesBodies
 * records, with no physics world.
 */
#include "vehicles/bodies/VehicleBodyRules.h"
#include "vehicles/HandlingBlock.h"

#include "physics/world/PhysicsBody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
/// A main body and two part bodies, as records outside any world.
struct RulesBodies
{
    PhysicsBody m_main;
    PhysicsBody m_parts[2];
    // The gap sits between two real parts, so a rule that stopped at the first null would leave
    // m_parts[1] unset and fail.
    PhysicsBody* m_partList[3] = {&m_parts[0], nullptr, &m_parts[1]};

    RulesBodies()
    {
        std::memset(static_cast<void*>(&m_main), 0, sizeof(m_main));
        std::memset(static_cast<void*>(m_parts), 0, sizeof(m_parts));
    }
};

struct GroupRuleCase
{
    int32_t m_group;
    int32_t m_partGroup;
};

class VehicleCollisionGroupRule : public testing::TestWithParam<GroupRuleCase>
{
};
} // namespace

TEST(VehicleBodyRules, TopSpeedIsValue160InMilesPerHour)
{
    HandlingBlock handling{};
    handling.SetFloat(160, 100.0f);
    // The expected factor is 0.44701925 metres per second for one mile per hour, so 100 gives
    // 44.701925.
    EXPECT_FLOAT_EQ(VehicleTopSpeed(&handling), 44.701925f);
    EXPECT_EQ(VehicleTopSpeed(nullptr), 0.0f);
}

TEST_P(VehicleCollisionGroupRule, PartBodiesShareTheGroupExceptFour)
{
    const GroupRuleCase& c = GetParam();
    RulesBodies bodies;
    SetVehicleCollisionGroup(&bodies.m_main, bodies.m_partList, c.m_group);
    EXPECT_EQ(bodies.m_main.GetCollisionGroup(), c.m_group);
    EXPECT_EQ(bodies.m_parts[0].GetCollisionGroup(), c.m_partGroup);
    EXPECT_EQ(bodies.m_parts[1].GetCollisionGroup(), c.m_partGroup);
}

INSTANTIATE_TEST_SUITE_P(Groups, VehicleCollisionGroupRule,
                         testing::Values(GroupRuleCase{4, 5}, GroupRuleCase{3, 3}, GroupRuleCase{5, 5},
                                         GroupRuleCase{7, 7}),
                         [](const auto& entry) { return "Group" + std::to_string(entry.param.m_group); });

TEST(VehicleBodyRules, MainBodyFlagsLoseBit40AndPartFlagsAlso2)
{
    RulesBodies bodies;
    // 0x1FF without 0x40 is 0x1BF for the main body; taking 0x2 as well leaves 0x1BD for the
    // parts.
    SetVehicleBodyFlags(&bodies.m_main, bodies.m_partList, 0x1FFu);
    EXPECT_EQ(bodies.m_main.GetFlags(), 0x1BFu);
    EXPECT_EQ(bodies.m_parts[0].GetFlags(), 0x1BDu);
    EXPECT_EQ(bodies.m_parts[1].GetFlags(), 0x1BDu);
}
