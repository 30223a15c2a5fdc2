// The helicopter control node on the real police unit of an AI spawn point: it stops and lets the
// unit fire and sets how much damage it takes; without a unit it does nothing and succeeds.
#include "ai/pursuit/police/PoliceHelicopter.h"
#include "missions/entities/SpawnPointInstances.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "tests/missions/nodes/HelicopterNodeFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr uint8_t kHelicopterSpawnActor = 114;

class HelicopterControlTest : public HelicopterNodeTest
{
protected:
    /// The spawn point (actor 0), activated when `spawned`, and one control node per activity.
    void BuildControls(const std::vector<int32_t>& activities, bool spawned)
    {
        std::vector<MissionRecordSpec> nodes;
        for (const int32_t activity : activities)
            nodes.push_back(LogicNode("MNTYPE_HELICOPTER_CONTROL", {ActorProperty("Helicopter", 0),
                                                                    LogicEnum("Activity", activity),
                                                                    ScalarProperty("Value", 0.25f)}));
        ASSERT_NE(Build(std::move(nodes), {}, {MissionRecordSpec{kHelicopterSpawnActor, 0, 0, 0, {}}}), nullptr);
        auto* const spawn = dynamic_cast<AiSpawnPointInstance*>(m_mission->Actors().GetInstance(0));
        ASSERT_NE(spawn, nullptr);
        if (spawned)
        {
            ASSERT_TRUE(spawn->Activate());
        }
        m_unit = dynamic_cast<PoliceHelicopter*>(spawn->GetUnit());
    }
    void Run(int32_t n)
    {
        Node(n)->Start();
        EXPECT_EQ(Node(n)->GetState(), EMissionNodeState_Stopped) << n;
    }
    PoliceHelicopter* m_unit = nullptr;
};

TEST_F(HelicopterControlTest, ActivitiesFourAndThreeStopAndLetTheUnitFire)
{
    BuildControls({4, 3}, true);
    ASSERT_NE(m_unit, nullptr);
    ASSERT_TRUE(m_unit->IsFireEnabled());
    Run(0);
    EXPECT_FALSE(m_unit->IsFireEnabled());
    Run(1);
    EXPECT_TRUE(m_unit->IsFireEnabled());
}

TEST_F(HelicopterControlTest, ActivityFiveSetsTheDamageTakenAndOthersNothing)
{
    BuildControls({2, 5}, true);
    ASSERT_NE(m_unit, nullptr);
    Run(0);
    EXPECT_FLOAT_EQ(m_unit->GetVulnerability(), 1.0f);
    EXPECT_TRUE(m_unit->IsFireEnabled());
    Run(1);
    EXPECT_FLOAT_EQ(m_unit->GetVulnerability(), 0.25f);
}

TEST_F(HelicopterControlTest, WithoutAUnitItSucceeds)
{
    BuildControls({4}, false);
    EXPECT_EQ(m_unit, nullptr);
    Run(0);
}
} // namespace
