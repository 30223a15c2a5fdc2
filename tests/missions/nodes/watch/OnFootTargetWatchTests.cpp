// On foot's three targets and their watches as the builder reads them, on the mission system with
// the demo city's props: a target knocked before the mission starts (a kerbside car parked on its
// place knocks it as it is made) still counts towards the three, so the last two knocks complete the
// count.
#include "missions/entities/GadgetInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/nodes/watch/ObjectWatchNodes.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/DemoPermanentTables.h"
#include "tools/content/DemoMissionData.h"
#include "world/static/PropHit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
/// The nodes of the test's mission (node n is the mission's node n + 1): the three watches, the
/// count and a sink its success wire starts.
constexpr int32_t kWatches = 3;
constexpr int32_t kCountNode = kWatches;
constexpr int32_t kSinkNode = kCountNode + 1;

/// The records of one type, in the source's order.
std::vector<MissionRecordSpec> RecordsOfType(const std::vector<MissionRecordSpec>& records, int32_t type)
{
    std::vector<MissionRecordSpec> found;
    std::copy_if(records.begin(), records.end(), std::back_inserter(found),
                 [&](const MissionRecordSpec& record) { return record.m_type == type; });
    return found;
}

/// A record with its wires and actor reference left out, so that the test's own replace them.
MissionRecordSpec WithoutLinks(MissionRecordSpec record)
{
    std::erase_if(record.m_properties, [](const MissionPropertySpec& property) {
        return property.m_name == "pWireCollection" || property.m_name == "Prop";
    });
    return record;
}

class OnFootTargetsTest : public LogicNodeTest
{
protected:
    OnFootTargetsTest() : m_physics(Capacities(), {0.0f, -9.81f, 0.0f, 0.0f}) {}

    static PhysicsWorldCapacities Capacities()
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = 16;
        return capacities;
    }

    void SetUp() override
    {
        LogicNodeTest::SetUp();
        ASSERT_EQ(m_physics.GetCreateResult(), EPhysicsResult_Success);
        std::string error;
        ASSERT_TRUE(m_tables.Load(TAMSOL_DATA_SRC_DIR, m_props, *m_physics.Get(), error)) << error;
        ServiceTable[EService_IdLookupTable] = static_cast<ChunkResource*>(&m_tables.GetLookUp());
        ServiceTable[EWorldService_WorldProps] = &m_props;
    }

    void TearDown() override
    {
        LogicNodeTest::TearDown();
        ServiceTable[EService_IdLookupTable] = nullptr;
        ServiceTable[EWorldService_WorldProps] = nullptr;
    }

    /// On foot's targets, their watches and their count as the demo source gives them, wired to one
    /// another as the source wires them.
    MissionInstance* BuildOnFootsTargets()
    {
        std::vector<MissionSource> missions;
        std::string error;
        EXPECT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, false, missions, error)) << error;
        const auto onFoot = std::find_if(missions.begin(), missions.end(), [](const MissionSource& source) {
            return source.m_id == DemoMissionData::kOnFootId;
        });
        if (onFoot == missions.end())
            return nullptr;
        const std::vector<MissionRecordSpec> targets =
            RecordsOfType(onFoot->m_spec.m_actors, FindMissionActorType("GadgetInstance"));
        const std::vector<MissionRecordSpec> watches =
            RecordsOfType(onFoot->m_spec.m_nodes, FindMissionNodeType("MNTYPE_PROP_WATCH"));
        const std::vector<MissionRecordSpec> counts =
            RecordsOfType(onFoot->m_spec.m_nodes, FindMissionNodeType("MNTYPE_ACCUMULATOR"));
        EXPECT_EQ(targets.size(), size_t(kWatches));
        EXPECT_EQ(watches.size(), size_t(kWatches));
        EXPECT_EQ(counts.size(), 1u);
        if (targets.size() != kWatches || watches.size() != kWatches || counts.size() != 1)
            return nullptr;
        std::vector<MissionRecordSpec> nodes;
        for (int32_t n = 0; n < kWatches; ++n)
        {
            nodes.push_back(WithoutLinks(watches[n]));
            nodes.back().m_properties.push_back(ActorProperty("Prop", n));
            nodes.back().m_properties.push_back(LogicWires(0));
        }
        nodes.push_back(WithoutLinks(counts[0]));
        nodes.back().m_properties.push_back(LogicWires(1));
        nodes.push_back(StartSink());
        return Build(std::move(nodes),
                     {{{kSuccessStarts, uint16_t(kCountNode + 1)}}, {{kSuccessStarts, uint16_t(kSinkNode + 1)}}},
                     targets);
    }

    GadgetInstance* Target(int32_t n) const
    {
        return dynamic_cast<GadgetInstance*>(m_mission->Actors().GetInstance(n));
    }

    /// A firm knock on the target's board; whether it gave way.
    bool Knock(int32_t n)
    {
        GadgetInstance* const target = Target(n);
        if (target == nullptr || target->GetProp().IsNull())
            return false;
        PropImpact impact;
        impact.m_impulse = Vector4{8.0f, 0.0f, 0.0f, 0.0f};
        impact.m_strength = 8.0f;
        impact.m_forced = 1;
        return m_props.OnHit({PropHitTarget::EKind_Prop, target->GetProp().m_prop, 0}, impact).m_result !=
               uint32_t(EPropHitResult_Nothing);
    }

    static constexpr uint8_t kSuccessStarts = 1;

    ScopedPhysicsWorld m_physics;
    DemoPermanentTables m_tables;
    WorldProps m_props;
};

TEST_F(OnFootTargetsTest, ATargetKnockedBeforeTheWatchesStartCountsAndTheLastTwoKnocksCompleteTheThree)
{
    ASSERT_NE(BuildOnFootsTargets(), nullptr);
    // The last target is knocked before On foot starts, as the parked car that stood where it was
    // made knocked it.
    ASSERT_TRUE(Knock(2));
    for (int32_t n = 0; n < kWatches; ++n)
        Node(n)->Start();
    Steps(2 * PropWatchNode::kInterval);
    EXPECT_EQ(Node<AccumulatorNode>(kCountNode)->GetCount(), 1) << "the target already down counts at the start";

    ASSERT_TRUE(Knock(0));
    ASSERT_TRUE(Knock(1));
    Steps(2 * PropWatchNode::kInterval);
    EXPECT_EQ(Sunk(kSinkNode), 1) << "the three targets are down";
    for (int32_t n = 0; n < kWatches; ++n)
        EXPECT_FALSE(Node(n)->IsRegistered()) << "watch " << n << " stopped once it counted";
}
} // namespace
