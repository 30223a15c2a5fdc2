#pragma once

// Missions of logic nodes on the mission system: the nodes behind a leading node without a class
// (so that activation starts none of them), stepped one world tick at a time. Start sinks count
// what a node's wires do: a tally of a threshold never reached adds one on each start it receives
// and takes one away on each stop. A progress tree that keeps the statuses it is given stands in
// the tree's place, and a tracker of pending instances in the tracker's.
#include "missions/files/MissionNodeTypes.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/logic/CountingNodes.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "tests/support/characters/IdleCharacter.h"
#include "world/GameRandom.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

inline MissionPropertySpec LogicEnum(const char* name, int32_t value)
{
    return Property(name, EPropertyType_Enum, ValueBytes<int32_t>(value));
}

inline MissionPropertySpec LogicInteger(const char* name, int32_t value)
{
    return Property(name, EPropertyType_Integer, ValueBytes<int32_t>(value));
}

inline MissionPropertySpec LogicWires(int32_t collection)
{
    return Property("pWireCollection", EPropertyType_WireCollection, ValueBytes<int32_t>(collection));
}

/// A node record of the type named.
inline MissionRecordSpec LogicNode(const char* typeName, std::vector<MissionPropertySpec> properties = {})
{
    const int32_t type = FindMissionNodeType(typeName);
    EXPECT_GE(type, 0) << typeName;
    return MissionRecordSpec{uint8_t(type), 0, 0, 0, std::move(properties)};
}

/// A start sink: a tally that never reaches its threshold.
inline MissionRecordSpec StartSink()
{
    return LogicNode("MNTYPE_TALLY", {LogicInteger("Threshold", 1 << 30), FlagsProperty(MissionNode::kRestartableFlag)});
}

/// The statuses the nodes set, as a tree that accepts every change keeps them.
class StatusKeepingTree final : public MissionProgressTree
{
public:
    bool SetStatus(int32_t missionId, int32_t status, bool flag) override
    {
        m_changes.push_back({missionId, status, flag});
        const auto found = m_statuses.find(missionId);
        if (found != m_statuses.end() && found->second == status)
            return false;
        m_statuses[missionId] = status;
        return true;
    }
    bool GetStatus(int32_t missionId, int32_t& status) const override
    {
        const auto found = m_statuses.find(missionId);
        if (found == m_statuses.end())
            return false;
        status = found->second;
        return true;
    }
    bool IsMissionRunning(int32_t missionId) const override
    {
        int32_t status = 0;
        return GetStatus(missionId, status) && status == 5;
    }
    bool IsInsideMission() const override { return m_inside; }

    struct Change
    {
        int32_t m_missionId;
        int32_t m_status;
        bool m_flag;
    };
    std::map<int32_t, int32_t> m_statuses;
    std::vector<Change> m_changes;
    bool m_inside = false;
};

/// The instances that wait for their world objects, as the real tracker is told of them.
class PendingInstances final : public MissionEntityTracker
{
public:
    void AddPendingInstance(EntityInstance* instance, bool blocking) override
    {
        m_pending.emplace_back(instance, blocking);
    }
    void RemovePendingInstance(EntityInstance* instance) override
    {
        std::erase_if(m_pending, [&](const auto& entry) { return entry.first == instance; });
    }
    bool HasBlockingPending() override
    {
        return std::any_of(m_pending.begin(), m_pending.end(), [](const auto& entry) { return entry.second; });
    }
    std::vector<std::pair<EntityInstance*, bool>> m_pending;
};

/// The player's entity instance as nodes find it (actor -2): where it stands, and how it answers
/// activations (refusing the first `m_refusals`).
class StandingPlayerInstance final : public EntityInstance, private LocatableInterface
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Character; }
    void* QueryInterface(int32_t kind) override
    {
        return kind == EInterfaceKind_Locatable ? static_cast<LocatableInterface*>(this) : nullptr;
    }
    bool Activate() override { return ++m_activations > m_refusals; }
    void Deactivate() override { ++m_deactivations; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_refusals = 0;
    int32_t m_activations = 0;
    int32_t m_deactivations = 0;

private:
    Vector4 GetPosition() const override { return m_position; }
};

/// The player's character, alive or dead.
class MortalCharacter final : public IdleCharacter
{
public:
    bool IsDead() const override { return m_dead; }
    bool m_dead = false;
};

class MortalPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    MortalCharacter m_character;
};

class LogicNodeTest : public ActorMissionTest
{
protected:
    static constexpr uint16_t kMissionId = 20;

    void SetUp() override
    {
        ActorMissionTest::SetUp();
        MissionEntityTracker::Set(&m_tracker);
        auto tree = std::make_unique<StatusKeepingTree>();
        m_tree = tree.get();
        InstallMissionProgressTree(std::move(tree));
        ServiceTable[EWorldService_GameRandom] = &m_random;
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_world.SetPlayer(&m_player);
        m_world.SetPlayerInstance(&m_playerInstance);
    }
    void TearDown() override
    {
        m_world.ClearPlayer();
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EWorldService_GameRandom] = nullptr;
        ActorMissionTest::TearDown();
        InstallMissionProgressTree(nullptr);
        MissionEntityTracker::Set(nullptr);
    }
    /// The mission of the actors and nodes (node n is the mission's node n + 1), activated.
    MissionInstance* Build(std::vector<MissionRecordSpec> nodes,
                           std::vector<std::vector<std::pair<uint8_t, uint16_t>>> wires = {},
                           std::vector<MissionRecordSpec> actors = {},
                           std::vector<std::pair<int16_t, int16_t>> counters = {}, int32_t streamedBank = -1)
    {
        MissionSpec spec;
        spec.m_id = kMissionId;
        spec.m_actors = std::move(actors);
        spec.m_wireCollections = std::move(wires);
        spec.m_counters = std::move(counters);
        spec.m_streamedBank = streamedBank;
        spec.m_nodes.push_back(LogicNode("MNTYPE_COMMENT"));
        for (MissionRecordSpec& node : nodes)
            spec.m_nodes.push_back(std::move(node));
        m_mission = Activate(spec);
        return m_mission;
    }
    template <typename T = MissionNode>
    T* Node(int32_t n) const
    {
        return dynamic_cast<T*>(m_mission->Nodes().GetNodeList()->Get(n + 1));
    }
    /// The starts less the stops a sink node received.
    int32_t Sunk(int32_t n) const { return Node<TallyNode>(n)->GetCount(); }
    /// One world tick of the mission's nodes.
    void Step()
    {
        ++m_clock.m_worldTickCount;
        m_system->UpdateNodes(*m_mission);
    }
    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Step();
    }

    MissionInstance* m_mission = nullptr;
    StatusKeepingTree* m_tree = nullptr;
    PendingInstances m_tracker;
    GameRandom m_random;
    GameWorld m_world;
    MortalPlayer m_player;
    StandingPlayerInstance m_playerInstance;
};
