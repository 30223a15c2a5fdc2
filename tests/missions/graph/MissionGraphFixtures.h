/*
 * Builds a small mission in memory and drives its nodes by hand. Build turns node specs into file
 * bytes plus entries in g_scripts, attaches a MissionInstance to the bytes, gives it an
 * ActiveNodeSet, then creates and initialises the nodes. Tests call Start or Stop on a node and
 * Step to pass time; the nodes look up their script in g_scripts and append to g_log, which the
 * tests compare. SetUp has to come before Build, because it swaps in the creator that makes
 * ScriptedNode objects.
 */
#pragma once

// A mission of scripted test nodes: each node's user word A picks its behaviour from the fixture's
// table, and every start, stop and update is logged.
#include "core/files/ChunkArchive.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/ActiveNodeSet.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeGraph.h"
#include "missions/graph/MissionNodeList.h"
#include "tests/missions/files/MissionFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// What a scripted node does.
struct NodeScript
{
    int32_t m_startOutcome = EMissionNodeOutcome_Pending;
    bool m_startClears = false;
    int32_t m_updateOutcome = EMissionNodeOutcome_Pending;
    bool m_updateClears = false;
    // Returned by OnUpdate and Poll as the steps to the next update: 120 gives updates at steps 1,
    // 121 and 241, and a value below 1 gives no further update.
    int32_t m_interval = 1;
    /// What OnStop fires (none by default).
    int32_t m_stopOutcome = EMissionNodeOutcome_None;
};

// Indexed by a node's word A. It is emptied for each test because Build appends, and old entries
// would shift the indices.
inline std::vector<NodeScript> g_scripts;
inline std::vector<std::string> g_log;

class ScriptedNode : public MissionNode
{
public:
    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override {}
    // Logs before answering, so a node's own line precedes those of the nodes its wires start.
    // proceed is left as the caller set it unless the script clears it.
    void OnStart(uint8_t& proceed, int32_t& outcome) override
    {
        g_log.push_back("start " + std::to_string(m_wordA));
        outcome = Script().m_startOutcome;
        if (Script().m_startClears)
            proceed = 0;
    }
    void OnStop() override
    {
        g_log.push_back("stop " + std::to_string(m_wordA));
        FireOutputs(Script().m_stopOutcome);
    }
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override
    {
        g_log.push_back("update " + std::to_string(m_wordA));
        outcome = Script().m_updateOutcome;
        if (Script().m_updateClears)
            proceed = 0;
        return Script().m_interval;
    }
    int32_t Poll() override { return Script().m_interval; }

private:
    // at() throws for a word A without a script instead of reading past the table.
    const NodeScript& Script() const { return g_scripts.at(m_wordA); }
};

/// The node type byte the scripted class stands in for, and its object type.
inline constexpr uint8_t kScriptedNodeByte = 1;
inline constexpr int32_t kScriptedNodeObjectType = 181;

/// One node of a test mission: its script, flags and wire collection (-1: none).
struct TestNodeSpec
{
    NodeScript m_script;
    uint32_t m_flags = 0;
    // Index into the wires given to Build; a negative value leaves the property out of the record.
    int32_t m_wires = -1;
    // A byte without a class, such as 50, leaves a null entry in the node list.
    uint8_t m_type = kScriptedNodeByte;
};

class MissionGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_scripts.clear();
        g_log.clear();
        // Read before the registration below replaces it, so that TearDown can put it back.
        m_previousCreator = ObjectTypeRegistry::Instance().CreatorOf(kScriptedNodeObjectType);
        RegisterObjectType(&CreateOnHeap<ScriptedNode, MissionNode>, kScriptedNodeObjectType);
        ASSERT_NE(ObjectPool::Reserve(EObjectPool_MissionNodeLists, 4), nullptr);
    }
    void TearDown() override
    {
        if (m_mission)
        {
            // The nodes go while the set, the mission and g_scripts still exist, because
            // destroying a running node calls its OnStop. A test may already have destroyed them
            // itself.
            DestroyNodes(m_mission->Nodes(), m_mission->WireCollections());
            m_mission->SetActiveNodes(nullptr);
        }
        m_active.reset();
        m_mission.reset();
        ObjectPool::Release(EObjectPool_MissionNodeLists);
        ObjectTypeRegistry::Instance().Restore(m_previousCreator, kScriptedNodeObjectType);
    }

    /// Writes, attaches and activates the graph: nodes made and initialised (not started).
    void Build(const std::vector<TestNodeSpec>& nodes,
               const std::vector<std::vector<std::pair<uint8_t, uint16_t>>>& wires)
    {
        MissionSpec spec;
        spec.m_id = 31;
        spec.m_wireCollections = wires;
        for (uint32_t i = 0; i < nodes.size(); ++i)
        {
            // Script i and the record carrying i are added in the same turn, which keeps word A
            // and the script index equal.
            g_scripts.push_back(nodes[i].m_script);
            MissionRecordSpec record{nodes[i].m_type, 0, i, 0, {}};
            record.m_properties.push_back(
                Property("Flags", EPropertyType_Flags, ValueBytes<uint32_t>(nodes[i].m_flags)));
            if (nodes[i].m_wires >= 0)
                record.m_properties.push_back(
                    Property("pWireCollection", EPropertyType_WireCollection, ValueBytes<int32_t>(nodes[i].m_wires)));
            spec.m_nodes.push_back(record);
        }
        std::string error;
        ASSERT_TRUE(MissionFileWriter::Write(spec, m_data, error)) << error;
        m_mission = std::make_unique<MissionInstance>();
        ASSERT_EQ(m_mission->Attach(m_data.data(), m_data.size()), EMissionFileFault_None);
        MissionInstance& mission = *m_mission;
        mission.NodeProperties().BindTables(spec.m_id, &mission.Strings(), &mission.WireCollections(),
                                            &mission.Counters(), &mission.Actors(), &mission.ActorSets());
        m_active = std::make_unique<ActiveNodeSet>();
        ASSERT_TRUE(m_active->IsUsable());
        mission.SetActiveNodes(m_active.get());
        ASSERT_TRUE(CreateNodes(mission.Nodes(), mission.WireCollections()));
        InitialiseNodes(mission.Nodes(), mission.WireCollections(), mission.NodeProperties(), &mission);
    }

    MissionNode* Node(int32_t index) const { return m_mission->Nodes().GetNodeList()->Get(index); }
    /// One world step of the mission's nodes.
    void Step()
    {
        // Lets in the nodes started since the last step. The second call, after the updates, takes
        // in nodes started by those updates, so they get their first update in the next step.
        m_active->ApplyPending();
        m_active->RunDue();
        m_active->ApplyPending();
    }
    int32_t ActiveCount() const { return m_active->List()->Count(); }

    std::vector<uint8_t> m_data;
    std::unique_ptr<MissionInstance> m_mission;
    std::unique_ptr<ActiveNodeSet> m_active;
    ObjectCreator m_previousCreator = nullptr;
};
